#include "textcodec.h"

#include "core/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The guess on the bytes as the 8-bit code page shows them (each byte one character, a byte
// from 0x80 up a character from U+007F up): the UTF-8 byte order mark, or a letter from
// U+00C0 up followed by such a character in the first half. Looking at the bytes spares a
// second copy of the whole text.
bool looksLikeUtf8(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    const qsizetype half = bytes.size() / 2;
    for (qsizetype i = 0; i + 1 < bytes.size() && i < half; ++i)
        if (uchar(bytes[i]) >= 0xC0 && uchar(bytes[i + 1]) >= 0x7F)
            return true;
    return false;
}

bool strictUtf8(QByteArrayView bytes, QString* out)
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
    // Views, not copies: a large file is held once as bytes and once as text, no more.
    const QByteArrayView view(bytes);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                        : QStringDecoder::Utf16BE);
        d.text = dec.decode(view.sliced(2));
        d.encoding = TextEncoding::Utf16;
        return d;
    }
    if (bytes.startsWith("\xEF\xBB\xBF") && strictUtf8(view.sliced(3), &d.text)) {
        d.encoding = TextEncoding::Utf8;
        return d;
    }
    // A 16-bit byte order mark in front of 8-bit text (only FE FE gets here).
    const QByteArrayView eight = bytes.startsWith("\xFE\xFE") ? view.sliced(2) : view;
    if (looksLikeUtf8(eight) && strictUtf8(bytes, &d.text)) {
        d.encoding = TextEncoding::Utf8;
        return d;
    }
    d.text = ansi::decode(eight.data(), eight.size());
    return d;
}

QString decodeAs(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: {
        QStringDecoder dec(QStringDecoder::Utf8);
        return dec.decode(QByteArrayView(bytes).sliced(bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0));
    }
    case TextEncoding::Utf16: {
        const bool be = bytes.startsWith("\xFE\xFF");
        QStringDecoder dec(be ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        return dec.decode(QByteArrayView(bytes).sliced(bytes.startsWith("\xFF\xFE") || be ? 2 : 0));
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
