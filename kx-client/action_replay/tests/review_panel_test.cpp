// The match page's replay panel: over a scripted runtime its keys (R and
// text editing, the keyboard-play flag, Escape's frame, Space held), the
// review focus request, the saved replays chooser and the load's failures;
// then through the running program: the sample match's first action
// reviewed from the frontend frame, saved into the storage folder, left
// with Escape and loaded again from the chooser.
#include "kx/client/action_replay/review_panel.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/action_replay/saved_replays_chooser.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "hotseat_fixture.hpp"
#include "scripted_runtime.hpp"
#include "shell_fakes.hpp"

namespace kx::client::action_replay {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedRuntime;

// A control by its label, or a text by what it shows.
std::optional<ui::Id> node_id(const ui::FrameOutput& out, std::string_view label) {
    if (!out.accessibility_update) return std::nullopt;
    // The first match in the tree's own order is returned, so a label used in a test should occur
    // once in the frame. Static text is matched by its value because it may carry no such label.
    for (const auto& [id, n] : out.accessibility_update->nodes)
        if (n.label == label || (n.role == ui::Role::StaticText && n.value == label)) return id;
    return std::nullopt;
}
const ui::AccessNode* node(const ui::FrameOutput& out, std::string_view label) {
    const std::optional<ui::Id> id = node_id(out, label);
    return id ? out.accessibility_update->find(*id) : nullptr;
}

// The temporary folder is declared first and so destroyed last, after the shell that stores its
// files there. The context lives across frames, which the focus checks need.
struct PanelRig {
    testkit::TempDir dir;
    std::unique_ptr<desktop::DesktopShell> shell;
    ScriptedRuntime* runtime = nullptr;
    ui::Context ctx;
    ui::FrameOutput last;
    bool drew = false;
    bool edit_text = false;
    std::vector<ui::Event> left;  // the events the panel left in the frame

    PanelRig() {
        desktop::ShellEnvironment env;
        env.storage = dir.mkdir("storage");
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        auto owned = std::make_unique<ScriptedRuntime>();
        // The plain pointer is taken before ownership moves into the shell's active match. It is
        // good for as long as the shell keeps that match, and the tests use it to set the status
        // and read the commands.
        runtime = owned.get();
        shell->active_match.emplace(std::move(owned), 1);
        ctx.set_accessibility_active(true);
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            // The text field is registered and focused before the panel runs, so the panel meets
            // an editor that already has the focus in the same frame.
            if (edit_text) {
                const ui::Id editor = ui::Id::from_text("chat-editor");
                root.ctx().register_text_edit(editor);
                root.ctx().set_focus(editor);
            }
            drew = action_replay_review_panel(shell->replay_page(), root);
            // The events are read after the panel has run. A key missing here was taken by the
            // panel, and one still present is left to the rest of the page.
            root.ctx().with_input([&](ui::InputState& in) { left = in.events; });
        });
    }
    // The id comes from the last frame's tree, so the control must have been drawn before.
    // ASSERT_TRUE leaves just this helper, and a test whose label is missing goes on to its next
    // line.
    void click(std::string_view label) {
        const std::optional<ui::Id> id = node_id(last, label);
        ASSERT_TRUE(id) << label;
        frame({ui::Event::accessibility(*id, ui::action::kClick)});
    }
    std::size_t commands_with(std::uint32_t code) const {
        return static_cast<std::size_t>(std::count_if(runtime->commands.begin(), runtime->commands.end(),
                                                       [&](const auto& c) { return c.first == code; }));
    }
    // A press and a release count alike, since just the key is compared.
    bool key_left(ui::Key key) const {
        return std::any_of(left.begin(), left.end(), [&](const ui::Event& e) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            return k != nullptr && k->key == key;
        });
    }
};

TEST(ReplayReviewPanel, ARuntimeWithoutReplaysGetsNoPanel) {
    PanelRig rig;
    rig.runtime->offered = false;
    // A replay could be requested by the status, yet a runtime that does not offer replays gets no
    // command, and R stays in the frame.
    rig.runtime->status.request_available = true;
    rig.frame({ui::Event::key(ui::Key::R, true)});
    EXPECT_FALSE(rig.drew);
    EXPECT_TRUE(rig.last.shapes.empty());
    EXPECT_TRUE(rig.runtime->commands.empty());
    EXPECT_TRUE(rig.key_left(ui::Key::R));
}

