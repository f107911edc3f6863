/*
 * Converts between Windows-1252 bytes and Qt strings one character at a time. It also reads and
 * writes length-prefixed short texts in fixed-size blocks through those converters. decode sends
 * every byte through toUnicode and encode sends every UTF-16 unit through toAnsi. The short-text
 * helpers add the length byte and the capacity limit on top.
 */
#include "ansi.h"

#include <cstring>

namespace {

// Windows-1252 positions 0x80..0x9F; 0 marks the five undefined positions, which map to the
// C1 control with the same number (as Windows itself does).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t toUnicode(uchar c)
{
    // Only bytes 0x80..0x9F can differ from Latin-1. A zero table entry falls through, so that
    // byte keeps its own value as the code point.
    if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] != 0)
        return kHigh[c - 0x80];
    return c;
}

char toAnsi(char16_t u)
{
    // Units below 0x80 and in 0xA0..0xFF are already their byte. Only the rest are searched in the
    // table.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u)
            return char(0x80 + i);
        if (kHigh[i] == 0 && u == 0x80 + i)
            return char(u);
    }
    return '?';
}

} // namespace

namespace ansi {

QString decode(const char* data, qsizetype length)
{
    QString out(length, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < length; ++i)
        d[i] = QChar(toUnicode(uchar(data[i])));
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = toAnsi(text[i].unicode());
    return out;
}

QString readShortText(const uchar* p, int capacity)
{
    // A length byte of 200 in a 32-byte block reads 31 characters, so the read never passes the
    // end of the block.
    const int len = qMin(int(p[0]), capacity - 1);
    return decode(reinterpret_cast<const char*>(p + 1), len);
}

void writeShortText(uchar* p, int capacity, QStringView text)
{
    // Cutting the text before encoding keeps the length byte within capacity - 1, since each
    // character becomes one byte. The memset clears bytes left behind by an earlier, longer text.
    const QByteArray bytes = encode(text.left(capacity - 1));
    std::memset(p, 0, capacity);
    p[0] = uchar(bytes.size());
    std::memcpy(p + 1, bytes.constData(), bytes.size());
}

} // namespace ansi
