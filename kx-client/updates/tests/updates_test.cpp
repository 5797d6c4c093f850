// The release check's worker against a real HTTPS server on 127.0.0.1, its
// start from each phase, and the phase as the menu shows it.
#include "kx/client/updates/updates.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "kx/client/menu_kit/update_status.hpp"
#include "kx/testkit/https_server.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::HttpsAnswer;
using testkit::HttpsServer;
using update::InstallPlan;
using update::Version;

// An installed copy outside any build folder, asking the given server.
struct Copy {
    testkit::TempDir t;
    // Lies two folders deep, so a test can mark the folder above the copy's own by writing into
    // opt.
    fs::path exe = t.write("opt/tarvold/kx-client", "program");
    UpdateSettings settings(const HttpsServer& server, std::string version = "0.2.3") const {
        UpdateSettings s;
        s.site = server.url();
        s.repository = "owner/tarvold";
        s.version = std::move(version);
        s.trust_anchors = server.ca_file();
        // Captures a copy of the path, not the Copy object, so the settings don't depend on its
        // lifetime.
        s.executable = [exe = exe]() -> std::expected<fs::path, std::string> { return exe; };
        // No package database knows this copy.
        s.plan = [none = t / "none"](const fs::path& exe) {
            return update::install::package_plan(exe, {none / "dpkg", none / "rpm"});
        };
        return s;
    }
};

// Runs the check on the calling thread, starting from Checking, so the phase read after run_check
// is its result.
Phase checked(const UpdateSettings& settings) {
    SharedPhase shared(Phase{phase::Checking{}});
    ui::Context ctx;
    run_check(settings, shared, ctx);
    return read_update_status(shared);
}

// The version travels in the last path segment of the redirect's target: latest("v0.3.0") ends in
// "/tag/v0.3.0". The answer has no other place for it.
HttpsAnswer latest(std::string_view tag) {
    return HttpsAnswer::redirect("https://example.org/owner/tarvold/releases/tag/" + std::string(tag));
}

TEST(CheckWorker, ComparesThePublishedVersionWithTheRunningOne) {
    Copy copy;
    // A Blocked plan still gives Available: a newer version is reported even when this copy can't
    // install it.
    const InstallPlan blocked{InstallPlan::Blocked{std::string(update::install::kNotPackaged)}};
    // With 0.2.3 running, 0.2.2 and 0.2.3 count as up to date, while 0.3.0 and 1.0.0 are offered.
    // A tag that is no version, such as "nightly", gives UpToDate and not a failure.
    const struct {
        std::string_view running;
        std::string_view tag;
        Phase expected;
    } cases[] = {
        {"0.2.3", "v0.2.2", phase::UpToDate{}},
        {"0.2.3", "v0.2.3", phase::UpToDate{}},
        {"0.2.3", "v0.3.0", phase::Available{blocked, Version{0, 3, 0}}},
        {"0.2.3", "v1.0.0", phase::Available{blocked, Version{1, 0, 0}}},
        // A running version that does not read takes any published one.
        {"0.2.3-local", "v0.0.1", phase::Available{blocked, Version{0, 0, 1}}},
        {"0.2.3", "nightly", phase::UpToDate{}},
    };
    for (const auto& c : cases) {
        HttpsServer server({latest(c.tag)});
        EXPECT_EQ(checked(copy.settings(server, std::string(c.running))), c.expected) << c.running << " " << c.tag;
        ASSERT_EQ(server.requests().size(), 1u);
        // The running version is sent as its raw text, so even the unreadable "0.2.3-local"
        // appears unchanged.
        EXPECT_EQ(server.requests()[0].header("user-agent"), "Tarvold/" + std::string(c.running));
    }
}

TEST(CheckWorker, PublishesThePlanOfTheCopyWithTheNewerVersion) {
    Copy copy;
    HttpsServer server({latest("v0.3.0")});
    UpdateSettings s = copy.settings(server);
    // Replaces the package lookup, so the same copy now gets an Executable plan that names its own
    // path.
    s.plan = [](const fs::path& exe) { return update::install::folder_plan(exe); };
    EXPECT_EQ(checked(s), (Phase{phase::Available{{InstallPlan::Executable{copy.exe}}, Version{0, 3, 0}}}));
}

