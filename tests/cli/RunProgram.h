#pragma once

// Runs a program as a script would: from an argument vector, without a shell, in a directory
// of its own choosing, its output and errors caught in files.

#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dresk::test {

struct ProgramResult {
    int status = -1; // the exit status; -1 when it was killed
    int signal = 0;  // the signal that killed it
    std::string out;
    std::string err;
};

// The environment of this process with changes: a value sets a variable, nothing removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

class RunningProgram {
public:
    // Starts argv in directory with env; stdin reads /dev/null, stdout and stderr go to files
    // (stderr to stderrPath instead when one is given, say a terminal).
    RunningProgram(const std::vector<std::string>& argv, const std::string& directory,
                   const EnvChanges& env, const std::string& stderrPath = {}) {
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::size_t eq = entry.find('=');
            if (eq != std::string::npos)
                vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : env) {
            if (value)
                vars[name] = *value;
            else
                vars.erase(name);
        }
        std::vector<std::string> entries;
        for (const auto& [name, value] : vars)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = argv;
        std::vector<char*> args;
        for (std::string& word : words)
            args.push_back(word.data());
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outFile().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stderrPath.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errFile().c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else
            posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        const int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " +
                                     std::strerror(error));
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }

    ProgramResult wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        ProgramResult result;
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        result.out = readFile(outFile());
        result.err = readFile(errFile());
        return result;
    }

private:
    std::string outFile() const { return files_.file("out"); }
    std::string errFile() const { return files_.file("err"); }

    TempDir files_;
    pid_t pid_ = -1;
};

inline ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& directory,
                                const EnvChanges& env = {}) {
    return RunningProgram(argv, directory, env).wait();
}

} // namespace dresk::test
