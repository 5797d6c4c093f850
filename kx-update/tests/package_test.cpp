#include "kx/update/package.hpp"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/update/msi.hpp"

namespace kx::update::package {
namespace package_test {

namespace fs = std::filesystem;

// A folder of tools: a pkexec script that records its arguments, writes the
// scripted error output and exits as scripted, and empty package tools.
struct ToolFolder {
    testkit::TempDir dir;
    std::vector<fs::path> folders{dir.path()};

    explicit ToolFolder(std::initializer_list<std::string_view> tools, int exit_status = 0,
                        std::string_view error_output = {}) {
        dir.write("error-output", error_output);
        script(
            fmt::format("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{0}/arguments'\n"
                        "echo 'lots of progress on standard output'\ncat '{0}/error-output' >&2\nexit {1}\n",
                        dir.path().string(), exit_status));
        for (const std::string_view tool : tools) dir.write(tool, "");
    }
    void script(std::string_view text) const {
        dir.write("pkexec", text);
        ::chmod((dir / "pkexec").c_str(), 0755);
    }
    std::vector<std::string> arguments() const {
        std::ifstream in(dir / "arguments");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(PackageTool, PicksTheFirstToolOfTheKindThatIsPresent) {
    struct Case {
        std::initializer_list<std::string_view> tools;
        PackageKind kind;
        std::vector<std::string> arguments;  // after pkexec, with "{}" for the tool folder
    };
    const Case cases[] = {
        {{"apt-get", "dpkg"}, PackageKind::Deb, {"apt-get", "install", "--yes", "--no-remove"}},
        {{"dpkg", "rpm"}, PackageKind::Deb, {"dpkg", "--install"}},
        {{"dnf", "zypper", "rpm"}, PackageKind::Rpm, {"dnf", "install", "--assumeyes"}},
        {{"zypper", "rpm"}, PackageKind::Rpm, {"zypper", "--non-interactive", "install", "--allow-unsigned-rpm"}},
        {{"rpm", "apt-get"}, PackageKind::Rpm, {"rpm", "--upgrade"}},
    };
    for (const Case& c : cases) {
        const ToolFolder tools(c.tools);
        const fs::path package = tools.dir / "Tarvold-update-0.3.0-1.pkg";
        ASSERT_TRUE(install_package(c.kind, package, tools.folders)) << c.arguments[0];
        std::vector<std::string> expected = c.arguments;
        expected[0] = (tools.dir / expected[0]).string();
        expected.push_back(package.string());
        EXPECT_EQ(tools.arguments(), expected);
    }
}

TEST(PackageTool, FindsToolsInTheFoldersInOrderAndOnlyAsRegularFiles) {
    testkit::TempDir a, b;
    b.write("dnf", "");
    a.mkdir("dnf");  // a folder of that name is no tool
    a.symlink("rpm", b / "dnf");
    const std::vector<fs::path> folders{a.path(), b.path()};
    EXPECT_EQ(find_tool("dnf", folders), b / "dnf");
    EXPECT_EQ(find_tool("rpm", folders), a / "rpm");
    EXPECT_EQ(find_tool("zypper", folders), std::nullopt);
    EXPECT_EQ(system_tool_folders(), (std::vector<fs::path>{"/usr/bin", "/usr/sbin", "/bin", "/sbin"}));
}

TEST(PackageTool, TurnsEachOutcomeIntoOneSentence) {
    const std::string reason_prefix = "The package manager could not install the update: ";
    const std::string long_line(300, 'e');
    struct Case {
        int status;
        std::string error_output;
        std::string message;
    };
    const Case cases[] = {
        {126, "Dismissed\n", std::string(kCancelled)},
        {127, "Not authorized\n", std::string(kRefused)},
        {100, "\n   \t\r\nE: Unable to locate package  \r\nmore\n", reason_prefix + "E: Unable to locate package."},
        {1, long_line, reason_prefix + long_line.substr(0, 200) + "."},
        {1, "", reason_prefix + "it stopped without saying why."},
        {2, "  \n\t\n", reason_prefix + "it stopped without saying why."},
        {1, "caf\xc3\xa9 \xff broken", reason_prefix + "caf\xc3\xa9 \xef\xbf\xbd broken."},
    };
    for (const Case& c : cases) {
        const ToolFolder tools({"apt-get"}, c.status, c.error_output);
        const auto installed = install_package(PackageKind::Deb, tools.dir / "p.deb", tools.folders);
        ASSERT_FALSE(installed) << c.status;
        EXPECT_EQ(installed.error(), c.message);
    }
    // Cut by characters, not bytes.
    std::string wide;
    for (int i = 0; i < 250; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(failure_reason(wide), wide.substr(0, 400));
}

TEST(PackageTool, ReportsAToolEndedByASignalAndAHugeErrorOutput) {
    const ToolFolder tools({"dpkg"});
    tools.script("#!/bin/sh\necho 'killed' >&2\nkill -9 $$\n");
    const auto killed = install_package(PackageKind::Deb, tools.dir / "p.deb", tools.folders);
    ASSERT_FALSE(killed);
    EXPECT_EQ(killed.error(), "The package manager could not install the update: killed.");

    // More output than the reader keeps, on both streams: the call still ends.
    tools.script(
        "#!/bin/sh\nhead -c 300000 /dev/zero | tr '\\0' 'o'\nhead -c 300000 /dev/zero | tr '\\0' 'x' >&2\n"
        "exit 3\n");
    const auto flooded = install_package(PackageKind::Deb, tools.dir / "p.deb", tools.folders);
    ASSERT_FALSE(flooded);
    EXPECT_EQ(flooded.error(), "The package manager could not install the update: " + std::string(200, 'x') + ".");
}

TEST(PackageTool, NeedsPkexecAndAToolAndSaysWhenPkexecCannotStart) {
    testkit::TempDir empty;
    const std::vector<fs::path> none{empty.path()};
    EXPECT_EQ(install_package(PackageKind::Deb, "p.deb", none).error(), kNoTool);

    const ToolFolder rpm_only({"rpm"});
    EXPECT_EQ(install_package(PackageKind::Deb, "p.deb", rpm_only.folders).error(), kNoTool);
    EXPECT_TRUE(rpm_only.arguments().empty());

    const ToolFolder broken({"dpkg"});
    ::chmod((broken.dir / "pkexec").c_str(), 0644);  // present but not runnable
    const auto refused = install_package(PackageKind::Deb, "p.deb", broken.folders);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Could not start " + (broken.dir / "pkexec").string() + ": "))
        << refused.error();
}

TEST(Installer, RefusesOutsideTheWindowsRelease) {
    EXPECT_EQ(msi::run_installer("/tmp/Tarvold-update-0.3.0-1.msi").error(),
              "Only the Windows release updates through an installer.");
}

}  // namespace package_test
}  // namespace kx::update::package
