// The missions pages and the way back: the full-window page's selection,
// locks, dwell preparation and Play control; the original-look page's
// drop-downs and buttons; and the return to the setup from the missions
// menu, with its refusals.
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/desktop/missions_calls.hpp"
#include "kx/client/missions/missions_menu_page.hpp"
#include "kx/client/missions/original_missions_page.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "modern_menu_frames.hpp"
#include "shell_fakes.hpp"

namespace kx::client::missions {
namespace {

using desktop::DesktopShell;
using desktop::MissionRequest;
using shell::ShellPage;

// Builds a valid record first and then overwrites its skill byte, so the copy must come before
// that write. Skill 0 makes a human team; the tests use 3 and 9 for computer teams.
desktop::MissionTeam team(std::string_view name, std::uint8_t skill) {
    desktop::MissionTeam t;
    const auto record =
        testkit::write_team_record({std::string(name), "", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});
    std::copy(record.begin(), record.end(), t.record.begin());
    t.record[desktop::kMissionSkillByte] = skill;
    return t;
}

// Drives a page frame by frame without a window: frame() draws it, and node(), shown() and click()
// work on the accessibility nodes of the last frame. The member order matters, because the shell
// is built from `dir` and `rig` and must be destroyed before them.
struct PageRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell =
        std::make_unique<DesktopShell>(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));
    ui::Context ctx;
    ui::FrameOutput last;
    menu::MenuFocus focus;
    menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<menu::MenuNotice> notice;
    // The page's clock, in seconds. frame() moves it on by 0.1 after drawing, so delays are
    // counted in frames and do not depend on the machine's speed.
    double time = 10.0;
    float height = 800.0f;
    bool original = false;

    // Needed before the first frame: node() and shown() read last.accessibility_update without
    // checking that it is there.
    PageRig() { ctx.set_accessibility_active(true); }

    // The missions menu open at the home menu with a loaded library.
    void menu_open(std::vector<desktop::MissionTeam> teams) {
        ASSERT_TRUE(shell->shell.enter(0));
        // The flags and the menu are set by hand, so the library counts as loaded without a worker
        // job.
        shell->missions.opened = true;
        shell->missions.loaded = true;
        shell->missions.menu.emplace();
        shell->missions.menu->teams = std::move(teams);
        // The first team with skill 0 becomes the human team. If there is none, human_team stays
        // empty, which is how the tests without a team are set up.
        for (std::size_t i = 0; i < shell->missions.menu->teams.size(); ++i)
            if (shell->missions.menu->teams[i].record[desktop::kMissionSkillByte] == 0 && !shell->missions.human_team)
                shell->missions.human_team = i;
    }
    // A data folder with a single level file and no missions: it can be opened, but preparing a
    // mission from it fails.
    void folder() {
        dir.write("Davove2/Data/Level/Snow/Level.dir", "x");
        shell->data_directory = *assets::NativeDirectory::open(dir / "Davove2", assets::kSourceWorkerLimits);
    }
    // Draws one frame. `back` reaches the focus handling of the full-window page only, and
    // `instead` replaces that page's drawing while keeping the same menu frame around it. With
    // `original` set, both are ignored.
    void frame(std::vector<ui::Event> events = {}, bool back = false,
               const std::function<void(menu::MenuFrame&)>& instead = {}) {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = {{0, 0}, {1280, height}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // The original-look page takes just the shell and the Ui, so the function returns
            // before any focus or menu frame is set up.
            if (original) return original_missions_page(*shell, u);
            focus.begin_frame(false, back, 0, false);
            menu::MenuFrame f{u, focus, animations, cues, notice, 16.0f, menu::kDeviceKeyboard, 0.0, {}, {}, false, {}};
            f.time = time;
            if (instead) return instead(f);
            missions_menu_page(*shell, f, {{40, 100}, {1240, 700}});
        });
        time += 0.1;
    }
    // Finds the first node with exactly this label. The pointer leads into `last`, so it must not
    // be used after the next frame.
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    // A label's text is its node's value.
    bool shown(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return true;
        return false;
    }
    // Clicks the middle of the labelled node, whether or not it is disabled. A failed ASSERT here
    // ends only this helper, and the calling test goes on.
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        ASSERT_TRUE(n->bounds);
        // The point is worked out before frame() is called, because that call replaces the output
        // that `n` points into.
        const ui::Pos2 p{static_cast<float>(n->bounds->left + n->bounds->right) / 2,
                         static_cast<float>(n->bounds->top + n->bounds->bottom) / 2};
        // Press and release go into separate frames, so a click takes two frames, or 0.2 s of the
        // page's clock.
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    // Polls until the worker is idle, for two minutes of real time at most. The page's clock
    // stands still meanwhile, so waiting adds nothing to a dwell.
    void wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!shell->source_worker.idle() && std::chrono::steady_clock::now() < deadline) {
            shell->poll_data_jobs(ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more poll, for a job that finished after the loop's last poll but before its idle
        // check.
        shell->poll_data_jobs(ctx);
    }
};

