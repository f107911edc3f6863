/*
 * Turns text into a QR module matrix with libqrencode at error correction level M, either letting
 * the library choose modes or forcing one encoding on the whole text. A forced encoding is first
 * checked against the characters it can hold and then encoded as a single segment by encodeForced.
 * A text that fails the check, or fits no symbol, leaves a fault message and no modules. Otherwise
 * the library's symbol is copied into a square matrix framed by a quiet zone.
 */
#include "qrcode.h"

#include <qrencode.h>

#include <memory>

namespace {

// These deleters free the libqrencode objects through unique_ptr, so every early return releases
// them.
struct QrCodeDeleter
{
    void operator()(QRcode* c) const { QRcode_free(c); }
};
struct QrInputDeleter
{
    void operator()(QRinput* i) const { QRinput_free(i); }
};

// Builds one segment in the given mode. Version 0 lets the library pick the smallest symbol that
// holds the segment. Returns null when the data cannot be appended or encoded.
QRcode* encodeForced(const QByteArray& data, QRencodeMode mode)
{
    std::unique_ptr<QRinput, QrInputDeleter> input(QRinput_new2(0, QR_ECLEVEL_M));
    if (!input)
        return nullptr;
    if (QRinput_append(input.get(), mode, int(data.size()),
                       reinterpret_cast<const unsigned char*>(data.constData())) != 0)
        return nullptr;
    return QRcode_encodeInput(input.get());
}

} // namespace

QString qrEncodingName(QrEncoding encoding)
{
    switch (encoding) {
    case QrEncoding::Auto:
        return QStringLiteral("Auto");
    case QrEncoding::Numeric:
        return QStringLiteral("Numeriek");
    case QrEncoding::Alphanumeric:
        return QStringLiteral("Alfanumeriek");
    case QrEncoding::Latin1:
        return QStringLiteral("ISO-8859-1");
    case QrEncoding::Utf8:
        return QStringLiteral("UTF-8 zonder BOM");
    case QrEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 met BOM");
    }
    return QString();
}

QString qrTooSmallMessage()
{
    return QStringLiteral("Ruimte te klein voor QR-Code!");
}

QrMatrix encodeQr(const QString& text, int quietZone, QrEncoding encoding)
{
    QrMatrix m;
    if (text.isEmpty())
        return m;
    QRcode* raw = nullptr;
    bool fits = true;
    switch (encoding) {
    case QrEncoding::Auto:
        // The library splits the UTF-8 bytes into modes it picks itself, with 8-bit data for the
        // rest. The last argument keeps case.
        raw = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        break;
    case QrEncoding::Numeric:
        raw = encodeForced(text.toLatin1(), QR_MODE_NUM);
        // Only ASCII digits fit numeric mode. isDigit alone would also accept digits of other
        // scripts.
        fits = std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isDigit() && c < u'\x80'; });
        break;
    case QrEncoding::Alphanumeric: {
        static const QString allowed =
            QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
        fits = std::all_of(text.begin(), text.end(), [](QChar c) { return allowed.contains(c); });
        if (fits)
            raw = encodeForced(text.toLatin1(), QR_MODE_AN);
        break;
    }
    case QrEncoding::Latin1:
        fits = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
        if (fits)
            raw = encodeForced(text.toLatin1(), QR_MODE_8);
        break;
    case QrEncoding::Utf8:
        raw = encodeForced(text.toUtf8(), QR_MODE_8);
        break;
    case QrEncoding::Utf8Bom:
        raw = encodeForced(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QR_MODE_8);
        break;
    }
    std::unique_ptr<QRcode, QrCodeDeleter> code(raw);
    if (!fits || !code) {
        m.fault = fits ? QStringLiteral("Tekst te lang voor een QR-Code")
                       : QStringLiteral("Codering \"%1\" kan deze tekst niet bevatten")
                             .arg(qrEncodingName(encoding));
        return m;
    }
    // The quiet zone is clamped to 0..20 modules per side. For example, a 21-module symbol with
    // quietZone 4 gives side 21 + 8 = 29.
    const int q = qBound(0, quietZone, 20);
    const int w = code->width;
    m.side = w + 2 * q;
    m.dark.assign(size_t(m.side) * size_t(m.side), false);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            m.dark[size_t(y + q) * size_t(m.side) + size_t(x + q)] = code->data[y * w + x] & 1;
    return m;
}
