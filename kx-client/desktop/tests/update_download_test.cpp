// The download on the running path: the shell with its real services finds
// a release on a real HTTPS server on 127.0.0.1, and the update dialog's
// Update runs the "kx-update" download worker through the proof to the
// installation, with a fake pkexec standing in for the system's.
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx/base/sha256.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/testkit/https_server.hpp"
#include "kx/testkit/zip_archive.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/update/releases.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::desktop {
namespace update_download_path {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = UpdateStatus::Kind;
using testkit::HttpsAnswer;
using update::InstallPlan;

// Must agree with the tag in latest(), because the expected file names are built from it.
constexpr update::Version kNext{0, 3, 0};

HttpsAnswer body_of(std::string text) {
    HttpsAnswer a;
    a.pieces = {std::move(text)};
    return a;
}
// One line as sha256sum prints it: the hex digest, two spaces, the file name. The digest is taken
// from the release given here, which lets a test serve a body that doesn't match it.
HttpsAnswer checksum_answer(std::string_view release, std::string_view name) {
    return body_of(base::to_hex(base::Sha256::digest(release)) + "  " + std::string(name) + "\n");
}
// A file that can't be opened reads as an empty string, so a comparison with non-empty text fails
// instead of throwing.
std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Maps each relative path to the file's content, or to "<folder>". Comparing two such maps shows
// added, removed and changed files at once.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[fs::relative(e.path(), root).string()] = e.is_regular_file() ? file_text(e.path()) : "<folder>";
    return files;
}

// The program's shell with its own services over a data folder at the hub;
// the client settings name the test server, its CA, a temporary folder and
// a folder of tools, and the copy installs by the given plan.
struct PathShell {
    testkit::HttpsServer server;
    // Must stay above temporary, tools and exe, whose initialisers create their paths inside it.
    testkit::TempDir machine;
    fs::path temporary = machine.mkdir("tmp");
    fs::path tools = machine.mkdir("tools");
    fs::path exe = machine.write("opt/tarvold/kx-client", "old client");
    testing::Rig rig;
    testkit::TempDir storage;
    testkit::TempDir folder;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    double time = 100.0;

    // The script lists the server's answers in the order the requests come: the release check
    // first, then a checksum and a body for each download attempt.
    PathShell(std::vector<HttpsAnswer> script, std::function<InstallPlan(const fs::path&)> plan)
        : server(std::move(script)) {
        machine.write("tools/apt-get", "");
        // The loop leaves the last argument, the package's path, in $last, and the script copies
        // that file to package-seen. The copy lets a test compare the bytes after the temporary
        // folder has been emptied. Exit status 0 reports success.
        machine.write("tools/pkexec",
                      fmt::format("#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\ncat \"$last\" > '{}'\nexit 0\n",
                                  (machine / "package-seen").string()));
        ::chmod((tools / "pkexec").c_str(), 0755);
        ShellEnvironment env = rig.environment(storage.path(), {}, {});
        env.services = std::make_shared<ShellServices>();
        env.update_settings.site = server.url();
        env.update_settings.repository = "o/t";
        env.update_settings.trust_anchors = server.ca_file();
        env.update_settings.executable = [exe = exe]() -> std::expected<fs::path, std::string> { return exe; };
        env.update_settings.plan = std::move(plan);
        env.update_settings.temporary_folder = temporary;
        // Names only the folder with the fakes, so that the machine's own tools stay out of the
        // test.
        env.update_settings.tool_folders = {tools};
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
        shell->data_job_running = false;
        shell->controls.applied = initial_game_controls();
        folder.write("Data/Level/Snow/Level.dir", "x");
        auto index = assets::NativeDirectory::open(folder.path(), assets::kSourceWorkerLimits);
        EXPECT_TRUE(index.has_value());
        shell->data_directory = index ? *index : nullptr;
        // click() finds its targets in the accessibility tree, so this has to be on before the
        // first frame.
        ctx.set_accessibility_active(true);
        // The first frame starts the automatic release check, which takes the first answer of the
        // script.
        frame();
        shell->menu.stack = {menu::Screen::Hub};
    }
    // Each frame moves the clock on by 0.1 seconds from 100.0, whatever the real time, and leaves
    // its output in last for click() and painted().
    void frame(std::vector<ui::Event> events = {}) {
        static const ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
        ui::RawInput raw;
        raw.time = time += 0.1;
        raw.screen_rect = menu::testing::kWindow;
        raw.events = std::move(events);
        last = testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    // Frames until the menu shows a phase of the kind.
    bool reaches(Kind kind) {
        // The worker runs on its own, and its result reaches the menu through frames. At most 1000
        // rounds of 10 ms give it about ten seconds; a kind already shown returns without a frame.
        for (int i = 0; i < 1000 && shell->menu.update_status.kind != kind; ++i) {
            std::this_thread::sleep_for(10ms);
            frame();
        }
        return shell->menu.update_status.kind == kind;
    }
    // A fresh frame comes first so that the bounds belong to what is on screen now. The pointer
    // then moves to the middle of the node, presses and releases, all within one more frame.
    void click(std::string_view key) {
        frame();
        const auto* node =
            last.accessibility_update ? last.accessibility_update->find(ui::Id::from_text(key)) : nullptr;
        ASSERT_NE(node, nullptr) << key;
        ASSERT_TRUE(node->bounds);
        const ui::Pos2 c{static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                         static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
        frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
               ui::Event::button(c, ui::PointerButton::Primary, false)});
    }
    // Looks at the last frame only and needs the whole text to match, so run a frame() after a
    // click before asking.
    bool painted(std::string_view text) const {
        for (const auto& s : last.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == text) return true;
        return false;
    }
};

