// The process entry: the command line, the panic hook, and the desktop run,
// with a failed start reported like a panic.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx::client::entry {

inline constexpr std::size_t kAssetRootLimit = 4096;  // characters

struct CommandLine {
    // Set when the process ends after the command line (help, version, error).
    std::optional<int> exit_status;
    std::optional<std::string> asset_root;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

std::string usage_text();

// args[0] is the program path.
CommandLine parse_command_line(std::span<const std::string_view> args);

// The process exit status: 0 after help, version or a normal end; 1 after a
// command-line error or a failed start.
int client_main(int argc, char** argv);

}  // namespace kx::client::entry