TEST(MissionsPageParts, PreviewScalingAndNodeGrid) {
    const std::vector<std::uint8_t> wide(std::size_t{1920} * 696 * 4, 7);
    // 1920 pixels shrink to the 640 limit by a factor of 3, and the height follows: 696 / 3 = 232.
    const auto scaled = scaled_mission_preview(1920, 696, wide);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, 640u);
    EXPECT_EQ(scaled->height, 232u);
    EXPECT_EQ(scaled->rgba.size(), std::size_t{640} * 232 * 4);
    // Nearest neighbour: output column x comes from source column ⌊x × 3⌋.
    std::vector<std::uint8_t> ramp(std::size_t{1280} * 2 * 4);
    // Fills only the first channel of the top row, with x modulo 256. At 1280 pixels the factor is
    // 2, so output column 5 must show the value of source column 10.
    for (std::size_t x = 0; x < 1280; ++x) ramp[x * 4] = static_cast<std::uint8_t>(x);
    EXPECT_EQ(scaled_mission_preview(1280, 2, ramp)->rgba[5 * 4], static_cast<std::uint8_t>(10));
    // An image narrower than 640 keeps its width and is not enlarged. With one byte missing from
    // the buffer there is no result at all.
    EXPECT_EQ(scaled_mission_preview(600, 2, std::vector<std::uint8_t>(600 * 2 * 4))->width, 600u);
    EXPECT_FALSE(scaled_mission_preview(600, 2, std::vector<std::uint8_t>(600 * 2 * 4 - 1)));

    // The serpentine: row 1 runs backwards; odd columns sit lower.
    const std::vector<std::pair<std::size_t, ui::Pos2>> nodes{
        {0, {10, 10}}, {1, {30, 22}}, {4, {90, 10}}, {5, {90, 43}}, {6, {70, 55}}, {10, {10, 76}}, {14, {90, 76}}};
    // Five nodes to a row, 20 apart across and 33 apart down, with odd columns 12 lower. Node 6 is
    // the second in row 1, which runs backwards, so it sits in column 3: x = 10 + 3 × 20 = 70 and
    // y = 10 + 33 + 12 = 55.
    for (const auto& [j, p] : nodes) {
        EXPECT_EQ(mission_node_point(j).x, p.x) << j;
        EXPECT_EQ(mission_node_point(j).y, p.y) << j;
    }
    EXPECT_EQ(track_text(2), "Expert · missions31–45");
    const std::string start = "Begin mission #%d#";
    const std::string bare = "Begin";
    // The whole mark #%d#, hash signs included, gives way to the number. A text without the mark
    // is dropped for the built-in "Start mission" wording, just like a missing text.
    EXPECT_EQ(start_control_label(&start, 7), "Begin mission 7");
    EXPECT_EQ(start_control_label(&bare, 7), "Start mission 7");
    EXPECT_EQ(start_control_label(nullptr, 7), "Start mission 7");
}

TEST(MissionsMenuPage, OpensOnTheProgressTierWithTheNextMissionFocused) {
    PageRig r;
    r.menu_open({team("Hero", 0)});
    // Nothing is won yet, but 17 as the next mission is enough to open the page on the second
    // tier.
    r.shell->mission_state.progress.next_mission = *source::MissionId::make(17);
    r.frame();
    EXPECT_EQ(r.shell->mission_state.selected, 17);
    // The focus id is built from this text and a std::uint8_t, and has to match the way the page
    // makes its node ids.
    EXPECT_EQ(r.focus.current, ui::Id::with(ui::Id::from_text("menu-mission-node"), std::uint8_t{17}));
    EXPECT_TRUE(r.shown("Mission 16"));  // Medium: missions 16 to 30
    EXPECT_TRUE(r.shown("Mission 30, locked"));
    EXPECT_FALSE(r.shown("Mission 15"));
}

