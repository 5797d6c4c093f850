// The workshop through the router: a card opening its library editor, the
// editor drawn over the workshop and Back returning to it, a card chosen
// away from Home; the results source; and the scheme value row's steps,
// limits, choices and disabled look.
#include "kx/client/menu/workshop_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/menu/workshop_host.hpp"
#include "kx/client/menu_kit/menu_state.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::menu {
namespace {

using desktop::ShellPage;
using shell::EditorKind;
using testing::Hub;

// The byte picks the card: below, 3 opens the sound banks and 2 the options. The text and byte
// must match the ids the page gives its cards, or a click finds nothing.
ui::Id tool(std::uint8_t n) { return ui::Id::from_text_and_byte("menu-workshop-tool", n); }
bool queued(const std::vector<std::uint8_t>& cues, std::uint8_t cue) {
    return std::find(cues.begin(), cues.end(), cue) != cues.end();
}

// Starts a test with the Workshop already up: the open request is only queued by the constructor,
// and the two frames let the menu act on it before the test clicks anything.
struct WorkshopRig : Hub {
    WorkshopRig() {
        shell->menu.queue(Request::open(Screen::Workshop));
        frame();
        frame();
    }
};

TEST(MenuWorkshop, VoicesOpensTheBankEditorOverTheWorkshopAndBackReturnsToIt) {
    WorkshopRig w;
    EXPECT_EQ(w.frame(), static_cast<std::uint8_t>(Screen::Workshop));
    EXPECT_TRUE(w.labelled("Voices: Preview · Import WAV"));
    // Planted so that the empty field checked after the click shows a reset, not merely a field
    // nobody had filled.
    w.shell->menu.bank_page.bank_name_field = "left over";
    w.click(tool(3));
    EXPECT_EQ(w.shell->page(), ShellPage::ResourceEditor);
    EXPECT_EQ(w.shell->shell.editor_kind, EditorKind::SoundBanks);
    EXPECT_TRUE(w.shell->menu.workshop_origin);
    EXPECT_TRUE(w.shell->menu.bank_page.bank_name_field.empty());       // the page opens fresh
    EXPECT_EQ(w.frame(), static_cast<std::uint8_t>(Screen::Workshop));  // drawn beneath the editor

    // Escape goes in with one frame and a second runs before the checks, so the return to the
    // Workshop has had time to settle.
    w.frame({ui::Event::key(ui::Key::Escape, true)});
    w.frame();
    EXPECT_EQ(w.shell->page(), ShellPage::Home);
    EXPECT_FALSE(w.shell->menu.workshop_origin);
    EXPECT_EQ(w.shell->menu.current_screen(), Screen::Workshop);
}

// Ids of the entries below the cards: 0 is the replays entry and 1 the resource viewer, numbered
// apart from the cards by their own text.
ui::Id entry(std::uint8_t n) { return ui::Id::from_text_and_byte("menu-workshop-entry", n); }

// Below the cards, "Resource viewer" opens the Library's resource viewer,
// whose Back returns to the Workshop.
TEST(MenuWorkshop, TheResourceViewerEntryOpensTheViewerAndBackReturnsToTheWorkshop) {
    WorkshopRig w;
    EXPECT_TRUE(w.labelled("Resource viewer"));
    w.click(entry(1));
    EXPECT_EQ(w.shell->page(), ShellPage::ResourceViewer);
    EXPECT_TRUE(w.shell->menu.workshop_origin);
    // The click has already changed the page; this further frame draws it, so the label check
    // looks at the viewer itself.
    w.frame();
    EXPECT_TRUE(w.labelled("Back")) << "the resource viewer's page is not drawn";
    // Goes back through the shell directly instead of by a key, and must leave the same state as
    // Escape does from the bank editor: Home, no workshop origin, the Workshop on screen.
    w.shell->go_back();
    w.frame();
    w.frame();
    EXPECT_EQ(w.shell->page(), ShellPage::Home);
    EXPECT_FALSE(w.shell->menu.workshop_origin);
    EXPECT_EQ(w.shell->menu.current_screen(), Screen::Workshop);
}

// "Replays" shows the saved replays chooser over the user's replays folder,
// listed afresh each time it opens; a second press hides it.
TEST(MenuWorkshop, TheReplaysEntryOpensTheSavedReplaysChooser) {
    WorkshopRig w;
    EXPECT_FALSE(w.labelled("Load replay"));
    w.storage.write("replays/replay-1-s1-0000.kxreplay", "KXREPLAY");
    // With this flag set the list counts as read, yet it lacks the new file. The chooser can show
    // the replay only if opening it lists the folder again.
    w.shell->saved_replays_listed = true;  // listed before the file came
    w.click(entry(0));
    w.frame();
    EXPECT_TRUE(w.labelled("Load replay"));
    // The list holds bare file names without the "replays/" folder, and the replay found is
    // selected without a click.
    EXPECT_EQ(w.shell->saved_replays, std::vector<std::string>{"replay-1-s1-0000.kxreplay"});
    EXPECT_EQ(w.shell->selected_replay, "replay-1-s1-0000.kxreplay");
    // The same entry is a toggle. The chooser is part of the Workshop and not a page of its own,
    // so the page is still Home after it closes.
    w.click(entry(0));
    w.frame();
    EXPECT_FALSE(w.labelled("Load replay"));
    EXPECT_EQ(w.shell->page(), ShellPage::Home);
}

TEST(MenuWorkshop, OptionsOpensItsSchemePageWithoutAPresetName) {
    WorkshopRig w;
    // An old name is planted because the page must open with no preset name at all; an empty
    // string would still count as a value and fail the check.
    w.shell->menu.scheme_page.preset_name = "Old";
    w.click(tool(2));
    EXPECT_EQ(w.shell->shell.editor_kind, EditorKind::Options);
    EXPECT_FALSE(w.shell->menu.scheme_page.preset_name.has_value());
}

// Calls the Workshop's host directly with the shell on the Setup page, since the case needs a card
// activated while Home is not the current page.
TEST(MenuWorkshop, ACardChosenAwayFromHomeOnlyRefuses) {
    Hub h;
    ui::Context ctx;
    std::vector<std::uint8_t> cues;
    std::optional<MenuNotice> notice;
    h.shell->shell.page = ShellPage::Setup;
    MenuFocus focus;
    const auto pass = [&](std::vector<ui::Event> events) {
        ui::RawInput raw;
        raw.screen_rect = testing::kWindow;
        raw.events = std::move(events);
        (void)ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            MenuFrame frame{u,     focus, h.shell->menu.animations, cues, notice, 16.0f, kDeviceKeyboard, 0.0, {}, {},
                            false, {}};
            focus.begin_frame(true, false, 0, false);  // the activate input on the focused card
            // Set after begin_frame, so the activate input of this frame meets the card whatever
            // begin_frame did with the focus.
            focus.current = tool(1);
            frontend::workshop_screen_host(*h.shell, frame, {{0, 0}, {1280, 800}});
        });
    };
    pass({});
    EXPECT_EQ(h.shell->page(), ShellPage::Setup);
    EXPECT_FALSE(h.shell->menu.workshop_origin);
    // The whole list is compared, so a second cue fails the test just as a missing one does.
    EXPECT_EQ(cues, std::vector<std::uint8_t>{6});
}

