#include "htmlexport.h"

#include "calc/veldvoorwaarde.h"

#include "core/addressfile.h"

#include <QSet>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool xmlCharOk(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A stored colour (red in the low byte) as "#rrggbb".
QString htmlColour(qint32 c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 8) & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 16) & 0xFF, 2, 16, QChar(u'0'));
}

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
    QString v = exchange::escapeMarkup(exchange::exportValue(file, index, field, true));
    if (v.endsWith(kCrLf))
        v.chop(2);
    v.replace(kCrLf, QStringLiteral("<br>"));
    v.replace(u'\n', QStringLiteral("<br>"));
    return v;
}

QString alignAttr(const AddressFile& file, int field)
{
    if (field == 255)
        return QStringLiteral(" align=\"right\"");
    if (!file.fields.isValid(field))
        return {};
    switch (file.fields.at(field).u8(FieldDef::AlignOff) & 0x03) {
    case 1:
        return QStringLiteral(" align=\"right\"");
    case 2:
        return QStringLiteral(" align=\"center\"");
    default:
        return {};
    }
}

} // namespace

namespace exchange {

QString escapeMarkup(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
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
        if (base.mid(0, qsizetype(i)).contains(name))
            name += u'_' + QString::number(f);
        QString clean;
        for (QChar c : name) {
            if (removed.contains(c))
                continue;
            if (c == u' ')
                clean += u'_';
            else if (c.isLetterOrNumber() || c == u'_')
                clean += c;
        }
        if (clean.isEmpty())
            clean = QStringLiteral("Veld") + QString::number(f == 255 ? 0 : f);
        if (!clean[0].isLetter() && clean[0] != u'_')
            clean.prepend(u'_');
        // Names that are equal only after cleaning still get a name of their own.
        QString unique = clean;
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
    const std::vector<int> fields = s.fields.empty() ? exchange::gridFields(file) : s.fields;
    const std::vector<int> indexes = exchange::exportedIndexes(file, s);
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
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            r.cancelled = true;
            r.message = QStringLiteral("Export afgebroken.");
            return r;
        }
        line(QStringLiteral("<tr>"));
        for (int f : fields) {
            QString v = cellValue(file, indexes[size_t(n)], f);
            // Conditional formatting: the cell's colours and style as the rules give them.
            QString attr = alignAttr(file, f);
            if (const auto look = printLook(file, nullptr, indexes[size_t(n)], f)) {
                if (look->background >= 0)
                    attr += QStringLiteral(" bgcolor=\"%1\"").arg(htmlColour(look->background));
                if (look->style > 0)
                    v = styled(v, look->style);
                if (look->textColour >= 0 && !v.isEmpty())
                    v = QStringLiteral("<font color=\"%1\">").arg(htmlColour(look->textColour)) +
                        v + QStringLiteral("</font>");
            }
            line(QStringLiteral("<td") + attr + u'>' +
                 (v.isEmpty() ? QStringLiteral("&nbsp;") : v) + QStringLiteral("</td>"));
        }
        line(QStringLiteral("</tr>"));
    }
    line(QStringLiteral("</table>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));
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
    xline(QStringLiteral(" <xsl:for-each select=\"tabel/record\">"));
    xline(QStringLiteral("  <tr>"));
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
    r.styleSheet = textcodec::encode(xsl, TextEncoding::Utf8);
    r.records = total;
    r.ok = true;
    return r;
}
