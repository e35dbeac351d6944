#include "base/ProcessLimits.h"

#include <windows.h>

namespace dresk {

// A job of the process's own holds the bounds; it is never closed, so it lasts as long as the
// process. Windows cannot forbid writing files to a process of the same user; it can forbid
// starting programs (one active process) and bound processor time and committed memory.
bool limitThisProcess(const ProcessLimits& limits) {
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION information{};
    DWORD flags = JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (limits.cpuSeconds > 0) {
        flags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
        // In 100 ns ticks.
        information.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
            static_cast<LONGLONG>(limits.cpuSeconds) * 10000000;
    }
    if (limits.memoryBytes > 0) {
        flags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        information.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
    }
    if (limits.noWritesOrChildren) {
        flags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
        information.BasicLimitInformation.ActiveProcessLimit = 1;
    }
    information.BasicLimitInformation.LimitFlags = flags;
    return ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &information,
                                     sizeof information) &&
           ::AssignProcessToJobObject(job, ::GetCurrentProcess());
}

} // namespace dresk
