#include "clicommon.h"

#include "addressfile.h"
#include "addressfilereader.h"
#include "fieldvalue.h"
#include "money.h"

#include <charconv>
#include <cmath>

#include <cstdio>

int reportError(const QString& message)
{
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    std::fprintf(stderr, "%s\n", oneLine.toUtf8().constData());
    return 1;
}

void printOut(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

std::unique_ptr<AddressFile> openOrReport(const QString& path)
{
    LoadResult r = LoadAddressFile(path);
    if (!r.ok()) {
        reportError(r.message);
        return nullptr;
    }
    return std::move(r.file);
}

QByteArray jsonString(const QString& text)
{
    QByteArray out;
    out += '"';
    const QByteArray utf8 = text.toUtf8();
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
    return out;
}

QByteArray jsonValue(const FieldValue& v)
{
    switch (v.kind()) {
    case FieldValue::Kind::Empty:
        return "null";
    case FieldValue::Kind::Text:
        return jsonString(v.toText());
    case FieldValue::Kind::Integer:
        return QByteArray::number(v.toInteger());
    case FieldValue::Kind::Real: {
        if (!std::isfinite(v.toReal()))
            return "null";
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.toReal());
        return QByteArray(buf, r.ptr - buf);
    }
    case FieldValue::Kind::Money:
        return jsonString(money::toPlainText(v.moneyRaw()));
    }
    return "null";
}
