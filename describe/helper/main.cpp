// dresk-describe: looks for FILE_ID.DIZ and DESC.SDI in one archive, for dresk.
//
// Archive readers are large, and the files they read come from strangers; one that loops or
// eats memory must not take dresk with it. So dresk reads archives through this helper,
// under the bounds set here, and kills it when it takes too long or the look-up is no longer
// wanted (describe/IsolatedArchiveScan.h). The archive comes as descriptor 3, open for
// reading; the answer goes to standard output, a pipe, as one frame
// (describe/ArchiveScanFrame.h): the helper may write no file, not even there. Exit status 0
// when the answer was written.
#include "base/Io.h"
#include "describe/ArchiveDescription.h"
#include "describe/ArchiveScanFrame.h"
#include "describe/IsolatedArchiveScan.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define DRESK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRESK_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Lowers a bound to value (soft) and hardValue (hard); a bound already lower stays.
bool lower(int resource, rlim_t value, rlim_t hardValue) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0) {
        return false;
    }
    limit.rlim_max = std::min(limit.rlim_max, hardValue);
    limit.rlim_cur = std::min(limit.rlim_max, value);
    return ::setrlimit(resource, &limit) == 0;
}

bool limitResources() {
    using namespace dresk;
    // Processor time: SIGXCPU at the bound, SIGKILL a second later should that be caught.
    bool ok = lower(RLIMIT_CPU, kArchiveCpuSeconds, kArchiveCpuSeconds + 1);
#ifndef DRESK_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of address space for itself; under it only the
    // other bounds hold.
    ok = ok && lower(RLIMIT_AS, kArchiveMemoryLimit, kArchiveMemoryLimit);
#endif
    // Nothing is written to any file, no core is dumped, and no descriptor is opened beyond
    // a few.
    ok = ok && lower(RLIMIT_FSIZE, 0, 0);
    ok = ok && lower(RLIMIT_CORE, 0, 0);
    ok = ok && lower(RLIMIT_NOFILE, 16, 16);
    return ok;
}

} // namespace

int main() {
    if (!limitResources()) {
        return 3;
    }
    struct stat st {};
    if (::fstat(dresk::kHelperArchiveDescriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
        return 2;
    }
    const dresk::ArchiveScan scan = dresk::scanArchiveFile(dresk::kHelperArchiveDescriptor);
    return dresk::writeAll(STDOUT_FILENO, dresk::encodeArchiveScan(scan)) == 0 ? 0 : 1;
}
