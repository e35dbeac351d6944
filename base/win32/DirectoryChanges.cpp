#include "base/DirectoryChanges.h"

#include "base/win32/Wide.h"

#include <cerrno>
#include <cstddef>
#include <windows.h>

namespace dresk {

namespace {

// Names made, renamed and deleted, and files written to. Windows tells nothing like "closed
// after writing": a file being uploaded is told of at its first write and at later ones, and
// the watcher's settle time, measured from the last change it sees and ended by a look at the
// file's size, time and identity, is what tells that the upload is over.
constexpr DWORD kFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// At most 64 KiB: more fails on a network share.
constexpr DWORD kBufferSize = 64 * 1024;

// One wait covers at most MAXIMUM_WAIT_OBJECTS handles, and the wake-up takes one of them.
constexpr std::size_t kMostDirectories = MAXIMUM_WAIT_OBJECTS - 1;

} // namespace

struct DirectoryChanges::State {
    // One directory: its handle, the read of its changes under way, and where they land. Kept
    // in place (the system writes into it) until the read is over.
    struct Watched {
        HANDLE directory = INVALID_HANDLE_VALUE;
        HANDLE event = nullptr;
        OVERLAPPED overlapped{};
        bool pending = false;
        alignas(DWORD) std::byte buffer[kBufferSize];

        ~Watched() { close(); }

        // Lets the directory go: a folder deleted while it is watched is only marked for
        // deletion, and goes once the last handle to it is closed.
        void close() {
            if (pending) {
                DWORD bytes = 0;
                ::CancelIoEx(directory, &overlapped);
                ::GetOverlappedResult(directory, &overlapped, &bytes, TRUE);
                pending = false;
            }
            if (event != nullptr)
                ::CloseHandle(event);
            if (directory != INVALID_HANDLE_VALUE)
                ::CloseHandle(directory);
            event = nullptr;
            directory = INVALID_HANDLE_VALUE;
        }

        // Asks for the next changes; false when the directory can no longer be watched.
        bool start() {
            ::ResetEvent(event);
            overlapped = OVERLAPPED{};
            overlapped.hEvent = event;
            pending = ::ReadDirectoryChangesW(directory, buffer, kBufferSize, FALSE, kFilter,
                                              nullptr, &overlapped, nullptr) != 0;
            return pending;
        }
    };
    std::vector<std::unique_ptr<Watched>> watched;
};

namespace {

DirectoryChange::Kind kindOf(DWORD action, bool& known) {
    known = true;
    switch (action) {
    case FILE_ACTION_ADDED:
    case FILE_ACTION_MODIFIED:
    case FILE_ACTION_RENAMED_NEW_NAME:
        return DirectoryChange::Kind::Arrived;
    case FILE_ACTION_REMOVED:
    case FILE_ACTION_RENAMED_OLD_NAME:
        return DirectoryChange::Kind::Gone;
    default:
        known = false;
        return DirectoryChange::Kind::Arrived;
    }
}

// The records of one finished read, bytes long, of directory number directory.
void appendChanges(const std::byte* buffer, DWORD bytes, int directory,
                   std::vector<DirectoryChange>& out) {
    for (DWORD at = 0; at < bytes;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
        bool known = false;
        const DirectoryChange::Kind kind = kindOf(info->Action, known);
        if (known)
            out.push_back({kind, directory,
                           win32::narrow(std::wstring_view(info->FileName,
                                                           info->FileNameLength / sizeof(WCHAR)))});
        if (info->NextEntryOffset == 0)
            break;
        at += info->NextEntryOffset;
    }
}

} // namespace

DirectoryChanges::DirectoryChanges() : state_(std::make_unique<State>()) {}

DirectoryChanges::~DirectoryChanges() = default;

int DirectoryChanges::watch(const std::string& path) {
    if (state_->watched.size() >= kMostDirectories) {
        errno = EMFILE;
        return -1;
    }
    auto watched = std::make_unique<State::Watched>();
    // Shared for deletion too, so that watching a folder never keeps its sysop from deleting
    // or renaming it.
    watched->directory =
        ::CreateFileW(win32::widen(path).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched->directory == INVALID_HANDLE_VALUE) {
        errno = win32::errnoFromLastError();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(watched->directory, &information)) {
        errno = win32::errnoFromLastError();
        return -1;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return -1;
    }
    watched->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watched->event == nullptr || !watched->start()) {
        errno = win32::errnoFromLastError();
        return -1;
    }
    state_->watched.push_back(std::move(watched));
    return static_cast<int>(state_->watched.size() - 1);
}

int DirectoryChanges::wait(const WakeUp& wake, int timeoutMs) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    DWORD count = 0;
    for (const auto& watched : state_->watched)
        if (watched->pending)
            handles[count++] = watched->event;
    handles[count++] = reinterpret_cast<HANDLE>(wake.waitable());
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (::WaitForMultipleObjects(count, handles, FALSE, timeout) == WAIT_FAILED)
        return win32::errnoFromLastError();
    return 0;
}

void DirectoryChanges::read(std::vector<DirectoryChange>& out) {
    for (std::size_t i = 0; i < state_->watched.size(); ++i) {
        State::Watched& watched = *state_->watched[i];
        const int directory = static_cast<int>(i);
        if (!watched.pending)
            continue;
        DWORD bytes = 0;
        if (::GetOverlappedResult(watched.directory, &watched.overlapped, &bytes, FALSE)) {
            watched.pending = false;
            // No bytes: more changes came than the buffer holds, and all of them were lost.
            if (bytes == 0)
                out.push_back({DirectoryChange::Kind::Overflow, directory, {}});
            else
                appendChanges(watched.buffer, bytes, directory, out);
        } else {
            const DWORD error = ::GetLastError();
            if (error == ERROR_IO_INCOMPLETE)
                continue;
            watched.pending = false;
            if (error == ERROR_NOTIFY_ENUM_DIR) {
                out.push_back({DirectoryChange::Kind::Overflow, directory, {}});
            } else {
                // The directory was deleted, or its volume went.
                watched.close();
                out.push_back({DirectoryChange::Kind::Lost, directory, {}});
                continue;
            }
        }
        if (!watched.start()) {
            watched.close();
            out.push_back({DirectoryChange::Kind::Lost, directory, {}});
        }
    }
}

} // namespace dresk