TEST(ReplayReviewPanel, TheRequestButtonAndR) {
    PanelRig rig;
    rig.frame({ui::Event::key(ui::Key::R, true)});
    EXPECT_TRUE(rig.runtime->commands.empty());  // not requestable
    EXPECT_TRUE(node(rig.last, "Replay this action (R)")->disabled);
    // R is taken even when there is nothing to request, though it sends no command.
    EXPECT_FALSE(rig.key_left(ui::Key::R));

    rig.runtime->status.request_available = true;
    rig.edit_text = true;
    rig.frame({ui::Event::key(ui::Key::R, true)});
    EXPECT_TRUE(rig.runtime->commands.empty());
    EXPECT_TRUE(rig.key_left(ui::Key::R));  // the text field keeps it
    rig.edit_text = false;
    rig.frame({ui::Event::key(ui::Key::R, true)});
    // Code 1 requests the replay. The counts in this test add up over its frames: one from R, a
    // second from the button, a third from R in keyboard play.
    EXPECT_EQ(rig.commands_with(1), 1u);
    rig.click("Replay this action (R)");
    EXPECT_EQ(rig.commands_with(1), 2u);
    rig.runtime->status.requested = true;
    rig.frame();
    EXPECT_TRUE(node(rig.last, "Action replay requested")->disabled);

    // Played from the keyboard the panel hides, and only R works.
    rig.runtime->status.requested = false;
    rig.shell->keyboard_play = true;
    rig.frame({ui::Event::key(ui::Key::R, true)});
    EXPECT_EQ(node(rig.last, "Replay this action (R)"), nullptr);
    EXPECT_EQ(rig.commands_with(1), 3u);
    EXPECT_FALSE(rig.drew);
}

TEST(ReplayReviewPanel, TheReviewFocusRequest) {
    PanelRig rig;
    // The match has come back to live play, but the action's replay is not there yet. The focus
    // request, code 7, has to wait until there is a button it can lead to.
    rig.runtime->status.returned_to_live = true;
    rig.frame();
    EXPECT_EQ(rig.commands_with(7), 0u);
    // While waiting, the panel asks for another frame after 16 milliseconds, so it notices the
    // replay's arrival without any input.
    EXPECT_EQ(rig.last.viewport_outputs.at(0).repaint_delay, (ui::Duration{0, 16'000'000}));
    EXPECT_EQ(node(rig.last, "Save replay"), nullptr);  // nothing to save yet
    rig.runtime->status.replay_available = true;
    rig.frame();
    EXPECT_EQ(rig.commands_with(7), 1u);
    // One more frame is drawn before the focus is checked. The count of code 7 stays at 1, so the
    // request is not repeated in it.
    rig.frame();
    EXPECT_EQ(rig.ctx.focused(), node_id(rig.last, "Review completed action"));
    EXPECT_EQ(rig.commands_with(7), 1u);
    rig.click("Review completed action");
    // Code 0 opens the review, and in the next frame the panel reports that it drew the page.
    EXPECT_EQ(rig.runtime->commands.back(), (std::pair<std::uint32_t, bool>{0, false}));
    rig.frame();
    EXPECT_TRUE(rig.drew);
}

