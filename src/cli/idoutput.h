/*
 * Collects record IDs as decimal text lines in one string and writes them to standard output in
 * blocks of about 1 MiB. The destructor writes whatever remains.
 */
#pragma once

#include <QtGlobal>
#include <charconv>
#include <cstdio>
#include <string>

/// Record IDs to standard output, one a line, through one buffer: no allocation per line.
class IdOutput final
{
public:
    IdOutput() { m_buf.reserve(kFlushAt + 32); }
    ~IdOutput() { flush(); }
    IdOutput(const IdOutput&) = delete;
    IdOutput& operator=(const IdOutput&) = delete;

    void add(qint64 id)
    {
        // A qint64 needs at most 20 characters with its sign, so 24 always fits.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, id);
        m_buf.append(digits, size_t(r.ptr - digits));
        m_buf.push_back('\n');
        if (m_buf.size() >= kFlushAt)
            flush();
    }
    void flush()
    {
        if (!m_buf.empty())
            std::fwrite(m_buf.data(), 1, m_buf.size(), stdout);
        m_buf.clear();
    }

private:
    // The buffer is below this size before each add, and one line adds at most 21 bytes. The extra
    // 32 bytes reserved in the constructor therefore keep the buffer from reallocating.
    static constexpr size_t kFlushAt = size_t(1) << 20;
    std::string m_buf;
};
