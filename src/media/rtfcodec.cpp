/*
 * Converts memo rich text between an in-memory document of paragraphs and formatted runs and RTF
 * bytes, and converts plain memo bytes to and from text. A single-pass Reader walks the bytes and
 * keeps the current format in a GroupState, which is pushed at each '{' and restored at '}'. Each
 * piece of text goes by the group's destination into the body, the font table, the colour table or
 * nowhere. Runs gather in the current paragraph until \par or the end of input closes it, and the
 * result is normalised. write emits a fixed header, a colour table built from the runs' colours
 * and one group per run.
 */
#include "rtfcodec.h"

#include "core/ansi.h"

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

// An empty paragraph still adds a line, so paragraphs "a", empty and "b" give "a\n\nb". Bullets
// and alignment are lost.
QString RtfDocument::plainText() const
{
    QStringList lines;
    for (const RtfParagraph& p : paragraphs) {
        QString line;
        for (const RtfRun& r : p.runs)
            line += r.text;
        lines.append(line);
    }
    return lines.join(u'\n');
}

// Line ends become "\n" first, so "a\r\nb" and "a\rb" both give two paragraphs. An empty line
// becomes a paragraph with no runs, and an empty text gives one empty paragraph because split
// returns one empty string.
RtfDocument RtfDocument::fromPlainText(const QString& text)
{
    RtfDocument doc;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    for (const QString& line : t.split(u'\n')) {
        RtfParagraph p;
        if (!line.isEmpty())
            p.runs.append(RtfRun{line});
        doc.paragraphs.append(p);
    }
    return doc;
}

// Example: runs "Ab" bold, "" plain and "cd" bold become one bold run "Abcd". The empty run is
// dropped first, which lets its neighbours meet.
void RtfDocument::normalise()
{
    for (RtfParagraph& p : paragraphs) {
        QList<RtfRun> runs;
        for (const RtfRun& r : std::as_const(p.runs)) {
            if (r.text.isEmpty())
                continue;
            if (!runs.isEmpty() && runs.last().sameFormat(r))
                runs.last().text += r.text;
            else
                runs.append(r);
        }
        p.runs = runs;
    }
}

namespace rtf {

namespace {

// The format in force inside one RTF group. Reader copies it onto a stack at '{' and takes it back
// at '}', so a \b inside {...} ends with that group.
struct GroupState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fontSize = 0; // half points as written, 0 = none given
    int colourIndex = 0;
    int align = RtfParagraph::Left;
    bool bullet = false;
    int ucSkip = 1;
    enum Destination
    {
        Text,
        Skip,
        FontTable,
        ColourTable,
        ListText,    // \pntext: the bullet character shown before a list item
        ListFormat,  // \pn: the list's format; its words mark the paragraph as a list item
        DefaultChar, // \defchp: the document's default character format
    } destination = Text;
};

// Destinations whose content is no text of the memo.
const QSet<QByteArray>& skippedDestinations()
{
    // Built once on first use. A group opening with one of these words loses its content, and
    // nested groups inherit Skip unless they open with a word that sets another destination.
    static const QSet<QByteArray> words = {
        "stylesheet",   "info",
        "pict",         "header",
        "headerl",      "headerr",
        "headerf",      "footer",
        "footerl",      "footerr",
        "footerf",      "footnote",
        "listtable",    "listoverridetable",
        "fldinst",      "object",
        "themedata",    "colorschememapping",
        "latentstyles", "datastore",
        "xmlnstbl",     "rsidtbl",
        "generator",    "mmathPr",
        "filetbl",      "revtbl",
        "bkmkstart",    "bkmkend",
        "annotation",   "atnid",
        "shp",          "nonshppict",
        "userprops",    "docvar",
        "template",     "comment",
        "title",        "subject",
        "author",       "operator",
        "keywords",     "doccomm",
    };
    return words;
}

// Parses borrowed bytes: m_in is a reference, so the array must outlive the Reader. Position,
// stacks and the document are members, and read creates one Reader per call.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_in(bytes) {}