TEST(MissionsMenuPage, ATiersFirstMissionIsOpenAndALockedOneExplainsItself) {
    PageRig r;
    r.menu_open({team("Hero", 0)});
    r.shell->mission_state.progress.unlocked = 1;  // mission 1 won
    r.shell->mission_state.progress.next_mission = *source::MissionId::make(2);
    r.frame();
    EXPECT_EQ(r.shell->mission_state.selected, 2);
    EXPECT_TRUE(r.shown("Mission 1, completed"));
    EXPECT_TRUE(r.shown("Mission 3, locked"));
    // The tier shown follows the selected mission, so setting 16 by hand switches the page to
    // missions 16 to 30 on the next frame.
    r.shell->mission_state.selected = 16;  // the Medium tier: its first mission is open
    r.frame();
    EXPECT_TRUE(r.shown("Mission 16"));
    r.click("Mission 17, locked");
    // A locked mission can still be selected. The click moves the selection and explains the lock,
    // but the mission does not become playable.
    EXPECT_EQ(r.shell->mission_state.selected, 17);
    ASSERT_TRUE(r.notice);
    EXPECT_EQ(r.notice->title, "Locked");
    EXPECT_EQ(r.notice->detail, "Win Mission 16 to unlock it");
    // Searched for in the whole list, since the cues of the earlier frames and of the click's two
    // frames are collected together.
    EXPECT_NE(std::find(r.cues.begin(), r.cues.end(), 6), r.cues.end());
}

// A short page shrinks the detail card's unit so that Play stays inside it.
TEST(MissionsMenuPage, TheDetailCardFitsAShortPanel) {
    PageRig r;
    r.menu_open({team("Hero", 0)});
    // The panel is 300 high here instead of the usual 600. Play must end at or above the panel's
    // bottom edge, 400, and start below 300.
    r.frame({}, false, [&](menu::MenuFrame& f) { missions_menu_page(*r.shell, f, {{40, 100}, {1240, 400}}); });
    const ui::AccessNode* play = r.node("Play mission");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->bounds);
    EXPECT_LE(play->bounds->bottom, 400);
    EXPECT_GT(play->bounds->top, 300);
}

TEST(MissionsMenuPage, DwellingPreparesOncePerVisit) {
    PageRig r;
    r.folder();
    r.menu_open({team("Hero", 0)});
    r.frame();  // the first selection: mission 1, just now
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);
    // The dwell began at 10.0 with the first frame. These three draw at 10.1, 10.2 and 10.3, still
    // under 0.35 s, and the next one at 10.4 is past it.
    r.frame();
    r.frame();
    r.frame();  // 0.3 s
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);
    r.frame();  // past 0.35 s
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Prepare);
    EXPECT_EQ(r.shell->menu.missions_page.auto_prepared, 1u);
    r.wait();  // the folder holds no mission: the preparation fails
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);
    // Six more frames are 0.6 s, longer than the dwell, so a second automatic try would show up
    // here.
    for (int i = 0; i < 6; ++i) r.frame();
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);  // not again this visit

    // The next visit prepares it again.
    r.shell->menu.missions_page.reset_visit();
    for (int i = 0; i < 6; ++i) r.frame();
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Prepare);
    // Lets the job end before the rig and its temporary folder are taken down.
    r.wait();
}

