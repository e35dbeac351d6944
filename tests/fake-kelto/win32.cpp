// The stand-in processor for Windows: it records what it was given as a Windows program reads
// it (its command line as GetCommandLineA gives it, the words the C runtime parsed from it,
// and its working directory), and behaves as the FAKE_KELTO_* variables of
// tests/support/FakeKelto.h say, as far as they mean anything there: FAKE_KELTO_CLOSE_OUTPUT,
// FAKE_KELTO_READY, FAKE_KELTO_SLEEP_MS, FAKE_KELTO_STDERR, FAKE_KELTO_PRINT_BYTES,
// FAKE_KELTO_RECORD, FAKE_KELTO_FAIL_MATCHING and FAKE_KELTO_EXIT. Windows ends a process
// without asking it, so there is no stop request to ignore or answer.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include "../support/FakeKeltoRecord.h"

namespace {

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0') {
        std::fprintf(stderr, "fake-kelto: %s is not a number: %s\n", name, text);
        std::exit(120);
    }
    return value;
}

bool writeAll(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return false;
        text.remove_prefix(written);
    }
    return true;
}

std::string utf8(const wchar_t* wide) {
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(needed > 0 ? needed - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), needed, nullptr, nullptr);
    return text;
}

std::string currentDirectory() {
    wchar_t buffer[32768];
    return ::GetCurrentDirectoryW(32768, buffer) == 0 ? "<GetCurrentDirectoryW failed>"
                                                      : utf8(buffer);
}

std::wstring wide(const char* utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), size);
    return text;
}

void record(const char* file, int argc, char** argv) {
    const std::string text = dresk::test::encodeFakeKeltoRecord(
        std::vector<std::string>(argv, argv + argc), currentDirectory(), ::GetCommandLineA());
    // One write per record, at the end, keeps records whole when several runs share a file.
    const HANDLE handle =
        ::CreateFileW(wide(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !writeAll(handle, text)) {
        std::fprintf(stderr, "fake-kelto: record failed\n");
        std::exit(121);
    }
    ::CloseHandle(handle);
}

// Output and errors from now on go to NUL, and the handles dresk gave are closed, as a script's
// `>NUL 2>&1` would leave them.
void closeOutput() {
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        ::CloseHandle(::GetStdHandle(which));
        ::SetStdHandle(which, nul);
    }
}

// "<pid>\n" into file, whole: written beside it, then renamed over it.
void announceReady(const char* file) {
    const std::wstring path = wide(file);
    const std::wstring partial = path + L".partial";
    const HANDLE handle = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool written = handle != INVALID_HANDLE_VALUE &&
                         writeAll(handle, std::to_string(::GetCurrentProcessId()) + "\n");
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    if (!written || !::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::fprintf(stderr, "fake-kelto: ready file failed\n");
        std::exit(122);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (envNumber("FAKE_KELTO_CLOSE_OUTPUT", 0) != 0)
        closeOutput();
    if (const char* file = std::getenv("FAKE_KELTO_READY"); file != nullptr && *file != '\0')
        announceReady(file);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (const long ms = envNumber("FAKE_KELTO_SLEEP_MS", 0); ms > 0)
        ::Sleep(static_cast<DWORD>(ms));
    if (const char* text = std::getenv("FAKE_KELTO_STDERR"); text != nullptr)
        writeAll(::GetStdHandle(STD_ERROR_HANDLE), text);
    if (const long count = envNumber("FAKE_KELTO_PRINT_BYTES", -1); count >= 0) {
        std::string bytes;
        for (long i = 0; i < count; ++i)
            bytes += dresk::test::fakeKeltoOutputByte(static_cast<std::size_t>(i));
        writeAll(out, bytes);
        writeAll(out, dresk::test::kFakeKeltoLastLine);
    }
    if (const char* file = std::getenv("FAKE_KELTO_RECORD"); file != nullptr && *file != '\0')
        record(file, argc, argv);
    if (const char* text = std::getenv("FAKE_KELTO_FAIL_MATCHING");
        text != nullptr && *text != '\0') {
        for (int i = 1; i < argc; ++i) {
            if (std::strstr(argv[i], text) != nullptr) {
                writeAll(out, std::string("cannot hatch ") + argv[i] + "\n");
                return 1;
            }
        }
    }
    return static_cast<int>(envNumber("FAKE_KELTO_EXIT", 0));
}
