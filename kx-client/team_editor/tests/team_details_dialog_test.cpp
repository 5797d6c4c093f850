// The team details dialog and its still copy of the setup: the rectangles
// from templates 131 and 149 or their tables, the controller rules, the
// slider beside the strip, the controls while a job runs, Enter over the
// name fields, the focus order, the delete confirmation's focus and the
// speech-bank chooser; drawn through the program's frame router.
#include "kx/client/team_editor/team_details_dialog.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/team_editor_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_editor/original_team_page.hpp"
#include "kx/client/team_editor/setup_backdrop.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"
#include "team_page_rig.hpp"

namespace kx::client::team_editor {
namespace {

using team_library::TeamFields;

// Draws the team details dialog through a page rig and reads the result from the accessibility
// nodes, while the placement tests call the layout and backdrop planners directly and need no
// frame. Templates are measured in dialog units, which become points at 1.5 across and 1.625 down,
// rounded to whole points with halves going up; the expected rectangles follow from that. The
// dialog edits the panel's form, so interaction tests click or press keys, draw again where
// needed, and then compare the form, the focus or the notice. Whether a team is in the saved
// snapshot decides which controls it gets.
frontend_menu::DialogTemplate details_template_with(std::map<std::uint32_t, frontend_menu::DialogRect> rects,
                                                    std::uint16_t width, std::uint16_t height) {
    frontend_menu::DialogTemplate t;
    t.rect = {0, 0, width, height};
    t.control_rects = std::move(rects);
    return t;
}

// Gives tests the two kinds of team the dialog treats differently: one found in the saved
// snapshot, whose controller is fixed, and one that exists only in the working library and may
// still switch.
struct DetailsPage : testing::TeamPageRig {
    explicit DetailsPage(bool from_setup = false, std::optional<frontend_menu::DialogMap> dialogs = std::nullopt)
        : TeamPageRig(from_setup, true, std::nullopt, std::move(dialogs)) {
        shell->team_panel.library_load_requested = true;  // no load job in the way
    }
    // A team saved in the library with the given difficulty, opened.
    std::uint64_t saved_team(std::int32_t difficulty) {
        const std::uint64_t id = *panel().editor.create();
        TeamFields fields = TeamFields::from_record((*panel().editor.working().team(id))->record);
        fields.cpu_word = difficulty;
        EXPECT_TRUE(panel().editor.edit(id, fields));
        // Taken after the edit, so the saved copy carries the difficulty too, and before the team
        // is opened, so the dialog sees it as saved from its first frame.
        panel().editor.saved_snapshot(panel().editor.working());
        open(id);
        return id;
    }
    // Takes no snapshot, and this alone makes the team count as new.
    std::uint64_t new_team() {
        const std::uint64_t id = *panel().editor.create();
        open(id);
        return id;
    }
};

TEST(TeamDetailsDialog, ControlsComeFromTheTemplateElseTheTable) {
    const frontend::Layout bare = team_details_layout(std::nullopt, {0, 0});
    // The size is 321 by 173 units: 481.5 rounds to 482 and 281.125 to 281.
    EXPECT_EQ(team_details_rect(bare), ui::Rect::from_min_size({77, 84}, {482, 281}));
    // (5, 11, 74, 14) dialog units are (8, 18, 111, 23) points.
    EXPECT_EQ(team_details_control_rect(bare, 1006), ui::Rect::from_min_size({85, 102}, {111, 23}));

    const frontend::Layout supplied =
        team_details_layout(details_template_with({{1006, {10, 20, 30, 40}}}, 200, 100), {100, 50});
    // The dialog's place is the given origin plus the fixed (77, 84). The size is 200 × 1.5 = 300
    // by 100 × 1.625 = 162.5, rounded up to 163.
    EXPECT_EQ(team_details_rect(supplied), ui::Rect::from_min_size({177, 134}, {300, 163}));
    // (10, 20) units are (15, 32.5) points, rounded to (15, 33) and added to the dialog's corner
    // (177, 134).
    EXPECT_EQ(team_details_control_rect(supplied, 1006), ui::Rect::from_min_size({192, 167}, {45, 65}));
    // Missing from the template: the table's (82, 11, 16, 14).
    EXPECT_EQ(team_details_control_rect(supplied, 1222), ui::Rect::from_min_size({300, 152}, {24, 23}));
}

TEST(TeamDetailsDialogDeathTest, AControlOutsideTheTableIsAProgrammingError) {
    // -1 is a real entry of the table, not a mark for "no control".
    EXPECT_EQ(dialog_layout::fallback_control_rect(-1).width, 169);
    // 1005 lies just below the known 1006 but has no entry, and the lookup ends the program
    // instead of returning an empty rectangle. The death runs in a child process, so the other
    // tests go on.
    EXPECT_DEATH((void)dialog_layout::fallback_control_rect(1005), "selected dialog131 control ID");
}

TEST(SetupBackdrop, IconFramesFollowTheDifficultyBands) {
    // Both sides of each border are listed: 1 to 33 gives frame 1, 34 to 66 frame 2 and 67 to 100
    // frame 3. Zero has a frame of its own, and -1 has no icon at all.
    const std::vector<std::pair<std::int32_t, std::optional<std::uint32_t>>> cases{
        {-1, std::nullopt}, {0, 0}, {1, 1}, {33, 1}, {34, 2}, {50, 2}, {66, 2}, {67, 3}, {100, 3}};
    for (const auto& [difficulty, frame] : cases) EXPECT_EQ(still_icon_frame(difficulty), frame) << difficulty;
}

TEST(SetupBackdrop, TheFixedPlacesWithoutTheTemplateAndTheTemplatesWithIt) {
    const frontend::MenuPanel menu;
    SetupStill still;
    still.weapon_scheme = "Revivo.wep";
    still.option_scheme = "Revivo.opt";
    const SetupBackdropPlan bare =
        plan_setup_backdrop(still, frontend::setup_dialog_layout(std::nullopt, {0, 0}), menu);
    EXPECT_EQ(bare.selected_list, ui::Rect::from_min_max({22, 44}, {300, 159})) << "a point larger than the list";
    EXPECT_EQ(bare.preview_frame, ui::Rect::from_min_max({322, 44}, {612, 158}));
    // The frame drawn in by 2 points on each side: 290 by 114 leaves 286 by 110.
    EXPECT_EQ(bare.preview_area, ui::Rect::from_min_size({324, 46}, {286, 110}));
    EXPECT_EQ(bare.revivo_label, ui::Rect::from_min_size({25, 170}, {111, 17}));
    EXPECT_EQ(bare.victories_label, ui::Rect::from_min_size({175, 170}, {111, 17}));
    EXPECT_EQ(bare.pool_panel, ui::Rect::from_min_size({17, 228}, {524, 117}));
    EXPECT_EQ(bare.start_picture, (ui::Pos2{550, 244}));
    EXPECT_EQ(bare.revivo_caption, "Revivo in team");
    ASSERT_EQ(bare.schemes.size(), 2u);
    EXPECT_EQ(bare.schemes[0].caption, "Weapon scheme");
    // The rows come in a fixed order, weapon scheme first, so the option file is the second.
    EXPECT_EQ(bare.schemes[1].file, "Revivo.opt");

    frontend_menu::DialogTemplate setup;
    setup.control_rects = {{1033, {0, 0, 100, 40}}};
    // Moving the dialog 10 points right moves the client area from (3, 25) to (13, 25). The pool
    // panel follows, from x = 17 to 27.
    const SetupBackdropPlan supplied = plan_setup_backdrop(still, frontend::setup_dialog_layout(setup, {10, 0}), menu);
    // From the client area at (13, 25): the template's list, the fallback pool panel.
    EXPECT_EQ(supplied.selected_list, ui::Rect::from_min_size({13, 25}, {150, 65}));
    EXPECT_EQ(supplied.pool_panel, ui::Rect::from_min_size({27, 228}, {524, 117}));  // (9, 125, 349, 72) converted
    EXPECT_EQ(supplied.preview_area, supplied.preview_frame.shrink(2.0f));
}

TEST(SetupBackdrop, SchemeRowsEndAtTheFirstAbsentSource) {
    const frontend::MenuPanel menu;
    const frontend::SetupLayout layout = frontend::setup_dialog_layout(std::nullopt, {0, 0});
    SetupStill still;
    // The order matters: an option scheme alone gives no row, as the missing weapon scheme ends
    // the list before the option is reached.
    still.option_scheme = "Revivo.opt";
    EXPECT_TRUE(plan_setup_backdrop(still, layout, menu).schemes.empty()) << "no weapon source: neither row";
    still.weapon_scheme = "Revivo.wep";
    still.option_scheme.reset();
    EXPECT_EQ(plan_setup_backdrop(still, layout, menu).schemes.size(), 1u);
}

TEST(SetupBackdrop, TheSelectedListShowsEverySelectedTeamThePoolPanelTheFirstFour) {
    const frontend::MenuPanel menu;
    const frontend::SetupLayout layout = frontend::setup_dialog_layout(std::nullopt, {0, 0});
    SetupStill empty;
    const SetupBackdropPlan nothing = plan_setup_backdrop(empty, layout, menu);
    // An empty pool still gives the heading and the row for a new team, and that row has the only
    // icon, frame 4.
    ASSERT_EQ(nothing.texts.size(), 2u);
    EXPECT_EQ(nothing.texts[0].text, "Team name");
    EXPECT_EQ(nothing.texts[1].text, "Create new team");
    ASSERT_EQ(nothing.icons.size(), 1u);
    EXPECT_EQ(nothing.icons[0].frame, 4u);

    SetupStill still;
    // T4 and T5 are the selected teams and T5 alone has a difficulty. They lie past the first
    // four, so each name appears in just one of the two lists.
    for (int i = 0; i < 6; ++i) still.pool.push_back({"T" + std::to_string(i), i >= 4, i == 5 ? 50 : 0});
    const SetupBackdropPlan plan = plan_setup_backdrop(still, layout, menu);
    std::vector<std::string> texts;
    for (const StillText& t : plan.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"T4", "T5", "Team name", "Create new team", "T0", "T1", "T2", "T3"}));
    // Two selected rows, the new-team row and four pool rows make seven, in that order. Icon 1 is
    // therefore T5 and icon 3 is T0.
    ASSERT_EQ(plan.icons.size(), 7u);
    EXPECT_EQ(plan.icons[1].frame, 2u) << "difficulty 50";
    EXPECT_EQ(plan.icons[1].rect, ui::Rect::from_min_size({25, 64}, {32, 16})) << "the second selected row";
    EXPECT_EQ(plan.icons[3].rect.min, (ui::Pos2{24, 267})) << "the first pool row";
}

