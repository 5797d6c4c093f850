// The download worker against a real HTTPS server on 127.0.0.1 and a fake
// pkexec: each plan's phases, the proof before anything is saved or run, and
// the copy and the temporary folder left as they were after a failure.
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx/base/sha256.hpp"
#include "kx/client/updates/updates.hpp"
#include "kx/testkit/https_server.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/zip_archive.hpp"
#include "kx/ui/context.hpp"
#include "kx/update/package.hpp"
#include "kx/update/releases.hpp"

namespace kx::client::updates {
namespace download_worker_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::HttpsAnswer;
using testkit::HttpsServer;
using update::InstallPlan;
using update::Version;

// The release each run here asks for. It is above the 0.2.3 that settings() gives as the running
// version.
constexpr Version kNext{0, 3, 0};

HttpsAnswer body_of(std::string text) {
    HttpsAnswer a;
    a.pieces = {std::move(text)};
    return a;
}
// Builds one line of hex digest, two spaces, file name and newline. The digest is taken over
// `release`, which need not be what the server sends next; passing a different text is how a test
// makes a proof fail.
HttpsAnswer checksum_answer(std::string_view release, std::string_view name) {
    return body_of(base::to_hex(base::Sha256::digest(release)) + "  " + std::string(name) + "\n");
}
// A file that can't be opened reads as an empty string, so a missing file looks like an empty one.
// Where the difference matters, ask fs::exists.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    // A sorted map makes two snapshots comparable with ==, whatever order the folder iterator
    // returns. Folders get an entry of their own, so an empty one that was added or removed shows
    // up too.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[fs::relative(e.path(), root).string()] = e.is_regular_file() ? read_text(e.path()) : "<folder>";
    return files;
}

// A machine for one download: a temporary folder, a folder of tools with a
// pkexec script that keeps what it was handed, and an installed copy.
struct Machine {
    // Must stay the first member: the initialisers of the three folders below call it, and members
    // are initialised in the order they are declared.
    testkit::TempDir t;
    fs::path temporary = t.mkdir("tmp");
    fs::path tools = t.mkdir("tools");
    fs::path copy = t.mkdir("copy");
    // Guards `phases`, because the `published` callback can run on a worker's thread while the
    // test reads from its own.
    std::mutex mutex;
    std::vector<Phase> phases;

    explicit Machine(int pkexec_exit = 0) {
        // An empty file is enough, because the pkexec script records its arguments and doesn't run
        // them.
        t.write("tools/apt-get", "");
        // The loop leaves the last argument, the package's path, in `last`. All the arguments go
        // to `arguments` joined by spaces, and the package's bytes are copied to `package-seen` at
        // once, since the worker deletes the package afterwards. {0} is the machine's folder and
        // {1} the exit code.
        t.write("tools/pkexec",
                fmt::format("#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\nprintf '%s' \"$*\" > '{0}/arguments'\n"
                            "cat \"$last\" > '{0}/package-seen'\necho 'Request dismissed' >&2\nexit {1}\n",
                            t.path().string(), pkexec_exit));
        ::chmod((tools / "pkexec").c_str(), 0755);
        t.write("copy/kx-client", "old client");
        t.write("copy/readme.txt", "old readme");
    }
    // The returned settings hold a callback that points back to this Machine, so it must outlive
    // any worker started with them.
    UpdateSettings settings(const HttpsServer& server) {
        UpdateSettings s;
        s.site = server.url();
        s.repository = "owner/tarvold";
        s.version = "0.2.3";
        s.trust_anchors = server.ca_file();
        s.temporary_folder = temporary;
        s.tool_folders = {tools};
        s.published = [this](const Phase& p) {
            std::lock_guard lock(mutex);
            phases.push_back(p);
        };
        return s;
    }
    // Calls run_download on the test's own thread and reads the phase once it has returned, so the
    // result is the last phase and no waiting is needed.
    Phase run(const HttpsServer& server, const InstallPlan& plan) {
        auto shared = std::make_shared<SharedPhase>(Phase{phase::Downloading{0, std::nullopt, kNext}});
        ui::Context ctx;
        run_download(settings(server), plan, kNext, shared, ctx);
        return read_update_status(*shared);
    }
    // The phases without their repeated Downloading counts.
    std::vector<std::size_t> kinds() {
        std::lock_guard lock(mutex);
        std::vector<std::size_t> out;
        // Drops a phase only when it has the same kind as the one before it: 5, 5, 5, 6, 7 becomes
        // 5, 6, 7, while 5, 6, 5 would stay as it is and show a step back.
        for (const Phase& p : phases)
            if (out.empty() || out.back() != p.index()) out.push_back(p.index());
        return out;
    }
};

