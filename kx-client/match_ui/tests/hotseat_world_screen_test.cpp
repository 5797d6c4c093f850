// The windowed match page over a runtime that records what reaches it:
// what shows with and without a runtime, halted, finished and with the
// match menu open; the refusal text and its clearing; the Control kelbo
// mode and "Edit game controls" releasing what is held.
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/client/desktop/match_ui_calls.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::match_ui {
namespace {

namespace rt = hotseat_match::runtime;

// Stands in for a running match: it accepts every input, keeps the commands and actions for the
// test to inspect, and counts the draw calls.
class PageRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void draw(ui::Ui&) override { ++draws; }
    std::optional<std::uint8_t> input_context() const override { return std::uint8_t{0}; }
    std::expected<void, std::string> submit_input(const desktop::InputCommand& c) override {
        inputs.push_back(c);
        return {};
    }
    std::expected<void, std::string> hud_action(const rt::HotseatAction& a) override {
        // Recorded before the refusal is looked at, so a refused action still appears in the list
        // and a test can tell "refused" from "never sent".
        actions.push_back(a);
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
    std::vector<rt::HotseatAction> actions;
    std::vector<desktop::InputCommand> inputs;
    // While set, each HUD action fails with this text; resetting it makes them succeed again.
    std::optional<std::string> refusal;
    int draws = 0;
};

class MenuServices final : public desktop::ShellServices {
public:
    bool match_menu_open(const desktop::DesktopShell&, const ui::Context&) const override { return open; }
    // Back from a running match ends it and returns to the setup.
    bool return_to_setup(desktop::DesktopShell&) override {
        ++backs;
        return true;
    }
    // Tests flip this to make the page believe the match menu is showing, without drawing a menu.
    bool open = false;
    int backs = 0;
};

// Holds a shell, its services and a context, and draws the page one frame at a time. Members are
// destroyed in reverse order, so the shell goes before the temporary directory it uses as storage.
struct Page {
    testkit::TempDir dir;
    std::shared_ptr<MenuServices> services = std::make_shared<MenuServices>();
    std::unique_ptr<desktop::DesktopShell> shell;
    // Not owned: it points into the shell's active match, and stays null when the page is built
    // without a runtime.
    PageRuntime* runtime = nullptr;
    ui::Context ctx;
    ui::FrameOutput last;
    rt::MatchHud hud;
    bool halted = false, finished = false;

    explicit Page(bool with_runtime = true) {
        desktop::ShellEnvironment env;
        env.storage = dir.path();
        // The pointer is shared with the shell, so changes a test makes to services are seen in
        // the next frame.
        env.services = services;
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->shell.page = desktop::ShellPage::Match;
        // Needed by find(), which looks widgets up in the accessibility tree and not in the
        // painted output.
        ctx.set_accessibility_active(true);
        // The second value ties a kelbo to its team: 22 below matches the bar of Blue, which the
        // summary line then names.
        hud.team_bars = {{"Red", 11, 300}, {"Blue", 22, 250}};
        hud.active_kelbo = rt::HudKelboLabel{"Boggy", 22, 100};
        if (!with_runtime) return;
        auto owned = std::make_unique<PageRuntime>();
        // Taken before the move, after which owned is null.
        runtime = owned.get();
        shell->active_match.emplace(std::move(owned), 1);
    }
    // Draws one frame from the current halted, finished and hud values, so a change to them shows
    // only after another call.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        // The screen is made very tall so that the page's lower entries have room and can be
        // clicked.
        raw.screen_rect = ui::Rect{{0, 0}, {1000, 4000}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [](const ui::Context&) {},
                          [&](ui::Ui& u) { hotseat_world_screen(halted, finished, *shell, hud, u); });
    }
    // Needs a frame drawn before it. Returns the first node whose label or value equals the whole
    // text, or null. The pointer leads into last, so the next frame() invalidates it.
    const ui::AccessNode* find(std::string_view text) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return &node;
        return nullptr;
    }
    bool shown(std::string_view text) const { return find(text) != nullptr; }
    void click(std::string_view text) {
        const ui::AccessNode* n = find(text);
        // A failed ASSERT leaves only this helper; the calling test runs on, and its later checks
        // may fail as a result.
        ASSERT_TRUE(n && n->bounds) << text;
        // The centre is worked out before frame() replaces the tree that n points into. Bounds
        // from 100 to 200 across give x = 150.
        const ui::Pos2 p{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        // Move, press and release arrive in one frame, which makes a full click; the second, empty
        // frame shows what the click changed.
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
               ui::Event::button(p, ui::PointerButton::Primary, false)});
        frame();
    }
};

