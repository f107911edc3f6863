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
    // Every LF must follow a CR and every CR precede an LF: as many CRs as LFs, and as many
    // CR LF pairs. Counting needs no branch per byte, so the loop runs wide.
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = text.size();
    unsigned cr = p[0] == '\r';
    unsigned lf = p[0] == '\n';
    unsigned pairs = 0;
    uchar high = p[0];
    for (qsizetype i = 1; i < n; ++i) {
        const uchar c = p[i];
        high |= c;
        cr += c == '\r';
        lf += c == '\n';
        pairs += (c == '\n') & (p[i - 1] == '\r');
    }
    if (cr != lf || cr != pairs)
        return -1;
    const int lines = int(pairs) + 1;
    const bool ascii = high < 0x80;
    if (!ascii && !text.isValidUtf8())
        return -1;
    return lines;
}
