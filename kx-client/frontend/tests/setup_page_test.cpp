// The original-look local setup: the roster's clicks and kelbo limits, the
// dialog's rectangles and context requests, the setup page drawn by the
// frame router from in-memory bundles and team records (Start's states, the
// trackbars, the roster rows, sorting and the frozen page while the
// landscape is prepared), and teams added and Start pressed in the program's
// frame reaching the match preparation.

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/menu_panel_install.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/formats/team.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::ShellPage;
using frontend_menu::MenuAssets;
using frontend_menu::MenuImage;
using Slots = team_import::TeamSelectors;

// SetupRig's frames and the context menu test lay out on this screen, and the fixed positions
// expected below depend on its size: (1000 − 636) / 2 is 182, and (700 − 431) / 2 is 134.5, held
// in kFrame as 134.
constexpr ui::Rect kSetupScreen{{0, 0}, {1000, 700}};
// The origin of the setup page's 636 × 431 dialog area, centred in the
// screen; the dialog without a template lies 3 × 25 points inside it.
constexpr ui::Pos2 kFrame{182, 134};

// A blank picture with four zero bytes per pixel; the tests depend on its id and size, not its
// content. The width is widened to std::size_t before the product, so the byte count is not
// computed in int.
MenuImage picture(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

// Teams T0, T1, ...; the computer teams carry the given control field.
std::vector<std::uint8_t> pool(std::size_t count, std::uint32_t cpu = 0, std::size_t humans = 100) {
    // Index i decides the kind: the first `humans` records get control word 0 and the rest get
    // `cpu`. With pool(8, 50, 0) all eight teams carry 50, while the default of 100 humans leaves
    // a small pool entirely human.
    std::vector<testkit::TeamRecordFields> records;
    for (std::size_t i = 0; i < count; ++i) {
        testkit::TeamRecordFields f;
        f.team_name = "T" + std::to_string(i);
        f.cpu_word = i < humans ? 0 : cpu;
        records.push_back(f);
    }
    return testkit::write_team_pool(records);
}

// The pages with the ready flag the test chooses; the setup host is the real one.
class ReadyPages final : public FramePages {
public:
    // Reads `ready` at the time of the call, so a test can change the flag after the rig is built
    // and before its first frame.
    std::optional<std::uint8_t> restore_last_setup(desktop::DesktopShell&) override { return ready; }
    std::uint8_t ready = 1;
};

// A desktop shell on the setup page, driven one frame at a time. Each frame's output replaces
// `last`, and the lookup helpers search `last`, so a test has to draw a frame before it can find
// or click a widget.
struct SetupRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    // Shared with shell->frontend.pages, so a change made through this pointer reaches the pages
    // the shell uses.
    std::shared_ptr<ReadyPages> pages = std::make_shared<ReadyPages>();
    ui::Context ctx;
    ui::FrameOutput last;
    double time = 0.0;

    // `teams`, `cpu` and `humans` are handed to pool(); `engine` chooses between a shell with the
    // normal match and a plain one that cannot play a match.
    explicit SetupRig(std::size_t teams = 8, std::uint32_t cpu = 0, std::size_t humans = 100, bool engine = true) {
        auto env = rig.environment(std::unexpected(std::string("none")), {}, {});
        shell = engine ? desktop::DesktopShell::new_with_normal_match(std::nullopt, std::move(env))
                       : std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->frontend.pages = pages;
        // node() finds widgets in the accessibility update of a frame and returns null when there
        // is none, so this has to be on before the first frame.
        ctx.set_accessibility_active(true);
        MenuAssets assets;
        assets.images = {picture(227, 40, 30), picture(248, 4, 4), picture(235, 70, 88), picture(237, 70, 88),
                         picture(236, 70, 88)};
        install_menu_panel(*shell, ctx, std::make_shared<const MenuAssets>(std::move(assets)), "ready");
        // These two steps lead to the setup page, in this order; the teams are imported after
        // them.
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        // With zero teams the import is skipped, so a test can import records it has edited
        // itself. Otherwise the pool is filled while kNoTeams leaves the roster empty.
        if (teams > 0) {
            EXPECT_TRUE(shell->shell.import_teams(pool(teams, cpu, humans), team_import::kNoTeams));
        }
    }
    // Runs one whole frame with the given events. An empty call still matters: it redraws the page
    // and refreshes `last` after the state was changed directly.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = kSetupScreen;
        // The clock advances 20 ms per frame and never stands still, so a press and its release
        // get different times.
        raw.time = time += 0.02;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { draw_frontend_frame(*shell, u); });
    }
    // Searches labels first and plain text second, so a named widget wins over a text with the
    // same words. The pointer refers into `last` and is invalid after the next frame().
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        // A button's name is its label; a label's text is its value.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.value == label) return &n;
        return nullptr;
    }
    // Gives nothing both when the label is missing and when its node has no bounds, so comparing
    // the result with a rectangle fails in either case.
    std::optional<ui::Rect> bounds(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (n == nullptr || !n->bounds) return std::nullopt;
        return ui::Rect{{static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)},
                        {static_cast<float>(n->bounds->right), static_cast<float>(n->bounds->bottom)}};
    }
    // Takes the position from the frame drawn before, so the widget must already be on the page. A
    // failed ASSERT_TRUE leaves this helper but not the test that called it, which carries on with
    // its next line.
    void click(std::string_view label, ui::PointerButton button = ui::PointerButton::Primary) {
        const std::optional<ui::Rect> at = bounds(label);
        ASSERT_TRUE(at) << label;
        // Near the left edge: a wide cell may run past its list's clip.
        const ui::Pos2 p{at->min.x + 6.0f, at->center().y};
        // The pointer is moved to the spot ahead of the press, and the release comes a frame
        // later, so the page sees a press and a release in two separate passes.
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, button, true)});
        frame({ui::Event::button(p, button, false)});
        frame();  // the page as the click left it
    }
    // Focuses the widget by clicking it, then presses the key.
    void press_on(std::string_view label, ui::Key key) {
        click(label);
        frame({ui::Event::key(key, true)});
        frame({ui::Event::key(key, false)});
    }
};

