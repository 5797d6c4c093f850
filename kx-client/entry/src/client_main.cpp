// The command line and the guarded desktop run behind main().
#include "kx/client/entry/client_main.hpp"

#include <cstdio>
#include <vector>

#include "kx/base/utf8.hpp"
#include "kx/client/crash/report.hpp"
#include "kx/client/desktop/run.hpp"

namespace kx::client::entry {

std::string usage_text() {
    return "Usage: kx-client [--asset-root <directory>]\n"
           "A client of \"Davove 2\" that runs with your own copy of the original game\n"
           "data: offline matches, computer opponents, missions, editors and multiplayer.\n"
           "Without --asset-root the data folder is chosen in Settings.\n"
           "\n"
           "Options:\n"
           "  --asset-root <directory>  Use this Davove 2 game-data folder\n"
           "  -V, --version             Print version information and exit\n"
           "  -h, --help                Print this help message and exit\n";
}

namespace {

// Any result built here carries an exit status, which makes client_main return before the desktop
// starts.
CommandLine finished(int status, std::string out, std::string err) {
    CommandLine line;
    line.exit_status = status;
    line.out = std::move(out);
    line.err = std::move(err);
    return line;
}

CommandLine refused(std::string_view message) { return finished(1, {}, std::string(message) + "\n"); }

}  // namespace

// Arguments are taken from left to right and the first one that ends the run decides: "--help
// --bogus" prints the usage with status 0, while "--bogus --help" is refused with 1.
CommandLine parse_command_line(std::span<const std::string_view> args) {
    std::optional<std::string_view> root;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "-h" || arg == "--help") return finished(0, usage_text(), {});
        if (arg == "-V" || arg == "--version") return finished(0, "Tarvold " + std::string(crash::kVersion) + "\n", {});
        // With a root already set this test fails, so a second --asset-root falls through to the
        // refusal below.
        if (arg == "--asset-root" && !root) {
            // The next argument is the folder, whatever it looks like.
            if (i + 1 >= args.size()) return refused("--asset-root requires a Unicode folder path.");
            std::string_view value = args[++i];
            // Checked before the length, which counts characters and not bytes: 4096 two-byte
            // characters pass although they take 8192 bytes.
            if (!base::utf8_valid(value)) return refused("--asset-root requires a Unicode folder path.");
            const std::size_t length = base::utf8_length(value);
            if (length == 0 || length > kAssetRootLimit) {
                return refused("The folder path must contain 1 through 4096 characters.");
            }
            root = value;
            continue;
        }
        return refused("Unknown or repeated option. Use --help for usage.");
    }
    CommandLine line;
    // The view is copied into a string here, so the result doesn't depend on args.
    if (root) line.asset_root.emplace(*root);
    return line;
}

int client_main(int argc, char** argv) {
    std::vector<std::string_view> args(argv, argv + argc);
    CommandLine line = parse_command_line(args);
    std::fwrite(line.out.data(), 1, line.out.size(), stdout);
    std::fwrite(line.err.data(), 1, line.err.size(), stderr);
    // Pushes the text out before a possible early return.
    std::fflush(stdout);
    if (line.exit_status) return *line.exit_status;

    crash::install_panic_hook();
    // Holds the panic status until the run below sets another, so a run cut short by a panic
    // doesn't return 0.
    int status = crash::kPanicExitStatus;
    crash::run_guarded([&] {
        auto ran = desktop::run(std::move(line.asset_root));
        if (ran) {
            status = 0;
            return;
        }
        // A failed start is an error value, not a panic, so it is reported by hand and ends with
        // 1.
        crash::process_reporter().report_startup_failure(ran.error().to_string());
        status = 1;
    });
    return status;
}

}  // namespace kx::client::entry
