#include "addressfile.h"
#include "clicommon.h"
#include "fieldtypes.h"
#include "money.h"

#include <charconv>
#include <cmath>

namespace {

void appendJsonString(QByteArray& out, const QString& s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (uchar(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(uchar(c)));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendNumber(QByteArray& out, double d)
{
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr - buf);
}

void appendValue(QByteArray& out, const FieldValue& v)
{
    switch (v.kind()) {
    case FieldValue::Kind::Empty:
        out += "null";
        break;
    case FieldValue::Kind::Text:
        appendJsonString(out, v.toText());
        break;
    case FieldValue::Kind::Integer:
        out += QByteArray::number(v.toInteger());
        break;
    case FieldValue::Kind::Real:
        appendNumber(out, v.toReal());
        break;
    case FieldValue::Kind::Money:
        appendJsonString(out, money::toPlainText(v.moneyRaw()));
        break;
    }
}

} // namespace

int runDump(const QStringList& args)
{
    // With --display every value is its display text, as the grid shows it.
    QStringList rest = args;
    const bool display = rest.removeAll(QStringLiteral("--display")) > 0;
    if (rest.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli dump BESTAND [--display]"));
    const auto file = openOrReport(rest[0]);
    if (!file)
        return 1;
    const AddressFile& f = *file;
    StdoutBuffer out;
    QByteArray b;
    b += "{\"fileId\": " + QByteArray::number(f.header.fileId());
    b += ", \"version\": " + QByteArray::number(f.loadedVersion);
    b += ", \"nextId\": " + QByteArray::number(f.header.nextId());
    b += ", \"recordSize\": " + QByteArray::number(f.header.recordSize());
    b += ", \"fields\": [";
    for (int i = 1; i <= f.fieldCount(); ++i) {
        const FieldDef& d = f.fields.at(i);
        if (i > 1)
            b += ", ";
        b += "{\"number\": " + QByteArray::number(i) + ", \"key\": " + QByteArray::number(d.key()) +
             ", \"name\": ";
        appendJsonString(b, f.fieldName(i));
        b += ", \"type\": " + QByteArray::number(d.type()) +
             ", \"width\": " + QByteArray::number(d.width()) + '}';
    }
    b += "], \"records\": [";
    out.append(b);
    for (int r = 1; r < f.records.count(); ++r) {
        const TGegevens& rec = f.records.RecordAt(r);
        b.clear();
        if (r > 1)
            b += ", ";
        b += "{\"id\": " + QByteArray::number(rec.RecID()) + ", \"values\": {";
        for (int i = 1; i <= f.fieldCount(); ++i) {
            if (i > 1)
                b += ", ";
            b += '"' + QByteArray::number(i) + "\": ";
            if (display)
                appendJsonString(b, rec.PrintStr(i));
            else
                appendValue(b, rec.VeldStr(i));
        }
        b += "}}";
        out.append(b);
    }
    out.append("]}\n");
    return 0;
}
