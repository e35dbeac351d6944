#pragma once

// For the tests of the POSIX side, which start children with fork and posix_spawn.

#include <cerrno>
#include <sys/wait.h>

namespace dresk::test {

// True when a child of ours is still running or unreaped; reaps one that has ended.
inline bool anyChildLeft() {
    errno = 0;
    return !(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

} // namespace dresk::test