TEST(ReplayReviewPanel, AnOpenReplayTakesEscapeAndSpace) {
    PanelRig rig;
    rig.runtime->status.shown = true;
    rig.runtime->status.total_ticks = 100;
    rig.frame({ui::Event::key(ui::Key::Space, true)});
    EXPECT_TRUE(rig.drew);
    // Fast-forward lasts as long as Space is held: the press sends 6 with true, and the release
    // further down sends 6 with false. Both ends matter, or the replay would stay fast.
    EXPECT_EQ(rig.runtime->commands.back(), (std::pair<std::uint32_t, bool>{6, true}));
    EXPECT_FALSE(rig.key_left(ui::Key::Space));
    EXPECT_EQ(rig.runtime->draws, 1);
    EXPECT_NE(node(rig.last, "Return to live match (Escape)"), nullptr);
    // The replay's world stands above the transport bar, whose controls
    // cover none of the match's rows at the world's foot.
    const ui::AccessNode* to_end = node(rig.last, "Fast-forward to end");
    ASSERT_TRUE(to_end && to_end->bounds);
    EXPECT_EQ(rig.runtime->drawn_in.min, (ui::Pos2{0, 0}));
    EXPECT_EQ(rig.runtime->drawn_in.max.x, 1280.0f);
    // The world's lower edge must lie above the top of a transport button. The next check keeps
    // the world from shrinking away: it must still reach past 400, half of the 800-point window.
    EXPECT_LT(rig.runtime->drawn_in.max.y, static_cast<float>(to_end->bounds->top));
    EXPECT_GT(rig.runtime->drawn_in.max.y, 400.0f);
    rig.frame({ui::Event::key(ui::Key::Space, false)});
    EXPECT_EQ(rig.runtime->commands.back(), (std::pair<std::uint32_t, bool>{6, false}));

    // Escape's frame: back to the live match, and nothing else drawn.
    rig.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_TRUE(rig.drew);
    EXPECT_EQ(rig.runtime->commands.back(), (std::pair<std::uint32_t, bool>{2, false}));
    // The Space press and the Space release each drew the world once, which makes 2. The Escape
    // frame adds no draw, although the panel still reports the page as its own. One frame later it
    // gives the page up.
    EXPECT_EQ(rig.runtime->draws, 2);
    EXPECT_FALSE(rig.key_left(ui::Key::Escape));
    EXPECT_EQ(node(rig.last, "Return to live match (Escape)"), nullptr);
    rig.frame();
    EXPECT_FALSE(rig.drew);

    // The bar's save runs the page's save.
    rig.runtime->status.shown = true;
    // The bar has to be drawn again before its save button can be found by label.
    rig.frame();
    rig.click("Save action replay to file");
    EXPECT_EQ(rig.runtime->exports, 1);
    EXPECT_TRUE(rig.shell->replay_file_notice.starts_with("Saved replay: replay-"));
}

TEST(ReplayReviewPanel, TheChooser) {
    ui::Context ctx;
    std::string selection = "b.kxreplay";
    const std::vector<std::string> names{"a.kxreplay", "b.kxreplay"};
    bool load = false;
    ui::Response field;
    // The interface function may run more than once for a frame, and a later pass can report no
    // change. The results are therefore joined with "or" and cleared at the start of a frame.
    bool changed = false;  // in any pass of the last frame
    const auto frame = [&](std::vector<ui::Event> events) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        changed = false;
        return ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            // The selection and the load flag are changed in place by the chooser, and the test
            // reads them after the frame.
            field = saved_replays_chooser(root, ui::UiOptions{}, SavedReplaysChoice{selection, names, load});
            changed = changed || field.changed;
        });
    };
    ctx.set_accessibility_active(true);
    ui::FrameOutput out = frame({});
    // Loading without opening the pop-up asks for the shown name.
    out = frame({ui::Event::accessibility(*node_id(out, "Load replay"), ui::action::kClick)});
    EXPECT_TRUE(load);
    EXPECT_EQ(selection, "b.kxreplay");
    // Re-choosing the selected row changes nothing; another row does.
    const auto choose = [&](std::string_view row) {
        // Choosing takes two frames. The first click opens the pop-up, and the row is then looked
        // up in the tree that frame produced.
        out = frame({ui::Event::accessibility(field.id, ui::action::kClick)});
        const std::optional<ui::Id> id = node_id(out, row);
        ASSERT_TRUE(id) << row;
        out = frame({ui::Event::accessibility(*id, ui::action::kClick)});
    };
    choose("b.kxreplay");
    EXPECT_FALSE(changed);
    EXPECT_EQ(selection, "b.kxreplay");
    choose("a.kxreplay");
    EXPECT_TRUE(changed);
    EXPECT_EQ(selection, "a.kxreplay");
    // The page shows a listed selection, else the first name.
    EXPECT_EQ(chooser_selection("gone.kxreplay", {"only.kxreplay"}), "only.kxreplay");
    EXPECT_EQ(chooser_selection("b", {"a", "b"}), "b");
    // With no names there is no first one to fall back on, so the old selection stays.
    EXPECT_EQ(chooser_selection("b", {}), "b");
}