TEST(TeamDetailsDialog, SavedTeamsKeepTheirKindNewTeamsSwitchWithTheRememberedDifficulty) {
    DetailsPage human;
    human.saved_team(0);
    human.frame();
    ASSERT_NE(human.node("Team details dialog"), nullptr);
    // A difficulty of 0 means a human team. Its kind is fixed once saved, so the other choice and
    // the slider are both off.
    EXPECT_TRUE(human.enabled("Human"));
    EXPECT_FALSE(human.enabled("Computer"));
    EXPECT_FALSE(human.enabled("Computer difficulty slider"));

    DetailsPage computer;
    computer.saved_team(20);
    computer.frame();
    EXPECT_FALSE(computer.enabled("Human"));
    EXPECT_TRUE(computer.checked("Computer"));
    EXPECT_EQ(computer.node("Computer difficulty slider")->numeric_value, 20.0);

    DetailsPage fresh;
    fresh.new_team();
    // Stands for a difficulty remembered from before; the new team's own word plays no part when
    // Computer is chosen.
    fresh.shell->editors.team.computer_skill = 70;
    fresh.click("Computer");
    EXPECT_EQ(fresh.panel().form->cpu_word, 70);
    fresh.click("Human");
    // Human stores 0 in the form, so the 70 restored below can only come from the remembered
    // value.
    EXPECT_EQ(fresh.panel().form->cpu_word, 0);
    fresh.click("Computer");
    EXPECT_EQ(fresh.panel().form->cpu_word, 70) << "the difficulty last shown is remembered";
    // The strip's preset and the slider show one difficulty.
    fresh.click("Computer Hard (100)");
    // Draws once more, so that the slider's node is built from the value the preset has just
    // written.
    fresh.frame();
    EXPECT_EQ(fresh.node("Computer difficulty slider")->numeric_value, 100.0);
}