    RtfDocument run(bool* ok)
    {
        bool good = true;
        int depth = 0;
        bool started = false;
        // Each pass consumes a brace, a control word or symbol, or one text byte.
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos);
            if (c == '{') {
                ++m_pos;
                // Saves the enclosing group's format before anything inside can change it.
                // m_groupStart lets the group's first control word choose a destination.
                m_stack.push_back(m_state);
                ++depth;
                started = true;
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                // An unmatched '}' stops reading and makes ok false; the text read so far is still
                // returned.
                if (depth == 0) {
                    good = false;
                    break;
                }
                // endGroup runs while m_state still holds the closing group's destination, before
                // the saved state is restored, so a font table group can be finished.
                endGroup();
                m_state = m_stack.back();
                m_stack.pop_back();
                --depth;
                m_groupStart = false;
                if (depth == 0) {
                    // The document's outer group is closed; only white space may follow.
                    for (qsizetype i = m_pos; i < m_in.size(); ++i)
                        if (!std::isspace(static_cast<unsigned char>(m_in.at(i))) &&
                            m_in.at(i) != '\0')
                            good = false;
                    break;
                }
                continue;
            }
            if (c == '\\') {
                controlWord();
                continue;
            }
            ++m_pos;
            m_groupStart = false;
            if (c == '\r' || c == '\n')
                continue;
            // Text before the first '{' makes the input bad and is not kept.
            if (!started) {
                good = false;
                continue;
            }
            // Bytes outside escapes are in the document's code page.
            addText(ansi::decode(&c, 1));
        }
        // Missing closing braces, as in truncated input, also make ok false. The open paragraph is
        // kept if it has runs.
        if (depth != 0)
            good = false;
        finishParagraph(false);
        // ok also needs at least one '{', so empty input or plain text reads as failed.
        if (ok)
            *ok = good && started;
        m_doc.normalise();
        return m_doc;
    }