TEST(ReplayReviewPanel, LoadFailuresSayWhyAndAMissingFileReListsTheFolder) {
    PanelRig rig;
    rig.dir.write("storage/replays/a.kxreplay", "abc");
    rig.dir.write("storage/replays/b.kxreplay", "xyz");
    // The file times are set by hand, so the order of the list does not hang on how quickly the
    // two files were written.
    rig.dir.set_mtime("storage/replays/a.kxreplay", 200);
    rig.dir.set_mtime("storage/replays/b.kxreplay", 100);
    rig.frame();
    EXPECT_EQ(rig.shell->saved_replays, (std::vector<std::string>{"a.kxreplay", "b.kxreplay"}));
    // The first listed name is selected without any click, which is why the load below asks for
    // a.kxreplay.
    EXPECT_EQ(rig.shell->selected_replay, "a.kxreplay");

    // Deleted outside the program: the load fails and the list is read again.
    fs::remove(rig.dir / "storage/replays/a.kxreplay");
    rig.click("Load replay");
    EXPECT_EQ(rig.shell->replay_file_notice, "Could not load a.kxreplay: Replay file a.kxreplay was not found.");
    // The failed read makes the panel list the folder again, and the deleted name drops out. The
    // runtime was handed no bytes.
    EXPECT_EQ(rig.shell->saved_replays, (std::vector<std::string>{"b.kxreplay"}));
    EXPECT_TRUE(rig.runtime->loaded.empty());

    // The runtime refuses the bytes: said, and the list stays as it was.
    rig.frame();
    // The new file is a probe. If a refusal by the runtime also listed the folder again,
    // c.kxreplay would appear in the list below.
    rig.dir.write("storage/replays/c.kxreplay", "new");
    rig.runtime->load_answer = std::unexpected(std::string("Replay file has a bad magic."));
    rig.click("Load replay");
    EXPECT_EQ(rig.shell->replay_file_notice, "Could not load b.kxreplay: Replay file has a bad magic.");
    EXPECT_EQ(rig.shell->saved_replays, (std::vector<std::string>{"b.kxreplay"}));
    // The file was found and its three bytes reached the runtime, so this failure comes from the
    // runtime's answer and not from reading.
    EXPECT_EQ(rig.runtime->loaded.back(), (std::vector<std::uint8_t>{'x', 'y', 'z'}));
    EXPECT_FALSE(rig.runtime->status.shown);
    rig.frame();
    EXPECT_NE(node(rig.last, "Could not load b.kxreplay: Replay file has a bad magic."), nullptr);

    rig.runtime->load_answer = {};
    // An older notice is put in place to show that a successful load clears it.
    rig.shell->replay_notice = "Action replay is not open.";
    rig.click("Load replay");
    EXPECT_EQ(rig.shell->replay_file_notice, "Loaded replay: b.kxreplay");
    EXPECT_TRUE(rig.shell->replay_notice.empty());
    EXPECT_TRUE(rig.runtime->status.shown);
}

// --- Through the running program.

