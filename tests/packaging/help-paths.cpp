// Prints the paths of the HTML manual that the program is built with (dresk_paths.h), each
// ended by a NUL byte, so the packaging checks can hold them against what the build and the
// installation really contain:
//   build directory, installed directory (absolute), installed directory relative to bin.
#include <dresk_paths.h>

#include <cstdio>
#include <string_view>

int main() {
    for (std::string_view path : {std::string_view(DRESK_HTML_HELP_BUILD_DIR),
                                  std::string_view(DRESK_HTML_HELP_INSTALL_DIR),
                                  std::string_view(DRESK_HTML_HELP_FROM_BINDIR)}) {
        if (std::fwrite(path.data(), 1, path.size(), stdout) != path.size() ||
            std::fputc('\0', stdout) == EOF)
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