// ---- the roster ----

TEST(SetupRoster, AClickAddsOrRemovesATeamWithinTheKelboLimits) {
    // Slots hold pool indices from the front, with -1 for a free place. Short count lists are
    // filled up with zeros, so {8, 8} stands for {8, 8, 0, 0, 0, 0}.
    struct Case {
        const char* name;
        Slots slots;
        KelboCounts counts;
        std::uint32_t click;
        Slots want_slots;
        KelboCounts want_counts;
        std::string message;
    };
    const Slots none = team_import::kNoTeams;
    const Slots six{0, 1, 2, 3, 4, 5};
    // Adding gives the first team one kelbo and can lower the others: a third team beside 8 and 8
    // brings each to 6, which makes 18 in all, as do six teams of 3. Removing closes the gap in
    // the slots and drops a count: removing 7 from {3, 7, 1} leaves {3, 1}.
    const std::vector<Case> cases{
        {"added to an empty roster", none, {}, 5, {5, -1, -1, -1, -1, -1}, {1, 0, 0, 0, 0, 0}, ""},
        {"removed from the middle",
         {3, 7, 1, -1, -1, -1},
         {4, 4, 4},
         7,
         {3, 1, -1, -1, -1, -1},
         {4, 4, 0, 0, 0, 0},
         ""},
        {"a third team beside two of eight", {0, 1, -1, -1, -1, -1}, {8, 8}, 2, {0, 1, 2, -1, -1, -1}, {6, 6, 6}, ""},
        {"a sixth team of three", {0, 1, 2, 3, 4, -1}, {3, 3, 3, 3, 3}, 5, six, {3, 3, 3, 3, 3, 3}, ""},
        {"a seventh team",
         six,
         {3, 3, 3, 3, 3, 3},
         6,
         six,
         {3, 3, 3, 3, 3, 3},
         "All six team slots are occupied. Remove a team first."},
        {"a team gone from the pool",
         {0, 1, -1, -1, -1, -1},
         {4, 4},
         8,
         {0, 1, -1, -1, -1, -1},
         {4, 4},
         "This team is no longer in the setup pool."},
        {"the last team removed", {2, -1, -1, -1, -1, -1}, {4}, 2, none, {}, ""},
    };
    for (const Case& c : cases) {
        SetupRig r;
        ASSERT_TRUE(r.shell->shell.select_imported_teams(c.slots)) << c.name;
        // Set directly after the selection, so each case starts from exactly the counts in its
        // row.
        r.shell->match_options.revivo_per_team = c.counts;
        // A marker that shows what the click did to the notice: a successful add or remove clears
        // it, and a refused click replaces it with the reason.
        r.shell->setup_notice = "old";
        setup_roster(*r.shell, c.click);
        EXPECT_EQ(r.shell->shell.team_selectors, c.want_slots) << c.name;
        EXPECT_EQ(r.shell->match_options.revivo_per_team, c.want_counts) << c.name;
        EXPECT_EQ(r.shell->setup_notice, c.message.empty() && c.want_slots == c.slots ? "old" : c.message) << c.name;
    }
}