TEST(CheckWorker, ReportsWhyNoCheckCouldBeMade) {
    Copy copy;
    // Offers a version far above the running one. A check that reached this server would be seen
    // both in its phase and in the request list.
    HttpsServer server({latest("v9.0.0")});
    UpdateSettings unknown = copy.settings(server);
    // The error text must arrive in Failed word for word, with nothing put before it.
    unknown.executable = []() -> std::expected<fs::path, std::string> {
        return std::unexpected(std::string("Could not find the running client: No such file or directory"));
    };
    EXPECT_EQ(checked(unknown), (Phase{phase::Failed{"Could not find the running client: No such file or directory"}}));
    // A copy inside a build folder never reaches the network.
    copy.t.write("opt/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
    EXPECT_EQ(checked(copy.settings(server)), (Phase{phase::Failed{"Development builds don't update themselves."}}));
    // Covers both checks above: neither the unknown executable nor the build folder led to a
    // request.
    EXPECT_TRUE(server.requests().empty());
}

TEST(CheckWorker, ReportsTheSiteItCouldNotReach) {
    Copy copy;
    HttpsAnswer error;
    error.status = 500;
    HttpsServer failing({error});
    // The message names the host with its port and then the status, so it has to be built from the
    // port this server was given.
    EXPECT_EQ(checked(copy.settings(failing)),
              (Phase{phase::Failed{"Could not reach 127.0.0.1:" + std::to_string(failing.port()) + ": HTTP 500"}}));
    HttpsAnswer missing;
    // A 404 means that there is no release to compare with, so it reads as UpToDate, unlike the
    // 500 above.
    missing.status = 404;
    HttpsServer none({missing});
    EXPECT_EQ(checked(copy.settings(none)), Phase{phase::UpToDate{}});
}

TEST(CheckWorker, RemovesWhatAnEarlierUpdateLeftBeforeItAsks) {
    Copy copy;
    // The leftover sits beside the executable. It must go even though this check finds nothing
    // newer to install.
    const fs::path left = copy.t.write("opt/tarvold/.kx-client.77.new", "half");
    HttpsServer server({latest("v0.2.3")});
    EXPECT_EQ(checked(copy.settings(server)), Phase{phase::UpToDate{}});
    EXPECT_FALSE(fs::exists(left));
}

// Waits until the worker has published something other than Checking.
Phase settled(SharedPhase& shared) {
    // Gives up after 2000 times 5 ms, about 10 seconds, and then returns Checking, so a stuck
    // worker fails the caller's comparison instead of hanging the test.
    for (int i = 0; i < 2000; ++i) {
        Phase p = read_update_status(shared);
        if (!std::holds_alternative<phase::Checking>(p)) return p;
        std::this_thread::sleep_for(5ms);
    }
    return phase::Checking{};
}

TEST(UpdatesCheck, StartsOnlyFromAnIdlePhase) {
    Copy copy;
    // The tag file is empty here, so its presence in a folder above the copy is enough to make it
    // a development build.
    copy.t.write("opt/CACHEDIR.TAG", "");  // the worker ends without the network
    const Version v{0, 3, 0};
    const InstallPlan plan{InstallPlan::Executable{copy.exe}};
    // Installed and InstallerReady refuse a new check too, not just the phases with work under
    // way.
    const Phase busy[] = {phase::Checking{}, phase::Downloading{5, 10, v}, phase::Installing{v}, phase::Installed{v},
                          phase::InstallerReady{"/tmp/Tarvold-update-0.3.0.msi", v}};
    // Both kinds of failure are in this list, so the user can check again after either.
    const Phase idle[] = {phase::Idle{}, phase::UpToDate{}, phase::Failed{"earlier"}, phase::Available{plan, v},
                          phase::InstallFailed{plan, "broke", v}};
    ui::Context ctx;
    HttpsServer server({latest("v9.0.0")});
    for (const Phase& p : busy) {
        Updates updates;
        updates.settings = copy.settings(server);
        publish(*updates.phase, p);
        updates.check(ctx);
        EXPECT_FALSE(updates.started);
        EXPECT_EQ(read_update_status(*updates.phase), p);
    }
    for (const Phase& p : idle) {
        Updates updates;
        updates.settings = copy.settings(server);
        publish(*updates.phase, p);
        updates.check(ctx);
        EXPECT_TRUE(updates.started);
        // settled() returns the first phase that isn't Checking, so this needs check() to have
        // replaced the old phase before it returns. Otherwise Failed{"earlier"} would come back
        // and not match.
        EXPECT_EQ(settled(*updates.phase), (Phase{phase::Failed{"Development builds don't update themselves."}}));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdatesCheck, APoisonedLockReadsAsIdleAndKeepsNothing) {
    Copy copy;
    copy.t.write("opt/CACHEDIR.TAG", "");
    HttpsServer server({latest("v9.0.0")});
    Updates updates;
    updates.settings = copy.settings(server);
    try {
        // The exception leaves the block while the guard is held, and releasing it during
        // unwinding is what poisons the lock.
        auto guard = updates.phase->lock();
        throw 1;
    } catch (int) {}
    ASSERT_TRUE(updates.phase->poisoned());
    ui::Context ctx;
    updates.check(ctx);
    // The poisoned phase reads as Idle, and Idle allows a check, so the worker does start.
    EXPECT_TRUE(updates.started);
    // A fixed wait, because there is no change to poll for: whatever the worker publishes is
    // dropped and the phase keeps reading as Idle.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(read_update_status(*updates.phase), Phase{phase::Idle{}});
    EXPECT_EQ(updates.take_change(), std::nullopt);
}

TEST(UpdatePhase, ShowsEachPhaseInTheMenusStatus) {
    using Kind = desktop::UpdateStatus::Kind;
    const Version v{0, 3, 0};
    const InstallPlan plan{InstallPlan::Bundle{"/Applications/Tarvold.app"}};
    // Counts left out of an expected status take their defaults, so a phase other than Downloading
    // must not report any. InstallFailed shares the Failed kind and shows its message in place of
    // the version.
    const std::pair<Phase, desktop::UpdateStatus> cases[] = {
        {phase::Idle{}, {Kind::Idle, ""}},
        {phase::Checking{}, {Kind::Checking, ""}},
        {phase::UpToDate{}, {Kind::UpToDate, ""}},
        {phase::Failed{"Could not reach github.com: HTTP 500"}, {Kind::Failed, "Could not reach github.com: HTTP 500"}},
        {phase::Available{plan, v}, {Kind::Available, "0.3.0"}},
        {phase::Downloading{10, 20, v}, {Kind::Downloading, "0.3.0", 10, 20}},
        {phase::Installing{v}, {Kind::Installing, "0.3.0"}},
        {phase::Installed{v}, {Kind::Installed, "0.3.0"}},
        {phase::InstallerReady{"/tmp/x.msi", v}, {Kind::InstallerReady, "0.3.0"}},
        {phase::InstallFailed{plan, "The download broke.", v}, {Kind::Failed, "The download broke."}},
    };
    for (const auto& [p, expected] : cases) {
        const desktop::UpdateStatus s = status_of(p);
        EXPECT_EQ(s.kind, expected.kind);
        EXPECT_EQ(s.text, expected.text);
        EXPECT_EQ(s.received, expected.received);
        EXPECT_EQ(s.total, expected.total);
    }
}

TEST(DownloadProgress, EachCallPublishesDownloadingAndAsksForARepaintFromTheWorker) {
    ui::Context ctx;
    auto shared = std::make_shared<SharedPhase>(Phase{phase::Idle{}});
    auto report = download_progress(shared, Version{0, 3, 0}, ctx);
    ctx.run_ui({}, [](ui::Ui&) {});  // a quiet frame waits long
    const ui::FrameOutput out = ctx.run_ui({}, [&](ui::Ui&) {
        // The worker starts and is joined inside the frame, so its repaint requests arrive before
        // that frame's output is made.
        std::thread worker([&] {
            report(65536, std::nullopt);
            // Counts are published as given, not added up: the phase ends at 131072, not at 65536
            // + 131072 = 196608. The total may be unknown at first and appear later.
            report(131072, 400000);
        });
        worker.join();
    });
    // Zero asks for the next frame at once. The quiet frame before this one leaves the worker's
    // calls as the cause.
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, ui::Duration::zero());
    EXPECT_EQ(read_update_status(*shared), (Phase{phase::Downloading{131072, 400000, Version{0, 3, 0}}}));
}

TEST(UpdatePhase, TakesEachChangeOnce) {
    Updates updates;
    EXPECT_EQ(updates.take_change(), std::nullopt);  // the menu starts from Idle too
    publish(*updates.phase, phase::Checking{});
    EXPECT_EQ(updates.take_change(), Phase{phase::Checking{}});
    EXPECT_EQ(updates.take_change(), std::nullopt);
    publish(*updates.phase, phase::Failed{"a"});
    // Changes are not queued. Two publishes between takes leave just the later one, so "a" is
    // never seen.
    publish(*updates.phase, phase::Failed{"b"});
    EXPECT_EQ(updates.take_change(), Phase{phase::Failed{"b"}});
}

}  // namespace
}  // namespace kx::client::updates