TEST(TeamDetailsDialog, WhileAJobRunsOnlyCancelIsEnabled) {
    DetailsPage page;
    page.new_team();
    // The context is filled by hand, which lets the test claim a running job without starting one.
    // It points to the view, so the view has to outlive the drawing.
    TeamDetailsContext context;
    const TeamPageView view = desktop::team_page_view(*page.shell);
    context.view = &view;
    context.fields = *page.panel().form;
    context.job_running = true;
    context.new_team = true;
    context.human_name = "Human";
    context.computer_name = "Computer";
    context.cancel_caption = "Cancel";
    context.delete_caption = "Delete team…";
    context.apply_caption = "Keep team edits";
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1000, 700}};
    // The output goes into the page's last frame because enabled and node look there.
    page.last = page.ctx.run_ui(std::move(raw), [&](ui::Ui& u) { team_details_dialog(context, u); });
    EXPECT_TRUE(page.enabled("Cancel"));
    for (const std::string_view control :
         {"Team name (up to 16 bytes)", "Kelbo 8 name", "Randomize team and kelbo names", "Randomize kelbo 3 name",
          "Human", "Computer", "Speech bank (up to 32 bytes)", "Choose speech bank", "Delete team…", "Keep team edits"})
        EXPECT_FALSE(page.enabled(control)) << control;
    // No controller picture was put into the context, so the node's label reports it as
    // unavailable instead of the node being left out.
    EXPECT_NE(page.node("Human controller icon unavailable"), nullptr);
}

