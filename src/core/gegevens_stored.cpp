#include "gegevens.h"

#include "bytes.h"
#include "mystring.h"

#include <cstring>

// The stored form of a record: reading it from the bytes of a file and writing it back.

// ---- stored form

void TGegevens::UpdateLeesGegevens(const uchar* stored, int storedSize, int newSize,
                                   const std::vector<LayoutMove>* plan, QByteArrayView text)
{
    const bool clean = cleanLineCount(text) >= 0;
    QByteArray block;
    block.reserve(newSize + (clean ? text.size() : 0));
    block.resize(newSize);
    uchar* v = reinterpret_cast<uchar*>(block.data());
    if (!plan) {
        const int n = qMin(storedSize, newSize);
        std::memcpy(v, stored, size_t(n));
        if (newSize > n)
            std::memset(v + n, 0, size_t(newSize - n));
    } else {
        std::memset(v, 0, size_t(newSize));
        std::memcpy(v, stored, size_t(qMin(4, qMin(storedSize, newSize))));
        for (const LayoutMove& m : *plan)
            if (m.from >= 4 && m.to >= 4 && m.from + m.size <= storedSize &&
                m.to + m.size <= newSize)
                std::memcpy(v + m.to, stored + m.from, size_t(m.size));
    }
    m_fixed = quint16(newSize);
    if (clean) {
        block.append(text);
        adopt(std::move(block));
    } else {
        // Anything not in the stored form (a lone CR or LF, bytes that are not UTF-8, trailing
        // empty lines) is brought into it here so that the record saves cleanly.
        adopt(std::move(block));
        const QStringList lines = TMyString::splitLines(QString::fromUtf8(text));
        setText(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    attr = 0;
    CelHoogte = 0;
    StrMaster = 0;
}

void TGegevens::SaveData(QByteArray& out) const
{
    const qsizetype textLen = m_size - m_fixed;
    out.append(m_data, m_fixed);
    uchar len[4];
    le::setI32(len, qint32(textLen));
    out.append(reinterpret_cast<const char*>(len), 4);
    out.append(textData(), textLen);
}

int TGegevens::cleanLineCount(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    if (text.endsWith("\r\n"))
        return -1;
    // Every LF must follow a CR and every CR precede an LF. Eight bytes at a time: a word
    // without control characters below 0x0E and without bytes of 0x80 or more is skipped.
    const char* p = text.data();
    const char* end = p + text.size();
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHigh = 0x8080808080808080ull;
    int lines = 1;
    bool ascii = true;
    const char* q = p;
    while (q < end) {
        if (end - q >= 8) {
            quint64 w;
            std::memcpy(&w, q, 8);
            const quint64 low = (w - kOnes * 0x0E) & ~w & kHigh;
            if (!low && !(w & kHigh)) {
                q += 8;
                continue;
            }
        }
        const char* stop = qMin(q + 8, end);
        for (; q < stop; ++q) {
            const uchar c = uchar(*q);
            if (c >= 0x0E) {
                ascii = ascii && c < 0x80;
                continue;
            }
            if (c == '\r') {
                if (q + 1 >= end || q[1] != '\n')
                    return -1;
                ++q;
                ++lines;
            } else if (c == '\n') {
                return -1;
            }
        }
    }
    if (!ascii && !text.isValidUtf8())
        return -1;
    return lines;
}
