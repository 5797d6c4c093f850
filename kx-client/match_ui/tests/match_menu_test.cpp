// The match menu over a runtime that records what reaches it: the shared
// record, the runtime told of each open-state change once, refusals and
// their effects, both looks' views, keys and sounds, the Options view, and
// the game control settings window.
#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/desktop/match_ui_calls.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_ui/game_control_settings_window.hpp"
#include "kx/client/match_ui/match_menu_state.hpp"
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

// Records what the menu asks of it and answers from fields a test can change between frames. By
// default both requests are available and nothing is refused.
class MenuRuntime final : public desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    bool draw_request_available() const override { return draw; }
    bool sudden_death_request_available() const override { return sudden_death; }
    // The change is recorded before the refusal is considered, so a refused opening still leaves
    // `true` in `changes`. Tests rely on this to count attempts, not successes.
    std::expected<void, std::string> match_menu_changed(bool open) override {
        changes.push_back(open);
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
    void presentation_effect(const desktop::PresentationEffect& e) override { effects.push_back(e.words); }
    // The position is kept even when drawing fails, so `markers` counts requests rather than
    // markers drawn.
    std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter&, ui::Pos2 p) override {
        markers.push_back(p);
        if (marker_failure) return std::unexpected(*marker_failure);
        return true;
    }
    // Recorded first here too: a refused draw can still be checked for its exact action.
    std::expected<void, std::string> hud_action(const rt::HotseatAction& a) override {
        actions.push_back(a);
        if (action_refusal) return std::unexpected(*action_refusal);
        return {};
    }
    bool draw = true;
    bool sudden_death = true;
    // Empty means the call succeeds. A text is returned as the error, and the tests expect to find
    // it in the match's status.
    std::optional<std::string> refusal;
    std::optional<std::string> action_refusal;
    std::optional<std::string> marker_failure;
    std::vector<bool> changes;
    std::vector<std::array<std::uint32_t, 5>> effects;
    std::vector<ui::Pos2> markers;
    std::vector<rt::HotseatAction> actions;
};

// `series` holds the victories to show, with an empty optional when there are none to report.
// `backs` counts how often quitting really reached the setup.
class SeriesServices final : public desktop::ShellServices {
public:
    std::optional<std::vector<desktop::RoundVictory>> round_victories(const desktop::DesktopShell&) const override {
        return series;
    }
    bool return_to_setup(desktop::DesktopShell&) override {
        ++backs;
        return true;
    }
    std::optional<std::vector<desktop::RoundVictory>> series;
    int backs = 0;
};

// The effects compared here differ only in their first word; the other four are the same for each.
std::array<std::uint32_t, 5> effect(std::uint32_t code) { return {code, 8, 65536, 65536, 0}; }

// A shell on its match page with a recording runtime, drawn without a window. Tests act through
// events and read back the stored state, the accessibility nodes or the runtime's records.
struct Menu {
    // Declared before `shell` so that it is destroyed after it: the shell's storage lies in this
    // directory.
    testkit::TempDir dir;
    std::shared_ptr<SeriesServices> services = std::make_shared<SeriesServices>();
    std::unique_ptr<desktop::DesktopShell> shell;
    // Not owned: the runtime belongs to the shell's active match. `install` has to set this again
    // whenever it replaces the match.
    MenuRuntime* runtime = nullptr;
    ui::Context ctx;
    ui::FrameOutput last;
    // Victories are matched to names by the number in each row, so 11 reads as "Red".
    std::vector<MenuTeamRow> rows{{11, "Red"}, {22, "Blue"}};
    bool halted = false;
    ui::Rect screen{{0, 0}, {1000, 700}};
    // How many times one frame runs the page. More than one shows whether an input is acted on
    // twice.
    int passes = 1;
    int drawn_passes = 0;

