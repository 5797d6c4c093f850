// The system package tool through pkexec: started with an argument vector
// (never a shell), its output drained, its error output read for a reason.
#include "kx/update/package.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"

extern char** environ;

namespace kx::update::package {

namespace fs = std::filesystem;

namespace {

struct ToolChoice {
    std::string_view name;
    std::vector<std::string_view> arguments;
};

std::vector<ToolChoice> tools_for(PackageKind kind) {
    if (kind == PackageKind::Deb) return {{"apt-get", {"install", "--yes", "--no-remove"}}, {"dpkg", {"--install"}}};
    return {{"dnf", {"install", "--assumeyes"}},
            {"zypper", {"--non-interactive", "install", "--allow-unsigned-rpm"}},
            {"rpm", {"--upgrade"}}};
}

std::string lossy_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) base::utf8_append(out, base::utf8_next(bytes, pos));
    return out;
}

std::string_view trimmed_line(std::string_view line) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t at = pos;
        if (!base::is_unicode_white_space(base::utf8_next(line, pos))) {
            if (!seen) begin = at;
            seen = true;
            end = pos;
        }
    }
    return seen ? line.substr(begin, end - begin) : std::string_view{};
}

struct Finished {
    int status = 0;  // as waitpid reports it
    std::string error_output;
};

void close_quietly(int fd) {
    if (fd >= 0) ::close(fd);
}

// Runs argv[0] with the arguments, standard input empty, standard output
// dropped and the first 64 KiB of standard error kept.
std::expected<Finished, std::error_code> run(const std::vector<std::string>& argv) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int e = errno;
        close_quietly(out[0]);
        close_quietly(out[1]);
        return std::unexpected(std::error_code(e, std::generic_category()));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close_quietly(out[1]);
    close_quietly(err[1]);
    if (spawned != 0) {
        close_quietly(out[0]);
        close_quietly(err[0]);
        return std::unexpected(std::error_code(spawned, std::generic_category()));
    }
    Finished finished;
    std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    std::array<char, 16'384> buffer{};
    int open_ends = 2;
    while (open_ends > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0) continue;
            const ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(p.fd);
                p.fd = -1;
                --open_ends;
                continue;
            }
            if (p.fd == err[0] && finished.error_output.size() < kErrorReadLimit)
                finished.error_output.append(buffer.data(), std::min(static_cast<std::size_t>(n),
                                                                     kErrorReadLimit - finished.error_output.size()));
        }
    }
    for (const pollfd& p : fds) close_quietly(p.fd);
    while (::waitpid(pid, &finished.status, 0) < 0) {
        if (errno != EINTR) {
            finished.status = -1;
            break;
        }
    }
    return finished;
}

}  // namespace

std::vector<fs::path> system_tool_folders() { return {"/usr/bin", "/usr/sbin", "/bin", "/sbin"}; }

std::optional<fs::path> find_tool(std::string_view name, std::span<const fs::path> folders) {
    for (const fs::path& folder : folders) {
        const fs::path candidate = folder / name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
    return std::nullopt;
}

std::string failure_reason(std::string_view error_output) {
    const std::string text = lossy_text(error_output);
    std::string_view rest = text;
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const std::string_view kept = trimmed_line(line); !kept.empty())
            return std::string(base::utf8_first_characters(kept, kReasonLimit));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return "it stopped without saying why";
}

std::expected<void, std::string> install_package(PackageKind kind, const fs::path& package,
                                                 std::span<const fs::path> folders) {
    const auto pkexec = find_tool("pkexec", folders);
    if (!pkexec) return std::unexpected(std::string(kNoTool));
    std::vector<std::string> argv;
    for (const ToolChoice& tool : tools_for(kind)) {
        if (const auto found = find_tool(tool.name, folders)) {
            argv = {pkexec->string(), found->string()};
            for (const std::string_view a : tool.arguments) argv.emplace_back(a);
            argv.push_back(package.string());
            break;
        }
    }
    if (argv.empty()) return std::unexpected(std::string(kNoTool));
    const auto finished = run(argv);
    if (!finished)
        return std::unexpected(
            fmt::format("Could not start {}: {}", install::path_text(*pkexec), finished.error().message()));
    const int status = finished->status;
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return {};
        if (WEXITSTATUS(status) == 126) return std::unexpected(std::string(kCancelled));
        if (WEXITSTATUS(status) == 127) return std::unexpected(std::string(kRefused));
    }
    return std::unexpected(
        fmt::format("The package manager could not install the update: {}.", failure_reason(finished->error_output)));
}

}  // namespace kx::update::package