constexpr const char* kNoControls = "The match engine does not accept gameplay controls yet.";
constexpr const char* kEndMatch = "End match and return to setup";

TEST(HotseatWorldScreen, ALiveMatchShowsItsControlsWorldSummaryAndNotices) {
    Page p;
    p.shell->active_match->page.turn_notice = "Blue's turn";
    p.shell->active_match->page.artillery = true;
    // The second value is what adds "(default fallback)" to the expected line.
    p.shell->active_match->page.bank_speech = BankSpeech{"Hello", true};
    p.shell->active_match->page.audio_failure = "No bank.";
    p.frame();
    EXPECT_TRUE(p.shown("Control kelbo"));
    EXPECT_TRUE(p.shown("Edit game controls"));
    EXPECT_FALSE(p.shown(kNoControls));
    // One frame drawn, one call to the runtime's draw.
    EXPECT_EQ(p.runtime->draws, 1);
    // The team number is the position in the list, counted from 1, not the 11 or 22 stored with
    // the bar.
    EXPECT_TRUE(p.shown("Team 1: Red · Health: 300"));
    EXPECT_TRUE(p.shown("Team 2: Blue · Health: 250"));
    EXPECT_TRUE(p.shown("Active kelbo: Boggy · Team: Blue · Health: 100"));
    EXPECT_TRUE(p.shown("Artillery: ground walking and jumps are disabled. Weapons, tools and forced movement keep "
                        "their normal rules."));
    // An ASSERT, because the next line dereferences what find() returns.
    ASSERT_TRUE(p.shown("Blue's turn"));
    EXPECT_EQ(p.find("Blue's turn")->live, ui::Live::Polite);
    EXPECT_TRUE(p.shown("Most recent committed audio failure: No bank."));
    EXPECT_TRUE(p.shown("Last committed bank speech: Hello (default fallback)"));
    EXPECT_TRUE(p.shown(kEndMatch));

    // Both diagnostics: the palette's only with the diagnostics flag.
    p.ctx.with_typed_values([](ui::TypedValues& v) {
        v.insert_value(ui::Id::from_text(kCompactWeaponPaletteDiagnosticKey), std::string("Palette art missing."));
        v.insert_value(ui::Id::from_text("original-announcement-diagnostic"), std::string("Font 17 missing."));
    });
    p.frame();
    EXPECT_FALSE(p.shown("Palette art missing."));
    EXPECT_TRUE(p.shown("Font 17 missing."));
    // Only the flag changes between the two frames, so it alone accounts for the palette text
    // appearing.
    p.shell->active_match->page.diagnostics = true;
    p.frame();
    EXPECT_TRUE(p.shown("Palette art missing."));

    p.hud.active_kelbo.reset();
    p.frame();
    EXPECT_FALSE(p.shown("Surrender team"));
    EXPECT_FALSE(p.shown("Active kelbo: Boggy · Team: Blue · Health: 100"));
}

TEST(HotseatWorldScreen, WithoutARuntimeHaltedFinishedOrUnderTheMenu) {
    // The runtime pointer is null on this page, so the checks look only at what is shown.
    Page none(false);
    none.frame();
    EXPECT_TRUE(none.shown(kNoControls));
    EXPECT_TRUE(none.shown("Local hotseat"));
    EXPECT_TRUE(none.shown("Team 1: Red · Health: 300"));
    EXPECT_TRUE(none.shown(kEndMatch));
    EXPECT_FALSE(none.shown("Control kelbo"));

    Page halted;
    halted.halted = true;
    halted.shell->active_match->page.action_status = "The landscape check failed.";
    halted.frame();
    // A halted match still has its runtime, but the page must not ask it to draw.
    EXPECT_EQ(halted.runtime->draws, 0);
    EXPECT_FALSE(halted.shown("Control kelbo"));
    EXPECT_FALSE(halted.shown(kNoControls));
    // The turn actions stay visible but disabled, unlike "Control kelbo", which disappears.
    EXPECT_TRUE(halted.find("Skip turn")->disabled);
    EXPECT_TRUE(halted.shown("The landscape check failed."));
    halted.click(kEndMatch);
    // Ending the match must still work when it is halted, and one click must ask for it once.
    EXPECT_EQ(halted.services->backs, 1);

    Page finished;
    finished.finished = true;
    // The same status text would show in a live match, so its absence is due to the finished flag.
    finished.shell->active_match->page.action_status = "The match is paused.";
    finished.frame();
    EXPECT_FALSE(finished.shown("The match is paused."));
    EXPECT_FALSE(finished.shown(kEndMatch));

    Page menu;
    menu.services->open = true;
    menu.frame();
    EXPECT_FALSE(menu.shown("Control kelbo"));
    EXPECT_FALSE(menu.shown(kEndMatch));
    EXPECT_TRUE(menu.find("Pause")->disabled);
    // The entry is still there to be found and clicked, but it is disabled, so nothing may reach
    // the runtime.
    menu.click("Skip turn");
    EXPECT_TRUE(menu.runtime->actions.empty());
}

