/*
 * Owns one block of memory for loaded records. The constructor maps whole 2 MiB units anonymously
 * with a huge-page hint, and falls back to malloc of the exact size if mapping fails. m_mapped
 * records which path was taken: nonzero means munmap, zero means free. release, used by the
 * destructor and by move assignment, relies on that.
 */
#include "loadbuffer.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <utility>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

LoadBuffer::LoadBuffer(size_t size)
{
    if (size == 0)
        return;
    // Rounds up to whole 2 MiB units, so 3 MiB maps 4 MiB; m_size still reports the 3 MiB asked
    // for.
    const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        // Fall back to the heap; std::bad_alloc is not ours to throw.
        p = std::malloc(size);
        // If the heap also fails, the buffer stays null and callers must check isNull(); m_mapped
        // stays 0, so release() would use free.
        if (!p)
            return;
        m_data = static_cast<char*>(p);
        m_size = size;
        return;
    }
    adviseHugePages(p, mapped);
    m_data = static_cast<char*>(p);
    m_size = size;
    m_mapped = mapped;
}

LoadBuffer::~LoadBuffer() { release(); }

LoadBuffer::LoadBuffer(LoadBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

LoadBuffer& LoadBuffer::operator=(LoadBuffer&& other) noexcept
{
    if (this != &other) {
        // The old block is freed before the other's is taken, so nothing leaks; the self check
        // stops a self-move from freeing its own data.
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void LoadBuffer::release()
{
    if (!m_data)
        return;
    if (m_mapped)
        ::munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

void LoadBuffer::adviseHugePages(void* p, size_t n)
{
    // mmap returns page-aligned memory that is not necessarily 2 MiB-aligned, so begin rounds up
    // and end rounds down. With p = 0x100000 and n = 4 MiB, only [0x200000, 0x400000) is advised.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
