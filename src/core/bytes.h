/*
 * Reads and writes little-endian integers at a byte pointer, whatever the host's byte order.
 * FixedBlock wraps these helpers around a zero-initialised array of Size bytes, whose getters and
 * setters take an offset into it. Callers move a block to and from storage through data() and
 * assign(), and read and write fields by offset in between.
 */
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstring>

// Little-endian access to fixed-layout data. Every stored block goes through these helpers
// with named offsets; no packed struct is ever copied over raw bytes.
namespace le {

inline quint8 u8(const uchar* p) { return p[0]; }
// Bytes are combined by shifts, so the result depends neither on host byte order nor on alignment:
// bytes 0x34, 0x12 give 0x1234.
inline quint16 u16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
// The signed form reinterprets the same bits, so 0xFFFF reads as -1.
inline qint16 i16(const uchar* p) { return qint16(u16(p)); }
inline quint32 u32(const uchar* p)
{
    // Each byte is widened to 32 bits before shifting, so the top byte shifted by 24 never passes
    // through a signed int.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline qint32 i32(const uchar* p) { return qint32(u32(p)); }
// The low four bytes come first: the value is the first u32 plus the second u32 times 2^32.
inline quint64 u64(const uchar* p) { return quint64(u32(p)) | (quint64(u32(p + 4)) << 32); }
inline qint64 i64(const uchar* p) { return qint64(u64(p)); }

inline void setU8(uchar* p, quint8 v) { p[0] = v; }
inline void setU16(uchar* p, quint16 v)
{
    // The low byte is stored first, mirroring u16, so setting a value and reading it back returns
    // the same value.
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}
inline void setU32(uchar* p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}
inline void setI32(uchar* p, qint32 v) { setU32(p, quint32(v)); }
inline void setU64(uchar* p, quint64 v)
{
    setU32(p, quint32(v));
    setU32(p + 4, quint32(v >> 32));
}
inline void setI64(uchar* p, qint64 v) { setU64(p, quint64(v)); }

} // namespace le

/// A fixed-size block of stored bytes with typed access at named offsets.
template <int Size> class FixedBlock
{
public:
    static constexpr int size = Size;

    FixedBlock() { m_bytes.fill(0); }

    const uchar* data() const { return m_bytes.data(); }
    uchar* data() { return m_bytes.data(); }

    // Offsets are not checked: off plus the width of the read must stay within Size.
    quint8 u8(int off) const { return m_bytes[off]; }
    quint16 u16(int off) const { return le::u16(m_bytes.data() + off); }
    qint16 i16(int off) const { return le::i16(m_bytes.data() + off); }
    quint32 u32(int off) const { return le::u32(m_bytes.data() + off); }
    qint32 i32(int off) const { return le::i32(m_bytes.data() + off); }

    void setU8(int off, quint8 v) { m_bytes[off] = v; }
    void setU16(int off, quint16 v) { le::setU16(m_bytes.data() + off, v); }
    void setI16(int off, qint16 v) { le::setU16(m_bytes.data() + off, quint16(v)); }
    void setU32(int off, quint32 v) { le::setU32(m_bytes.data() + off, v); }
    void setI32(int off, qint32 v) { le::setI32(m_bytes.data() + off, v); }

    // Copies exactly Size bytes, so src must hold at least that many.
    void assign(const uchar* src) { std::memcpy(m_bytes.data(), src, Size); }
    void clear() { m_bytes.fill(0); }

    // Two blocks compare equal when every byte matches.
    bool operator==(const FixedBlock&) const = default;

private:
    std::array<uchar, Size> m_bytes;
};