TEST(MissionsMenuPage, ATruncatedMissionShowsWhyInItsPreview) {
    PageRig r;
    ASSERT_TRUE(testkit::write_sample_data(r.dir / "Davove2").has_value());
    // Mission 1's landscape cut to its first bytes.
    const auto lev = r.dir / "Davove2/Data/Mission/1/MISSION.LEV";
    // The file stays in place but is cut to 16 bytes, so the failure comes from reading the
    // landscape and not from a missing file.
    std::filesystem::resize_file(lev, 16);
    r.shell->data_directory = *assets::NativeDirectory::open(r.dir / "Davove2", assets::kSourceWorkerLimits);
    r.menu_open({team("Hero", 0)});
    // Six frames draw at 10.0 to 10.5, which takes the page past the 0.35 s dwell.
    for (int i = 0; i < 6; ++i) r.frame();  // past the dwell: mission 1 is prepared
    ASSERT_EQ(r.shell->requests.mission, MissionRequest::Prepare);
    r.wait();
    r.frame();
    r.frame();
    // The preview keeps the reader's refusal instead of a dark picture, and
    // another mission's preview does not show it.
    const auto& failures = r.shell->menu.missions_page.preview_failures;
    // Failures are kept by mission number. Asserting the entry first matters, because at() throws
    // when it is missing.
    ASSERT_TRUE(failures.contains(1));
    EXPECT_TRUE(failures.at(1).starts_with("Mission 1 landscape: ")) << failures.at(1);
    EXPECT_TRUE(r.shown(failures.at(1)));
    r.shell->mission_state.selected = 2;
    r.frame();
    EXPECT_FALSE(r.shown(failures.at(1)));
}

TEST(MissionsMenuPage, PlayWithoutAHumanTeamIsDisabledAndSaysWhy) {
    PageRig r;
    // Skill 3 makes this a computer team, so menu_open() leaves human_team empty.
    r.menu_open({team("Robot", 3)});
    r.frame();
    const ui::AccessNode* play = r.node("Play mission");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->disabled);
    // The disabled control still answers a click, with a notice that gives the reason and without
    // requesting anything.
    r.click("Play mission");
    ASSERT_TRUE(r.notice);
    EXPECT_EQ(r.notice->title, "No human team");
    EXPECT_EQ(r.notice->detail, "Create a human team in Teams first");
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);
}

TEST(MissionsMenuPage, PlayTwiceDuringItsPreparationOnlyQueuesTheStart) {
    PageRig r;
    r.folder();
    r.menu_open({team("Hero", 0)});
    r.frame();
    // The click's frames draw at 10.1 and 10.2, before the 0.35 s dwell is over, so this
    // preparation comes from Play and not from waiting.
    r.click("Play mission");
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Prepare);
    EXPECT_TRUE(r.shell->mission_state.start_after_prepare);
    EXPECT_EQ(r.shell->menu.missions_page.play.state, kPlayStarted);
    const std::uint64_t request = r.shell->mission_state.request_id;
    // Cleared by hand to make the second Play visible: it must set the flag again while the
    // request id stays the same. No poll happens in between, so the preparation still counts as
    // running.
    r.shell->mission_state.start_after_prepare = false;
    r.frame({}, false, [&](menu::MenuFrame& f) { mission_play_action(*r.shell, f, 1); });
    EXPECT_TRUE(r.shell->mission_state.start_after_prepare);
    EXPECT_EQ(r.shell->mission_state.request_id, request);  // no second preparation
    r.wait();
}

// With the library loaded every text the page draws has a node: the fact
// rows while their summary is unread and once it is, and the preview's note
// while the landscape is prepared.
TEST(MissionsMenuPage, EveryTextItDrawsHasANode) {
    PageRig r;
    ASSERT_TRUE(testkit::write_sample_data(r.dir / "Davove2").has_value());
    r.shell->data_directory = *assets::NativeDirectory::open(r.dir / "Davove2", assets::kSourceWorkerLimits);
    r.menu_open({team("Hero", 0)});
    // Reports each missing text as its own failure and carries on, so one run lists them together
    // with the moment they were drawn.
    const auto check = [&](std::string_view when) {
        for (const std::string& missing : ui::testing::texts_without_nodes(r.last)) ADD_FAILURE() << when << ": " << missing;
    };
    r.frame();
    check("just opened");
    for (int i = 0; i < 5; ++i) r.frame();  // past the dwell: mission 1 is prepared
    ASSERT_EQ(r.shell->requests.mission, MissionRequest::Prepare);
    check("preparing");
    r.wait();
    r.frame();
    r.frame();
    const auto& summaries = r.shell->menu.missions_page.summaries;
    // The pointer-like value is tested before it is indexed. Index 0 is mission 1, the one the
    // dwell prepared.
    ASSERT_TRUE(summaries && (*summaries)[0].present);  // the facts are mission 1's own
    // The dash row stands in while the summary is unread, so it must be gone once the summary is
    // there.
    EXPECT_EQ(r.node("Turn time: —"), nullptr);
    check("prepared");
}