    // Chooses between the two looks. The menu and the navigation flag are set together, so no test
    // here mixes them.
    explicit Menu(bool modern = false) {
        desktop::ShellEnvironment env;
        env.storage = dir.path();
        // The test keeps its own share of the services, so it can change `series` after the shell
        // has been built.
        env.services = services;
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->shell.page = desktop::ShellPage::Match;
        shell->menu.modern_menus = modern;
        shell->menu.modern_hud_navigation = modern;
        ctx.set_accessibility_active(true);
        install(1);
    }
    // The raw pointer is taken before ownership moves into the match. Placing a new match destroys
    // the one before, and with it any runtime pointer or status reference a test still holds. The
    // key is the session that `state` looks up.
    void install(std::uint64_t key) {
        auto owned = std::make_unique<MenuRuntime>();
        runtime = owned.get();
        shell->active_match.emplace(std::move(owned), key);
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        int pass = 0;
        last = ctx.run_ui(std::move(raw), [](const ui::Context&) {}, [&](ui::Ui& u) {
            match_menu_page(*shell, u, rows, halted);
            // Asks for another pass until the count is reached. With `passes` at 2, the first run
            // asks (1 < 2) and the second does not (2 < 2).
            if (++pass < passes) ctx.request_another_pass();
        });
        drawn_passes = pass;
    }
    MatchMenuState state() const { return match_menu_state(ctx, shell->active_match->session); }
    const ui::AccessNode* find(std::string_view text) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return &node;
        return nullptr;
    }
    // Uses the same match as `find` but returns the id, for comparison with the focused widget.
    std::optional<ui::Id> find_id(std::string_view text) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return id;
        return std::nullopt;
    }
    bool shown(std::string_view text) const { return find(text) != nullptr; }
    // A missing node is reported and gives a point off the screen, so the click that follows hits
    // nothing instead of dereferencing a null pointer. `EXPECT_TRUE` is needed because the fatal
    // form cannot be used in a function that returns a value.
    ui::Pos2 centre(std::string_view text) const {
        const ui::AccessNode* n = find(text);
        EXPECT_TRUE(n && n->bounds) << text;
        if (!n || !n->bounds) return {-50, -50};
        return {static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
    }
    // The move comes first, so the pointer is already over the target when the button goes down.
    static std::vector<ui::Event> click_at(ui::Pos2 p) {
        return {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                ui::Event::button(p, ui::PointerButton::Primary, false)};
    }
    // A frame first, so the views have settled at the size they measured.
    void click(std::string_view text) {
        frame();
        frame(click_at(centre(text)));
        frame();
    }
    // Key down and up arrive in the same frame. The second frame has no input and lets `last` show
    // the view that the key led to.
    void press(ui::Key key) {
        frame({ui::Event::key(key, true, {}), ui::Event::key(key, false, {})});
        frame();
    }
    // Refers into the active match, so it must be fetched again after `install`.
    std::string& status() { return shell->active_match->page.action_status; }
};

TEST(MatchMenuState, FreshRecordsKeysAndTheOpenSwitch) {
    ui::Context ctx;
    // Reading a key that was never stored gives a closed record carrying that key, not an error.
    const MatchMenuState fresh = match_menu_state(ctx, 7);
    EXPECT_EQ(fresh.key, 7u);
    EXPECT_FALSE(fresh.open);
    EXPECT_EQ(fresh.pending_choice, kNoChoice);
    EXPECT_EQ(fresh.refocus_entry, kNoChoice);
    EXPECT_FALSE(fresh.focus_request || fresh.return_focus_request || fresh.sound_request || fresh.marker);

    MatchMenuState pending = fresh;
    pending.pending_choice = kDrawGame;
    pending.sound_request = true;
    pending.marker = MatchMenuMarker{};
    store_match_menu_state(ctx, pending);
    // Opening is more than setting a flag: it also clears the pending choice, the sound request
    // and the marker. Without that, a menu closed on "Draw game" could open again on its
    // confirmation.
    set_match_menu_open(ctx, 7, true);
    const MatchMenuState opened = match_menu_state(ctx, 7);
    EXPECT_TRUE(opened.open);
    EXPECT_EQ(opened.pending_choice, kNoChoice);
    EXPECT_FALSE(opened.sound_request || opened.marker);
    // Another match's record counts as absent: the new match starts closed.
    EXPECT_FALSE(match_menu_state(ctx, 8).open);
    EXPECT_EQ(match_menu_state(ctx, 8).key, 8u);
}

