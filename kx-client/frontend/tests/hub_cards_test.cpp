// The hub's home cards and library buttons: the screen a click leads to,
// the one-shot focus marks and the card list the home page reads.
#include "kx/client/desktop/hub_cards.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/hub_page.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/quick_setup.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::DesktopPage;

// Drives one shell and one UI context frame by frame. Each frame() replaces `last`, and node,
// click and bounds read the accessibility tree from it, so draw a frame before calling them. A
// test assigns `page` to draw something other than the four cards.
struct CardRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    float width = 800.0f;
    float height = 300.0f;
    // The closure reads `shell` when a frame runs, so it may be set up here before the constructor
    // creates the shell. It holds `this`, so a rig has to stay where it was constructed.
    std::function<void(ui::Ui&)> page = [this](ui::Ui& u) {
        for (std::uint8_t i = 0; i < 4; ++i) hub_card(*shell, u, i, 300.0f);
    };

    CardRig() {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        // The lookups walk accessibility_update, so the tree is switched on before the first
        // frame.
        ctx.set_accessibility_active(true);
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        // The rectangle is built anew for each frame, so a test may set width or height after
        // construction and the next frame uses it.
        raw.screen_rect = {{0, 0}, {width, height}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { page(u); });
    }
    // Returns the first node whose label matches exactly, or nullptr. The pointer refers into
    // `last` and ends with the next frame().
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    // Clicks at the place the node had in the latest frame, with press and release in separate
    // frames. The assertions leave just this helper when they fail; the calling test goes on.
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        ASSERT_TRUE(n->bounds);
        // The point lies 4 points inside the top left corner: a node at left 100, top 50 is
        // clicked at (104, 54). It is computed before frame() replaces the output that `n` points
        // into.
        const ui::Pos2 p{static_cast<float>(n->bounds->left + 4), static_cast<float>(n->bounds->top + 4)};
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    // A missing node gives a default rectangle rather than a failure, so a test that compares
    // positions should first check that the node has a size.
    ui::Rect bounds(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (n == nullptr || !n->bounds) return {};
        return {{static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)},
                {static_cast<float>(n->bounds->right), static_cast<float>(n->bounds->bottom)}};
    }
    // Gives the id of the node with this label, whether or not it has the focus; callers compare
    // the result with ctx.focused(). The id is the key of the entry whose address equals the one
    // node() found.
    std::optional<ui::Id> focused_node(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (n == nullptr) return std::nullopt;
        for (const auto& [id, m] : last.accessibility_update->nodes)
            if (&m == n) return id;
        return std::nullopt;
    }
};

TEST(HubCard, EachCardLeadsFromHomeToItsScreen) {
    const std::vector<std::pair<std::string, DesktopPage>> cases{{"Play", DesktopPage::Play},
                                                                 {"Multiplayer", DesktopPage::Multiplayer},
                                                                 {"Library", DesktopPage::Library},
                                                                 {"Settings", DesktopPage::Settings}};
    // The loop index is both the card's number in hub_card and the expected last_home_card. Each
    // card gets a new rig because a click leaves Home.
    for (std::uint8_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        CardRig r;
        // Set beforehand so that the check below can tell a cleared notice from one that was not
        // there.
        r.shell->frontend.hub.page_notice = "left over";
        r.frame();
        r.click(cases[i].first);
        EXPECT_EQ(r.shell->route().page, cases[i].second);
        EXPECT_EQ(r.shell->frontend.hub.last_home_card, i);
        EXPECT_FALSE(r.shell->frontend.hub.page_notice);
        // Play, card 0, is the one card that leaves the local setup's focus mark set.
        EXPECT_EQ(r.shell->frontend.hub.local_setup_focus, i == 0);
    }
}

TEST(HubCard, TheMultiplayerCardWaitsForTheApplicationStateOnHome) {
    CardRig r;
    // Takes the application state past its home choice while the shell's route still says Home,
    // which is the mismatch the click then meets.
    ASSERT_TRUE(r.shell->shell.state.home_action(app::HomeChoice::LocalHotseat));
    r.shell->frontend.hub.local_setup_focus = true;
    r.shell->frontend.hub.page_notice = "kept";
    r.frame();
    r.click("Multiplayer");
    EXPECT_EQ(r.shell->route().page, DesktopPage::Home);
    // The refused click still clears the setup focus mark, but the notice and the last card stay
    // as they were: Multiplayer would have recorded card 1, and the value is still 0.
    EXPECT_FALSE(r.shell->frontend.hub.local_setup_focus);
    EXPECT_EQ(r.shell->frontend.hub.page_notice, "kept");
    EXPECT_EQ(r.shell->frontend.hub.last_home_card, 0);
}

