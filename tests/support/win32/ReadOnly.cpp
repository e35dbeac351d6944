/*
 * Sets the read-only attribute on a path and puts the former attributes back when the object dies.
 * strong_ tells the destructor and effective() whether the attribute was set, and restore_ holds
 * what was there before.
 */
#include "support/ReadOnly.h"

#include "base/win32/Wide.h"

#include <windows.h>

namespace dresk::test {

ReadOnly::ReadOnly(std::string path) : path_(std::move(path)) {
    const std::wstring wide = win32::widen(path_);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // The whole former set is kept, so a path that was read-only already stays so afterwards.
    restore_ = attributes;
    strong_ = ::SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY) != 0;
}

ReadOnly::~ReadOnly() {
    if (strong_)
        ::SetFileAttributesW(win32::widen(path_).c_str(), static_cast<DWORD>(restore_));
}

bool ReadOnly::effective() const {
    // On a directory the attribute does not stop files from being created inside.
    if (!strong_ || (restore_ & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    // Tried rather than assumed: wine lets root write a read-only file all the same.
    const HANDLE handle = ::CreateFileW(win32::widen(path_).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    ::CloseHandle(handle);
    // The open for writing went through, so the attribute holds nobody back; OPEN_EXISTING left
    // the contents as they were.
    return false;
}

} // namespace dresk::test
