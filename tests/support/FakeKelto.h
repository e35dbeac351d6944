#pragma once

// Helpers shared by every test that runs the stand-in processor (tests/fake-kelto), and by
// the stand-in itself, so that the record it writes and the parser below cannot drift apart.
//
// A test target using fakeKeltoPath() needs, besides tests/ on its include path:
//   add_dependencies(<target> fake-kelto)
//   target_compile_definitions(<target> PRIVATE
//       DRESK_FAKE_KELTO_PATH="$<TARGET_FILE:fake-kelto>")
// and, for ScopedEnv:
//   target_link_libraries(<target> PRIVATE dresk_test_system)
//
// The stand-in obeys these environment variables (ScopedEnv sets them for one test), in
// this order:
//   FAKE_KELTO_IGNORE_TERM=1       catch SIGTERM, print "ignored SIGTERM\n" and carry on
//                                  (a grandchild of FAKE_KELTO_LINGER_MS does the same)
//   FAKE_KELTO_TERM_EXIT=<n>       instead, on SIGTERM exit at once with status n
//   FAKE_KELTO_LINGER_MS=<n>       leave a grandchild holding stdout open for n ms; its pid
//                                  is printed as "grandchild <pid>\n"
//   FAKE_KELTO_CLOSE_OUTPUT=1      point stdout and stderr at /dev/null, as a script's
//                                  `exec >/dev/null 2>&1` does; later output goes nowhere
//   FAKE_KELTO_READY=<file>        write "<pid>\n" to file (whole, by rename) once the above
//                                  is done; see WhenFakeKeltoReady
//   FAKE_KELTO_SLEEP_MS=<n>        sleep n ms (a signal does not cut the sleep short)
//   FAKE_KELTO_REPORT_STDIN=1      print "stdin: null\n" when stdin is /dev/null, else
//                                  "stdin: other\n"
//   FAKE_KELTO_STDERR=<text>       write text to stderr
//   FAKE_KELTO_PRINT_BYTES=<n>     write n bytes of fakeKeltoOutputByte() to stdout, then
//                                  kFakeKeltoLastLine
//   FAKE_KELTO_RECORD=<file>       append one record of its argv and working directory; as
//                                  it comes after the output, a record proves the output
//                                  was taken
//   FAKE_KELTO_CRASH=1             end by SIGKILL instead of exiting
//   FAKE_KELTO_FAIL_MATCHING=<t>   print "cannot hatch <argument>\n" and exit 1 when one of its
//                                  arguments holds t: one failing file among several runs
//   FAKE_KELTO_EXIT=<n>            exit status (default 0)

#include "support/Environment.h"
#include "support/FakeKeltoRecord.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace dresk::test {

#ifdef DRESK_FAKE_KELTO_PATH
inline std::string fakeKeltoPath() {
    return DRESK_FAKE_KELTO_PATH;
}
#endif

// Sets (or with no value, removes) one environment variable for a scope, then puts back
// what was there. Children started meanwhile inherit it.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) const {
        setEnvironmentVariable(name_, value);
    }

    std::string name_;
    std::optional<std::string> old_;
};

// Calls action(pid) on a thread of its own once the stand-in has written its FAKE_KELTO_READY
// file, as the window does while a send runs on its worker; gives up after a minute, or when
// the scope ends first (a run that never started).
class WhenFakeKeltoReady {
public:
    WhenFakeKeltoReady(std::filesystem::path file, std::function<void(pid_t)> action)
        : thread_([this, file = std::move(file), action = std::move(action)] {
              const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
              while (!over_ && std::chrono::steady_clock::now() < giveUp) {
                  std::ifstream in(file);
                  long pid = 0;
                  if (in >> pid) {
                      action(static_cast<pid_t>(pid));
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~WhenFakeKeltoReady() {
        over_ = true;
        thread_.join();
    }
    WhenFakeKeltoReady(const WhenFakeKeltoReady&) = delete;
    WhenFakeKeltoReady& operator=(const WhenFakeKeltoReady&) = delete;

private:
    std::atomic<bool> over_{false};
    std::thread thread_; // last, so that it starts once over_ is there
};

} // namespace dresk::test