// Team 2 would be added and team 0 removed, so both directions of the click are covered. The
// refusal is silent: the notice stays empty too.
TEST(SetupRoster, AClickDuringATerrainOperationChangesNothing) {
    SetupRig r;
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, -1, -1, -1, -1}));
    r.shell->match_options.revivo_per_team = {4, 4};
    // Setting the kind is enough to make the setup count a terrain operation as pending; no job is
    // started here.
    r.shell->terrain.pending.kind = desktop::TerrainOperationKind::NamedRead;
    r.shell->setup_notice.clear();
    setup_roster(*r.shell, 2);
    setup_roster(*r.shell, 0);
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(r.shell->match_options.revivo_per_team, (KelboCounts{4, 4}));
    EXPECT_TRUE(r.shell->setup_notice.empty());
}

// At least two places are filled even for a single team: one team at 3 gives {3, 3, 0, 0, 0, 0},
// and three teams at 5 give {5, 5, 5, 0, 0, 0}.
TEST(SetupRoster, UniformCountsFillTheSelectedTeams) {
    for (std::size_t n = 1; n <= 6; ++n) {
        const KelboCounts counts = uniform_kelbo_counts(n, 3);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(counts[k], k < std::max<std::size_t>(n, 2) ? 3 : 0) << n << k;
    }
    EXPECT_EQ(uniform_kelbo_counts(3, 5), (KelboCounts{5, 5, 5, 0, 0, 0}));
    EXPECT_EQ(uniform_kelbo_counts(1, 4), (KelboCounts{4, 4, 0, 0, 0, 0}));
}

// ---- rectangles and context requests ----

TEST(SetupListRect, WithoutATemplateTheFixedTableAndWithOneTheFallback) {
    ui::Context ctx;
    ctx.run_ui(ui::RawInput{}, [&](ui::Ui& u) {
        (void)u;
        const SetupLayout fixed{Layout(std::nullopt, ui::Pos2{13, 35}), {10, 10}, false};
        EXPECT_EQ(setup_list_rect(fixed, 1066), ui::Rect::from_min_size({560, 254}, {70, 88}));
        EXPECT_EQ(setup_list_rect(fixed, 1032), ui::Rect::from_min_size({27, 238}, {524, 117}));
        // A template holding only the roster: 1299 falls back to (193, 100, 16, 22) units.
        frontend_menu::DialogTemplate dialog;
        dialog.rect = {0, 0, 419, 199};
        // Only the roster has an entry, so asking for 1299 below has to use its fallback.
        dialog.control_rects[1033] = {13, 11, 185, 71};
        const SetupLayout templ{Layout(dialog, ui::Pos2{13, 35}), {10, 10}, true};
        // The expected numbers follow from 1.5 points per unit across and 1.625 down, with halves
        // rounded up: 193 gives 289.5, so 290; 100 gives 162.5, so 163; 16 gives 24; and 22 gives
        // 35.75, so 36. The origin (13, 35) is then added to the corner.
        EXPECT_EQ(setup_list_rect(templ, 1299), ui::Rect::from_min_size({13 + 290, 35 + 163}, {24, 36}));
    });
}

