#include "base/PageMemory.h"

#include <new>
#include <windows.h>

namespace dresk {

// The block is reserved and committed at once; pages given back are decommitted, which
// returns them to the system while the address range stays the block's until it is freed
// as a whole, the only way Windows frees it.

PageMemory::PageMemory(std::size_t size) : size_(size) {
    void* p = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr)
        throw std::bad_alloc();
    data_ = static_cast<char*>(p);
}

void PageMemory::releaseBelow(std::size_t bytes) {
    static const std::size_t page = pageSize();
    const std::size_t whole = bytes / page * page;
    if (data_ == nullptr || whole <= released_)
        return;
    ::VirtualFree(data_ + released_, whole - released_, MEM_DECOMMIT);
    released_ = whole;
}

void PageMemory::release() {
    if (data_ == nullptr)
        return;
    ::VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
    released_ = 0;
}

std::size_t PageMemory::pageSize() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

} // namespace dresk
