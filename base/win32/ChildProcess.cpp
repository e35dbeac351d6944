/*
 * Runs one child program at a time with chosen standard handles, and makes the pipes through which
 * its output can be read. start() copies the handles, creates the process suspended, places it in
 * a job when asked, and only then lets it run. kill() merely requests the end and waitFor() merely
 * reports it; wait() is what collects the exit code and peak memory and clears the running flag,
 * so it has to follow both. start() and makeOutputPipe() return errno values, with 0 for success.
 */
#include "base/ChildProcess.h"

#include "base/win32/Wide.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>
#include <psapi.h>

namespace dresk {

namespace {

// Sole owner of a kernel handle. Null and INVALID_HANDLE_VALUE both count as empty, because
// CreateFileW reports failure with the latter and CreateJobObjectW with the former.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle = nullptr) {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// One argument as the C runtime's parser reads it back (CommandLineToArgvW's rules): quoted
// when it holds a blank or a quote or is empty, with the backslashes before a quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are counted rather than written at once, since how many are needed depends on
    // the character that ends the run.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five: four are read back as two, and the fifth
        // makes the quote literal.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// A command line given in the setup wins over argv and is passed on without any quoting.
std::wstring commandLineFor(const std::vector<std::string>& argv, const ChildSetup& setup) {
    if (!setup.commandLine.empty()) {
        // The bytes in the system's "ANSI" code page, turned to UTF-16 as CreateProcessA would
        // turn them; the child's GetCommandLineA turns them back into the same bytes.
        const std::string& bytes = setup.commandLine;
        const int size = static_cast<int>(bytes.size());
        const int needed = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
        std::wstring line(static_cast<std::size_t>(needed), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, line.data(), needed);
        return line;
    }
    std::wstring line;
    for (const std::string& argument : argv) {
        // An empty line means no argument has been written yet, since even an empty argument adds
        // a pair of quotes.
        if (!line.empty())
            line += L' ';
        appendQuoted(line, win32::widen(argument));
    }
    return line;
}

// An inheritable copy of one of our descriptors' handles, for the child alone, or of the null
// device where none is given.
Handle childHandle(int fd, bool forWriting, int& error) {
    HANDLE source = INVALID_HANDLE_VALUE;
    Handle nullDevice;
    if (fd >= 0) {
        // This handle still belongs to the descriptor, so it is duplicated below and never closed
        // here.
        source = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    } else {
        nullDevice.reset(::CreateFileW(L"NUL", forWriting ? GENERIC_WRITE : GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
        source = nullDevice.get();
    }
    HANDLE copy = nullptr;
    if (source == INVALID_HANDLE_VALUE || source == nullptr ||
        !::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        // Written only on failure, so several calls can share one variable and a later success
        // does not hide an earlier error.
        error = win32::errnoFromLastError();
        return Handle();
    }
    return Handle(copy);
}

// Only the handles named here reach the child, even while another thread starts a program
// of its own with inheritance on.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        // The first call is expected to fail; it only reports how many bytes the list needs.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
              ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          handles_.data(), handles_.size() * sizeof(HANDLE),
                                          nullptr, nullptr);
    }
    ~InheritedHandles() {
        if (list_ != nullptr)
            ::DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    bool ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    // The attribute list keeps a pointer to this array instead of a copy, so the array must stay
    // unchanged for as long as the list is in use. That is also why the class cannot be copied.
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

// How often a wait looks at a pipe: anonymous pipes cannot be waited on.
constexpr DWORD kPipeLookMs = 5;

} // namespace

struct ChildProcess::State {
    Handle process;
    // Everything the child starts stays in its job, which a stop ends as a whole.
    Handle job;
    // True from a successful start() until wait() has seen the process end, even if it ended
    // earlier.
    bool running = false;
    ChildEnd end;
    long peakMemoryKiB = 0;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

// Blocks until a running child ends by itself; a caller that cannot wait that long has to call
// kill() first.
ChildProcess::~ChildProcess() {
    if (running())
        wait(true);
}

bool ChildProcess::running() const { return state_->running; }
const ChildEnd& ChildProcess::end() const { return state_->end; }
long ChildProcess::peakMemoryKiB() const { return state_->peakMemoryKiB; }

int ChildProcess::start(const std::vector<std::string>& argv, const ChildSetup& setup) {
    if (running())
        return EBUSY;
    // argv[0] names the program to run, so it is required even when the setup brings its own
    // command line.
    if (argv.empty())
        return EINVAL;
    int error = 0;
    Handle input = childHandle(setup.input, false, error);
    Handle output = childHandle(setup.output, true, error);
    Handle errors = childHandle(setup.errors, true, error);
    if (error != 0)
        return error;
    std::vector<HANDLE> inherited{input.get(), output.get()};
    if (errors.get() != output.get())
        inherited.push_back(errors.get());
    InheritedHandles handles(inherited);
    if (!handles.ok())
        return win32::errnoFromLastError();

    STARTUPINFOEXW startup{};
    // The size is that of the extended structure, as EXTENDED_STARTUPINFO_PRESENT demands;
    // otherwise the handle list would not be accepted.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = errors.get();
    startup.lpAttributeList = handles.get();

    Handle job;
    if (setup.ownGroup) {
        job.reset(::CreateJobObjectW(nullptr, nullptr));
        if (!job.valid())
            return win32::errnoFromLastError();
    }
    // The program itself is named apart from the command line, so that a path with blanks
    // in the line is never read as a shorter program's.
    const std::wstring program = win32::widen(argv[0]);
    // Not const, because CreateProcessW may write into this buffer.
    std::wstring line = commandLineFor(argv, setup);
    const std::wstring directory = win32::widen(setup.workingDirectory);
    // Suspended, so that the child cannot start programs of its own before it is in the job; those
    // would stay outside it and survive a stop.
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_SUSPENDED;
    if (setup.ownGroup)
        flags |= CREATE_NEW_PROCESS_GROUP;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          directory.empty() ? nullptr : directory.c_str(),
                          &startup.StartupInfo, &started))
        return win32::errnoFromLastError();
    Handle thread(started.hThread);
    Handle process(started.hProcess);
    if (job.valid() && !::AssignProcessToJobObject(job.get(), process.get())) {
        // Read before the calls below, which may replace the last error.
        const int assignError = win32::errnoFromLastError();
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), INFINITE);
        return assignError;
    }
    ::ResumeThread(thread.get());
    *state_ = State{};
    // State is replaced only after everything has succeeded, so a failed start() leaves the
    // previous child's results readable.
    state_->process = std::move(process);
    state_->job = std::move(job);
    state_->running = true;
    return 0;
}

