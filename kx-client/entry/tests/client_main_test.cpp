/*
 * Checks the command-line parser by its results alone, without starting the desktop. A table pairs
 * argument lists with the expected exit status, both output texts and the asset root, and one loop
 * runs each row through parse_command_line. A second test looks at the usage text itself, since
 * the table only compares it with what usage_text() returns.
 */
#include "kx/client/entry/client_main.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::entry {
namespace {

struct Case {
    std::vector<std::string> args;  // after the program path
    std::optional<int> status;      // nothing: the client starts
    std::string out;
    std::string err;
    // Defaults to nothing, so rows that end the run or give no folder can leave it out.
    std::optional<std::string> asset_root = std::nullopt;
};

TEST(CommandLine, Table) {
    const std::string usage = usage_text();
    const std::string unknown = "Unknown or repeated option. Use --help for usage.\n";
    const std::string needs_path = "--asset-root requires a Unicode folder path.\n";
    const std::string bounds = "The folder path must contain 1 through 4096 characters.\n";
    std::string wide;  // 4096 characters, 8192 bytes
    // Each round adds one character of two bytes, which tells a limit in characters from one in
    // bytes; one more "x" goes over it.
    for (int i = 0; i < 4096; ++i) wide += "\xc3\xa9";

    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--asset-root", "/games/d2"}, std::nullopt, "", "", "/games/d2"},
        {{"--asset-root", "/a", "--asset-root", "/b"}, 1, "", unknown},
        {{"--asset-root"}, 1, "", needs_path},
        {{"--asset-root", "/a\xff"}, 1, "", needs_path},
        {{"--asset-root", ""}, 1, "", bounds},
        {{"--asset-root", wide}, std::nullopt, "", "", wide},
        {{"--asset-root", wide + "x"}, 1, "", bounds},
        {{"--asset-root", "--help"}, std::nullopt, "", "", "--help"},
        {{"--asset-root", "-V"}, std::nullopt, "", "", "-V"},
        {{"-h"}, 0, usage, ""},
        {{"--help", "--bogus"}, 0, usage, ""},
        {{"--bogus", "--help"}, 1, "", unknown},
        {{"-V"}, 0, "Tarvold 0.2.3\n", ""},
        {{"--version", "--asset-root"}, 0, "Tarvold 0.2.3\n", ""},
        {{"--asset-root=/games"}, 1, "", unknown},
        {{"-hV"}, 1, "", unknown},
        {{"--HELP"}, 1, "", unknown},
        {{"-v"}, 1, "", unknown},
        {{"/games/d2"}, 1, "", unknown},
    };
    for (const Case& c : cases) {
        // The parser skips the first entry, so a program name has to stand there.
        std::vector<std::string_view> args{"tarvold"};
        for (const auto& a : c.args) args.push_back(a);
        CommandLine line = parse_command_line(args);
        // front() on an empty vector is undefined, hence the separate label for the row without
        // arguments.
        std::string shown = c.args.empty() ? "(none)" : c.args.front().substr(0, 40);
        EXPECT_EQ(line.exit_status, c.status) << shown;
        EXPECT_EQ(line.out, c.out) << shown;
        EXPECT_EQ(line.err, c.err) << shown;
        EXPECT_EQ(line.asset_root, c.asset_root) << shown;
    }
}

TEST(CommandLine, UsageLines) {
    const std::string usage = usage_text();
    EXPECT_TRUE(usage.starts_with("Usage: kx-client [--asset-root <directory>]\n"));
    EXPECT_NE(usage.find("\n\nOptions:\n"), std::string::npos);
    auto at = [&](std::string_view s) { return usage.find(s); };
    // The options in their order, descriptions in one column.
    ASSERT_LT(at("  --asset-root <directory>  Use this Davove 2 game-data folder\n"),
              at("  -V, --version             Print version information and exit\n"));
    ASSERT_LT(at("  -V, --version             Print version information and exit\n"),
              at("  -h, --help                Print this help message and exit\n"));
    // find() returns npos, the largest value, for a missing line, and that would satisfy the
    // comparison above. This check closes the gap for the last option.
    EXPECT_NE(at("  -h, --help                Print this help message and exit\n"), std::string::npos);
}

}  // namespace
}  // namespace kx::client::entry