TEST(ContextMenuRequest, KeysRequestsAndClicksAreConsumedOnce) {
    ui::Context ctx;
    const ui::Id id = ui::Id::from_text("row");
    // Captured by reference in `run`, so switching it on makes the following frames ask a second
    // time for the same response.
    bool twice = false;
    // Draws one frame with a single row and asks whether its context menu is wanted. `answers`
    // adds up across calls until the test resets it, while the two key counts are overwritten by
    // each call.
    const auto run = [&](std::vector<ui::Event> events, bool enabled, bool focus, int& answers, std::uint32_t& left_f10,
                         std::uint32_t& left_f2) {
        ui::RawInput raw;
        raw.screen_rect = kSetupScreen;
        raw.events = std::move(events);
        ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            const ui::Rect rect{{10, 10}, {110, 30}};
            ui::UiOptions options;
            options.disabled = !enabled;
            options.max_rect = rect;
            ui::Ui row = u.new_child(options);
            const ui::Response r = row.interact(rect, id, ui::Sense::clickable());
            // Focus is asked for in a frame of its own before any key is sent, because the keys
            // are meant for the focused row.
            if (focus) r.request_focus();
            answers += context_menu_requested(u.ctx(), r) ? 1 : 0;
            if (twice) answers += context_menu_requested(u.ctx(), r) ? 1 : 0;
            // Counts the presses left after the request was answered. A count of 0 means the
            // request took the key, and 1 means it is still there for others.
            u.ctx().with_input([&](ui::InputState& in) {
                left_f10 = in.count_and_consume_key(ui::Modifiers::shift_only(), ui::Key::F10);
                left_f2 = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::F2);
            });
        });
    };
    int answers = 0;
    std::uint32_t f10 = 0, f2 = 0;
    run({}, true, true, answers, f10, f2);  // focus the row
    // Both keys arrive in one frame but give a single answer, so one call takes one key and not
    // every key that could open the menu.
    run({ui::Event::key(ui::Key::F2, true), ui::Event::key(ui::Key::F10, true, ui::Modifiers::shift_only())}, true,
        false, answers, f10, f2);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(f10, 1u);  // only F2 was taken: Shift+F10 stayed for the next caller
    EXPECT_EQ(f2, 0u);
    // Two requests for the widget count once, and both are gone.
    answers = 0;
    twice = true;
    // The first call must take both requests: if one were left, the second call in the same frame
    // would answer again and the count would be 2.
    run({ui::Event::accessibility(id, ui::action::kShowContextMenu),
         ui::Event::accessibility(id, ui::action::kShowContextMenu)},
        true, false, answers, f10, f2);
    EXPECT_EQ(answers, 1);
    twice = false;
    // A disabled widget: never, and F2 stays in the input.
    answers = 0;
    // The click is spread over two frames, press here and release below, and `answers` is not
    // reset between them, so the final zero covers both. F2 is checked in between because the next
    // run overwrites its count.
    run({ui::Event::key(ui::Key::F2, true), ui::Event::pointer_moved({20, 20}),
         ui::Event::button({20, 20}, ui::PointerButton::Secondary, true)},
        false, false, answers, f10, f2);
    EXPECT_EQ(f2, 1u);
    run({ui::Event::button({20, 20}, ui::PointerButton::Secondary, false)}, false, false, answers, f10, f2);
    EXPECT_EQ(answers, 0);
}

// ---- the page through the router ----

TEST(OriginalSetupPage, WithoutATemplateTheDialogKeepsItsFixedArrangement) {
    // The rig's assets hold pictures and no dialog template, so this page uses the fixed
    // arrangement.
    SetupRig r;
    r.frame();
    EXPECT_EQ(r.shell->frontend.drawn_screen, kNoScreenDrawn);
    const std::optional<ui::Rect> dialog = r.bounds("Game controls dialog");
    ASSERT_TRUE(dialog);
    // With kFrame at (182, 134) the dialog starts at (185, 159). The roster starts 20 points
    // further right and down, at (205, 179).
    EXPECT_EQ(*dialog, ui::Rect::from_min_size(kFrame + ui::Vec2{3, 25}, {629, 323}));
    EXPECT_EQ(r.bounds("Selected team roster"), ui::Rect::from_min_size(kFrame + ui::Vec2{23, 45}, {276, 113}));
    // Empty roster: Start is disabled.
    const ui::AccessNode* start = r.node("Start match");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->disabled);
}

