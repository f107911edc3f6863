#include "textcodec.h"

#include "core/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool looksLikeUtf8(const QString& text)
{
    if (text.startsWith(QStringLiteral("\u00EF\u00BB\u00BF")))
        return true;
    const qsizetype half = text.size() / 2;
    for (qsizetype i = 0; i + 1 < text.size() && i < half; ++i)
        if (text[i].unicode() >= 0xC0 && text[i + 1].unicode() >= 0x7F)
            return true;
    return false;
}

bool strictUtf8(const QByteArray& bytes, QString* out)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return false;
    *out = std::move(s);
    return true;
}

} // namespace

namespace textcodec {

Decoded decode(const QByteArray& bytes)
{
    Decoded d;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                        : QStringDecoder::Utf16BE);
        d.text = dec.decode(bytes.mid(2));
        d.encoding = TextEncoding::Utf16;
        return d;
    }
    if (bytes.startsWith("\xEF\xBB\xBF") && strictUtf8(bytes.mid(3), &d.text)) {
        d.encoding = TextEncoding::Utf8;
        return d;
    }
    d.text = ansi::decode(bytes);
    // A 16-bit byte order mark in front of 8-bit text.
    if (d.text.startsWith(QStringLiteral("\u00FF\u00FE")) ||
        d.text.startsWith(QStringLiteral("\u00FE\u00FE")))
        d.text.remove(0, 2);
    QString utf8;
    if (looksLikeUtf8(d.text) && strictUtf8(bytes, &utf8)) {
        d.text = std::move(utf8);
        d.encoding = TextEncoding::Utf8;
    }
    return d;
}

QString decodeAs(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: {
        QStringDecoder dec(QStringDecoder::Utf8);
        return dec.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    case TextEncoding::Utf16: {
        const bool be = bytes.startsWith("\xFE\xFF");
        QStringDecoder dec(be ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        return dec.decode(bytes.startsWith("\xFF\xFE") || be ? bytes.mid(2) : bytes);
    }
    case TextEncoding::Ansi:
        break;
    }
    return ansi::decode(bytes);
}

QByteArray encode(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16: {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc.encode(text));
    }
    case TextEncoding::Ansi:
        break;
    }
    return ansi::encode(text);
}

QString unencodableInAnsi(const QString& text)
{
    QString bad;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
            continue;
        if (ansi::decode(ansi::encode(QStringView(&c, 1))) == QString(c))
            continue;
        if (!bad.contains(c))
            bad += c;
    }
    return bad;
}

} // namespace textcodec
