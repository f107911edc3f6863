/*
 * Splits text blocks into line lists and joins them back. TMyString is a list of lines addressed
 * by index, written out as a byte-counted UTF-8 block. THulpString adds splitting at a settable
 * delimiter, either strict or with blanks and double quotes interpreted.
 */
#include "mystring.h"

#include "bytes.h"

QStringList TMyString::splitLines(QStringView text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.append(text.mid(start, i - start).toString());
            // CR LF counts as one break, and a lone CR or LF as one each. "a\n" gives ["a"] with
            // no empty last line, while "a\n\nb" keeps an empty middle line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        out.append(text.mid(start).toString());
    return out;
}

int TMyString::SetData(const QString& text, int n)
{
    if (n < 0) {
        m_data.append(text);
        return int(m_data.size());
    }
    // Returns the 1-based line: n 3 on an empty list pads three empty lines, stores at index 3 and
    // returns 4.
    while (m_data.size() <= n)
        m_data.append(QString());
    m_data[n] = text;
    return n + 1;
}

QString TMyString::GetData(int n) const
{
    return (n >= 0 && n < m_data.size()) ? m_data[n] : QString();
}

qint64 TMyString::GetDataInt(int n) const
{
    bool ok = false;
    const qint64 v = GetData(n).trimmed().toLongLong(&ok);
    // A line that is not a number and a line holding "0" both give 0.
    return ok ? v : 0;
}

void TMyString::RemoveLine(int n)
{
    if (n >= 0 && n < m_data.size())
        m_data.removeAt(n);
}

bool TMyString::Purge(int minimum)
{
    bool removed = false;
    // With minimum 1, a single empty line is kept.
    while (m_data.size() > minimum && m_data.size() > 0 && m_data.last().isEmpty()) {
        m_data.removeLast();
        removed = true;
    }
    return removed;
}

void TMyString::SetText(QStringView text) { m_data = splitLines(text); }

QByteArray TMyString::WriteStreamStr() const
{
    const QByteArray utf8 = GetText().toUtf8();
    QByteArray out(4, Qt::Uninitialized);
    // The count is of UTF-8 bytes, not characters, and it is written into the first four bytes
    // reserved above.
    le::setI32(reinterpret_cast<uchar*>(out.data()), qint32(utf8.size()));
    out += utf8;
    return out;
}

void THulpString::Clear()
{
    m_data.clear();
    // Restores the defaults: tab, strict.
    m_delimiter = u'\t';
    m_strict = true;
}

void THulpString::SetDelimiter(QChar c, bool strict)
{
    m_delimiter = c;
    m_strict = strict;
}

bool THulpString::SetText(QStringView text)
{
    TMyString::SetText(text);
    return !m_data.isEmpty();
}

bool THulpString::SetSepText(QStringView text)
{
    m_data.clear();
    if (text.isEmpty())
        return false;
    if (m_strict) {
        // Strict splitting keeps empty parts: "a\t\tb" gives a, "", b.
        for (QStringView part : text.split(m_delimiter))
            m_data.append(part.toString());
    } else {
        // Loose delimiting also splits at blanks and honours double-quoted parts.
        QString cur;
        bool quoted = false;
        bool any = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                    cur += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                any = true;
            } else if (!quoted && (c == m_delimiter || c == u' ')) {
                if (any || c == m_delimiter)
                    m_data.append(cur);
                cur.clear();
                any = false;
            } else {
                cur += c;
                any = true;
            }
        }
        if (any)
            m_data.append(cur);
    }
    return !m_data.isEmpty();
}

QString THulpString::GetSepText(bool clear)
{
    // Joined without quoting, so loosely split text does not round-trip.
    const QString out = m_data.join(m_delimiter);
    if (clear)
        m_data.clear();
    return out;
}

QString THulpString::GetDataEX(int n) const
{
    QString s = GetData(n);
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return s;
}

void THulpString::InsertText(int n, const QString& text)
{
    // Out-of-range indexes are clamped: below 0 inserts first, past the end appends.
    m_data.insert(qBound(0, n, int(m_data.size())), text);
}