TEST(OriginalSetupPage, StartIsEnabledAndHintedByTeamsReadinessAndPreparation) {
    // One row sets up the rig, the roster and the flags, then names the label the start button
    // must carry and whether it can be pressed.
    struct Case {
        const char* name;
        Slots slots;
        std::size_t humans;  // the first teams of the pool are human
        bool engine;
        std::uint8_t ready;
        bool preparing;
        std::string_view label;
        bool enabled;
    };
    // A single human team turns the button into Missions, which is enabled even when the data is
    // not ready. A single computer team keeps the match label and stays disabled. A running
    // preparation disables both forms.
    const std::vector<Case> cases{
        {"two teams ready", {0, 1, -1, -1, -1, -1}, 100, true, 1, false, "Start match", true},
        {"two teams not ready", {0, 1, -1, -1, -1, -1}, 100, true, 0, false, "Start match", false},
        {"no match play", {0, 1, -1, -1, -1, -1}, 100, false, 1, false, "Start match", false},
        {"a preparation running", {0, 1, -1, -1, -1, -1}, 100, true, 1, true, "Start match", false},
        {"one human team", {0, -1, -1, -1, -1, -1}, 100, true, 0, false, "Missions", true},
        {"one human team while preparing", {0, -1, -1, -1, -1, -1}, 100, true, 1, true, "Missions", false},
        {"one computer team", {0, -1, -1, -1, -1, -1}, 0, true, 1, false, "Start match", false},
    };
    for (const Case& c : cases) {
        // Computer teams get control word 50. With `humans` at 0, team 0 is a computer team; at
        // 100 all eight are human.
        SetupRig r(8, 50, c.humans, c.engine);
        ASSERT_TRUE(r.shell->shell.select_imported_teams(c.slots)) << c.name;
        r.shell->match_options.revivo_per_team = uniform_kelbo_counts(2, 4);
        r.pages->ready = c.ready;
        // An empty preparation is enough, since its presence marks one as running.
        if (c.preparing) r.shell->match_preparation.emplace();
        r.frame();
        const ui::AccessNode* start = r.node(c.label);
        ASSERT_NE(start, nullptr) << c.name;
        EXPECT_EQ(!start->disabled, c.enabled) << c.name;
    }
    // For a disabled button the reason depends on the team count and on whether matches can be
    // played: one team asks for more teams, two teams wait for data, and two teams without match
    // play get the notice about that.
    EXPECT_EQ(start_match_hint(false, 1, true),
              "Choose one human team for Missions, or at least two teams for a local match.");
    EXPECT_EQ(start_match_hint(false, 2, true), "Finish preparing data before starting the match.");
    EXPECT_EQ(start_match_hint(false, 2, false), "Match play is not implemented yet. Your setup remains editable.");
    EXPECT_EQ(start_match_hint(true, 2, true), "Start the match using the selected teams, landscape and schemes.");
}

TEST(OriginalSetupPage, TheKelboTrackbarRunsToTheLimitForTheTeamCount) {
    // Only the counts of the selected teams are compared, so {5, 5, 0} with two teams reads 5
    // despite the zero. With no team selected the first count is shown.
    EXPECT_EQ(kelbo_count_text(KelboCounts{6, 3}, 2), "Mixed");
    EXPECT_EQ(kelbo_count_text(KelboCounts{5, 5, 0}, 2), "5");
    EXPECT_EQ(kelbo_count_text(KelboCounts{4}, 0), "4");
    struct Case {
        Slots slots;
        std::uint8_t limit;
    };
    for (const Case& c : {Case{{0, 1, 2, -1, -1, -1}, 6}, Case{{0, 1, 2, 3, 4, 5}, 3}}) {
        SetupRig r;
        ASSERT_TRUE(r.shell->shell.select_imported_teams(c.slots));
        // All six places start at 1, so End must raise the selected teams to the limit and also
        // clear the places behind them: three teams go from {1, 1, 1, 1, 1, 1} to {6, 6, 6, 0, 0,
        // 0}.
        r.shell->match_options.revivo_per_team = uniform_kelbo_counts(6, 1);
        r.frame();
        r.press_on("Revivo in team", ui::Key::End);
        const std::size_t n = selected_team_count(*r.shell);
        EXPECT_EQ(r.shell->match_options.revivo_per_team, uniform_kelbo_counts(n, c.limit));
    }
}

TEST(OriginalSetupPage, TheVictoriesTrackbarStopsAtNine) {
    SetupRig r;
    r.frame();
    r.press_on("Victories required", ui::Key::End);
    EXPECT_EQ(r.shell->frontend.setup.victories_required, 9);
    // The trackbar still has the focus from press_on, so the key reaches it without another click.
    // At 9 a step to the right changes nothing, and Home goes to the lower end, 1.
    r.frame({ui::Event::key(ui::Key::ArrowRight, true)});
    EXPECT_EQ(r.shell->frontend.setup.victories_required, 9);
    r.frame({ui::Event::key(ui::Key::Home, true)});
    EXPECT_EQ(r.shell->frontend.setup.victories_required, 1);
}