// Positions of the alternatives in the Phase variant, as index() returns them. Adding or moving an
// alternative ahead of these shifts the numbers, and they must then be changed here as well.
constexpr std::size_t kDownloading = 5, kInstalling = 6, kInstalled = 7, kInstallerReady = 8, kInstallFailed = 9;

TEST(DownloadWorker, InstallsAProvenPackageThroughPkexecAndRemovesIt) {
    Machine m;
    const std::string package = "deb package bytes";
    const std::string name = update::package_file_name(kNext, update::PackageKind::Deb);
    // The answers are listed in the order the worker asks: the checksum first, then the package it
    // describes.
    HttpsServer server({checksum_answer(package, name), body_of(package)});
    const InstallPlan plan{InstallPlan::Package{update::PackageKind::Deb}};
    EXPECT_EQ(m.run(server, plan), (Phase{phase::Installed{kNext}}));
    EXPECT_EQ(m.kinds(), (std::vector<std::size_t>{kDownloading, kInstalling, kInstalled}));
    // The script's copy shows that the package was complete on disk while pkexec ran; the empty
    // folder checked at the end shows that it was removed afterwards.
    EXPECT_EQ(read_text(m.t / "package-seen"), package);
    const std::string arguments = read_text(m.t / "arguments");
    // Only the beginning is compared, so what follows "Tarvold-update-" in the file name is left
    // open.
    EXPECT_TRUE(arguments.starts_with((m.tools / "apt-get").string() + " install --yes --no-remove " +
                                      m.temporary.string() + "/Tarvold-update-"))
        << arguments;
    EXPECT_TRUE(fs::is_empty(m.temporary));
}

TEST(DownloadWorker, ACancelledPasswordPromptFailsAndLeavesNoPackage) {
    // pkexec exits with 126 when the user dismisses the password prompt.
    Machine m(126);
    const std::string package = "rpm package bytes";
    const std::string name = update::package_file_name(kNext, update::PackageKind::Rpm);
    // Machine sets up apt-get alone, so the tool for an rpm package has to be added.
    m.t.write("tools/rpm", "");
    HttpsServer server({checksum_answer(package, name), body_of(package)});
    const InstallPlan plan{InstallPlan::Package{update::PackageKind::Rpm}};
    // The expected message is the fixed kCancelled text, not the "Request dismissed" that the
    // script writes to stderr.
    EXPECT_EQ(m.run(server, plan),
              (Phase{phase::InstallFailed{plan, std::string(update::package::kCancelled), kNext}}));
    EXPECT_EQ(m.kinds(), (std::vector<std::size_t>{kDownloading, kInstalling, kInstallFailed}));
    EXPECT_TRUE(fs::is_empty(m.temporary));
}