TEST(HubCard, AMarkFocusesItsCardOnceEvenBelowTheView) {
    CardRig r;
    r.page = [&](ui::Ui& u) {
        u.set_cursor({u.cursor().x, u.cursor().y + 2000.0f});  // far below the 300-point window
        for (std::uint8_t i = 0; i < 4; ++i) hub_card(*r.shell, u, i, 300.0f);
    };
    // Marks card 3, Settings; 255 is the value that stands for no mark.
    r.shell->frontend.hub.card_to_focus = 3;
    r.frame();
    // No new mark is set for the second frame, so the focus read below has to outlast the mark
    // that caused it.
    r.frame();
    EXPECT_EQ(r.shell->frontend.hub.card_to_focus, 255);
    // Without this, a missing card would give nullopt on one side and an absent focus could equal
    // it, letting the comparison pass.
    ASSERT_TRUE(r.focused_node("Settings"));
    EXPECT_EQ(r.ctx.focused(), r.focused_node("Settings"));
}

TEST(HubCard, DrawingTwiceInAFrameKeepsOnePairPerCard) {
    CardRig r;
    r.page = [&](ui::Ui& u) {
        // Two passes in each of two frames make 16 hub_card calls. The list must still hold 4
        // pairs, with second values 0 to 3 in drawing order, so neither a second pass nor a second
        // frame may append duplicates.
        for (int pass = 0; pass < 2; ++pass)
            for (std::uint8_t i = 0; i < 4; ++i) hub_card(*r.shell, u, i, 300.0f);
    };
    r.frame();
    r.frame();
    ASSERT_EQ(r.shell->frontend.hub.cards.size(), 4u);
    for (std::uint8_t i = 0; i < 4; ++i) EXPECT_EQ(r.shell->frontend.hub.cards[i].second, i);
}

TEST(HubWorkshopCards, TheMarkFocusesItsButtonAndAClickOpensTheEditor) {
    // Covers the first button, the one numbered 4 and the no-mark value 255, which must leave
    // nothing focused.
    for (const std::uint8_t mark : {std::uint8_t{0}, std::uint8_t{4}, std::uint8_t{255}}) {
        SCOPED_TRACE(int(mark));
        CardRig r;
        ASSERT_TRUE(r.shell->shell.enter(2));  // Library
        r.page = [&](ui::Ui& u) { hub_workshop_cards(*r.shell, u); };
        r.shell->frontend.hub.library_button_focus = mark;
        r.frame();
        r.frame();
        EXPECT_EQ(r.shell->frontend.hub.library_button_focus, 255);
        const std::optional<ui::Id> expected = mark == 0   ? r.focused_node("Teams")
                                               : mark == 4 ? r.focused_node("Sound banks")
                                                           : std::nullopt;
        // Proves that the label was found for marks 0 and 4; otherwise two empty optionals would
        // compare equal on the next line.
        EXPECT_EQ(expected.has_value(), mark != 255);
        EXPECT_EQ(r.ctx.focused(), expected);
    }
    CardRig r;
    ASSERT_TRUE(r.shell->shell.enter(2));
    r.page = [&](ui::Ui& u) { hub_workshop_cards(*r.shell, u); };
    // click() takes its position from the latest output, so the buttons have to be drawn once
    // first.
    r.frame();
    r.click("Weapon schemes");
    EXPECT_EQ(r.shell->route().page, DesktopPage::LibraryFeature);
    EXPECT_TRUE(r.shell->route().shows_editor(shell::EditorKind::Weapons));
    // Back to Library focuses the button that opened the editor.
    r.shell->go_back();
    EXPECT_EQ(r.shell->route().page, DesktopPage::Library);
    // No frame has been drawn since go_back(), so the mark is still waiting here: Weapon schemes
    // is button 2. The loop above shows that drawing resets it to 255.
    EXPECT_EQ(r.shell->frontend.hub.library_button_focus, 2);
}