class StepClock final : public hotseat_match::runtime::MonotonicClock {
public:
    // The match's time stands still unless a test frame moves it, so the pace of the machine does
    // not enter into it. The counter is atomic, which lets another thread read the time while the
    // test advances it.
    hotseat_match::runtime::Instant now() const override {
        return hotseat_match::runtime::Instant(std::chrono::nanoseconds(ns_.load()));
    }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

TEST(ReplayReviewPanel, TheSampleMatchsActionIsReviewedSavedAndLoadedAgainFromTheWindow) {
    testkit::TempDir dir;
    desktop::ShellEnvironment env;
    env.storage = dir.mkdir("storage");
    auto shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    const ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    auto clock = std::make_shared<StepClock>();
    double time = 0.0;
    ui::FrameOutput last;
    // One step moves the match clock and the interface's time together: 0.04 becomes 40,000,000
    // nanoseconds on the clock and 0.04 seconds in the input. The clock goes first, so the frame
    // sees the new time. Clicks and keys use a step of 0 and cost the match no time.
    const auto frame = [&](double step, std::vector<ui::Event> events = {}) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        last = desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    };
    const auto click = [&](std::string_view label) {
        const std::optional<ui::Id> id = node_id(last, label);
        ASSERT_TRUE(id) << label;
        frame(0.0, {ui::Event::accessibility(*id, ui::action::kClick)});
    };
    // The limit of three minutes is real time, while the match advances 40 milliseconds a round.
    // The short sleep gives work on other threads a chance to run. The condition is tested before
    // a frame is drawn and once more at the end, so it must have no side effects.
    const auto wait_until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame(0.04);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };

    // Two computer teams of one kelbo each.
    hotseat_match::preparation::Hotseat hotseat;
    for (auto& team : hotseat.records) team.cpu_word = 100;
    for (std::size_t t = 0; t < 2; ++t) hotseat.options.revivo_per_team[t] = 1;
    const fs::path root = dir / "Davove2";
    // The sample data goes into the temporary folder, and the paths given below, such as
    // Data/land.dat, are relative to that root.
    ASSERT_TRUE(testkit::write_sample_data(root));
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory);
    shell->data_directory = *directory;
    hotseat_match::preparation::WorkerInputs in;
    in.shell = hotseat.shell();
    in.selection = hotseat.selection();
    in.options = hotseat.options;
    in.terrain_path = "Data/land.dat";
    in.sprite_archive_path = "Data/Gfx/Gfx.dir";
    in.fallback_seed = 5;
    in.default_friction = 96;
    // The builder's function holds its own share of the clock, so the match and the test's frames
    // run on the same time.
    in.builder = std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>([clock] {
        hotseat_match::runtime::RuntimeServices services;
        services.clock = clock;
        return services;
    });
    ASSERT_TRUE(shell->start_match_preparation(std::move(in), std::nullopt));
    // Preparation goes on over several frames and is over when the shell drops it. That alone does
    // not mean success, so the active match is checked next, with the setup notice as the reason
    // if there is none.
    ASSERT_TRUE(wait_until([&] { return !shell->match_preparation; }));
    ASSERT_TRUE(shell->active_match) << shell->setup_notice;
    // The reference points into the active match and holds while the shell keeps that match, which
    // is to the end of this test.
    desktop::HotseatRuntime& runtime = *shell->active_match->runtime;
    ASSERT_NE(desktop::local_match_of(&runtime), nullptr);
    // Where a start from the setup page leaves the window.
    shell->shell.page = shell::ShellPage::Match;

    // The computer's first action completes; the frame offers its review.
    ASSERT_TRUE(wait_until([&] {
        // The button may be drawn before it can be used, so the wait also asks that it is enabled.
        // It reads the tree of the frame that the wait itself has just drawn.
        const auto* review = node(last, "Review completed action");
        return review != nullptr && !review->disabled;
    }));
    click("Review completed action");
    EXPECT_TRUE(runtime.action_replay_status().shown) << shell->replay_notice;
    // The replay counts as shown at once, while its preparation still runs. The test saves after
    // that is over.
    ASSERT_TRUE(wait_until([&] { return !runtime.action_replay_status().preparing; }));
    ASSERT_NE(node(last, "Return to live match (Escape)"), nullptr);
    click("Save action replay to file");
    ASSERT_TRUE(shell->replay_file_notice.starts_with("Saved replay: replay-")) << shell->replay_file_notice;
    // Saving also selects the new file, which gives the test its name without guessing it.
    const std::string saved = shell->selected_replay;
    EXPECT_TRUE(fs::is_regular_file(dir / "storage/replays" / saved));

    frame(0.0, {ui::Event::key(ui::Key::Escape, true)});
    // The key is released in a frame of its own, so the later Escape arrives as a new press.
    frame(0.0, {ui::Event::key(ui::Key::Escape, false)});
    EXPECT_FALSE(runtime.action_replay_status().shown) << shell->replay_notice;
    frame(0.0);
    EXPECT_EQ(shell->saved_replays, std::vector<std::string>{saved});
    ASSERT_NE(node(last, "Load replay"), nullptr);
    // The live match is running again here, and the load waits until the runtime says a replay is
    // available.
    ASSERT_TRUE(wait_until([&] { return runtime.action_replay_status().replay_available; }));
    click("Load replay");
    EXPECT_EQ(shell->replay_file_notice, "Loaded replay: " + saved);
    ASSERT_TRUE(wait_until([&] {
        // The status is fetched once, so the three conditions speak of the same moment. Played
        // ticks above 0 show that the loaded replay really runs and is not merely open.
        const auto s = runtime.action_replay_status();
        return s.shown && !s.preparing && s.played_ticks > 0;
    }));
    EXPECT_NE(node(last, "Pause replay"), nullptr);

    // The windowed view's status page holds the same panel.
    frame(0.0, {ui::Event::key(ui::Key::Escape, true)});
    // The view is switched after Escape has closed the replay, so the frame that follows shows the
    // live match's panel with its review and load controls.
    shell->frontend.match.immersive = false;
    frame(0.0);
    EXPECT_FALSE(runtime.action_replay_status().shown);
    EXPECT_NE(node(last, "Review completed action"), nullptr);
    EXPECT_NE(node(last, "Load replay"), nullptr);
}

}  // namespace
}  // namespace kx::client::action_replay