// One shell is taken through the states in order, and each step changes only what the next answer
// depends on. Moving a step changes what the later ones prove.
TEST(MenuResultsSource, AMissionAttemptOrAnAcceptedRoundHasASource) {
    Hub h;
    EXPECT_EQ(frontend::results_view_source(*h.shell), std::nullopt);  // Home
    h.shell->shell.page = ShellPage::Results;
    EXPECT_EQ(frontend::results_view_source(*h.shell), std::nullopt);  // no round record
    // On the Results page an attempt is enough for the Mission source; no match exists yet.
    h.shell->mission_state.attempt.emplace();
    EXPECT_EQ(frontend::results_view_source(*h.shell), ResultsSourceKind::Mission);

    // No mirror while an action replay is shown.
    struct Replaying final : desktop::HotseatRuntime {
        desktop::ActionReplayStatus action_replay_status() const override {
            desktop::ActionReplayStatus status;
            status.shown = true;
            return status;
        }
        bool action_replay_present() const override { return true; }
        void presentation_focus(bool) override {}
    };
    h.shell->active_match.emplace();
    h.shell->active_match->runtime = std::make_unique<Replaying>();
    // The mission attempt is still set, so the empty answer comes from the replay taking
    // precedence over it.
    EXPECT_EQ(frontend::results_view_source(*h.shell), std::nullopt);

    // A local round the series accepted, with its runtime still installed.
    struct Finished final : desktop::HotseatRuntime {
        bool action_replay_present() const override { return false; }
        void presentation_focus(bool) override {}
    };
    // The attempt is dropped first, or the Mission source could answer in place of the round.
    h.shell->mission_state.attempt.reset();
    h.shell->active_match->runtime = std::make_unique<Finished>();
    EXPECT_EQ(frontend::results_view_source(*h.shell), std::nullopt);  // no accepted result
    h.shell->active_match->accepted = desktop::MatchResult{0, 1, "Red wins.", 90};
    // The Round source is expected only once the match has an accepted result and the shell has a
    // session; the runtime alone gave nothing above.
    h.shell->shell.state.session.emplace();
    EXPECT_EQ(frontend::results_view_source(*h.shell), ResultsSourceKind::Round);
}