TEST(HotseatWorldScreen, ARefusedActionShowsItsTextAndAnAcceptedOneClearsIt) {
    Page p;
    p.runtime->refusal = "The match is paused.";
    p.frame();
    p.click("Skip turn");
    // One click sends exactly one action; the ASSERT also protects the index on the next line.
    ASSERT_EQ(p.runtime->actions.size(), 1u);
    EXPECT_EQ(p.runtime->actions[0], rt::HotseatAction(rt::action::SkipTurn{}));
    ASSERT_TRUE(p.shown("The match is paused."));
    EXPECT_EQ(p.find("The match is paused.")->live, ui::Live::Polite);
    // From here on actions are accepted, and the next accepted one has to clear the old text, even
    // though it is a different action.
    p.runtime->refusal.reset();
    p.click("Pause");
    EXPECT_EQ(p.runtime->actions.back(), rt::HotseatAction(rt::action::Pause{1}));
    EXPECT_EQ(p.shell->active_match->page.action_status, "");
    // Paused: only Resume works below the palette.
    p.hud.paused = true;
    p.frame();
    EXPECT_TRUE(p.find("Skip turn")->disabled);
    EXPECT_TRUE(p.find("Select next kelbo")->disabled);
    p.click("Resume");
    // Pause and Resume send the same action, with 1 to pause and 0 to resume.
    EXPECT_EQ(p.runtime->actions.back(), rt::HotseatAction(rt::action::Pause{0}));
}

TEST(HotseatWorldScreen, ControlKelboEngagesTheBindingsAndEditingControlsReleasesThem) {
    Page p;
    p.frame();
    p.click("Control kelbo");
    EXPECT_TRUE(p.shell->controls.bindings_engaged);
    // The id is optional and is set by the click; without this check, an empty id could equal an
    // empty focus and the next line would prove nothing.
    ASSERT_TRUE(p.shell->controls.control_kelbo);
    EXPECT_EQ(p.ctx.focused(), p.shell->controls.control_kelbo);
    p.click("Edit game controls");
    EXPECT_FALSE(p.shell->controls.bindings_engaged);
    // The same click opens the editing window and disengages the bindings, so key presses meant
    // for editing do not also steer the kelbo.
    EXPECT_TRUE(p.shell->controls.controls_window_open);
    EXPECT_TRUE(p.shell->controls.resynchronise);  // the held inputs are released on the next gathering
}

// The world takes what the page's visible height leaves beside the rest of
// the page, within the page's cap, and never so little that it is of no
// use (the page scrolls then).
TEST(HotseatWorldScreen, TheWorldTakesTheHeightTheRestOfThePageLeaves) {
    struct Case {
        float visible, rest, cap, height;
    };
    // 900 - 424 leaves 476, which is used as it is. 1200 - 424 = 776 is cut to the cap of 560, and
    // 590 - 424 = 166 is raised to 300. With a cap of 200 the cap wins over that minimum. In the
    // last case the rest exceeds the visible height, and the negative remainder still gives 300.
    for (const Case c : {Case{900, 424, 560, 476}, Case{1200, 424, 560, 560}, Case{590, 424, 560, 300},
                         Case{590, 424, 200, 200}, Case{300, 900, 560, 300}})
        EXPECT_EQ(world_height(c.visible, c.rest, c.cap), c.height) << c.visible << " " << c.rest << " " << c.cap;
}

}  // namespace
}  // namespace kx::client::match_ui