TEST(OriginalSetupPage, RosterIconsFollowTheControlField) {
    // The pairs sit on both sides of each boundary: 0 has its own frame, 1 to 33 give frame 1, 34
    // to 66 frame 2 and 67 to 100 frame 3. A negative field has no icon.
    const std::vector<std::pair<std::int32_t, std::optional<std::uint32_t>>> cases{
        {0, 0}, {1, 1}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {100, 3}, {-1, std::nullopt}};
    for (const auto& [control, frame] : cases) EXPECT_EQ(roster_icon_frame(control), frame) << control;
}

TEST(OriginalSetupPage, RosterRowsRemoveOnClickAndOpenTheEditorOnRightClick) {
    SetupRig r;
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, 2, -1, -1, -1}));
    r.shell->match_options.revivo_per_team = {4, 4, 4};
    r.frame();
    r.click("Remove team T1");
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{0, 2, -1, -1, -1, -1}));
    // T2 has moved up to the second slot by now. The right click must leave the roster alone and
    // report pool index 2, not the slot position 1.
    r.click("Remove team T2", ui::PointerButton::Secondary);
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{0, 2, -1, -1, -1, -1}));
    EXPECT_EQ(r.shell->shell.page, ShellPage::SetupEditor) << r.shell->setup_notice;
    EXPECT_EQ(r.shell->frontend.setup.last_edited_kind, kExistingPoolTeam);
    EXPECT_EQ(r.shell->frontend.setup.last_edited_index, 2u);
}

// The widgets stay on the page while it is frozen, since click() fails when it cannot find one.
// The inputs try a removal, an addition, a trackbar change and the landscape picture, and none may
// change the setup or write a notice.
TEST(OriginalSetupPage, WhileTheLandscapeIsPreparedInputsAreIgnored) {
    SetupRig r;
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, -1, -1, -1, -1}));
    r.shell->match_options.revivo_per_team = {4, 4};
    r.shell->terrain.pending.kind = desktop::TerrainOperationKind::NamedRead;
    r.shell->setup_notice.clear();
    r.frame();
    r.click("Remove team T1");
    r.click("Add team T3");
    r.press_on("Revivo in team", ui::Key::End);
    r.click("Choose terrain");
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(r.shell->match_options.revivo_per_team, (KelboCounts{4, 4}));
    EXPECT_TRUE(r.shell->setup_notice.empty());
}

// The landscape picture regenerates the original landscape from the data
// folder's start library; the setup keeps its landscape meanwhile.
TEST(OriginalSetupPage, TheTerrainPictureRegeneratesTheOriginalLandscape) {
    SetupRig r;
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir / "game"));
    r.shell->data_directory = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits).value();
    r.shell->data_folder = dir / "game";
    // Set after data_directory, because the pair stores the directory the shell holds at this
    // moment.
    r.shell->frontend.built_for = {r.shell->data_directory, r.shell->folder_choice_count};
    r.shell->settings.artwork_attempted = true;  // the rig's artwork stands for the folder's
    // A constant clock keeps the result independent of the time at which the test runs.
    r.shell->frontend.demo.wall_clock = [] { return std::int64_t{1'000'000}; };
    r.shell->setup_notice.clear();
    // The schemes the boxes show load into the setup first.
    for (int i = 0; i < 4; ++i) {
        // Drawing the page can ask for a new job once the last one has ended, so frames and waits
        // alternate instead of waiting once.
        r.frame();
        desktop::testing::wait_for_job(*r.shell, r.ctx);
    }
    r.frame();
    r.click("Choose terrain");
    EXPECT_EQ(r.shell->terrain.pending.kind, desktop::TerrainOperationKind::SetupLibraryImport)
        << r.shell->setup_notice;
    EXPECT_TRUE(r.shell->terrain.regeneration_pending);
    EXPECT_EQ(r.shell->file_names.scene_terrain, "Data/land.dat");
    // The test ends at the request and does not need the landscape itself. `dir` is declared after
    // the rig and is destroyed before it, so the job must have ended before the folder goes away.
    r.shell->cancel_terrain_regeneration();
    desktop::testing::wait_for_job(*r.shell, r.ctx);
}