TEST(DownloadWorker, APackageThatFailsItsProofIsNeverInstalled) {
    const std::string name = update::package_file_name(kNext, update::PackageKind::Deb);
    const InstallPlan plan{InstallPlan::Package{update::PackageKind::Deb}};
    // In the first case the digest belongs to another text than the body, giving a mismatch. In
    // the second the checksum answer is not a checksum line at all, so there is nothing to compare
    // with.
    const std::pair<std::vector<HttpsAnswer>, std::string> cases[] = {
        {{checksum_answer("the published package", name), body_of("a tampered package")},
         std::string(update::kChecksumMismatch)},
        {{body_of("garbage"), body_of("a package")}, std::string(update::kChecksumMalformed)},
    };
    for (const auto& [script, message] : cases) {
        Machine m;
        HttpsServer server(script);
        EXPECT_EQ(m.run(server, plan), (Phase{phase::InstallFailed{plan, message, kNext}}));
        const std::vector<std::size_t> kinds = m.kinds();
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kInstalling), 0) << message;
        // The script writes this file on each run, so its absence shows that pkexec was not
        // started.
        EXPECT_FALSE(fs::exists(m.t / "arguments")) << message;
        EXPECT_TRUE(fs::is_empty(m.temporary)) << message;
    }
    // No pkexec on the system: the proven package is removed again.
    Machine m;
    // apt-get stays in place, so the missing pkexec alone leads to kNoTool.
    fs::remove(m.tools / "pkexec");
    HttpsServer server({checksum_answer("pkg", name), body_of("pkg")});
    EXPECT_EQ(m.run(server, plan), (Phase{phase::InstallFailed{plan, std::string(update::package::kNoTool), kNext}}));
    EXPECT_TRUE(fs::is_empty(m.temporary));
}

TEST(DownloadWorker, KeepsTheProvenInstallerForTheInstaller) {
    Machine m;
    const std::string installer = "msi bytes";
    HttpsServer server({checksum_answer(installer, update::installer_file_name(kNext)), body_of(installer)});
    const Phase last = m.run(server, InstallPlan{InstallPlan::Installer{}});
    const auto* ready = std::get_if<phase::InstallerReady>(&last);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->version, kNext);
    // Compares the file name without its folder; the bytes are then read through the path the
    // phase carries, which proves that the file was kept.
    EXPECT_EQ(ready->installer.filename(), update::saved_file_name(kNext, "msi"));
    EXPECT_EQ(read_text(ready->installer), installer);
    EXPECT_EQ(m.kinds(), (std::vector<std::size_t>{kDownloading, kInstallerReady}));
}

TEST(DownloadWorker, ReplacesAnExecutableCopyFromTheProvenArchive) {
    Machine m;
    // The plan names just the executable, yet both members must land: the whole folder around it
    // is updated from the archive.
    const testkit::ZipMember members[] = {{"kx-client", {'n', 'e', 'w'}}, {"readme.txt", {'r', '2'}}};
    const std::vector<std::uint8_t> zip = testkit::zip_archive(members);
    const std::string zip_text(zip.begin(), zip.end());
    HttpsServer server({checksum_answer(zip_text, update::archive_file_name(kNext)), body_of(zip_text)});
    EXPECT_EQ(m.run(server, InstallPlan{InstallPlan::Executable{m.copy / "kx-client"}}),
              (Phase{phase::Installed{kNext}}));
    EXPECT_EQ(read_text(m.copy / "kx-client"), "new");
    EXPECT_EQ(read_text(m.copy / "readme.txt"), "r2");
    // Unlike a package, a replaced copy goes from Downloading to Installed with no Installing
    // phase between.
    EXPECT_EQ(m.kinds(), (std::vector<std::size_t>{kDownloading, kInstalled}));
}

