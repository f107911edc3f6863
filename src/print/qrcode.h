#pragma once

#include <QString>
#include <vector>

/// The encodings a QR field may force, in the order the settings store them.
enum class QrEncoding
{
    Auto = 0,
    Numeric = 1,
    Alphanumeric = 2,
    Latin1 = 3,
    Utf8 = 4,
    Utf8Bom = 5,
};

/// A QR code as square module matrix, quiet zone included (error correction level M).
struct QrMatrix
{
    int side = 0;
    std::vector<bool> dark; // row-major, side x side
    /// Set when no code could be made: the forced encoding cannot hold the text, or the text
    /// is too long for any symbol. Empty for an empty text (nothing to draw, no fault).
    QString fault;

    bool isEmpty() const { return side == 0; }
    bool at(int x, int y) const { return dark[size_t(y) * size_t(side) + size_t(x)]; }
};

QrMatrix encodeQr(const QString& text, int quietZone, QrEncoding encoding);
/// The name of the encoding as the settings show it ("Numeriek", ...).
QString qrEncodingName(QrEncoding encoding);
/// The warning of a picture too small for one pixel per module.
QString qrTooSmallMessage();
