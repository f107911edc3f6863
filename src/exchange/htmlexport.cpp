/*
 * Writes the exported records as an HTML table, or as an XML data file with an XSL style sheet
 * that shows it as a table. Both exporters take the fields from the settings, or the grid fields
 * when none are given, take the records from exportedIndexes, build the text in memory with CR LF
 * line ends and encode it as UTF-8 into the ExportResult. HTML cells get their field's alignment
 * and the colours and style from printLook; memo and picture fields can become links or images,
 * and SideCopies then adds a source and target name pair to the result's copies for each one. The
 * progress callback is asked every 1024 records, and a false answer ends the export as cancelled.
 * exportXml computes its element names once, so the data file and the style sheet use the same
 * names.
 */
#include "htmlexport.h"

#include "calc/veldvoorwaarde.h"

#include "core/addressfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The character ranges that XML 1.0 allows; escapeMarkup turns every other character into a blank.
bool xmlCharOk(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A stored colour (red in the low byte) as "#rrggbb".
QString htmlColour(qint32 c)
{
    // Red is in the low byte: 0x0000FF gives "#ff0000" and 0xFF8000 gives "#0080ff".
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 8) & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 16) & 0xFF, 2, 16, QChar(u'0'));
}

// Bit 1 bold, 2 italic, 4 strike, 8 underline; each later tag wraps the earlier ones, so style 3
// gives "<i><b>v</b></i>". An empty value stays empty so that the caller can still put "&nbsp;"
// in.
QString styled(QString v, int style)
{
    if (v.isEmpty())
        return v;
    if (style & 0x01)
        v = QStringLiteral("<b>") + v + QStringLiteral("</b>");
    if (style & 0x02)
        v = QStringLiteral("<i>") + v + QStringLiteral("</i>");
    if (style & 0x04)
        v = QStringLiteral("<s>") + v + QStringLiteral("</s>");
    if (style & 0x08)
        v = QStringLiteral("<u>") + v + QStringLiteral("</u>");
    return v;
}

QString cellValue(const AddressFile& file, int index, int field)
{
    // Escaping comes before the "<br>" tags are added, so the tags stay markup; a trailing CR LF
    // is dropped so that the cell does not end in an empty line.
    QString v = exchange::escapeMarkup(exchange::exportValue(file, index, field, true));
    if (v.endsWith(kCrLf))
        v.chop(2);
    v.replace(kCrLf, QStringLiteral("<br>"));
    // A lone LF also becomes "<br>" once the CR LF pairs are gone; a lone CR stays as it is.
    v.replace(u'\n', QStringLiteral("<br>"));
    return v;
}

QString alignAttr(const AddressFile& file, int field)
{
    // Field number 255 is right-aligned without looking up a field definition.
    if (field == 255)
        return QStringLiteral(" align=\"right\"");
    if (!file.fields.isValid(field))
        return {};
    // The low two bits of the alignment byte: 1 right, 2 centre; 0 and 3 add no attribute.
    switch (file.fields.at(field).u8(FieldDef::AlignOff) & 0x03) {
    case 1:
        return QStringLiteral(" align=\"right\"");
    case 2:
        return QStringLiteral(" align=\"center\"");
    default:
        return {};
    }
}

// Memo and picture values become copies next to the HTML file, counted per field.
class SideCopies
{
public:
    // The base is the HTML file's name without its last suffix and without slashes, so "lijst.htm"
    // gives "lijst".
    SideCopies(const AddressFile& file, const ExportSettings& s, ExportResult& r)
        : m_file(file), m_s(s), m_r(r),
          m_base(QFileInfo(s.htmlFileName).completeBaseName().remove(u'/').remove(u'\\'))
    {}

    static bool handles(const AddressFile& file, const ExportSettings& s, int field)
    {
        // Side copies are made only when the settings provide the sideFilePath callback, and only
        // for field types 10 (memo) and 11 (picture).
        if (!s.sideFilePath || !file.fields.isValid(field))
            return false;
        const int type = file.fields.at(field).type();
        return type == 10 || type == 11;
    }