TEST(DownloadWorker, ABrokenDownloadLeavesTheCopyAndTheTemporaryFolderAsTheyWere) {
    const testkit::ZipMember member{"kx-client", {'n', 'e', 'w'}};
    const std::vector<std::uint8_t> zip = testkit::zip_archive(std::span(&member, 1));
    const std::string zip_text(zip.begin(), zip.end());
    const std::string name = update::archive_file_name(kNext);
    HttpsAnswer truncated = body_of(zip_text);
    // The connection closes after half of the archive, so the body ends before its full length.
    truncated.close_after = zip_text.size() / 2;
    const std::string junk = "this is no archive";
    // Each case fails at a later step: while receiving, at the checksum, and while unpacking. The
    // junk passes its checksum because the digest is taken from the junk itself.
    const std::pair<std::vector<HttpsAnswer>, std::string> cases[] = {
        {{checksum_answer(zip_text, name), truncated}, "the download ended early"},
        {{checksum_answer(zip_text, name), body_of(zip_text + "tail")}, std::string(update::kChecksumMismatch)},
        {{checksum_answer(junk, name), body_of(junk)}, "The downloaded archive is malformed: "},
    };
    for (const auto& [script, message] : cases) {
        Machine m;
        // A file the worker didn't make. Clearing the whole temporary folder would remove it and
        // fail the last comparison.
        m.t.write("tmp/someone-elses-file", "kept");
        const auto copy_before = tree_of(m.copy);
        const auto temporary_before = tree_of(m.temporary);
        HttpsServer server(script);
        const InstallPlan plan{InstallPlan::Executable{m.copy / "kx-client"}};
        const Phase last = m.run(server, plan);
        const auto* failed = std::get_if<phase::InstallFailed>(&last);
        ASSERT_NE(failed, nullptr) << message;
        EXPECT_EQ(failed->plan, plan);
        // Searches for a part of the message, because details can follow it, as after "malformed:
        // ".
        EXPECT_NE(failed->message.find(message), std::string::npos) << failed->message;
        EXPECT_EQ(tree_of(m.copy), copy_before) << message;
        EXPECT_EQ(tree_of(m.temporary), temporary_before) << message;
    }
}

TEST(UpdatesDownload, StartsFromAnAvailableOrFailedPlanOnly) {
    Machine m;
    const InstallPlan plan{InstallPlan::Executable{m.copy / "kx-client"}};
    const InstallPlan blocked{InstallPlan::Blocked{"Tarvold's folder is read-only"}};
    HttpsAnswer missing = body_of("no such release");
    missing.status = 404;
    HttpsServer server({missing});
    ui::Context ctx;
    // Available is refused here because its plan is Blocked; the same phase with an Executable
    // plan starts below.
    const Phase refused[] = {phase::Idle{},
                             phase::Checking{},
                             phase::UpToDate{},
                             phase::Failed{"earlier"},
                             phase::Available{blocked, kNext},
                             phase::Downloading{1, 2, kNext},
                             phase::Installing{kNext},
                             phase::Installed{kNext},
                             phase::InstallerReady{"/tmp/x.msi", kNext}};
    for (const Phase& p : refused) {
        Updates updates;
        updates.settings = m.settings(server);
        publish(*updates.phase, p);
        EXPECT_FALSE(updates.download(ctx)) << p.index();
        EXPECT_EQ(read_update_status(*updates.phase), p);
    }
    // InstallFailed carries its plan, which is what lets a failed download be tried again without
    // a new check.
    for (const Phase& p : {Phase{phase::Available{plan, kNext}}, Phase{phase::InstallFailed{plan, "broke", kNext}}}) {
        Updates updates;
        updates.settings = m.settings(server);
        publish(*updates.phase, p);
        ASSERT_TRUE(updates.download(ctx));
        Phase now = read_update_status(*updates.phase);
        // Waits at most 500 times 10 ms, about 5 seconds. This relies on download() having left
        // the phase at Downloading when it returns; otherwise the old phase would end the loop at
        // once. On a timeout the phase is still Downloading and the assertion below fails.
        for (int i = 0; i < 500 && std::holds_alternative<phase::Downloading>(now); ++i) {
            std::this_thread::sleep_for(10ms);
            now = read_update_status(*updates.phase);
        }
        const auto* failed = std::get_if<phase::InstallFailed>(&now);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->plan, plan);
        EXPECT_TRUE(failed->message.ends_with(": HTTP 404")) << failed->message;
    }
}

}  // namespace download_worker_test
}  // namespace kx::client::updates
