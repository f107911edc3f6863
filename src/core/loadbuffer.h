#pragma once

#include <cstddef>

/// A large read-only-after-load block of memory for the records of an opened file.
///
/// Big files are read into one anonymous mapping that asks for huge pages, so that a file of
/// a million records costs a few dozen page faults instead of tens of thousands.
class LoadBuffer final
{
public:
    LoadBuffer() = default;
    explicit LoadBuffer(size_t size);
    ~LoadBuffer();
    LoadBuffer(LoadBuffer&& other) noexcept;
    LoadBuffer& operator=(LoadBuffer&& other) noexcept;
    LoadBuffer(const LoadBuffer&) = delete;
    LoadBuffer& operator=(const LoadBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool isNull() const { return m_data == nullptr; }

    /// Asks for huge pages on the inner 2 MB-aligned part of [p, p + n) of an anonymous
    /// mapping; a hint only.
    static void adviseHugePages(void* p, size_t n);

private:
    void release();

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
};