TEST(MatchMenu, OpeningAndClosingTellTheRuntimeOnceAndARefusalKeepsItClosed) {
    Menu m;
    m.frame();
    EXPECT_TRUE(m.shown("Match menu"));
    m.press(ui::Key::Escape);
    EXPECT_TRUE(m.state().open);
    // `press` draws two frames, yet the runtime hears of the opening once: it is told of a change,
    // not of the state in each frame.
    EXPECT_EQ(m.runtime->changes, std::vector<bool>{true});
    EXPECT_TRUE(m.find("Match menu")->disabled || m.shown("Return to match"));
    m.frame();
    EXPECT_EQ(m.runtime->changes.size(), 1u);
    m.click("Return to match");
    EXPECT_FALSE(m.state().open);
    EXPECT_EQ(m.runtime->changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(m.runtime->effects.back(), effect(kDialogCloseEffect));

    Menu refused;
    refused.runtime->refusal = "Match menu actions are suppressed during action replay.";
    refused.frame();
    refused.press(ui::Key::Escape);
    EXPECT_FALSE(refused.state().open);
    // A single `true` shows that the refused opening is not tried again on the next frame, and
    // that no closing is reported for a menu that never opened.
    EXPECT_EQ(refused.runtime->changes, std::vector<bool>{true});
    EXPECT_EQ(refused.status(), "Match menu actions are suppressed during action replay.");
    // Checked at the front because this must be the first effect sent: nothing may sound like a
    // successful opening before it.
    EXPECT_EQ(refused.runtime->effects.front(), effect(kRefusedOpeningEffect));
}

TEST(MatchMenu, DrawGameConfirmedSendsTheDrawAndARefusalBecomesTheStatus) {
    Menu m;
    m.frame();
    m.press(ui::Key::Escape);
    m.click("Draw game");
    ASSERT_TRUE(m.shown("End this round as a draw?"));
    EXPECT_TRUE(m.shown("The round ends without a winner. Living revivo and their inventory are retained in the result."));
    // Set after the confirmation is on screen, so that only the press on "Yes" meets the refusal.
    m.runtime->action_refusal = "Draw is unavailable in this match context or the match has already ended.";
    m.click("Yes");
    ASSERT_EQ(m.runtime->actions.size(), 1u);
    EXPECT_EQ(m.runtime->actions[0], rt::HotseatAction(rt::action::Draw{}));
    // The menu closes even though the draw was refused. The reason is then read from the match's
    // status.
    EXPECT_FALSE(m.state().open);
    EXPECT_EQ(m.status(), "Draw is unavailable in this match context or the match has already ended.");

    // Quit game goes back to the setup; sudden death unavailable is disabled.
    m.runtime->sudden_death = false;
    m.press(ui::Key::Escape);
    EXPECT_TRUE(m.find("Force sudden death")->disabled);
    // A disabled entry comes with its explanation in the view.
    EXPECT_TRUE(m.shown("Sudden death is unavailable for this match state."));
    m.click("Quit game");
    m.click("Yes");
    // Quitting goes through the same confirmation and then calls the services, not the runtime.
    EXPECT_EQ(m.services->backs, 1);
}

TEST(OriginalMatchMenu, EscapeOnEachViewAndAPendingChoiceThatBecomesUnavailable) {
    Menu m;
    // Only team 11 has a row, so the victories of team 33 must fall back to the text for an
    // unknown name.
    m.rows = {{11, "Red"}};
    m.services->series = std::vector<desktop::RoundVictory>{{11, 2}, {33, 1}};
    m.frame();
    m.press(ui::Key::Escape);
    EXPECT_TRUE(m.shown("Red: 2"));
    EXPECT_TRUE(m.shown("Team name unavailable: 1"));
    m.click("Force sudden death");
    EXPECT_TRUE(m.shown("Start sudden death?"));
    // The confirmation opens with the focus on the answer that changes nothing.
    EXPECT_EQ(m.ctx.focused(), m.find_id("No"));
    // Escape on the confirmation: back to the main view, focus on the choice.
    m.press(ui::Key::Escape);
    EXPECT_TRUE(m.state().open);
    EXPECT_TRUE(m.shown("Round victories"));
    // The focus returns to the entry that opened the confirmation, not to the top of the menu, so
    // keyboard users keep their place.
    EXPECT_EQ(m.ctx.focused(), m.find_id("Force sudden death"));
    // A pending draw that becomes unavailable leaves for the main view.
    m.click("Draw game");
    m.runtime->draw = false;
    // Two frames: one for the menu to notice that the draw is gone and drop the choice, one to
    // draw the main view.
    m.frame();
    m.frame();
    EXPECT_TRUE(m.shown("Draw game is unavailable for this match state."));
    EXPECT_EQ(m.state().pending_choice, kNoChoice);
    // Escape on the main view closes; the button takes the focus back.
    m.press(ui::Key::Escape);
    EXPECT_FALSE(m.state().open);
    // The focus comes back through a request made on closing, so a further frame is drawn before
    // it is checked.
    m.frame();
    EXPECT_EQ(m.ctx.focused(), m.find_id("Match menu"));
}

TEST(OriginalMatchMenu, TheDialogsSizeOutsidePressesMarkerAndSounds) {
    Menu m;
    m.frame();
    // The opening click is outside the dialog-to-be; it does not close it.
    m.frame(Menu::click_at(m.centre("Match menu")));
    ASSERT_TRUE(m.state().open);
    ASSERT_TRUE(m.state().dialog_rect);
    EXPECT_EQ(m.state().dialog_rect->size(), (ui::Vec2{480, 240}));  // before any size was stored
    // The first frame had no measured size and used 480 by 240. This one uses the size measured
    // from the content.
    m.frame();
    const ui::Rect dialog = *m.state().dialog_rect;
    EXPECT_NE(dialog.size(), (ui::Vec2{480, 240}));
    EXPECT_GE(dialog.width(), 80.0f);
    // The screen is 1000 wide, so a centred dialog has its middle at 500.
    EXPECT_NEAR(dialog.center().x, 500.0f, 1.0f);

    // Inside: the marker at the pointer, the press sound; outside: none.
    const ui::Pos2 in = dialog.center();
    // The button goes down without coming up, so the marker and the sound are shown to belong to
    // the press and not to a finished click.
    m.frame({ui::Event::pointer_moved(in), ui::Event::button(in, ui::PointerButton::Primary, true)});
    ASSERT_TRUE(m.state().marker);
    EXPECT_EQ(m.state().marker->point, in);
    EXPECT_EQ(m.runtime->markers.back(), in);
    EXPECT_EQ(m.runtime->effects.back(), effect(kDialogPressEffect));
    m.frame({ui::Event::button(in, ui::PointerButton::Primary, false)});
    m.runtime->marker_failure = "no cursor frame";
    // Only a move, after the button was released: the marker is still drawn, so its failure
    // reaches the status, with the menu's own words in front.
    m.frame({ui::Event::pointer_moved(in)});
    EXPECT_EQ(m.status(), "Original menu cursor is unavailable: no cursor frame");
    const ui::Pos2 out{5, 5};
    // A press outside closes the menu and also drops the marker, which would otherwise remain in
    // the stored record.
    m.frame(Menu::click_at(out));
    EXPECT_FALSE(m.state().open);
    EXPECT_FALSE(m.state().marker);

    // A tiny window holds the dialog 24 points inside it.
    Menu tiny;
    tiny.screen = {{0, 0}, {200, 100}};
    tiny.frame();
    tiny.press(ui::Key::Escape);
    ASSERT_TRUE(tiny.state().dialog_rect);
    // The limits are the window less 24 points in each direction: 200 - 24 = 176 and 100 - 24 =
    // 76.
    EXPECT_LE(tiny.state().dialog_rect->width(), 176.0f);
    EXPECT_LE(tiny.state().dialog_rect->height(), 76.0f);
}

TEST(OriginalMatchMenu, TwoPassesInOneFrameConfirmOnce) {
    Menu m;
    m.frame();
    m.press(ui::Key::Escape);
    m.click("Draw game");
    // Set only now, so the menu was opened and the choice made with single passes.
    m.passes = 2;
    m.frame();
    // Both passes of this frame see the same click. If each acted on it, two draws would be sent.
    m.frame(Menu::click_at(m.centre("Yes")));
    // Shows that the page really ran twice; without this, a single action would prove nothing.
    EXPECT_EQ(m.drawn_passes, 2);
    EXPECT_EQ(m.runtime->actions.size(), 1u);
}

TEST(OriginalMatchMenu, AHaltedMatchClosesTheMenuAndDisablesTheButton) {
    Menu m;
    m.frame();
    m.press(ui::Key::Escape);
    m.halted = true;
    // No key is pressed: the halt alone closes the menu on the next frame.
    m.frame();
    EXPECT_FALSE(m.state().open);
    EXPECT_TRUE(m.find("Match menu")->disabled);
    // While the match is halted, Escape must not open the menu again.
    m.press(ui::Key::Escape);
    EXPECT_FALSE(m.state().open);
}

TEST(ModernMatchMenu, TextUnitAndOptionsPercentages) {
    struct Case {
        float w, h, scale, unit;
    };
    // The unit stops at 13 for a tiny window and at 22 for a large one. The scale is applied after
    // that limit, so 22 × 1.5 = 33 is allowed.
    for (const Case c : {Case{100, 100, 1.0f, 13.0f}, Case{1280, 800, 1.0f, 16.24f}, Case{3000, 2000, 1.0f, 22.0f},
                         Case{3000, 2000, 1.5f, 33.0f}})
        EXPECT_NEAR(match_menu_unit(c.w, c.h, c.scale), c.unit, 0.01f) << c.w;
    // The percentage is kept between 100 and 200 and given as a whole number: 2.5 would be 250 and
    // becomes 200, 0.9 would be 90 and becomes 100, 125.4 becomes 125.
    EXPECT_EQ(options_text_percent(2.5f), 200);
    EXPECT_EQ(options_text_percent(0.9f), 100);
    EXPECT_EQ(options_text_percent(1.254f), 125);
}

TEST(ModernMatchMenu, ViewsDisabledEntriesVictoriesAndConfirmation) {
    Menu m(true);
    m.runtime->sudden_death = false;
    m.frame();
    EXPECT_FALSE(m.shown("Return to match"));
    m.press(ui::Key::Escape);
    ASSERT_TRUE(m.state().open);
    EXPECT_TRUE(m.shown("Return to match"));
    EXPECT_TRUE(m.find("Force sudden death")->disabled);
    // A disabled entry explains itself and opens no confirmation.
    m.click("Force sudden death");
    // The click is not ignored: it leaves the choice unset but stores a notice with the reason.
    EXPECT_EQ(m.shell->menu.match_menu.pending_choice, kNoChoice);
    ASSERT_TRUE(m.shell->menu.match_menu.notice);
    EXPECT_EQ(m.shell->menu.match_menu.notice->detail, kNotAvailable);

    m.click("Draw game");
    EXPECT_EQ(m.shell->menu.match_menu.pending_choice, kDrawGame);
    EXPECT_TRUE(m.shown("No"));
    // This look keeps its own focus record, so the id is compared with that instead of the
    // context's focused widget.
    EXPECT_EQ(m.shell->menu.match_menu.focus.current, ui::Id::from_text("menu-match-no"));
    // "No" goes back with the focus on the choice's own entry.
    m.click("No");
    EXPECT_EQ(m.shell->menu.match_menu.pending_choice, kNoChoice);
    // The id is made from the entry's label, so changing the label changes the id that this check
    // expects.
    EXPECT_EQ(m.shell->menu.match_menu.focus.current, ui::Id::from_pair("menu-match-choice", "Draw game"));
    m.click("Draw game");
    // The choice becoming unavailable returns to the main view.
    m.runtime->draw = false;
    // As in the other look, one frame drops the choice and the next draws the main view.
    m.frame();
    m.frame();
    EXPECT_EQ(m.shell->menu.match_menu.pending_choice, kNoChoice);
    EXPECT_TRUE(m.shown("Return to match"));

    // Victories from the series, named from the rows or "Team".
    m.services->series = std::vector<desktop::RoundVictory>{{22, 3}, {99, 1}};
    m.frame();
    // Row 22 gives "Blue"; 99 has no row and reads "Team", a different fallback from the other
    // look's.
    EXPECT_TRUE(m.shown("Blue: 3 round wins"));
    EXPECT_TRUE(m.shown("Team: 1 round wins"));

    // Quit, confirmed after the match was replaced, does nothing.
    m.runtime->draw = true;
    m.click("Quit game");
    ASSERT_EQ(m.shell->menu.match_menu.pending_choice, kQuitGame);
    // The position is taken while the confirmation is still drawn. After the replacement "Yes" may
    // no longer be there to find.
    const ui::Pos2 yes = m.centre("Yes");
    m.install(2);
    // Goes through `frame` and not `click`, which would first draw the new match without input.
    // Here the click arrives in the first frame after the replacement, when the old quit choice
    // must no longer count.
    m.frame(Menu::click_at(yes));
    EXPECT_EQ(m.services->backs, 0);

    // Halted: the menu closes.
    m.press(ui::Key::Escape);
    ASSERT_TRUE(m.state().open);
    m.halted = true;
    m.frame();
    EXPECT_FALSE(m.state().open);
}

TEST(ModernMatchMenu, OptionsLeavingStopsThePreviewClearsCapturesAndAppliesAudioOnce) {
    Menu m(true);
    m.frame();
    m.press(ui::Key::Escape);
    m.click("Options");
    ASSERT_TRUE(m.shell->menu.match_menu.options_open);
    EXPECT_TRUE(m.shown("Back to match menu"));
    // These states are set by hand, so leaving the view has something to stop, apply and clear
    // without working the real controls.
    m.shell->menu.preview_playing = true;
    m.shell->menu.audio_settings_changed = true;
    m.shell->controls.binding.slot = 0;
    m.shell->menu.binding_capture_active = true;
    m.click("Back to match menu");
    EXPECT_FALSE(m.shell->menu.match_menu.options_open);
    EXPECT_FALSE(m.shell->menu.preview_playing);
    // The flag goes down when the audio settings are applied, so leaving the view again finds
    // nothing left to apply.
    EXPECT_FALSE(m.shell->menu.audio_settings_changed);
    EXPECT_FALSE(m.shell->controls.binding.active());
    EXPECT_TRUE(m.shown("Return to match"));
    EXPECT_EQ(m.shell->menu.match_menu.focus.current, ui::Id::from_text("menu-match-options"));
    // The back request on the Options view returns too.
    m.click("Options");
    m.press(ui::Key::Escape);
    EXPECT_FALSE(m.shell->menu.match_menu.options_open);
    // Escape goes back one level only: the options close and the menu stays open.
    EXPECT_TRUE(m.state().open);
}

TEST(ModernMatchMenu, TheFocusedOptionsRowScrollsIntoView) {
    Menu m(true);
    // A window 420 high cannot hold all the option rows, so moving down far enough must scroll.
    m.screen = {{0, 0}, {900, 420}};
    m.frame();
    m.press(ui::Key::Escape);
    m.click("Options");
    ASSERT_TRUE(m.shell->menu.match_menu.options_open);
    EXPECT_EQ(m.shell->menu.match_menu.options_scroll.offset, 0.0f);
    // Each press moves the focus and draws a frame more, giving the scroll offset time to follow
    // the focused row.
    for (int i = 0; i < 14; ++i) m.press(ui::Key::ArrowDown);
    EXPECT_GT(m.shell->menu.match_menu.options_scroll.offset, 0.0f);
    EXPECT_FALSE(m.shell->menu.match_menu.options_hint.empty());
}

TEST(GameControlSettingsWindow, GeometryDragsAndTheResizeFloor) {
    const ui::Rect large{{0, 0}, {1280, 800}};
    // 400 by 480 in the middle of the screen: (1280 - 400) / 2 = 440 and (800 - 480) / 2 = 160.
    EXPECT_EQ(controls_window_first_rect(large), ui::Rect::from_min_size({440, 160}, {400, 480}));
    // On a tiny screen the width shrinks to 80, but the height stays at 120 even though the screen
    // is only 100 high.
    EXPECT_EQ(controls_window_first_rect(ui::Rect{{0, 0}, {100, 100}}).size(), (ui::Vec2{80, 120}));

    const ui::Rect w = ui::Rect::from_min_size({100, 100}, {400, 300});
    // 100 - 500 would put the left edge at -400, so it stops at 0. The top is held in the same
    // way, and the other axis does not move.
    EXPECT_EQ(drag_controls_window(w, {-500, 0}, large).min, (ui::Pos2{0, 100}));
    EXPECT_EQ(drag_controls_window(w, {0, -500}, large).min, (ui::Pos2{100, 0}));
    // Only the left and top edges are held: 100 + 2000 = 2100 stands, although it lies beyond the
    // screen's 1280.
    EXPECT_EQ(drag_controls_window(w, {2000, 0}, large).min, (ui::Pos2{2100, 100}));  // not pushed back
    EXPECT_EQ(drag_controls_window(w, {0, 2000}, large).min, (ui::Pos2{100, 2100}));
    // Shrinking stops at 120 by 100, so the size can never turn negative.
    EXPECT_EQ(resize_controls_window(w, {-1000, -1000}, large).size(), (ui::Vec2{120, 100}));
    // Growing stops at the screen's lower right corner; unlike a drag, a resize cannot go past it.
    EXPECT_EQ(resize_controls_window(w, {5000, 5000}, large).max, (ui::Pos2{1280, 800}));
}

TEST(GameControlSettingsWindow, ClosingCopiesTheControlsOverTheBaseline) {
    Menu m;
    m.shell->controls.controls_window_open = true;
    m.shell->controls.shortcut.slot = 1;
    // The draft and the applied value start one apart, so their being equal at the end can only
    // come from the closing.
    m.shell->controls.draft.edge_pan = m.shell->controls.applied.edge_pan + 1;
    // Draws the window by itself, without the match page, and stores the result in `m.last` so
    // that `centre` can find its widgets.
    const auto window = [&](std::vector<ui::Event> events) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        m.last = m.ctx.run_ui(std::move(raw), [](const ui::Context&) {},
                              [&](ui::Ui& u) { game_control_settings_window(*m.shell, u); });
    };
    window({});
    std::optional<ui::Rect> stored;
    // The geometry is looked up under an id made from the window's title, so the title and the
    // "window-geometry" key must match what the window itself uses.
    m.ctx.with_typed_values([&](ui::TypedValues& v) {
        stored = v.get_value<ui::Rect>(ui::Id::child_str(ui::Id::from_text(kControlsWindowTitle), "window-geometry"));
    });
    ASSERT_TRUE(stored);
    // The same place as the first rectangle worked out for a 1280 by 800 screen, so drawing the
    // window also stores where it opened.
    EXPECT_EQ(stored->min, (ui::Pos2{440, 160}));
    window(Menu::click_at(m.centre("\u00d7")));
    EXPECT_FALSE(m.shell->controls.controls_window_open);
    // Closing must also end a shortcut capture in progress; otherwise it would go on waiting with
    // no window to show it.
    EXPECT_FALSE(m.shell->controls.shortcut.active());
    EXPECT_EQ(m.shell->controls.draft.edge_pan, m.shell->controls.applied.edge_pan);
}

}  // namespace
}  // namespace kx::client::match_ui