TEST(MenuSchemeRow, TheStepFollowsTheRangeAlone) {
    struct Case {
        std::int32_t min, max, step;
    };
    // The width of the range decides, not where it starts: -100..100 and 0..200 both span 200 and
    // step by 1, while 0..201 already steps by 5. A range of one value still has a step of 1,
    // never 0.
    for (const Case c : {Case{0, 100, 1}, Case{0, 200, 1}, Case{0, 201, 5}, Case{0, 1000, 10}, Case{0, 30000, 500},
                         Case{0, 100000, 1000}, Case{-100, 100, 1}, Case{5, 5, 1}})
        EXPECT_EQ(scheme_slider_step(c.min, c.max), c.step) << c.min << ".." << c.max;
}

TEST(MenuSchemeRow, StepsGoToTheNextMultipleAndStayInTheRange) {
    struct Case {
        std::int32_t min, max, value, direction, want;
    };
    // 0..1000 steps by 10, so 37 goes to 30 or 40, while 30, already a multiple, moves a whole
    // step. -1000..1000 spans 2000 and steps by 20, so -37 goes down to -40 and up to -20:
    // negative values must round down, not towards zero. A value outside the range comes back to
    // its edge, as 1500 stepped down gives 1000 and not 1490.
    for (const Case c : {
             Case{0, 1000, 37, -1, 30},
             Case{0, 1000, 37, 1, 40},
             Case{0, 1000, 30, -1, 20},
             Case{0, 1000, 30, 1, 40},
             Case{0, 1000, 1000, 1, 1000},  // at the maximum
             Case{0, 1000, 1500, -1, 1000},
             Case{0, 1000, 1500, 1, 1000},  // above it
             Case{0, 1000, -7, 1, 0},
             Case{0, 1000, 3, -1, 0},
             Case{-1000, 1000, -37, -1, -40},
             Case{-1000, 1000, -37, 1, -20},
         })
        EXPECT_EQ(step_scheme_slider(c.min, c.max, c.value, c.direction), c.want) << c.value << " by " << c.direction;
}

TEST(MenuSchemeRow, AChoiceStepsWithoutWrappingAndAMissingValueEntersAtAnEnd) {
    SchemeChoice choice{"Wind", "Low", 2, {{1, "Off"}, {2, "Low"}, {3, "High"}}};
    EXPECT_EQ(step_scheme_choice(choice, 1), 3);
    EXPECT_EQ(step_scheme_choice(choice, -1), 1);
    choice.value = 3;
    // No value, rather than the same one, tells the caller that the end is reached and nothing
    // changes.
    EXPECT_EQ(step_scheme_choice(choice, 1), std::nullopt);
    // 9 is not among the choices, so it has no neighbours: stepping back enters at the last
    // choice, 3, and stepping forward at the first, 1.
    choice.value = 9;
    EXPECT_EQ(step_scheme_choice(choice, -1), 3);
    EXPECT_EQ(step_scheme_choice(choice, 1), 1);
}

