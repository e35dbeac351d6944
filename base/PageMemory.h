#pragma once

#include <cstddef>
#include <utility>

namespace dresk {

// A block of memory straight from the system in whole pages: pages are only counted once
// written, and the pages below a point can be given back at once while the rest is still in
// use, which the allocator does not promise for large blocks.
class PageMemory {
public:
    // size bytes, zero-filled; throws std::bad_alloc when the system has none.
    explicit PageMemory(std::size_t size);
    PageMemory(PageMemory&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          released_(std::exchange(other.released_, 0)) {}
    PageMemory& operator=(PageMemory&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(released_, other.released_);
        return *this;
    }
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;
    ~PageMemory() { release(); }

    char* data() const { return data_; }

    // Gives back the whole pages below data() + bytes, which the caller no longer touches.
    void releaseBelow(std::size_t bytes);
    // Gives back the whole block; data() is null afterwards.
    void release();

    static std::size_t pageSize();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0; // bytes from data_ on given back already, whole pages
};

} // namespace dresk
