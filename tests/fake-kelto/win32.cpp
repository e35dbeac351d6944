// The stand-in processor for Windows: it records what it was given as a Windows program reads
// it (its command line as GetCommandLineA gives it, the words the C runtime parsed from it,
// and its working directory), and behaves as the FAKE_KELTO_* variables of
// tests/support/FakeKelto.h say, as far as they mean anything there: FAKE_KELTO_RECORD,
// FAKE_KELTO_SLEEP_MS, FAKE_KELTO_STDERR, FAKE_KELTO_PRINT_BYTES, FAKE_KELTO_FAIL_MATCHING and
// FAKE_KELTO_EXIT.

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

void record(const char* file, int argc, char** argv) {
    const std::string text = dresk::test::encodeFakeKeltoRecord(
        std::vector<std::string>(argv, argv + argc), currentDirectory(), ::GetCommandLineA());
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, file, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, file, -1, wide.data(), size);
    // One write per record, at the end, keeps records whole when several runs share a file.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !writeAll(handle, text)) {
        std::fprintf(stderr, "fake-kelto: record failed\n");
        std::exit(121);
    }
    ::CloseHandle(handle);
}

} // namespace

int main(int argc, char** argv) {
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
