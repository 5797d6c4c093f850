// The frontend pages' cue requests: the random choice of variants 20 and 28,
// the texts without a data folder and at the request counter's limit, and a
// newer request superseding the one still decoding.
#include <chrono>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {
namespace {

// A desktop shell over temporary storage that starts with no data folder. The random state is set
// to 1 so that the values after each draw can be compared exactly.
struct Shell {
    testkit::TempDir dir;
    std::unique_ptr<DesktopShell> shell;
    Shell() {
        dir.mkdir("storage");
        ShellEnvironment env;
        env.storage = dir.path() / "storage";
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->frontend_random = 1;
    }
    // Sets the shell's data folder directly. The folder holds just an empty Data directory, enough
    // for requests to be numbered and queued though no cue file is there.
    void with_folder() {
        dir.mkdir("game/Data");
        shell->data_directory = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits).value();
    }
};

constexpr std::string_view kUnavailable = "Frontend cue unavailable: choose an original data folder.";

TEST(FrontendCue, RandomVariantsAdvanceTheStateEachRequest) {
    Shell s;
    s.shell->request_frontend_cue(28);
    // The state moves on even though the request then fails for want of a folder. Both expected
    // values match state * 214013 + 2531011 kept to 32 bits: 1 gives 2745024, which is 0x29e2c0,
    // and that gives 0xc823f683.
    EXPECT_EQ(s.shell->frontend_random, 0x29e2c0u);
    EXPECT_EQ(s.shell->settings_notice, kUnavailable);
    s.shell->request_frontend_cue(28);
    EXPECT_EQ(s.shell->frontend_random, 0xc823f683u);
    s.shell->request_frontend_cue(20);
    EXPECT_NE(s.shell->frontend_random, 0xc823f683u);
    EXPECT_EQ(s.shell->frontend_cue_number, 0u);  // nothing was requested without a folder
}

TEST(FrontendCue, AVariantWithoutACueChangesNothing) {
    Shell s;
    // A marker text, so that an untouched notice can be told from one that was cleared or
    // rewritten. There is no folder here either, so these variants must be dropped before the
    // folder is looked at.
    s.shell->settings_notice = "before";
    for (std::uint8_t variant : {std::uint8_t{29}, std::uint8_t{200}}) s.shell->request_frontend_cue(variant);
    EXPECT_EQ(s.shell->frontend_random, 1u);
    EXPECT_EQ(s.shell->settings_notice, "before");
    s.shell->request_frontend_cue(3);  // a fixed cue draws nothing
    EXPECT_EQ(s.shell->frontend_random, 1u);
    EXPECT_EQ(s.shell->settings_notice, kUnavailable);
}

TEST(FrontendCue, TheCounterStopsAtItsLimit) {
    Shell s;
    s.with_folder();
    // One more request would wrap the 64-bit counter to 0 and numbers would repeat, so the request
    // is refused and no job starts.
    s.shell->frontend_cue_number = std::numeric_limits<std::uint64_t>::max();
    s.shell->request_frontend_cue(3);
    EXPECT_EQ(s.shell->settings_notice, "Frontend audio request limit reached.");
    EXPECT_FALSE(s.shell->requests.frontend_cue);
}

TEST(FrontendCue, ANewerRequestSupersedesTheOneDecoding) {
    Shell s;
    s.with_folder();
    s.shell->request_frontend_cue(3);
    ASSERT_TRUE(s.shell->requests.frontend_cue);
    EXPECT_EQ(s.shell->requests.frontend_cue->number, 1u);
    // The first request, number 1, holds the running place. This one takes number 2 and waits; the
    // next takes number 3 and replaces it, as there is a single waiting place.
    s.shell->request_frontend_cue(4);
    s.shell->request_frontend_cue(5);  // the second, still waiting, is dropped
    EXPECT_EQ(s.shell->frontend_cue_number, 3u);
    ASSERT_TRUE(s.shell->pending_frontend_cue);
    EXPECT_EQ(s.shell->pending_frontend_cue->number, 3u);
    // The running job is not removed at once: it is marked and its worker asked to cancel, and it
    // keeps its place until polling collects it.
    EXPECT_TRUE(s.shell->requests.frontend_cue->superseded);
    EXPECT_TRUE(s.shell->source_worker.cancel_requested());

    // The superseded job ends without a word and the newest one starts.
    ui::Context ctx;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends once the waiting request has moved into the running place, without waiting for its
    // decoding. The deadline keeps a stuck worker from hanging the test; the assertion after the
    // loop then fails instead.
    while (s.shell->pending_frontend_cue && std::chrono::steady_clock::now() < deadline) {
        s.shell->poll_data_jobs(ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(s.shell->pending_frontend_cue);
    ASSERT_TRUE(s.shell->requests.frontend_cue);
    EXPECT_EQ(s.shell->requests.frontend_cue->number, 3u);
    EXPECT_FALSE(s.shell->requests.frontend_cue->superseded);
    // A superseded job must not report its cancellation, since the user only asked for a newer
    // cue.
    EXPECT_NE(s.shell->settings_notice, "Frontend cue loading cancelled.");
}

}  // namespace
}  // namespace kx::client::desktop