    // The cell's content: a link to the memo's copy or the picture's copy shown; empty when
    // the record has no file.
    QString cell(int index, int field)
    {
        const QString source = m_s.sideFilePath(index, field);
        // A missing file gives an empty cell, which becomes "&nbsp;", and the field's counter is
        // not advanced.
        if (source.isEmpty() || !QFileInfo(source).isFile())
            return {};
        const bool memo = m_file.fields.at(field).type() == 10;
        QString suffix = QFileInfo(source).suffix().toLower();
        // A memo's suffix comes from its content, not from its source name: "rtf" when it starts
        // with "{\rtf", otherwise "txt".
        if (memo)
            suffix = isRtf(source) ? QStringLiteral("rtf") : QStringLiteral("txt");
        // Each field counts from 0, the QHash default; base "lijst" and caption "Notities" give
        // "lijst_Notities_(0).txt", then "lijst_Notities_(1).txt".
        int& counter = m_counters[field];
        QString caption = exchange::fieldCaption(m_file, field, true);
        caption.remove(u'/').remove(u'\\').remove(u'.');
        const QString name = m_base + u'_' + caption + QStringLiteral("_(") +
                             QString::number(counter++) + QStringLiteral(").") + suffix;
        m_r.copies.emplace_back(source, name);
        // Letters, digits, '-', '.', '_', '~' and the extra "()_-." stay as they are, while a
        // blank becomes "%20"; the result is then escaped for the double-quoted attribute.
        const QString href = exchange::escapeMarkup(
            QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArrayLiteral("()_-."))));
        if (memo) {
            QString shown = QFileInfo(name).completeBaseName();
            // The link text is the name after its first '_': "lijst_Notities_(0)" is shown as
            // "Notities_(0)".
            shown = shown.mid(shown.indexOf(u'_') + 1);
            return QStringLiteral("<a href=\"") + href + QStringLiteral("\">") +
                   exchange::escapeMarkup(shown) + QStringLiteral("</a>");
        }
        // The height is kept within 12..9999; a width is written only when it is positive, so
        // without one the browser scales the width from the height.
        const int height = std::clamp(m_s.pictureHeight, 12, 9999);
        QString img = QStringLiteral("<img border=\"0\" src=\"") + href +
                      QStringLiteral("\" height=\"") + QString::number(height) + u'"';
        if (m_s.pictureWidth > 0)
            img += QStringLiteral(" width=\"") +
                   QString::number(std::clamp(m_s.pictureWidth, 12, 9999)) + u'"';
        return img + u'>';
    }

private:
    static bool isRtf(const QString& path)
    {
        QFile f(path);
        // Only the first five bytes are read; a file that cannot be opened counts as plain text.
        return f.open(QIODevice::ReadOnly) && f.read(5) == "{\\rtf";
    }

    const AddressFile& m_file;
    const ExportSettings& m_s;
    ExportResult& m_r;
    QString m_base;
    QHash<int, int> m_counters;
};

} // namespace

namespace exchange {

QString escapeMarkup(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A complete surrogate pair is copied whole; a lone surrogate fails the test below and
        // becomes a blank.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            // The single quote is not in the list and is copied unchanged.
            out += (xmlCharOk(c.unicode()) && !c.isSurrogate()) ? c : QChar(u' ');
        }
    }
    return out;
}

QStringList xmlElementNames(const AddressFile& file, const std::vector<int>& fields)
{
    static const QString removed =
        QStringLiteral("\"<>()[]{}|,.^?\\/:%\u20AC&;`~-+\u00AB\u00BB=!@#*'");
    QStringList names;
    QSet<QString> used;
    QStringList base;
    for (int f : fields)
        base << fieldCaption(file, f, true);
    for (size_t i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        QString name = base[qsizetype(i)];
        // A caption already used by an earlier field gets its field number: fields 3 and 7 both
        // named "Naam" give "Naam" and "Naam_7". The test compares raw captions, before cleaning.
        if (base.mid(0, qsizetype(i)).contains(name))
            name += u'_' + QString::number(f);
        QString clean;
        for (QChar c : name) {
            if (removed.contains(c))
                continue;
            // A blank becomes '_'; every other character that is not a letter, a digit or '_' is
            // dropped.
            if (c == u' ')
                clean += u'_';
            else if (c.isLetterOrNumber() || c == u'_')
                clean += c;
        }
        // A caption with nothing left becomes "Veld" plus the field number, with field 255 as
        // "Veld0".
        if (clean.isEmpty())
            clean = QStringLiteral("Veld") + QString::number(f == 255 ? 0 : f);
        // An element name may not start with a digit, so "1e adres" becomes "_1e_adres".
        if (!clean[0].isLetter() && clean[0] != u'_')
            clean.prepend(u'_');
        // Names that are equal only after cleaning still get a name of their own.
        QString unique = clean;
        // Uniqueness ignores case: "E-mail" and "Email" both clean to "Email", so the second
        // becomes "Email_2", and a third "Email_3".
        for (int n = 2; used.contains(unique.toLower()); ++n)
            unique = clean + u'_' + QString::number(n);
        used.insert(unique.toLower());
        names << unique;
    }
    return names;
}

} // namespace exchange

