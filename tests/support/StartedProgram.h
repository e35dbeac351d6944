#pragma once

// Runs a program as a script would, on either system, through the program's own layer: from
// an argument vector, without a shell, in a directory of its own choosing, with changes to the
// environment, its output and errors caught in files.

#include "base/ChildProcess.h"
#include "base/FileDescriptor.h"
#include "base/FileSystem.h"
#include "support/TempDir.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dresk::test {

struct ProgramEnd {
    bool exited = false;
    int status = -1;
    std::string out;
    std::string err;
};

class StartedProgram {
public:
    StartedProgram(const std::vector<std::string>& argv, const std::string& directory,
                   std::vector<std::pair<std::string, std::optional<std::string>>> environment) {
        const FileDescriptor out(openFile(files_.file("out"), kNew, 0600));
        const FileDescriptor err(openFile(files_.file("err"), kNew, 0600));
        if (!out || !err)
            throw std::runtime_error("cannot make the output files");
        ChildSetup setup;
        setup.workingDirectory = directory;
        setup.output = out.get();
        setup.errors = err.get();
        setup.environment = std::move(environment);
        if (child_.start(argv, setup) != 0)
            throw std::runtime_error("cannot start " + argv.at(0));
    }
    ~StartedProgram() { child_.kill(); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // What it wrote so far on its standard error.
    std::string errors() const { return readFile(files_.file("err")); }
    // Asks it to stop as a service manager would (SIGTERM; ended at once on Windows).
    void stop() { child_.terminate(); }

    ProgramEnd wait() {
        child_.wait(true);
        ProgramEnd end;
        end.exited = child_.end().exited;
        end.status = child_.end().exitStatus;
        end.out = readFile(files_.file("out"));
        end.err = readFile(files_.file("err"));
        return end;
    }

private:
    static constexpr OpenFlags kNew = OpenFlags::Write | OpenFlags::Create | OpenFlags::Truncate;
    TempDir files_;
    ChildProcess child_;
};

} // namespace dresk::test