// The version is read from the end of the redirect's target, v0.3.0 here. The target itself isn't
// fetched from the test server and needs no answer in the script.
HttpsAnswer latest() { return HttpsAnswer::redirect("https://example.org/o/t/releases/tag/v0.3.0"); }

TEST(UpdateDownloadPath, TheDialogsUpdateInstallsAProvenPackage) {
    const std::string package = "the deb package";
    const std::string name = update::package_file_name(kNext, update::PackageKind::Deb);
    // The body needn't be a real deb: it is checked against its digest and handed to the fake
    // pkexec, which only copies it.
    PathShell p({latest(), checksum_answer(package, name), body_of(package)},
                [](const fs::path&) { return InstallPlan{InstallPlan::Package{update::PackageKind::Deb}}; });
    ASSERT_TRUE(p.reaches(Kind::Available)) << p.shell->menu.update_status.text;
    p.click("menu-hub-update");
    p.frame();
    ASSERT_EQ(p.shell->menu.overlay, static_cast<std::uint8_t>(menu::MenuOverlay::Update));
    p.click("menu-update-action");  // Update
    ASSERT_TRUE(p.reaches(Kind::Installed)) << p.shell->menu.update_status.text;
    p.frame();
    EXPECT_TRUE(p.painted("Tarvold 0.3.0 is installed"));
    EXPECT_EQ(file_text(p.machine / "package-seen"), package);
    // The download must not stay behind once the package is installed.
    EXPECT_TRUE(fs::is_empty(p.temporary));
    const auto requests = p.server.requests();
    // One request per answer: the check, the checksum, and last the package, whose address carries
    // both the tag and the file name.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/o/t/releases/download/v0.3.0/" + name);

    // The hub now offers the restart.
    p.click("menu-update-close");
    p.frame();
    EXPECT_TRUE(p.painted("Restart to update"));
}

TEST(UpdateDownloadPath, ACorruptArchiveLeavesTheCopyAndTryAgainInstallsTheFixedOne) {
    const testkit::ZipMember member{"kx-client", {'n', 'e', 'w'}};
    const std::vector<std::uint8_t> zip = testkit::zip_archive(std::span(&member, 1));
    const std::string good(zip.begin(), zip.end());
    std::string corrupt = good;
    // Flips one bit in the middle byte. The length stays the same, so the size can't give the
    // damage away.
    corrupt[corrupt.size() / 2] ^= 0x20;
    const std::string name = update::archive_file_name(kNext);
    // The site serves a damaged file first and the right one afterwards.
    PathShell p({latest(), checksum_answer(good, name), body_of(corrupt), checksum_answer(good, name), body_of(good)},
                [](const fs::path& exe) { return InstallPlan{InstallPlan::Executable{exe}}; });
    // This file isn't in the archive, so it shows whether the installation leaves its neighbours
    // alone.
    p.machine.write("opt/tarvold/readme.txt", "kept");
    const auto before = tree_of(p.exe.parent_path());
    ASSERT_TRUE(p.reaches(Kind::Available));
    p.click("menu-hub-update");
    p.click("menu-update-action");  // Update
    ASSERT_TRUE(p.reaches(Kind::Failed));
    EXPECT_EQ(p.shell->menu.update_status.text, update::kChecksumMismatch);
    // The failure must also stand in the shared phase, not just in the menu's text.
    const auto failed = updates::read_update_status(*p.shell->updates.phase);
    ASSERT_TRUE(std::holds_alternative<updates::phase::InstallFailed>(failed));
    EXPECT_EQ(tree_of(p.exe.parent_path()), before);
    EXPECT_TRUE(fs::is_empty(p.temporary));
    p.frame();
    EXPECT_TRUE(p.painted("The update didn't finish"));

    // The same button id serves both labels. The second attempt fetches the checksum and the
    // archive again but doesn't repeat the release check.
    p.click("menu-update-action");  // Try again
    ASSERT_TRUE(p.reaches(Kind::Installed)) << p.shell->menu.update_status.text;
    EXPECT_EQ(file_text(p.exe), "new");
    EXPECT_EQ(file_text(p.exe.parent_path() / "readme.txt"), "kept");
    // One check plus two requests for each of the two attempts.
    EXPECT_EQ(p.server.requests().size(), 5u);
}

}  // namespace update_download_path
}  // namespace kx::client::desktop