TEST(MissionsMenuPage, TheRouterDrawsItFromTheHubsMissionsScreen) {
    desktop::testing::ModernMenuFrames m;
    m.ctx.reuse_output(m.frame());
    // The stack is set directly to the hub with the missions screen on top. The first frame has
    // already run, so the next one has to do the whole change of page.
    m.shell.menu.stack = {menu::Screen::Hub, menu::Screen::Missions};
    m.ctx.reuse_output(m.frame());
    EXPECT_EQ(m.shell.shell.page, ShellPage::LocalPlay);  // from the start location to the home menu
    EXPECT_TRUE(m.shell.missions.opened);
    EXPECT_EQ(m.shell.requests.mission, MissionRequest::Menu);
    // The menu stays on the missions screen while the library loads.
    m.ctx.reuse_output(m.frame());
    EXPECT_EQ(m.shell.frontend.drawn_screen, static_cast<std::uint8_t>(menu::Screen::Missions));
    // The frames above started a library load, which is finished here before the fixture goes
    // away.
    desktop::testing::wait_for_job(m.shell, m.ctx);
}

TEST(OriginalMissionsPage, ABusyWorkerShowsOnlyTheHeader) {
    PageRig r;
    r.original = true;
    r.folder();
    r.menu_open({team("Hero", 0)});
    r.shell->mission_notice = "kept status";
    // Requested directly and not polled, so the worker is already busy when the page draws its
    // first frame.
    ASSERT_TRUE(r.shell->request_mission_preparation());
    r.frame();

    EXPECT_TRUE(r.shown("Missions"));
    EXPECT_TRUE(r.shown("0 of 45 missions completed"));
    EXPECT_TRUE(r.shown("kept status"));
    EXPECT_TRUE(r.shown("Preparing mission data…"));
    EXPECT_FALSE(r.shown("Human team"));
    r.wait();
}

TEST(OriginalMissionsPage, APendingSaveWithoutALibraryOffersRetryAndLoadOnly) {
    PageRig r;
    r.original = true;
    ASSERT_TRUE(r.shell->shell.enter(0));
    // An empty update is enough: the page offers the retry because an update is pending.
    // menu_open() is left out on purpose, as there must be no library.
    r.shell->mission_state.pending_update.emplace();
    r.frame();
    EXPECT_TRUE(r.shown("Retry saving mission progress"));
    EXPECT_TRUE(r.shown("Load saved teams and progress"));
    EXPECT_FALSE(r.shown("Human team"));
    EXPECT_FALSE(r.shown("Mission selection page"));
}

TEST(OriginalMissionsPage, TracksSelectTheirFirstMissionOnlyWhileIdle) {
    struct Case {
        std::uint8_t tier;
        bool preparing;
        std::uint8_t selected;
        std::string status;
    };
    const std::vector<Case> cases{
        {1, false, 16, "Medium missions16–30 selected. Mission files retain their own opponents and rules."},
        {2, false, 31, "Expert missions31–45 selected. Mission files retain their own opponents and rules."},
        {2, true, 5, "Return to the idle mission menu before choosing a difficulty track."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.tier});
        // A new rig for each case, because selection and status would carry over from the one
        // before.
        PageRig r;
        r.original = true;
        r.menu_open({team("Hero", 0)});
        // Mission 5 is in the first tier, so the closed drop-down reads "Beginner". As it is not a
        // tier's first mission, a selection that stayed put can be told from one that moved.
        r.shell->mission_state.selected = 5;
        // Only the request is set and no job runs. The worker is therefore idle and the page still
        // draws its drop-downs, which a busy worker would hide.
        if (c.preparing) r.shell->requests.mission = MissionRequest::Prepare;
        r.frame();
        r.click("Beginner · missions1–15");  // the track drop-down's closed text
        // The open list adds the completed count to the track's text, so its rows have other
        // labels than the closed control. The first click opens the list and this one picks a row.
        const std::string row = track_text(c.tier) + " · 0/15 completed";
        r.click(row);
        EXPECT_EQ(r.shell->mission_state.selected, c.selected);
        EXPECT_EQ(r.shell->mission_notice, c.status);
    }
    // At the largest request identity the selection stays.
    PageRig r;
    r.original = true;
    r.menu_open({team("Hero", 0)});
    // Choosing a track needs a new request identity, and the largest value leaves none, so the
    // selection stays at mission 1.
    r.shell->mission_state.request_counter = std::numeric_limits<std::uint64_t>::max();
    r.frame();
    r.click("Beginner · missions1–15");
    r.click("Expert · missions31–45 · 0/15 completed");
    EXPECT_EQ(r.shell->mission_state.selected, 1);
    EXPECT_EQ(r.shell->mission_notice, "Mission request identity is exhausted; previous selection retained.");
}