private:
    void controlWord()
    {
        ++m_pos; // the backslash
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        // A backslash followed by a non-letter is a one-character control symbol. Otherwise
        // letters form a word, followed by an optional signed number.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_pos;
        // A word is capped at 32 letters; letters past that are read as text bytes.
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in.at(m_pos))) &&
               m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (m_pos < m_in.size() && m_in.at(m_pos) == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in.at(m_pos)))) {
            // Digits past the tenth are consumed but ignored, so \fs123456789012 reads 1234567890.
            if (digits < 10)
                param = param * 10 + (m_in.at(m_pos) - '0');
            ++digits;
            ++m_pos;
        }
        hasParam = digits > 0;
        if (negative)
            param = -param;
        // One space after a word is its delimiter, not text; a second space is text.
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos;
        const bool first = m_groupStart;
        m_groupStart = false;
        apply(word, hasParam, param, first);
    }

    void controlSymbol(char c)
    {
        m_groupStart = false;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            addText(QString(QChar::fromLatin1(c)));
            break;
        // \~ becomes a non-breaking space and \_ a non-breaking hyphen. \- is an optional hyphen
        // and adds nothing.
        case '~':
            addText(QString(QChar(0x00A0)));
            break;
        case '-':
            break; // optional hyphen
        case '_':
            addText(QString(QChar(0x2011)));
            break;
        // '*' makes the group skipped unless the next word is a known destination. m_starredGroup
        // lets that word, although it follows the symbol, choose one, as in \*\defchp or \*\pn.
        case '*':
            // An ignorable destination we do not know: skip the group. Known ones follow as
            // the next word and may set another destination.
            m_state.destination = GroupState::Skip;
            m_starredGroup = true;
            m_groupStart = true;
            return;
        case '\'': {
            if (m_pos + 2 > m_in.size()) {
                m_pos = m_in.size();
            } else {
                bool ok = false;
                const int v = m_in.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (ok) {
                    if (m_skipChars > 0) {
                        --m_skipChars;
                        return;
                    }
                    const char b = char(v);
                    addText(ansi::decode(&b, 1));
                }
            }
            break;
        }
        // A backslash before a line end acts as \par.
        case '\r':
        case '\n':
            finishParagraph(true);
            break;
        default:
            break;
        }
    }

    void apply(const QByteArray& w, bool hasParam, long p, bool groupStart)
    {
        GroupState& s = m_state;
        // A bare word or a non-zero parameter means on, so \b turns bold on and \b0 turns it off.
        const bool on = !hasParam || p != 0;
        if (groupStart || m_starredGroup) {
            m_starredGroup = false;
            if (w == "fonttbl") {
                s.destination = GroupState::FontTable;
                return;
            }
            if (w == "colortbl") {
                s.destination = GroupState::ColourTable;
                // A new colour table replaces the old one. Entry 0 becomes whatever precedes the
                // first ';', usually the automatic colour.
                m_colours.clear();
                m_pendingColour = {-1, -1, -1};
                return;
            }
            if (w == "pntext") {
                s.destination = GroupState::ListText;
                return;
            }
            if (w == "pn") {
                s.destination = GroupState::ListFormat;
                s.bullet = true;
                m_paragraphBullet = true;
                return;
            }
            if (w == "defchp") {
                s.destination = GroupState::DefaultChar;
                return;
            }
            if (skippedDestinations().contains(w)) {
                s.destination = GroupState::Skip;
                return;
            }
            // fldrslt reopens text, so a field's shown result is kept while its fldinst
            // instruction is skipped.
            if (w == "fldrslt") {
                s.destination = GroupState::Text;
                return;
            }
        }
        switch (s.destination) {
        case GroupState::Skip:
        case GroupState::ListText:
            return;
        case GroupState::ColourTable:
            // Each component is cut to one byte. A missing component stays -1 and counts as 0 once
            // the entry is closed by ';'.
            if (w == "red")
                m_pendingColour[0] = int(p & 0xFF);
            else if (w == "green")
                m_pendingColour[1] = int(p & 0xFF);
            else if (w == "blue")
                m_pendingColour[2] = int(p & 0xFF);
            return;
        case GroupState::FontTable:
            // Only the number of the first font in the table is kept; its name is gathered in
            // addText.
            if (w == "f" && m_fontNumber < 0)
                m_fontNumber = int(p);
            return;
        case GroupState::DefaultChar:
            // Only sizes from 1 to 3999 half points are taken; otherwise the current default
            // stays.
            if (w == "fs" && hasParam && p > 0 && p < 4000)
                m_doc.defaultHalfPoints = int(p);
            return;
        case GroupState::ListFormat:
            return;
        case GroupState::Text:
            break;
        }
        if (w == "par") {
            finishParagraph(true);
        } else if (w == "line") {
            addText(QString(QChar(0x2028)));
        } else if (w == "tab") {
            addText(QStringLiteral("\t"));
        } else if (w == "emdash") {
            addText(QString(QChar(0x2014)));
        } else if (w == "endash") {
            addText(QString(QChar(0x2013)));
        } else if (w == "bullet") {
            addText(QString(QChar(0x2022)));
        } else if (w == "lquote") {
            addText(QString(QChar(0x2018)));
        } else if (w == "rquote") {
            addText(QString(QChar(0x2019)));
        } else if (w == "ldblquote") {
            addText(QString(QChar(0x201C)));
        } else if (w == "rdblquote") {
            addText(QString(QChar(0x201D)));
        } else if (w == "b") {
            s.bold = on;
        } else if (w == "i") {
            s.italic = on;
        } else if (w == "ul") {
            s.underline = on;
        } else if (w == "ulnone") {
            s.underline = false;
        } else if (w == "fs") {
            // A size outside 1..3999 becomes 0, which means the document's size.
            s.fontSize = hasParam && p > 0 && p < 4000 ? int(p) : 0;
        } else if (w == "cf") {
            s.colourIndex = hasParam ? int(p) : 0;
        } else if (w == "plain") {
            s.bold = s.italic = s.underline = false;
            s.fontSize = 0;
            s.colourIndex = 0;
        } else if (w == "pard") {
            s.align = RtfParagraph::Left;
            s.bullet = false;
            m_paragraphBullet = false;
        } else if (w == "ql") {
            s.align = RtfParagraph::Left;
        } else if (w == "qc") {
            s.align = RtfParagraph::Centre;
        } else if (w == "qr") {
            s.align = RtfParagraph::Right;
        } else if (w == "qj") {
            s.align = RtfParagraph::Justify;
        } else if (w == "ls" || w == "pnlvlblt" || w == "pnlvlbody") {
            s.bullet = true;
            m_paragraphBullet = true;
        } else if (w == "uc") {
            s.ucSkip = hasParam && p >= 0 && p < 10 ? int(p) : 1;
        } else if (w == "u" && hasParam) {
            const long v = p < 0 ? p + 65536 : p;
            if (v >= 0 && v <= 0xFFFF)
                addText(QString(QChar(char16_t(v))));
            // Set even when the value was out of range, so its fallback is still dropped.
            m_skipChars = s.ucSkip;
        }
    }

    // Font table text builds the first font's name. In the colour table only ';' matters, closing
    // an entry. Body text becomes a run in the current format, and text for any other destination
    // is dropped.
    void addText(const QString& text)
    {
        switch (m_state.destination) {
        case GroupState::FontTable:
            if (m_fontNumber == 0 || m_fontNumber < 0) {
                m_fontName += text;
            }
            return;
        case GroupState::ColourTable:
            if (text == u";") {
                // An entry with no components is automatic (-1). Otherwise it is 0xRRGGBB:
                // \red255\green0\blue0; gives 0xFF0000.
                if (m_pendingColour[0] < 0 && m_pendingColour[1] < 0 && m_pendingColour[2] < 0)
                    m_colours.push_back(-1);
                else
                    m_colours.push_back((qint64(std::max(0, m_pendingColour[0])) << 16) |
                                        (qint64(std::max(0, m_pendingColour[1])) << 8) |
                                        qint64(std::max(0, m_pendingColour[2])));
                m_pendingColour = {-1, -1, -1};
            }
            return;
        case GroupState::Text:
            break;
        default:
            return;
        }
        // Pending fallback characters are cut from the front of the text. With two to skip, "ab"
        // disappears whole, while "abc" leaves "c".
        if (m_skipChars > 0) {
            const int skip = std::min<int>(m_skipChars, int(text.size()));
            m_skipChars -= skip;
            if (skip == text.size())
                return;
            addText(text.mid(skip));
            return;
        }
        RtfRun run;
        run.text = text;
        run.bold = m_state.bold;
        run.italic = m_state.italic;
        run.underline = m_state.underline;
        // A size equal to the document default is stored as 0. Runs differing only by an explicit
        // default size then compare equal and merge in normalise.
        run.halfPoints = m_state.fontSize == m_doc.defaultHalfPoints ? 0 : m_state.fontSize;
        const int ci = m_state.colourIndex;
        // Index 0, an index beyond the table and a table entry of -1 all give the automatic
        // colour.
        run.colour = ci > 0 && ci < int(m_colours.size()) ? m_colours[size_t(ci)] : -1;
        m_paragraph.runs.append(run);
        // The paragraph takes the alignment in force at its latest text; finishParagraph sets it
        // again at the end.
        m_paragraph.align = m_state.align;
        m_paragraph.bullet = m_paragraph.bullet || m_state.bullet || m_paragraphBullet;
    }

    void endGroup()
    {
        // When the first font's group closes, a trailing ';' is cut and the name replaces the
        // default "Arial". m_fontSeen and m_fontNumber = 1 keep later font names from replacing
        // it.
        if (m_state.destination == GroupState::FontTable && m_fontNumber <= 0) {
            QString name = m_fontName.trimmed();
            if (name.endsWith(u';'))
                name.chop(1);
            if (!name.isEmpty() && m_doc.fontName == u"Arial" && !m_fontSeen) {
                m_doc.fontName = name;
                m_fontSeen = true;
            }
            if (!name.isEmpty())
                m_fontNumber = 1; // only the first font names the document's font
            m_fontName.clear();
        }
    }

    // An explicit end (\par or backslash-newline) always adds a paragraph, even an empty one. The
    // end of input adds one only if it holds runs, so a final \par adds no empty paragraph.
    void finishParagraph(bool explicitEnd)
    {
        if (!explicitEnd && m_paragraph.runs.isEmpty())
            return;
        m_paragraph.align = m_state.align;
        m_paragraph.bullet = m_paragraph.bullet || m_state.bullet || m_paragraphBullet;
        m_doc.paragraphs.append(m_paragraph);
        m_paragraph = RtfParagraph{};
    }

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    GroupState m_state;
    std::vector<GroupState> m_stack;
    bool m_groupStart = false;
    bool m_starredGroup = false;
    int m_skipChars = 0;
    std::vector<qint64> m_colours;
    std::array<int, 3> m_pendingColour{-1, -1, -1};
    int m_fontNumber = -1;
    QString m_fontName;
    bool m_fontSeen = false;
    bool m_paragraphBullet = false;
    RtfParagraph m_paragraph;
    RtfDocument m_doc;
};

