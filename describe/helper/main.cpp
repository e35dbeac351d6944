// dresk-describe: looks for FILE_ID.DIZ and DESC.SDI in one archive, for dresk.
//
// Archive readers are large, and the files they read come from strangers; one that loops or
// eats memory must not take dresk with it. So dresk reads archives through this helper,
// under the bounds set here, and kills it when it takes too long or the look-up is no longer
// wanted (describe/IsolatedArchiveScan.h). The archive comes as standard input, open for
// reading; the answer goes to standard output, a pipe, as one frame
// (describe/ArchiveScanFrame.h): the helper may write no file, not even there. Exit status 0
// when the answer was written.
#include "base/Console.h"
#include "base/FileSystem.h"
#include "base/Io.h"
#include "base/ProcessLimits.h"
#include "describe/ArchiveDescription.h"
#include "describe/ArchiveScanFrame.h"
#include "describe/IsolatedArchiveScan.h"

int main() {
    using namespace dresk;
    if (!limitThisProcess({kArchiveCpuSeconds, kArchiveMemoryLimit, true})) {
        return 3;
    }
    // The archive's bytes in, the answer's bytes out, as they are.
    useBinaryMode(kHelperArchiveDescriptor);
    useBinaryMode(kStandardOutput);
    const auto status = fileStatusOf(kHelperArchiveDescriptor);
    if (!status || status->kind != FileKind::Regular) {
        return 2;
    }
    const ArchiveScan scan = scanArchiveFile(kHelperArchiveDescriptor);
    return writeAll(kStandardOutput, encodeArchiveScan(scan)) == 0 ? 0 : 1;
}