TEST(TeamDetailsDialog, EnterInAFilledNameFieldMovesOnAndStaysInAnEmptyOne) {
    DetailsPage page;
    page.new_team();
    page.click("Kelbo 8 name");
    ASSERT_TRUE(page.focused("Kelbo 8 name"));
    // Relies on a new team having a name for kelbo 8 already. The frame after the key lets the
    // moved focus show in the nodes.
    page.key(ui::Key::Enter);
    page.frame();
    EXPECT_TRUE(page.focused("Team name (up to 16 bytes)")) << "after kelbo 8 the team name";

    // The array is zero-based, so index 2 is "Kelbo 3 name". The empty field must be the one with
    // the focus, as Enter looks at the field it is pressed in.
    page.panel().form->kelbo_names[2].clear();
    page.click("Kelbo 3 name");
    page.key(ui::Key::Enter);
    page.frame();
    EXPECT_TRUE(page.focused("Kelbo 3 name"));
}

TEST(TeamDetailsDialog, TheTemplateOrdersTheFocusByControlId) {
    const auto tab_from_team_name = [](DetailsPage& page) {
        page.new_team();
        page.click("Team name (up to 16 bytes)");
        page.key(ui::Key::Tab);
        page.frame();
    };
    DetailsPage bare;
    tab_from_team_name(bare);
    EXPECT_TRUE(bare.focused("Randomize team and kelbo names")) << "drawing order";
    // The template lists no controls and its 321 by 173 units equal the table's size, so both
    // dialogs look alike. Its mere presence switches the focus order.
    DetailsPage supplied(false, frontend_menu::DialogMap{{kTeamDetailsDialog, details_template_with({}, 321, 173)}});
    tab_from_team_name(supplied);
    EXPECT_TRUE(supplied.focused("Kelbo 1 name")) << "1006, then 1007";
}

TEST(TeamDetailsDialog, RandomNamesRefusedWithoutTheOriginalList) {
    DetailsPage page;
    page.new_team();
    const TeamFields before = *page.panel().form;
    page.click("Randomize kelbo 1 name");
    // The refusal arrives as a notice, and the form must be left whole: a partly randomized team
    // would fail the comparison below.
    EXPECT_NE(page.shell->editors.team.notice.find("Original random names are missing"), std::string::npos)
        << page.shell->editors.team.notice;
    EXPECT_EQ(*page.panel().form, before);
}

TEST(TeamDetailsDialog, DeleteGetsTheFocusBackAndTheChooserOpensTheSpeechView) {
    DetailsPage page;
    const std::uint64_t team = page.saved_team(0);
    page.click("Delete team…");
    // The click only marks the team and asks; the mark is what opens the confirmation and disables
    // the dialog beneath.
    ASSERT_EQ(page.panel().pending_delete, team);
    EXPECT_FALSE(page.enabled("Keep team edits")) << "the dialog waits under the confirmation";
    page.key(ui::Key::Escape);
    ASSERT_FALSE(page.panel().pending_delete);
    page.frame();
    page.frame();
    EXPECT_TRUE(page.focused("Delete team…"));
    // The request to return the focus is used up, so later frames leave the focus where the user
    // puts it.
    EXPECT_FALSE(page.panel().focus_return);

    page.click("Choose speech bank");
    // The speech chooser shares the options dialog: one flag opens it, the other picks its speech
    // view, so both have to be set.
    EXPECT_TRUE(page.panel().options_dialog_open);
    EXPECT_TRUE(page.panel().options_show_speech);
}

TEST(TeamDetailsDialog, AnUnknownSpeechBankBlinksAndSaysSo) {
    DetailsPage page;
    page.new_team();
    page.frame();
    const ui::AccessNode* bank = page.node("Speech bank (up to 32 bytes)");
    ASSERT_NE(bank, nullptr);
    // The warning is looked for in the field's accessible description, so it reaches a screen
    // reader too and does not depend on the blinking.
    ASSERT_TRUE(bank->description);
    EXPECT_NE(bank->description->find("Speech bank unavailable. Choose a saved or original speech bank."),
              std::string::npos);
}

TEST(TeamDetailsDialog, ApplyFromTheSetupHandsTheTeamsOver) {
    // Opened from the setup, as the button clicked below is offered only then.
    DetailsPage page(true);
    page.new_team();
    page.click("Use selected teams in setup");
    EXPECT_EQ(page.shell->route().page, desktop::DesktopPage::Setup);
    EXPECT_EQ(page.shell->teams_summary, "Teams selected from your library.");
    // Handing the teams over does not save the library, which is why the notice asks for a
    // separate save.
    EXPECT_EQ(page.shell->editors.team.notice,
              "Library teams selected. Save the library separately to keep unsaved edits after restarting.");
}

}  // namespace
}  // namespace kx::client::team_editor
