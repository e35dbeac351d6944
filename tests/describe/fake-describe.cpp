// A stand-in for dresk-describe that goes wrong as the FAKE_DESCRIBE environment variable
// says, so that the tests can show the look-up ends whatever its helper does:
//   sleep      waits for ever, saying nothing
//   spin       keeps the processor busy for ever
//   quiet      closes its output, then waits for ever
//   nonsense   answers bytes that are no answer and exits 0
//   flood      writes without end
//   crash      aborts
//   fail       answers a whole, good answer, then exits with status 1
#include "describe/ArchiveScanFrame.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void writeAll(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            std::_Exit(120);
        }
        done += static_cast<std::size_t>(written);
    }
}

[[noreturn]] void waitForEver() {
    for (;;) {
        ::pause();
    }
}

} // namespace

int main() {
    const char* mode = std::getenv("FAKE_DESCRIBE");
    const std::string how = mode != nullptr ? mode : "";
    if (how == "sleep") {
        waitForEver();
    }
    if (how == "spin") {
        volatile unsigned long turns = 0;
        for (;;) {
            turns = turns + 1;
        }
    }
    if (how == "quiet") {
        ::close(STDOUT_FILENO);
        waitForEver();
    }
    if (how == "nonsense") {
        writeAll("not an answer");
        return 0;
    }
    if (how == "flood") {
        const std::string block(64 * 1024, 'x');
        for (;;) {
            writeAll(block);
        }
    }
    if (how == "crash") {
        std::abort();
    }
    if (how == "fail") {
        dresk::ArchiveScan scan;
        scan.outcome = dresk::ArchiveOutcome::Read;
        scan.fileIdDiz = "Not to be taken";
        writeAll(dresk::encodeArchiveScan(scan));
        return 1;
    }
    return 125;
}