TEST(OriginalMissionsPage, TheMissionDropDownOffersTierStartsAndLocksTheRest) {
    PageRig r;
    r.original = true;
    r.menu_open({team("Hero", 0)});
    r.frame();
    // The first click opens the drop-down; its entries have nodes only from then on.
    r.click("Mission 1");
    for (std::string_view open : {"Mission 16", "Mission 31"}) {
        ASSERT_NE(r.node(open), nullptr) << open;
        EXPECT_FALSE(r.node(open)->disabled) << open;
    }
    ASSERT_NE(r.node("Mission 2 · locked"), nullptr);
    EXPECT_TRUE(r.node("Mission 2 · locked")->disabled);

    // Mission 2 opens as the next mission.
    PageRig next;
    next.original = true;
    next.menu_open({team("Hero", 0)});
    next.shell->mission_state.progress.next_mission = *source::MissionId::make(2);
    next.frame();
    // The closed text is still "Mission 1" although mission 2 is next: unlike the full-window
    // page, this one does not jump to the next mission when it opens.
    next.click("Mission 1");
    EXPECT_NE(next.node("Mission 2"), nullptr);
    EXPECT_TRUE(next.node("Mission 3 · locked")->disabled);
    next.click("Mission 2");
    EXPECT_EQ(next.shell->mission_state.selected, 2);
}

TEST(OriginalMissionsPage, StartsAreDisabledWithoutATeam) {
    PageRig r;
    r.original = true;
    // Skill 9 is a computer team, so the start control is drawn but stays disabled.
    r.menu_open({team("Robot", 9)});
    r.frame();
    EXPECT_TRUE(r.shown("Choose a human team"));
    const ui::AccessNode* start = r.node("Start mission 1");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->disabled);
}

TEST(MissionResult, ALossStillSavesTheEarlierWinThatWaits) {
    PageRig r;
    // The series has to exist before its rounds are filled in further down through `series->`.
    r.shell->shell.state.series = app::RoundSeries{};
    MissionAttempt attempt;
    attempt.human_team = 5;
    attempt.session = app::SessionId{9};
    attempt.mission = 3;
    r.shell->mission_state.attempt = attempt;
    // A win of mission 1 that has not been saved yet. The loss of mission 3 must neither replace
    // nor drop it.
    ProgressUpdate earlier;
    earlier.after.unlocked = 1;
    earlier.won_mission = 1;
    r.shell->mission_state.pending_update = earlier;
    app::CompletedRound lost;
    lost.session = attempt.session;
    lost.setup.teams = {{std::nullopt, app::TeamId{5}}, {std::nullopt, app::TeamId{6}}};
    lost.outcome = app::RoundOutcome::won_by(app::TeamId{6});
    // Both lists are set, though empty, because a round without an outcome observation would be
    // refused instead of judged as a loss.
    lost.health = std::vector<app::TeamValue>{};
    lost.outcome_health = std::vector<app::TeamValue>{};
    r.shell->shell.state.series->rounds = {lost};
    r.shell->accept_mission_result();
    EXPECT_TRUE(r.shell->mission_state.outcome_available);
    ASSERT_TRUE(r.shell->mission_state.last_outcome);
    EXPECT_EQ(std::get<MissionNotCompleted>(*r.shell->mission_state.last_outcome).mission, 3);
    EXPECT_EQ(r.shell->mission_state.pending_update, earlier);
    // The loss itself grants nothing, so the save that starts here is for the earlier win.
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::SaveProgress);
    r.wait();
}

