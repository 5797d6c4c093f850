// The match page's replay commands over a scripted runtime: the notices
// each command and save leaves, the generated names (two saves in one
// millisecond, the counter's wrap, a clock before the epoch), the folder's
// refusals, and the listing keeping the selection valid.
#include "kx/client/action_replay/page_commands.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "kx/client/action_replay/storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "scripted_runtime.hpp"

namespace kx::client::action_replay {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedRuntime;
using Clock = std::chrono::system_clock;

struct PageRig {
    testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    ScriptedRuntime* runtime = nullptr;

    explicit PageRig(bool storage = true) {
        desktop::ShellEnvironment env;
        if (storage) env.storage = dir.mkdir("storage");
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
    }
    void start(std::uint64_t app_session = 7) {
        auto owned = std::make_unique<ScriptedRuntime>();
        runtime = owned.get();
        shell->active_match.emplace(std::move(owned), 1);
        shell->active_match->app_session = app_session;
    }
    fs::path replays() const { return dir / "storage/replays"; }
};

Clock::time_point at_ms(std::int64_t ms) { return Clock::time_point(std::chrono::milliseconds(ms)); }

TEST(ReplayPageCommands, WithoutARunningMatchNothingIsSentAndSavingSaysSo) {
    PageRig rig;
    store_runtime_text(rig.shell->replay_page(), 0, false);
    EXPECT_TRUE(rig.shell->replay_notice.empty());
    save_action_replay(rig.shell->replay_page());
    EXPECT_EQ(rig.shell->replay_file_notice, "There is no active match.");
    EXPECT_FALSE(fs::exists(rig.replays()));
}

TEST(ReplayPageCommands, CommandsKeepTheirRefusalAndAnOpenReplayReleasesTheControls) {
    PageRig rig;
    rig.start();
    rig.shell->replay_file_notice = "Saved replay: a.kxreplay";
    rig.runtime->answer = std::unexpected(std::string("Action replay is not open."));
    store_runtime_text(rig.shell->replay_page(), 3, true);
    EXPECT_EQ(rig.shell->replay_notice, "Action replay is not open.");
    EXPECT_EQ(rig.shell->replay_file_notice, "Saved replay: a.kxreplay");  // only command 0 empties it
    EXPECT_EQ(rig.runtime->commands.back(), (std::pair<std::uint32_t, bool>{3, true}));

    rig.runtime->answer = {};
    rig.shell->keyboard_play = true;
    rig.shell->controls.bindings_engaged = true;
    store_runtime_text(rig.shell->replay_page(), 0, false);
    EXPECT_TRUE(rig.shell->replay_notice.empty());
    EXPECT_TRUE(rig.shell->replay_file_notice.empty());
    EXPECT_TRUE(rig.runtime->status.shown);
    EXPECT_FALSE(rig.shell->keyboard_play);
    EXPECT_FALSE(rig.shell->controls.bindings_engaged);  // the Control kelbo mode is left
}

TEST(ReplayPageCommands, SavedNamesCarryTheTimeTheSessionAndTheCounter) {
    EXPECT_EQ(replay_file_stem(at_ms(123), 7, 5), "replay-0000000000123-s7-0005");
    EXPECT_EQ(replay_file_stem(at_ms(1'766'000'000'123), 4'294'967'295u, 10'000), "replay-1766000000123-s4294967295-0000");
    EXPECT_EQ(replay_file_stem(at_ms(-5), 0, 12'345), "replay-0000000000000-s0-2345");
    EXPECT_EQ(replay_file_stem(at_ms(9'000'000'000'001), 1, 9'999), "replay-9000000000001-s1-9999");

    PageRig rig;
    rig.start(9);
    replay_save_counter() = 9'999;
    save_action_replay(rig.shell->replay_page(), at_ms(1'766'000'000'123));
    save_action_replay(rig.shell->replay_page(), at_ms(1'766'000'000'123));
    EXPECT_EQ(rig.shell->replay_file_notice, "Saved replay: replay-1766000000123-s9-0000.kxreplay");
    EXPECT_EQ(rig.shell->selected_replay, "replay-1766000000123-s9-0000.kxreplay");
    EXPECT_TRUE(rig.shell->saved_replays_listed);
    ASSERT_EQ(rig.shell->saved_replays.size(), 2u);
    EXPECT_TRUE(fs::exists(rig.replays() / "replay-1766000000123-s9-9999.kxreplay"));
    EXPECT_EQ(storage::load_replay_bytes(rig.replays(), rig.shell->selected_replay).value(),
              (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ReplayPageCommands, ARefusedSaveSaysWhyAndLeavesTheFolderAsItWas) {
    {
        PageRig rig;
        rig.start();
        rig.runtime->exported = std::unexpected(std::string("No completed action replay is available to save."));
        save_action_replay(rig.shell->replay_page());
        EXPECT_EQ(rig.shell->replay_file_notice,
                  "Could not save replay: No completed action replay is available to save.");
        EXPECT_FALSE(fs::exists(rig.replays()));
    }
    {
        PageRig rig(false);
        rig.start();
        EXPECT_EQ(rig.shell->replay_page().replays_folder().error(), "User replay storage is unavailable.");
        save_action_replay(rig.shell->replay_page());
        EXPECT_EQ(rig.shell->replay_file_notice, "Could not save replay: User replay storage is unavailable.");
    }
    {
        PageRig rig;
        rig.start();
        rig.dir.write("storage/replays", "not a folder");
        save_action_replay(rig.shell->replay_page());
        EXPECT_EQ(rig.shell->replay_file_notice,
                  "Could not save replay: Replay storage refuses symlinks and non-directory paths.");
        rig.runtime->exported = std::vector<std::uint8_t>(storage::kMaxReplayBytes + 1, 1);
        fs::remove(rig.replays());
        save_action_replay(rig.shell->replay_page());
        EXPECT_EQ(rig.shell->replay_file_notice,
                  "Could not save replay: Replay file exceeds the 4194304 byte size limit.");
        EXPECT_FALSE(fs::exists(rig.replays()));
    }
    {
        // Storage inside the game-data folder is refused.
        PageRig rig;
        rig.start();
        rig.shell->data_folder = rig.dir / "storage";
        EXPECT_EQ(rig.shell->replay_page().replays_folder().error(),
                  "User settings must be outside the original game-data folder");
    }
}

TEST(ReplayPageCommands, ListingKeepsTheSelectionWhileItIsThere) {
    PageRig rig;
    rig.start();
    refresh_saved_replays(rig.shell->replay_page());
    EXPECT_TRUE(rig.shell->saved_replays_listed);
    EXPECT_TRUE(rig.shell->saved_replays.empty());
    EXPECT_TRUE(rig.shell->selected_replay.empty());

    rig.dir.write("storage/replays/a.kxreplay", "x");
    rig.dir.write("storage/replays/b.kxreplay", "x");
    rig.dir.set_mtime("storage/replays/a.kxreplay", 100);
    rig.dir.set_mtime("storage/replays/b.kxreplay", 200);
    rig.shell->selected_replay = "a.kxreplay";
    refresh_saved_replays(rig.shell->replay_page());
    EXPECT_EQ(rig.shell->saved_replays, (std::vector<std::string>{"b.kxreplay", "a.kxreplay"}));
    EXPECT_EQ(rig.shell->selected_replay, "a.kxreplay");
    fs::remove(rig.replays() / "a.kxreplay");  // deleted outside the program
    refresh_saved_replays(rig.shell->replay_page());
    EXPECT_EQ(rig.shell->selected_replay, "b.kxreplay");
    // A folder that cannot be listed empties the list and the choice.
    fs::remove_all(rig.replays());
    rig.dir.write("storage/replays", "x");
    refresh_saved_replays(rig.shell->replay_page());
    EXPECT_TRUE(rig.shell->saved_replays.empty());
    EXPECT_TRUE(rig.shell->selected_replay.empty());
}

}  // namespace
}  // namespace kx::client::action_replay