// Returns true when no child is running, even if none was ever started. Without blocking, false
// means it has not ended yet.
bool ChildProcess::wait(bool block) {
    if (!running())
        return true;
    if (::WaitForSingleObject(state_->process.get(), block ? INFINITE : 0) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    state_->end = ChildEnd{};
    if (::GetExitCodeProcess(state_->process.get(), &code)) {
        state_->end.known = true;
        state_->end.exited = true;
        // Codes above INT_MAX turn negative: 0xC0000005, an access violation, becomes -1073741819.
        // A child ended by kill() shows status 1, just like one that exited with 1.
        state_->end.exitStatus = static_cast<int>(code);
    }
    // Covers the child process alone, not the programs it started. If the query fails, the figure
    // stays at the 0 set by start().
    PROCESS_MEMORY_COUNTERS memory{};
    if (::K32GetProcessMemoryInfo(state_->process.get(), &memory, sizeof memory))
        state_->peakMemoryKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    state_->running = false;
    state_->process.reset();
    return true;
}

// There is no gentler request here: both calls end the child at once, without letting it clean up.
bool ChildProcess::terminate() { return kill(); }

bool ChildProcess::kill() {
    if (!running())
        return false;
    if (state_->job.valid())
        return ::TerminateJobObject(state_->job.get(), 1) != 0;
    return ::TerminateProcess(state_->process.get(), 1) != 0;
}

// The pipe is looked at before the process, but output written between the two looks may still be
// unread when Ended is returned, so the caller should drain the pipe afterwards.
ChildWait ChildProcess::waitFor(int fd, int timeoutMs) {
    const HANDLE pipe = fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : nullptr;
    // A negative timeout counts as zero, which gives a single look, not an endless wait.
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
    for (;;) {
        if (pipe != nullptr) {
            DWORD available = 0;
            // A pipe whose writers are gone reads as its end: readable too.
            if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) ||
                available > 0)
                return ChildWait::Readable;
        }
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        // With a pipe and 12 ms to go, the waits are about 5, 5 and 2 ms, followed by a last look
        // at the pipe with nothing left.
        const DWORD slice = pipe != nullptr ? std::min(left, kPipeLookMs) : left;
        if (running()) {
            const DWORD rc = ::WaitForSingleObject(state_->process.get(), slice);
            if (rc == WAIT_OBJECT_0)
                return ChildWait::Ended;
            if (rc == WAIT_FAILED) {
                errno = win32::errnoFromLastError();
                return ChildWait::Failed;
            }
        } else {
            ::Sleep(slice);
        }
        if (left == 0)
            return ChildWait::TimedOut;
    }
}

int makeOutputPipe(FileDescriptor& readEnd, FileDescriptor& writeEnd) {
    HANDLE readHandle = nullptr;
    HANDLE writeHandle = nullptr;
    // Not inheritable: the child gets its own copy of the write end (ChildProcess::start).
    if (!::CreatePipe(&readHandle, &writeHandle, nullptr, 0))
        return win32::errnoFromLastError();
    // On success the descriptor takes over the handle, and closing it closes both. Binary mode
    // keeps the C runtime from translating line ends.
    const int readFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(readHandle),
                                         _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    const int writeFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(writeHandle),
                                          _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    // Each end is closed exactly once: through its descriptor if that was made, otherwise through
    // the raw handle. The caller's two descriptors are left untouched.
    if (readFd < 0 || writeFd < 0) {
        if (readFd < 0)
            ::CloseHandle(readHandle);
        else
            ::_close(readFd);
        if (writeFd < 0)
            ::CloseHandle(writeHandle);
        else
            ::_close(writeFd);
        return EMFILE;
    }
    readEnd.reset(readFd);
    writeEnd.reset(writeFd);
    return 0;
}

} // namespace dresk