// One row drawn with the given keys pressed, focused from the start.
struct RowRun {
    // The row's answer, the cues it queued and the drawn shapes are kept together, since a test
    // may need to check more than one of them after the frame.
    SchemeValueRow row;
    std::vector<std::uint8_t> cues;
    ui::FrameOutput out;
};
// Runs a single frame without the router. The focus direction is worked out from the key events
// here, because this frame is built by hand and nothing else would supply it.
RowRun run_row(const SchemeValueControl& control, bool enabled, std::vector<ui::Event> events) {
    RowRun r;
    ui::Context ctx;
    MenuFocus focus;
    MenuAnimations animations;
    std::optional<MenuNotice> notice;
    const ui::Id id = ui::Id::from_text("row");
    focus.current = id;
    // The last key event wins, and a key other than left or right gives 0. The loop must come
    // before the events are moved into the raw input.
    std::int8_t direction = 0;
    for (const auto& e : events)
        if (const auto* k = e.get_if<ui::Event::KeyEvent>())
            direction = k->key == ui::Key::ArrowLeft ? -1 : k->key == ui::Key::ArrowRight ? 1 : 0;
    ui::RawInput raw;
    raw.screen_rect = testing::kWindow;
    raw.events = std::move(events);
    r.out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
        focus.begin_frame(false, false, direction, false);
        // The focus is set again after begin_frame, so that the direction reaches this row and no
        // other id.
        focus.current = id;
        MenuFrame frame{u, focus, animations, r.cues, notice, 16.0f, kDeviceKeyboard, 0.0, {}, {}, false, {}};
        r.row = scheme_value_row(frame, id, {{100, 100}, {700, 140}}, control, enabled);
    });
    return r;
}

TEST(MenuSchemeRow, TheMaximumRefusesAndADisabledRowIsFadedButShown) {
    // The value equals the maximum of 1000, so right has nowhere to go, while left takes one step
    // of 10 to 990.
    const SchemeSlider slider{"Turn time", "1000", 0, 1000, 1000};
    const RowRun right = run_row(slider, true, {ui::Event::key(ui::Key::ArrowRight, true)});
    EXPECT_FALSE(right.row.changed);
    EXPECT_TRUE(queued(right.cues, static_cast<std::uint8_t>(Cue::Refuse)));
    const RowRun left = run_row(slider, true, {ui::Event::key(ui::Key::ArrowLeft, true)});
    EXPECT_TRUE(left.row.changed);
    EXPECT_EQ(left.row.value, 990);
    EXPECT_TRUE(queued(left.cues, static_cast<std::uint8_t>(Cue::Step)));

    const RowRun faded = run_row(SchemeSlider{"Turn time", "45 s", 0, 100, 45}, false, {});
    // The alpha check sits inside a search; without this flag the test would pass when the value
    // is not drawn at all.
    bool shown = false;
    for (const auto& s : faded.out.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == "45 s") {
            shown = true;
            for (const auto& section : t->galley->job->sections) EXPECT_LT(section.format.color.a, 128);
        }
    EXPECT_TRUE(shown);
}

TEST(MenuSchemeRow, ResetsPutTheDefaultsBack) {
    SchemePageState scheme;
    // Fields are filled with values unlike the defaults, so a reset that skips one of those
    // checked below shows up.
    scheme.preset_name = "Mine";
    scheme.tab = 2;
    scheme.status = "busy";
    scheme.asking = true;
    scheme.weapon_row = 7;
    reset_scheme_page(scheme, true);
    EXPECT_EQ(scheme.preset_name, "Default");
    EXPECT_EQ(scheme.tab, 0u);
    EXPECT_FALSE(scheme.asking);
    EXPECT_EQ(scheme.weapon_row, 0);
    // The second reset starts from the name "Default" left by the first, and so shows that false
    // removes a name and does not just leave it alone.
    reset_scheme_page(scheme, false);
    EXPECT_FALSE(scheme.preset_name);
    BankPageState bank;
    bank.bank_name_field = "voices";
    bank.picked_wav = "a.wav";
    bank.catalogue_requested = true;
    reset_bank_page_state(bank);
    EXPECT_TRUE(bank.bank_name_field.empty());
    EXPECT_FALSE(bank.picked_wav);
    EXPECT_FALSE(bank.catalogue_requested);
}

}  // namespace
}  // namespace kx::client::menu