ExportResult exportHtml(const AddressFile& file, const ExportSettings& s,
                        const ExchangeProgress& progress)
{
    ExportResult r;
    // An empty field list in the settings means the fields shown in the grid.
    const std::vector<int> fields = s.fields.empty() ? exchange::gridFields(file) : s.fields;
    const std::vector<int> indexes = exchange::exportedIndexes(file, s);
    // SideCopies adds its pairs to `r` directly, so they arrive in the returned result.
    SideCopies copies(file, s, r);
    QString out;
    const auto line = [&out](const QString& t) { out += t + kCrLf; };
    line(QStringLiteral("<html>"));
    line(QStringLiteral("<head>"));
    line(QStringLiteral("<meta charset=\"utf-8\">"));
    line(QStringLiteral("<title>") + exchange::escapeMarkup(s.title) + QStringLiteral(" </title>"));
    line(QStringLiteral("<META name=\"generator\" content=\"Lumidex voor Windows\">"));
    line(QStringLiteral("</head>"));
    line(QString());
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<table border=1 cellspacing=0 cellpadding=2>"));
    line(QStringLiteral("<tr bgcolor=\"silver\">"));
    for (int f : fields)
        line(QStringLiteral("<td>") +
             exchange::escapeMarkup(exchange::fieldCaption(file, f, false)) +
             QStringLiteral("</td>"));
    line(QStringLiteral("</tr>"));
    const qint64 total = qint64(indexes.size());
    for (qint64 n = 0; n < total; ++n) {
        // Asked at record 0, 1024, 2048 and so on; a cancel returns at once with no bytes and `ok`
        // left unset.
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            r.cancelled = true;
            r.message = QStringLiteral("Export afgebroken.");
            return r;
        }
        line(QStringLiteral("<tr>"));
        for (int f : fields) {
            const int index = indexes[size_t(n)];
            // Side-copy fields get a link or image from SideCopies; every other field gets its
            // escaped text.
            QString v =
                SideCopies::handles(file, s, f) ? copies.cell(index, f) : cellValue(file, index, f);
            // Conditional formatting: the cell's colours and style as the rules give them.
            QString attr = alignAttr(file, f);
            // A negative colour means no colour and a style of 0 means no style; only the parts
            // given change the cell.
            if (const auto look = printLook(file, nullptr, index, f)) {
                if (look->background >= 0)
                    attr += QStringLiteral(" bgcolor=\"%1\"").arg(htmlColour(look->background));
                if (look->style > 0)
                    v = styled(v, look->style);
                // The font tag wraps the style tags; an empty value gets no font tag, so it still
                // becomes "&nbsp;".
                if (look->textColour >= 0 && !v.isEmpty())
                    v = QStringLiteral("<font color=\"%1\">").arg(htmlColour(look->textColour)) +
                        v + QStringLiteral("</font>");
            }
            // An empty value is written as "&nbsp;" so that no cell is left empty.
            line(QStringLiteral("<td") + attr + u'>' +
                 (v.isEmpty() ? QStringLiteral("&nbsp;") : v) + QStringLiteral("</td>"));
        }
        line(QStringLiteral("</tr>"));
    }
    // A numeric field gets a totals row over the exported records.
    const QStringList totals = exchange::columnTotals(file, fields, indexes);
    // An empty list means no totals row; otherwise the loop reads one entry for each field.
    if (!totals.isEmpty()) {
        line(QStringLiteral("<tr>"));
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString& v = totals[qsizetype(i)];
            line(QStringLiteral("<td") + alignAttr(file, fields[i]) + u'>' +
                 (v.isEmpty() ? QStringLiteral("&nbsp;") : exchange::escapeMarkup(v)) +
                 QStringLiteral("</td>"));
        }
        line(QStringLiteral("</tr>"));
    }
    line(QStringLiteral("</table>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));
    // The whole document is built in memory and encoded once at the end.
    r.bytes = textcodec::encode(out, TextEncoding::Utf8);
    r.records = total;
    r.ok = true;
    return r;
}

ExportResult exportXml(const AddressFile& file, const ExportSettings& s,
                       const ExchangeProgress& progress)
{
    ExportResult r;
    const std::vector<int> fields = s.fields.empty() ? exchange::gridFields(file) : s.fields;
    const std::vector<int> indexes = exchange::exportedIndexes(file, s);
    // The same names go into the style sheet's value-of selects and into the data elements, so
    // both files match.
    const QStringList names = exchange::xmlElementNames(file, fields);

    QString xsl;
    const auto xline = [&xsl](const QString& t) { xsl += t + kCrLf; };
    xline(QStringLiteral("<?xml version=\"1.0\"?>"));
    xline(QStringLiteral("<xsl:stylesheet version=\"1.0\" "
                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"));
    xline(QStringLiteral("<xsl:template match=\"/\">"));
    xline(QStringLiteral("<html>"));
    xline(QStringLiteral(" <body>"));
    xline(QStringLiteral(" <table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"));
    xline(QStringLiteral(" <tr>"));
    for (int f : fields)
        xline(QStringLiteral("  <th>") +
              exchange::escapeMarkup(exchange::fieldCaption(file, f, false)) +
              QStringLiteral("</th>"));
    xline(QStringLiteral(" </tr>"));
    // This select must match the "<tabel>" root and the "<record>" elements written below.
    xline(QStringLiteral(" <xsl:for-each select=\"tabel/record\">"));
    xline(QStringLiteral("  <tr>"));
    // Each column uses the same alignment as in the HTML export.
    for (size_t i = 0; i < fields.size(); ++i)
        xline(QStringLiteral("   <td") + alignAttr(file, fields[i]) +
              QStringLiteral("><xsl:value-of select=\"") + names[qsizetype(i)] +
              QStringLiteral("\"/></td>"));
    xline(QStringLiteral("  </tr>"));
    xline(QStringLiteral(" </xsl:for-each>"));
    xline(QStringLiteral(" </table>"));
    xline(QStringLiteral(" </body>"));
    xline(QStringLiteral("</html>"));
    xline(QStringLiteral("</xsl:template>"));
    xline(QStringLiteral("</xsl:stylesheet>"));

    QString out;
    const auto line = [&out](const QString& t) { out += t + kCrLf; };
    // The style sheet name from the settings is the href in the processing instruction, escaped
    // like any attribute value.
    line(QStringLiteral("<?xml version=\"1.0\"?>"));
    line(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"") +
         exchange::escapeMarkup(s.styleSheetName) + QStringLiteral("\"?>"));
    line(QStringLiteral("<tabel>"));
    const qint64 total = qint64(indexes.size());
    for (qint64 n = 0; n < total; ++n) {
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            r.cancelled = true;
            r.message = QStringLiteral("Export afgebroken.");
            return r;
        }
        line(QStringLiteral(" <record>"));
        for (size_t i = 0; i < fields.size(); ++i) {
            QString v = exchange::exportValue(file, indexes[size_t(n)], fields[i], true);
            // Unlike HTML, inner line breaks stay in the value; only the trailing CR LF is
            // removed.
            if (v.endsWith(kCrLf))
                v.chop(2);
            const QString& name = names[qsizetype(i)];
            line(QStringLiteral("  <") + name + u'>' + exchange::escapeMarkup(v) +
                 QStringLiteral("</") + name + u'>');
        }
        line(QStringLiteral(" </record>"));
    }
    line(QStringLiteral("</tabel>"));
    r.bytes = textcodec::encode(out, TextEncoding::Utf8);
    // The style sheet text goes into `styleSheet`, beside the data in `bytes`.
    r.styleSheet = textcodec::encode(xsl, TextEncoding::Utf8);
    r.records = total;
    r.ok = true;
    return r;
}