// Compares laid-out rectangles at a wide and a narrow window. At 900 points Play and Multiplayer
// share a top edge, with Play to the left; at 200 they share a left edge, with Play above. Exit
// stays 100 by 36 below the cards in both.
TEST(HubPage, HomeCardsTakeTwoRowsWhenTwoFitAndExitKeepsItsSize) {
    for (const float width : {900.0f, 200.0f}) {
        SCOPED_TRACE(width);
        CardRig r;
        r.width = width;
        r.page = [&](ui::Ui& u) { original_hub_page(*r.shell, u, false); };
        r.frame();
        const ui::Rect play = r.bounds("Play");
        const ui::Rect multiplayer = r.bounds("Multiplayer");
        // bounds() answers a missing label with a default rectangle, so this stops the comparisons
        // from running on absent cards.
        ASSERT_GT(play.width(), 0.0f);
        if (width > 500.0f) {
            EXPECT_EQ(play.min.y, multiplayer.min.y);
            EXPECT_LT(play.max.x, multiplayer.min.x);
        } else {
            EXPECT_EQ(play.min.x, multiplayer.min.x);
            EXPECT_LT(play.max.y, multiplayer.min.y);
        }
        EXPECT_LT(r.bounds("Settings").max.y, r.bounds("Exit").min.y);
        EXPECT_EQ(r.bounds("Exit").size(), (ui::Vec2{100.0f, 36.0f}));
        ASSERT_NE(r.node("Help"), nullptr);
    }
    CardRig bare;
    // With the last argument true the page leaves out the Play card but keeps Exit and Help.
    bare.page = [&](ui::Ui& u) { original_hub_page(*bare.shell, u, true); };
    bare.frame();
    EXPECT_EQ(bare.node("Play"), nullptr);
    EXPECT_NE(bare.node("Exit"), nullptr);
    EXPECT_NE(bare.node("Help"), nullptr);
}

// Through the router with the program's own pages: Library's buttons lead to
// an editor and back with the focus on its button, and to the resource viewer.
TEST(HubPage, TheRouterDrawsTheLibraryAndItsButtonsLeadOn) {
    CardRig r;
    r.height = 600.0f;  // the whole Library under the hub's title, above its bottom row
    r.shell->frontend.pages = std::make_shared<FramePages>();
    // One closure serves the whole test, because the frame is drawn from the shell's current
    // route: Library, then the editor, then the viewer.
    r.page = [&](ui::Ui& u) { draw_frontend_frame(*r.shell, u); };
    ASSERT_TRUE(r.shell->shell.enter(2));
    r.frame();
    r.click("Sound banks");
    EXPECT_TRUE(r.shell->route().shows_editor(shell::EditorKind::SoundBanks));
    r.shell->go_back();
    ASSERT_EQ(r.shell->route().page, DesktopPage::Library);
    // go_back() changes the route without drawing, so `last` still holds the output from before
    // it. These frames bring the Library back into the tree and let its focus mark act.
    r.frame();
    r.frame();
    ASSERT_TRUE(r.focused_node("Sound banks"));
    EXPECT_EQ(r.ctx.focused(), r.focused_node("Sound banks"));
    r.click("Resource viewer");
    EXPECT_EQ(r.shell->route().page, DesktopPage::ResourceViewer);
    r.shell->go_back();
    // The viewer's button has a flag of its own beside the numbered library marks. go_back()
    // raises it, and one drawn frame moves the focus and lowers it again.
    EXPECT_TRUE(r.shell->frontend.hub.resource_viewer_focus);
    r.frame();
    EXPECT_FALSE(r.shell->frontend.hub.resource_viewer_focus);
    EXPECT_EQ(r.ctx.focused(), r.focused_node("Resource viewer"));
}

// The hub's calls of other subsystems' pages, in order, each drawing a
// label of its name; the starter setup answers as the test says and may
// start a job that never delivers.
class RecordingHubPages final : public FramePages {
public:
    // Grows across frames and is not cleared by the class, so a test comparing the whole list
    // draws one frame, clears it first, or counts a single entry instead.
    std::vector<std::string> calls;
    std::optional<std::string> starter_answer;
    bool starter_starts_load = false;

