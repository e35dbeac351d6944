#include "base/WholeFile.h"

#include "base/WholeFileNames.h"

#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "base/Io.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <io.h>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace dresk {

// Windows has no file without a name, and no directory to sync: the temporary file is named
// from the start, and the rename over the target is written through before it returns.

namespace {

using Fd = FileDescriptor;

// Errors that say the directory does not let this process add or replace names in it; a
// target that another program holds open without letting it be replaced says the same.
bool isRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

using wholefile::kNameAttempts;
using wholefile::temporaryName;
using wholefile::writerOf;

// The target's directory as a prefix of names (empty, or ending in a separator), and its
// own name.
struct Place {
    std::string prefix;
    std::string base;
};

Place placeOf(const std::string& target) {
    const auto slash = target.find_last_of("/\\");
    if (slash == std::string::npos)
        return {"", target};
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// Removes name when it is a temporary file whose writer is gone: no process has the pid
// in its name and nobody holds its lock. Either alone could mislead: a pid is reused, and
// a named temporary file exists for a moment before its writer locks it.
void removeIfStale(const std::string& prefix, const std::string& name, long writer) {
    if (processExists(writer))
        return;
    const std::string path = prefix + name;
    Fd fd(openFile(path, OpenFlags::Read | OpenFlags::NoFollow));
    // A shared lock is enough to tell: the writer holds its file's lock exclusively.
    if (!fd || lockFile(fd.get(), LockKind::Shared, false) != 0)
        return;
    const auto held = fileStatusOf(fd.get());
    const auto named = fileStatus(path, false);
    if (held && named && held->kind == FileKind::Regular && held->identity == named->identity)
        removeFile(path);
}

void removeStaleTemporaries(const std::string& prefix, std::string_view base) {
    DirectoryReader reader(prefix.empty() ? std::string(".") : prefix);
    if (reader.error() != 0)
        return;
    std::vector<std::pair<std::string, long>> candidates;
    while (const auto entry = reader.next())
        if (auto writer = writerOf(entry->name, base))
            candidates.emplace_back(std::string(entry->name), *writer);
    for (const auto& [name, writer] : candidates)
        removeIfStale(prefix, name, writer);
}

// A temporary file beside the target that holds the whole new text under a name of its
// own, locked by this writer until it is dropped.
struct Staged {
    Fd fd;
    std::string path;
};

// The outcome of staging: the file, or the errno of what failed.
struct StageResult {
    std::optional<Staged> staged;
    int error = 0;
};

StageResult stageNamed(const Place& place, std::string_view data, std::optional<unsigned> mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = place.prefix + temporaryName(place.base);
        Fd fd(openFile(
            path, OpenFlags::Write | OpenFlags::Create | OpenFlags::Exclusive | OpenFlags::NoFollow,
            mode.value_or(0666)));
        if (!fd && errno == EEXIST)
            continue;
        if (!fd)
            return {std::nullopt, errno};
        int error = lockFile(fd.get(), LockKind::Exclusive, true);
        if (error == 0)
            error = writeAll(fd.get(), data);
        if (error == 0)
            error = syncFile(fd.get());
        if (error == 0)
            return {Staged{std::move(fd), std::move(path)}, 0};
        fd.reset();
        removeFile(path);
        return {std::nullopt, error};
    }
    return {std::nullopt, EEXIST};
}

// How long a rename waits for the target to be let go of.
constexpr std::chrono::milliseconds kRenameWait{1000};

// Renames staged over target: 0, or the errno of what failed. Windows refuses to replace a
// file while anyone holds it open, even one who lets it be deleted; the readers of these files
// (another dresk among them) hold them only while they read, so a refusal is tried again for a
// moment before it is taken for the directory's.
int replaceTarget(const std::string& staged, const std::string& target) {
    const auto until = std::chrono::steady_clock::now() + kRenameWait;
    for (;;) {
        const int error = renameFile(staged, target);
        if (error != EACCES || std::chrono::steady_clock::now() >= until)
            return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

WholeFileRead readWholeFile(const std::string& path) {
    WholeFileRead file;
    Fd fd(openFile(path, OpenFlags::Read | OpenFlags::NonBlocking));
    if (!fd) {
        file.error = errno;
        if (errno == ENOENT)
            file.status = WholeFileRead::Status::Missing;
        return file;
    }
    const auto status = fileStatusOf(fd.get());
    if (!status) {
        file.error = errno;
        return file;
    }
    // What came before a failed read is not the whole file.
    if (const int error = readAll(fd.get(), file.text); error != 0) {
        file.error = error;
        file.text.clear();
        return file;
    }
    file.status = WholeFileRead::Status::Read;
    file.mode = status->permissions;
    return file;
}

Replacement replaceWholeFile(const std::string& target, std::string_view data,
                             std::optional<unsigned> mode, Staging) {
    const Place place = placeOf(target);
    StageResult result = stageNamed(place, data, mode);
    if (!result.staged)
        return isRefusal(result.error) ? Replacement::DirectoryRefuses : Replacement::Failed;

    // The staged file stays open and locked through the rename: it was opened letting others
    // rename and delete it.
    const std::string& staged = result.staged->path;
    if (const int error = replaceTarget(staged, target); error != 0) {
        result.staged->fd.reset();
        removeFile(staged);
        return isRefusal(error) ? Replacement::DirectoryRefuses : Replacement::Failed;
    }
    removeStaleTemporaries(place.prefix, place.base);
    return Replacement::Done;
}

bool rewriteWholeFile(const std::string& target, std::string_view data, std::string_view previous) {
    Fd fd(openFile(target, OpenFlags::Write | OpenFlags::NonBlocking));
    const auto status = fd ? fileStatusOf(fd.get()) : std::nullopt;
    if (!status || status->kind != FileKind::Regular)
        return false;
    // The new text goes over the old before the file is cut to its length, not after
    // emptying it: a write that fails part of the way (a full disk) then leaves room for
    // the old text to go back.
    auto put = [&](std::string_view text) {
        return ::_lseeki64(fd.get(), 0, SEEK_SET) == 0 && writeAll(fd.get(), text) == 0 &&
               resizeFile(fd.get(), text.size()) == 0 && syncFile(fd.get()) == 0;
    };
    if (put(data))
        return true;
    put(previous);
    return false;
}

} // namespace dresk
