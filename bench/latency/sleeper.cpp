// A stand-in processor for timing: sleeps as many milliseconds as SLEEPER_MS says (none when
// it is unset), then exits with 0. Its arguments are ignored.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main() {
    const char* text = std::getenv("SLEEPER_MS");
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 0) {
        std::fprintf(stderr, "sleeper: SLEEPER_MS must be a number of milliseconds, not '%s'\n",
                     text);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}