    // The label is drawn before the name is moved into `calls`; in the other order it would be
    // drawn from a moved-from string.
    void note(ui::Ui& ui, std::string name) {
        ui::Label(ui::WidgetText(name)).ui(ui);
        calls.push_back(std::move(name));
    }
    void team_library_page(DesktopShell&, ui::Ui& ui) override { note(ui, "team library"); }
    void scheme_files_page(DesktopShell&, ui::Ui& ui, std::uint8_t kind) override {
        note(ui, "scheme files " + std::to_string(kind));
    }
    // This hook receives a context but no Ui, so it has nothing to draw a label into and records
    // its call alone.
    void terrain_storage_action(DesktopShell&, const ui::Context&) override { calls.push_back("terrain storage"); }
    void terrain_controls_page(DesktopShell&, ui::Ui& ui) override { note(ui, "terrain controls"); }
    void bank_library_page(DesktopShell&, ui::Ui& ui) override { note(ui, "bank library"); }
    void scene_preview_screen(DesktopShell&, ui::Ui& ui) override { note(ui, "scene preview"); }
    void setup_record_page(DesktopShell&, ui::Ui& ui) override { note(ui, "setup record"); }
    void mission_menu_page(DesktopShell&, ui::Ui& ui) override { note(ui, "mission menu"); }
    void mission_result_page(DesktopShell&, const ui::Context&) override { calls.push_back("mission result"); }
    void match_settings_panel(DesktopShell&, ui::Ui& ui) override { note(ui, "match settings"); }
    void import_game_teams(DesktopShell&) override { calls.push_back("import teams"); }
    // Records which of the two forms was asked for. Only the form without rules can start the
    // load: it gives the worker a job that returns nothing and sets defaults_loading, the flag the
    // hub waits on. The answer is returned in either case.
    std::optional<std::string> apply_starter_setup(DesktopShell& shell, bool rules) override {
        calls.push_back(rules ? "starter with rules" : "starter");
        if (!rules && starter_starts_load) {
            EXPECT_TRUE(shell.source_worker.start_context([](const source::JobContext&) { return std::nullopt; }));
            shell.frontend.hub.defaults_loading = true;
        }
        return starter_answer;
    }
};

// CardRig's constructor has already made the shell when this one runs, so it can swap in the
// recording pages. The shell and the test share that one object, so a test can change its answers
// between frames and read its calls.
struct HubRig : CardRig {
    std::shared_ptr<RecordingHubPages> pages = std::make_shared<RecordingHubPages>();
    HubRig() {
        shell->frontend.pages = pages;
        page = [this](ui::Ui& u) { original_hub_page(*shell, u, false); };
    }
    // Unlike node(), this also matches a node's value, so text counts as shown whichever of the
    // two carries it.
    bool shows(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return true;
        return false;
    }
};

TEST(HubPage, EachScreenDrawsItsPages) {
    using shell::EditorKind;
    using shell::ShellPage;
    struct Case {
        ShellPage page;
        EditorKind kind;
        // Tells the two Setup rows apart: true expects the starter setup and match settings, false
        // expects the setup record page.
        bool quick_setup;
        std::vector<std::string> calls;
        // An empty string means that no text is looked for, as in the Multiplayer row.
        std::string_view shown;
    };
    const std::vector<Case> cases{
        {ShellPage::Setup,
         EditorKind::Teams,
         true,
         {"import teams", "starter", "match settings"},
         "Use preview preset"},
        {ShellPage::Setup, EditorKind::Teams, false, {"import teams", "setup record"}, "Local hotseat setup"},
        {ShellPage::SetupEditor, EditorKind::Teams, true, {"team library"}, "team library"},
        {ShellPage::SetupEditor, EditorKind::Options, true, {"scheme files 0"}, "scheme files 0"},
        {ShellPage::ResourceEditor, EditorKind::Weapons, true, {"scheme files 1"}, "scheme files 1"},
        {ShellPage::ResourceEditor,
         EditorKind::Terrain,
         true,
         {"terrain storage", "terrain controls"},
         "Terrain browser and editor"},
        {ShellPage::SetupEditor, EditorKind::SoundBanks, true, {"bank library"}, "bank library"},
        {ShellPage::SetupRecord, EditorKind::Teams, true, {"scene preview"}, "scene preview"},
        {ShellPage::HomeChoice, EditorKind::Teams, true, {}, "Back"},
        {ShellPage::Multiplayer, EditorKind::Teams, true, {}, ""},
        {ShellPage::Match, EditorKind::Teams, true, {}, "Return to setup to start a match."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page) * 10 + static_cast<int>(c.kind));
        HubRig r;
        // The fields are written directly instead of through enter(), so each row reaches its
        // screen without the steps that normally lead there.
        r.shell->shell.page = c.page;
        r.shell->shell.editor_kind = c.kind;
        r.shell->frontend.hub.quick_setup = c.quick_setup;
        r.frame();
        // Exactly one frame has been drawn, so this checks order and number as well: a page called
        // twice in a frame would fail.
        EXPECT_EQ(r.pages->calls, c.calls);
        if (!c.shown.empty()) {
            EXPECT_TRUE(r.shows(c.shown));
        }
    }
    // Play with the mission menu open shows only the menu and the mission's result.
    HubRig r;
    ASSERT_TRUE(r.shell->shell.enter(0));
    r.frame();
    r.click("Missions");
    EXPECT_TRUE(r.shell->frontend.hub.mission_menu);
    // The frames up to and including the click recorded the ordinary setup's calls; clearing them
    // leaves just those of a frame with the menu open.
    r.pages->calls.clear();
    r.frame();
    EXPECT_EQ(r.pages->calls, (std::vector<std::string>{"mission menu", "mission result"}));
    EXPECT_FALSE(r.shows("Local hotseat setup"));
}

