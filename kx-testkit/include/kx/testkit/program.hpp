// A program started by a test (the built program under X, or the test
// executable again as a second machine), in a process group of its own, with
// its output in a log file; stopped (and its group with it) at the end.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kx::testkit {

class Program {
public:
    // Starts `args[0]` with exactly `env` as its environment; standard output
    // and error go to `log`. An empty result from `failure()` means it started.
    Program(std::vector<std::string> args, std::vector<std::string> env, std::filesystem::path log);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const std::string& failure() const { return failure_; }
    pid_t pid() const { return pid_; }
    // Its exit status once it has exited (a signal gives 128 + its number).
    std::optional<int> exited();
    // Waits up to `limit` for the exit, then asks it to stop, then kills it.
    int stop(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
    // What it wrote so far.
    std::string log_text() const;

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
    bool stopped_ = false;
    std::filesystem::path log_;
    std::string failure_;
};

// The processor time a process has used, in seconds, from its utime and
// stime in /proc; 0 once it is gone.
double cpu_seconds(pid_t pid);

// The caller's value of an environment variable as "NAME=value", or nothing.
std::optional<std::string> inherited(const char* name);

}  // namespace kx::testkit