TEST(ReturnToSetup, LeavingTheMenuWithoutSavedInputsClosesItAndCancelsItsLoad) {
    PageRig r;
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    // `false` opens the menu without asking for a selected human team, so no setup inputs are
    // saved and the way back ends at the local menu instead of setup.
    ASSERT_TRUE(r.shell->open_missions_from_setup(false));
    EXPECT_EQ(r.shell->shell.page, ShellPage::LocalPlay);
    EXPECT_TRUE(r.shell->missions.opened);
    EXPECT_FALSE(r.shell->mission_state.setup_snapshot);
    // Set by hand so that the check after the return can show it being cleared.
    r.shell->frontend.hub.mission_menu = true;
    EXPECT_TRUE(r.shell->return_to_setup());
    EXPECT_FALSE(r.shell->missions.opened);
    EXPECT_FALSE(r.shell->frontend.hub.mission_menu);
    EXPECT_EQ(r.shell->shell.page, ShellPage::LocalPlay);
    EXPECT_FALSE(r.shell->return_to_setup());  // nothing left to leave
    // Noted after the return and before the wait, so a message from the cancelled load would be
    // noticed.
    const std::string data_notice = r.shell->data_notice;
    r.wait();
    EXPECT_FALSE(r.shell->missions.loaded);  // the cancelled load is not applied
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);
    EXPECT_EQ(r.shell->data_notice, data_notice);
}

TEST(ReturnToSetup, TheSetupItWasOpenedFromComesBackOrStaysForARetry) {
    PageRig r;
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    // The marker for the saved inputs: 77 must come back at the end, although the shell's seed
    // text is overwritten in between.
    ASSERT_TRUE(r.shell->shell.edit_seed("77"));
    const desktop::MissionTeam hero = team("Hero", 0);
    // Opens the missions with a selected human team, which saves the setup inputs first. The load
    // is waited for, so the worker is idle when the return is tried.
    ASSERT_TRUE(r.shell->selected_mission_team(hero.record));
    r.wait();
    ASSERT_TRUE(r.shell->mission_state.setup_snapshot);
    r.shell->shell.seed_text = "changed";

    // A refused step leaves the menu open with the saved inputs.
    const app::AppScreen screen = r.shell->shell.state.screen;
    // Puts the screen state at odds with the page, which is still the local menu, so the step back
    // to setup is refused.
    r.shell->shell.state.screen = app::AppScreen::setup();
    // True even though the step failed: the call was handled, and the reason goes to the mission
    // notice. False is for when there is nothing to leave.
    EXPECT_TRUE(r.shell->return_to_setup());
    EXPECT_TRUE(r.shell->missions.opened);
    EXPECT_TRUE(r.shell->mission_state.setup_snapshot);
    EXPECT_EQ(r.shell->shell.page, ShellPage::LocalPlay);
    EXPECT_FALSE(r.shell->mission_notice.empty());

    // With the old screen state back, the same call succeeds. It could be repeated because the
    // refusal kept the snapshot.
    r.shell->shell.state.screen = screen;
    EXPECT_TRUE(r.shell->return_to_setup());
    EXPECT_EQ(r.shell->shell.page, ShellPage::Setup);
    EXPECT_EQ(r.shell->shell.seed_text, "77");
    EXPECT_FALSE(r.shell->mission_state.setup_snapshot);
    EXPECT_FALSE(r.shell->missions.opened);
}

TEST(ReturnToSetup, MissionsFromTheSetupNeedIdleSetup) {
    PageRig r;
    // A new shell is not on the setup page yet, and this is refused before any team is asked for.
    EXPECT_EQ(r.shell->open_missions_from_setup(false).error(), "Return to idle Setup before opening Missions.");
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    // From idle setup, `true` asks for a selected human team and none was chosen. The refusal must
    // leave the page on setup.
    EXPECT_EQ(r.shell->open_missions_from_setup(true).error(), "Missions require the selected human team.");
    EXPECT_EQ(r.shell->shell.page, ShellPage::Setup);
}

}  // namespace
}  // namespace kx::client::missions