TEST(HubPage, PresetsWaitForEveryJobAndApplyTheStarterSetup) {
    HubRig r;
    source::worker_testing::ManualSpawner spawner;
    // The manual spawner holds a job until run_next(), so the test decides when the load ends. It
    // has to be in place before the first frame, which starts the job.
    r.shell->source_worker = source::SourceWorker(spawner.spawner());
    r.shell->shell.page = shell::ShellPage::Setup;
    r.pages->starter_starts_load = true;
    r.frame();  // the defaults' load starts and disables both presets
    EXPECT_EQ(r.pages->calls, (std::vector<std::string>{"import teams", "starter", "match settings"}));
    // Without a second frame the output would be that of the frame in which the load began; the
    // waiting text and the disabled buttons are checked on this one.
    r.frame();
    EXPECT_TRUE(r.shows("Preparing default weapons…"));
    for (const char* preset : {"Use ordinary defaults", "Use preview preset"}) {
        ASSERT_NE(r.node(preset), nullptr);
        EXPECT_TRUE(r.node(preset)->disabled) << preset;
    }
    // The load ends without the scheme: its failure shows once, with the worker's text.
    r.shell->status_message = "Weapons/Revivo.wep is missing.";
    // Running the job and collecting its result are separate steps; the worker is expected to be
    // idle after both.
    spawner.run_next();
    (void)r.shell->source_worker.poll();
    ASSERT_TRUE(r.shell->source_worker.idle());
    r.frame();
    r.frame();
    EXPECT_EQ(r.shell->frontend.hub.quick_status,
              "Default weapons could not be loaded. Weapons/Revivo.wep is missing.");
    EXPECT_TRUE(r.shows(r.shell->frontend.hub.quick_status));
    // Several frames have passed since the failure and the count is still 1, so a failed load is
    // not started again on each frame. "starter with rules" is a different string and is not
    // counted.
    EXPECT_EQ(std::count(r.pages->calls.begin(), r.pages->calls.end(), "starter"), 1);
    // A preset click stores its choice and shows what the starter setup said.
    r.pages->starter_answer = "Preview preset: 100 health, 60-second turns, calm wind, no starting hazards.";
    r.shell->frontend.hub.match_settings_message = "old";
    r.click("Use preview preset");
    EXPECT_EQ(r.shell->frontend.hub.rules_preset, 1);
    EXPECT_EQ(r.shell->frontend.hub.quick_status, *r.pages->starter_answer);
    EXPECT_TRUE(r.shell->frontend.hub.match_settings_message.empty());
    // click() draws two frames, so a count of 1 also shows that press and release together apply
    // the preset once.
    EXPECT_EQ(std::count(r.pages->calls.begin(), r.pages->calls.end(), "starter with rules"), 1);
}

