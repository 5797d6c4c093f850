// The match page's replay commands over a scripted runtime: the notices
// each command and save leaves, the generated names (two saves in one
// millisecond, the counter's wrap, a clock before the epoch), the folder's
// refusals, and the listing keeping the selection valid; and the saved
// replays of the menus: the chosen file checked, the Library's chooser.
#include "kx/client/action_replay/page_commands.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kx/client/action_replay/storage.hpp"
#include "kx/client/action_replay/saved_replays_menu.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/replay/replay_log.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"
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


// The saved replays as the menus take them, where no match runs: a file read
// from the replays folder is checked against the identity it names, so a
// damaged one is refused before anything starts for it, with the replay's
// own texts; and the original look's Library offers the chooser, whose
// refused file leaves the Library where it was.


kx::replay::ReplayHeader menu_replay_header() {
    kx::replay::ReplayHeader h;
    h.profile = 0x0102030405060708ull;
    h.seed = 20261217;
    h.configuration_digest.fill(0x11);
    h.resources_digest.fill(0x22);
    return h;
}

// A log of no commands and one snapshot at `tick`, as a file's bytes.
std::vector<std::uint8_t> menu_replay_bytes(std::uint64_t tick) {
    auto log = kx::replay::ReplayLog::create(menu_replay_header(), {}, {kx::replay::Snapshot{tick, {1, 2, 3}}},
                                             kx::replay::ReplayLimits::caps());
    EXPECT_TRUE(log);
    return *log->encode(kx::replay::ReplayLimits::caps());
}

struct MenuReplayRig {
    testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    MenuReplayRig() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(dir / "storage/replays");
        std::ofstream(dir / "storage/replays" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    std::optional<ui::Id> node(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label || n.value == label) return id;  // a label's text is its value
        return std::nullopt;
    }
    void click(std::string_view label) {
        const auto id = node(label);
        ASSERT_TRUE(id) << label;
        frame({ui::Event::accessibility(*id, ui::action::kClick)});
    }
};

TEST(SavedReplaysMenu, TheFileNamesItsOwnIdentity) {
    const std::vector<std::uint8_t> bytes = menu_replay_bytes(120);
    EXPECT_EQ(replay_file_header(bytes), menu_replay_header());
    // Too short for its identity: the default one, which its decoding refuses
    // by the missing field.
    EXPECT_EQ(replay_file_header(std::span(bytes).first(91)), kx::replay::ReplayHeader{});
}

TEST(SavedReplaysMenu, ADamagedOrMissingFileIsRefusedWithTheReplaysOwnText) {
    std::vector<std::uint8_t> magic = menu_replay_bytes(120);
    magic[0] = 'X';
    std::vector<std::uint8_t> extra = menu_replay_bytes(120);
    extra.push_back(0);
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::string text;
    };
    const std::vector<Case> cases{
        {"range.kxreplay", menu_replay_bytes(1'000'001),
         "Could not load range.kxreplay: Replay execution range is invalid or exceeds one million ticks."},
        {"empty-range.kxreplay", menu_replay_bytes(0), "Could not load empty-range.kxreplay: Replay has no recorded ticks to play."},
        {"gone.kxreplay", std::nullopt, "Could not load gone.kxreplay: Replay file gone.kxreplay was not found."},
        {"magic.kxreplay", magic, "Could not load magic.kxreplay: Invalid replay file: missing KXREPLAY header."},
        {"extra.kxreplay", extra, "Could not load extra.kxreplay: Malformed replay file: unexpected trailing bytes."},
    };
    for (const Case& c : cases) {
        MenuReplayRig rig;
        rig.dir.mkdir("storage/replays");
        if (c.bytes) rig.write(c.name, *c.bytes);
        auto read = read_saved_replay(rig.shell->replay_page(), c.name);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error(), c.text);
    }
    MenuReplayRig rig;
    rig.write("good.kxreplay", menu_replay_bytes(120));
    auto good = read_saved_replay(rig.shell->replay_page(), "good.kxreplay");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->header.seed, 20261217u);
    EXPECT_EQ(*good->bytes, menu_replay_bytes(120));
}

// The original look's Library: "Replays" opens the chooser over the folder,
// and a damaged file chosen there is refused while the Library stays.
TEST(SavedReplaysMenu, TheLibrarysReplaysEntryOpensTheChooserAndADamagedFileLeavesItWhereItWas) {
    MenuReplayRig rig;
    rig.shell->frontend.pages = std::make_shared<frontend::FramePages>();
    rig.ctx.set_accessibility_active(true);
    rig.write("replay-1-s1-0000.kxreplay", menu_replay_bytes(1'000'001));
    ASSERT_TRUE(rig.shell->shell.enter(2));
    ASSERT_EQ(rig.shell->shell.page, shell::ShellPage::Resources);
    rig.frame();
    EXPECT_FALSE(rig.node("Load replay"));
    ASSERT_NO_FATAL_FAILURE(rig.click("Replays"));
    rig.frame();
    ASSERT_TRUE(rig.node("Load replay")) << "the chooser is not shown";
    EXPECT_EQ(rig.shell->selected_replay, "replay-1-s1-0000.kxreplay");
    ASSERT_NO_FATAL_FAILURE(rig.click("Load replay"));
    rig.frame();
    EXPECT_EQ(rig.shell->shell.page, shell::ShellPage::Resources);
    EXPECT_FALSE(rig.shell->match_preparation);
    EXPECT_FALSE(rig.shell->menu_replay);
    const std::string refused =
        "Could not load replay-1-s1-0000.kxreplay: Replay execution range is invalid or exceeds one million ticks.";
    EXPECT_EQ(rig.shell->replay_file_notice, refused);
    EXPECT_TRUE(rig.node(refused)) << "the refusal is not shown";
}

}  // namespace
}  // namespace kx::client::action_replay