// Rows of the available teams, top to bottom, by name.
std::vector<std::string> row_order(const SetupRig& r, std::size_t teams) {
    // Reads the order from the screen, not from the sort state: rows are sorted by their top edge
    // in the last drawn frame. A team without a drawn row is left out, so the result can be
    // shorter than `teams`.
    std::vector<std::pair<float, std::string>> rows;
    for (std::size_t i = 0; i < teams; ++i) {
        const std::string name = "T" + std::to_string(i);
        if (const auto b = r.bounds("Add team " + name)) rows.emplace_back(b->min.y, name);
    }
    std::ranges::sort(rows);
    std::vector<std::string> names;
    for (auto& [y, name] : rows) names.push_back(name);
    return names;
}

TEST(OriginalSetupPage, SortingIsStableAndSurvivesReopening) {
    // Points: T1 30, T3 30, T0 10, T2 0 — equal ranks keep pool order.
    std::vector<std::uint8_t> teams = pool(4);
    // Writes a little-endian word into the raw record of one team, at team × record size + offset.
    // This has to happen before the import below.
    const auto set = [&](std::size_t team, std::size_t offset, std::uint32_t v) {
        base::store_u32le(teams.data() + team * formats::kTeamRecordSize + offset, v);
    };
    set(0, team_library::kPointsOffset, 10);
    set(1, team_library::kPointsOffset, 30);
    set(3, team_library::kPointsOffset, 30);
    set(2, team_library::kGamesWonOffset, 5);
    // Starts without teams, so that the edited records are the first ones imported.
    SetupRig r(0);
    ASSERT_TRUE(r.shell->shell.import_teams(teams, team_import::kNoTeams));
    r.frame();
    EXPECT_EQ(row_order(r, 4), (std::vector<std::string>{"T0", "T1", "T2", "T3"}));
    // Points sort from high to low. T1 and T3 tie at 30 and keep their pool order, followed by T0
    // with 10 and T2 with 0.
    r.click("Sort available teams by Points");
    EXPECT_EQ(row_order(r, 4), (std::vector<std::string>{"T1", "T3", "T0", "T2"}));
    // T2 alone has wins, 5 of them, and the other three tie at zero, so only the first row is
    // checked.
    r.click("Sort available teams by Won");
    EXPECT_EQ(row_order(r, 4).front(), "T2");
    r.click("Sort available teams by Points");
    // Leaving the setup and coming back keeps the column.
    ASSERT_TRUE(r.shell->shell.back());
    // Another page is drawn in between, so the chosen column has to outlive a frame in which the
    // setup is absent.
    r.frame();
    ASSERT_NE(r.shell->shell.page, ShellPage::Setup);
    ASSERT_TRUE(r.shell->shell.hotseat());
    r.frame();
    EXPECT_EQ(row_order(r, 4), (std::vector<std::string>{"T1", "T3", "T0", "T2"}));
}

TEST(OriginalSetupPage, LibraryStatisticsComeFromTheOneMatchingRecord) {
    const std::vector<std::uint8_t> teams = pool(2);
    // Both spans look into `teams`, which therefore must not be resized while they are in use.
    const std::span<const std::uint8_t> t0(teams.data(), formats::kTeamRecordSize);
    const std::span<const std::uint8_t> t1(teams.data() + formats::kTeamRecordSize, formats::kTeamRecordSize);
    // The library's T0 differs in every statistics field, 376 and 380 included.
    std::vector<std::uint8_t> library_t0(t0.begin(), t0.end());
    // Seven fields are set to 7 in the library copy. The record must still count as the same team,
    // so a difference in these fields may not prevent the match.
    for (const std::size_t offset : {360u, 364u, 376u, 380u, 400u, 404u, 408u})
        base::store_u32le(library_t0.data() + offset, 7);
    // T1 matches two library records and keeps its own values.
    std::vector<std::uint8_t> library_t1a(t1.begin(), t1.end()), library_t1b(t1.begin(), t1.end());
    base::store_u32le(library_t1a.data() + 408, 50);
    base::store_u32le(library_t1b.data() + 408, 60);
    const std::vector<std::span<const std::uint8_t>> library{library_t0, library_t1a, library_t1b};
    // The statistics go into a returned copy. `teams` keeps its values, which is why t1 can serve
    // below as the untouched record.
    const std::vector<std::uint8_t> view = pool_with_library_statistics(teams, library);
    for (const std::size_t offset : {360u, 364u, 376u, 380u, 400u, 404u, 408u})
        EXPECT_EQ(base::load_u32le(view.data() + offset), 7u) << offset;
    // Two candidates make the match ambiguous, so T1 takes neither 50 nor 60 and its whole record
    // stays byte for byte the same.
    EXPECT_TRUE(std::equal(view.begin() + formats::kTeamRecordSize, view.end(), t1.begin()));
}