// A folder whose check found the default weapon scheme at fault: the quick
// setup fails at once with the game-data page's words instead of preparing
// what cannot load, and the presets stay usable.
TEST(HubPage, AFolderAtFaultFailsTheDefaultsWithoutWaiting) {
    HubRig r;
    // If the hub did ask for the starter setup, this would set defaults_loading; the checks for no
    // waiting text, no "starter" call and an enabled preset would then catch it.
    r.pages->starter_starts_load = true;
    // Set before the first frame, since the hub decides there whether to begin loading the
    // defaults.
    r.shell->data_health =
        source::DataHealth{{{"Weapons/Revivo.wep", source::data_health::Damaged{"too short"}}}, true, {}};
    const std::string report =
        "Weapons/Revivo.wep is damaged (too short). Replace these files from your original installation.";
    r.shell->shell.page = shell::ShellPage::Setup;
    r.frame();
    r.frame();
    EXPECT_EQ(r.shell->frontend.hub.quick_status, "Default weapons could not be loaded. " + report);
    EXPECT_FALSE(r.shows("Preparing default weapons…"));
    EXPECT_EQ(std::count(r.pages->calls.begin(), r.pages->calls.end(), "starter"), 0);
    ASSERT_NE(r.node("Use ordinary defaults"), nullptr);
    EXPECT_FALSE(r.node("Use ordinary defaults")->disabled);
}

TEST(HubPage, TheTeamsLineNamesOnlyAChosenSelection) {
    std::vector<testkit::TeamRecordFields> teams(3);
    for (std::size_t i = 0; i < teams.size(); ++i) teams[i].team_name = "Crew " + std::to_string(i);
    const struct {
        // Each slot holds an index into the team pool and -1 leaves it empty: {2, 0, -1, ...}
        // picks record 2 and then record 0, giving "Crew 2 vs Crew 0" in slot order, not pool
        // order.
        team_import::TeamSelectors slots;
        std::string_view notice;
        std::string_view shown;
    } cases[] = {
        {{2, 0, -1, -1, -1, -1}, "", "Teams: Crew 2 vs Crew 0"},
        {team_import::kNoTeams, "3 teams were added.", "3 teams were added."},
        {team_import::kNoTeams, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        HubRig r;
        ASSERT_TRUE(r.shell->shell.enter(0));
        ASSERT_TRUE(r.shell->shell.hotseat());
        // Comes after the hotseat step, and each step is asserted so that a refused one is not
        // mistaken for a missing line.
        ASSERT_TRUE(r.shell->shell.import_teams(testkit::write_team_pool(teams), c.slots));
        r.shell->editors.team.notice = std::string(c.notice);
        r.frame();
        if (!c.shown.empty()) {
            EXPECT_TRUE(r.shows(c.shown));
        }
        // Looks for any text starting with "Teams: ", not one exact line. With no teams chosen
        // this proves that no such line is drawn, even with wrong names or beside the notice.
        bool line = false;
        for (const auto& [id, n] : r.last.accessibility_update->nodes)
            line |= n.value.value_or("").starts_with("Teams: ") || n.label.value_or("").starts_with("Teams: ");
        EXPECT_EQ(line, c.shown.starts_with("Teams: "));
    }
}

TEST(HubPage, TheTypedPathOpensBelowItsButton) {
    CardRig r;
    r.page = [&](ui::Ui& u) { original_hub_page(*r.shell, u, true); };
    r.frame();
    // Captures the rig by reference, so every call looks at the newest frame. The role is checked
    // too, so another node with the same label does not count as the text field.
    const auto field = [&] {
        for (const auto& [id, n] : r.last.accessibility_update->nodes)
            if (n.label == "Game-data folder" && n.role == ui::Role::TextField) return true;
        return false;
    };
    EXPECT_FALSE(field());
    ASSERT_NE(r.node("Type the folder path instead"), nullptr);
    // `expanded` is optional, so comparing with false also requires the button to report a state
    // at all.
    EXPECT_EQ(r.node("Type the folder path instead")->expanded, false);
    r.click("Type the folder path instead");
    // Draws once more after the release, so the tree being read comes from a frame that began with
    // the new state.
    r.frame();
    EXPECT_TRUE(field());
    EXPECT_EQ(r.node("Type the folder path instead")->expanded, true);
    r.click("Type the folder path instead");
    r.frame();
    EXPECT_FALSE(field());
    // Without a picker it starts open.
    CardRig bare;
    // Set before the first frame, because the test is about the state the section starts in,
    // without a click.
    bare.shell->folder_picker_unavailable = true;
    bare.page = [&](ui::Ui& u) { original_hub_page(*bare.shell, u, true); };
    bare.frame();
    EXPECT_EQ(bare.node("Type the folder path instead")->expanded, true);
}

}  // namespace
}  // namespace kx::client::frontend