void escape(QByteArray& out, const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2028 || u == '\n' || u == '\r' || u == 0x0B) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            out += "\\u";
            out += QByteArray::number(qint16(u));
            out += '?';
        }
    }
}

} // namespace

bool looksLikeRtf(const QByteArray& bytes)
{
    // Only the prefix is checked; read may still report the rest as bad.
    return bytes.startsWith("{\\rtf");
}

RtfDocument read(const QByteArray& bytes, bool* ok)
{
    Reader reader(bytes);
    return reader.run(ok);
}

QByteArray write(const RtfDocument& document)
{
    // Colours are listed in order of first use. \colortbl opens with an empty automatic entry, so
    // a run's \cf is its position plus one.
    std::vector<qint64> colours;
    for (const RtfParagraph& p : document.paragraphs)
        for (const RtfRun& r : p.runs)
            if (r.colour >= 0 &&
                std::find(colours.begin(), colours.end(), r.colour) == colours.end())
                colours.push_back(r.colour);

    // The header is fixed: one font f0 named by fontName, and the default size as \*\defchp, from
    // which the reader restores defaultHalfPoints.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil ";
    escape(out, document.fontName);
    out += ";}}\n{\\colortbl ;";
    for (qint64 c : colours)
        out += "\\red" + QByteArray::number((c >> 16) & 0xFF) + "\\green" +
               QByteArray::number((c >> 8) & 0xFF) + "\\blue" + QByteArray::number(c & 0xFF) + ';';
    out += "}\n{\\*\\defchp \\fs" + QByteArray::number(document.defaultHalfPoints) + "}\n";
    for (const RtfParagraph& p : document.paragraphs) {
        out += "\\pard";
        if (p.align == RtfParagraph::Centre)
            out += "\\qc";
        else if (p.align == RtfParagraph::Right)
            out += "\\qr";
        else if (p.align == RtfParagraph::Justify)
            out += "\\qj";
        // A bullet paragraph gets both the shown bullet (\pntext) and the list format (\*\pn). The
        // reader skips the first and takes \pn as marking a list item.
        if (p.bullet)
            out += "{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\'B7}}"
                   "\\fi-360\\li360";
        out += ' ';
        for (const RtfRun& r : p.runs) {
            // Each run is its own group starting with \plain, so no format leaks into the next
            // run. A size of 0 is written as the document default, which the reader stores as 0
            // again.
            out += "{\\plain\\f0\\fs" +
                   QByteArray::number(r.halfPoints > 0 ? r.halfPoints : document.defaultHalfPoints);
            if (r.bold)
                out += "\\b";
            if (r.italic)
                out += "\\i";
            if (r.underline)
                out += "\\ul";
            if (r.colour >= 0)
                out += "\\cf" +
                       QByteArray::number(int(std::find(colours.begin(), colours.end(), r.colour) -
                                              colours.begin()) +
                                          1);
            out += ' ';
            escape(out, r.text);
            out += '}';
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

} // namespace rtf

namespace memofile {

// A byte-order mark is removed first. If the rest is not valid UTF-8, all of it is read in the
// code page; plain ASCII reads the same either way.
QString decodePlainText(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(b);
    if (!utf8.hasError())
        return text;
    return ansi::decode(b);
}

QByteArray encodePlainText(const QString& text)
{
    // A round trip decides the format: the code-page bytes are kept only when decoding them gives
    // the same text back. Otherwise UTF-8 with a mark is written, which decodePlainText
    // recognises.
    const QByteArray ansiBytes = ansi::encode(text);
    if (ansi::decode(ansiBytes) == text)
        return ansiBytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace memofile
