// Prints the archive helper this program would run (findArchiveHelper), or nothing when it
// finds none. The packaging checks copy it into an installation's bin/ and run it there, to
// see that a program installed there finds the helper installed with it.
#include "describe/IsolatedArchiveScan.h"

#include <cstdio>

int main() {
    const std::string path = dresk::findArchiveHelper();
    if (std::fwrite(path.data(), 1, path.size(), stdout) != path.size()) {
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
