/*
 * Maps a block of pages and hands it back from the front in steps or all at once. Bytes below
 * released_ are already unmapped and must not be touched.
 */
#include "base/PageMemory.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace dresk {

// Anonymous memory straight from the kernel; unmapping a part of it gives that part back.

PageMemory::PageMemory(std::size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<char*>(p);
}

void PageMemory::releaseBelow(std::size_t bytes) {
    static const std::size_t page = pageSize();
    // Only whole pages can go: with 4096-byte pages, 10000 gives 8192, and a later 12000 releases
    // nothing more.
    const std::size_t whole = bytes / page * page;
    if (data_ == nullptr || whole <= released_)
        return;
    ::munmap(data_ + released_, whole - released_);
    released_ = whole;
}

void PageMemory::release() {
    if (data_ == nullptr)
        return;
    if (released_ < size_)
        ::munmap(data_ + released_, size_ - released_);
    data_ = nullptr;
    size_ = 0;
    released_ = 0;
}

std::size_t PageMemory::pageSize() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace dresk
