/*
 * Starts a child program with its output going to a log file, and makes sure that it and its
 * process group end. The constructor spawns the child and records any failure as text instead of
 * throwing it. exited() polls without blocking and caches the status, stop() builds on it to wait
 * and then signal, and the destructor calls stop(). Two free helpers read a process's CPU time and
 * pass on environment variables.
 */
#include "kx/testkit/program.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::testkit {

Program::Program(std::vector<std::string> args, std::vector<std::string> env, std::filesystem::path log)
    : log_(std::move(log)) {
    // Close-on-exec drops this descriptor in the child; the copies made by dup2 on stdout and
    // stderr stay open.
    const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        failure_ = "cannot open the log " + log_.string() + ": " + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group numbered like the child's pid, which is what lets stop() signal
    // the group through -pid_.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args.at(0).c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out);
    // posix_spawn returns the error number instead of setting errno. The pid is unspecified after
    // a failure, so it is reset to the 0 that exited() and stop() test for.
    if (rc != 0) {
        pid_ = 0;
        failure_ = "cannot start " + args[0] + ": " + std::strerror(rc);
    }
}

Program::~Program() { stop(); }

std::optional<int> Program::exited() {
    // A reaped child must not be waited for again, so the cached status answers later calls. Death
    // by signal 9 reads as 137.
    if (status_ || pid_ == 0) return status_;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_)
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

int Program::stop(std::chrono::milliseconds limit) {
    if (pid_ == 0) return -1;
    if (stopped_) return status_.value_or(-1);
    const auto wait_for = [&](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (!exited() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exited().has_value();
    };
    if (!wait_for(limit)) {
        kill(-pid_, SIGTERM);
        if (!wait_for(std::chrono::seconds(10))) {
            kill(-pid_, SIGKILL);
            wait_for(std::chrono::seconds(10));
        }
    }
    // Whatever the program left in its group goes too.
    kill(-pid_, SIGKILL);
    // Later calls return early, so the group number is not signalled again once the system may
    // have reused it.
    stopped_ = true;
    return status_.value_or(-1);
}

std::string Program::log_text() const {
    std::ifstream in(log_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) return 0.0;
    // The fields after the command's closing parenthesis, from the third.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    // Fields 14 and 15 are user and system time in clock ticks. Searching for the last parenthesis
    // copes with command names that contain one.
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<std::string> inherited(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(name) + "=" + v;
}

}  // namespace kx::testkit