// ---- the running path ----

TEST(OriginalSetupPage, AFreshSetupStartsWithTheSchemesItsBoxesShow) {
    // Declared before the rig, so the folder is removed only after the shell that reads from it
    // has been destroyed.
    testkit::TempDir dir;
    const auto root = dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root).has_value());
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory.has_value());
    SetupRig r;
    // The shell gets other pages on the next line, so the ready flag no longer plays a part and
    // this test must not use r.pages.
    r.pages = nullptr;
    r.shell->frontend.pages = std::make_shared<FramePages>();  // the program's own pages
    r.shell->data_directory = *directory;
    r.shell->frontend.built_for = {r.shell->data_directory, r.shell->folder_choice_count};
    // The program's own services: the saved-teams job the setup asks for ends.
    r.shell->services = std::make_shared<desktop::ShellServices>();
    // Draws at least one frame, then repeats until `done` holds or two minutes have passed.
    // Running out of time is not reported here; the checks after each call catch it. `done` runs
    // after the frame, so it sees the fresh output.
    const auto settle = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        do {
            r.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (!done() && std::chrono::steady_clock::now() < deadline);
    };
    // Waits for the source worker as well as the data job, so that the clicks below meet a settled
    // page.
    settle([&] { return r.shell->source_worker.idle() && !r.shell->data_job_running; });
    r.click("Add team T0");
    r.click("Add team T1");
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{0, 1, -1, -1, -1, -1})) << r.shell->setup_notice;
    // The second team joins with the same single kelbo that the first one received.
    EXPECT_EQ(r.shell->match_options.revivo_per_team, (KelboCounts{1, 1}));
    // Ready once every data job the setup asked for has ended.
    settle([&] { return r.node("Start match") != nullptr && !r.node("Start match")->disabled; });
    // What the scheme boxes show is what the setup holds: the fresh
    // setup's boxes name the folder's schemes, and the lists stay closed.
    EXPECT_EQ(r.node("Option scheme") ? r.node("Option scheme")->value : std::nullopt, "Revivo.opt");
    EXPECT_EQ(r.node("Weapon scheme") ? r.node("Weapon scheme")->value : std::nullopt, "Revivo.wep");
    EXPECT_TRUE(r.shell->shell.option_bytes) << r.shell->data_notice;
    EXPECT_TRUE(r.shell->shell.weapon_scheme) << r.shell->data_notice;
    r.click("Start match");
    // Pressing the button only begins the preparation; the match itself does not exist until the
    // ticks below have finished it.
    EXPECT_TRUE(r.shell->frontend.setup.start_notice.empty()) << r.shell->frontend.setup.start_notice;
    EXPECT_TRUE(r.shell->match_preparation.has_value()) << r.shell->setup_notice;
    // The preparation finds both schemes and the match begins.
    settle([&] {
        // This condition also does work: frame() only draws, and the tick moves the preparation
        // forward, once per round of settle().
        desktop::hotseat_tick(*r.shell, r.ctx);  // the logic pass of the program's frame
        return !r.shell->match_preparation;
    });
    EXPECT_TRUE(r.shell->active_match) << r.shell->setup_notice;
    EXPECT_EQ(r.shell->shell.page, ShellPage::Match) << r.shell->setup_notice;
}

// Each text the setup draws is read by the screen reader.
TEST(OriginalSetupPage, EveryTextThePageDrawsHasANode) {
    SetupRig r;
    r.frame();
    r.frame();
    // Adds one failure per text, so a single run names every text without a node.
    for (const std::string& missing : ui::testing::texts_without_nodes(r.last))
        ADD_FAILURE() << missing << " has no node";
}

}  // namespace
}  // namespace kx::client::frontend
