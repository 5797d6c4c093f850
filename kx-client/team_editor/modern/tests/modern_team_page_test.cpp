// The modern Teams screen: its frame order, the loading and error cards, the
// page's actions, the form's controls, the statistics and the play link.
#include "kx/client/team_editor/modern/modern_team_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/team_editor/modern/team_form.hpp"
#include "kx/client/team_editor/modern/team_statistics_overlay.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/ui/context/memory.hpp"

#include "drawn_text_check.hpp"
#include "modern_team_rig.hpp"
#include "team_page_parts.hpp"

namespace kx::client::team_editor::modern {
namespace {

using menu::TeamsOverlay;
using testing::library_of;
using testing::ModernTeamRig;
using testing::record_named;

// A word of 0 reads as a human and any other as a computer's skill. An empty bank drops its
// separator too, so no subtitle ends in a dangling dot.
TEST(ModernTeamPage, RosterSubtitleNamesTheControllerAndTheBank) {
    EXPECT_EQ(team_roster_subtitle(0, ""), "Human");
    EXPECT_EQ(team_roster_subtitle(0, "Default"), "Human · Default");
    EXPECT_EQ(team_roster_subtitle(73, ""), "Computer · skill 73");
    EXPECT_EQ(team_roster_subtitle(100, "Pirate"), "Computer · skill 100 · Pirate");
}

// With no storage there is nothing to load, so the load count must stay at 0 and the teams be
// there after a single frame, with both the selection and the menu focus on the first.
TEST(ModernTeamPage, WithoutStorageTheStartersAreOfferedAndTheFirstIsSelected) {
    ModernTeamRig r;
    r.storage = false;
    r.frame();
    EXPECT_EQ(r.loads, 0);
    ASSERT_EQ(r.panel.editor.working().teams.size(), 2u);
    EXPECT_EQ(r.panel.selected, r.ids().front());
    EXPECT_EQ(r.page.focus.current, ui::Id::with_number("menu-teams-roster", r.ids().front()));
    r.frame();
    EXPECT_TRUE(r.shows("Player 1"));
    EXPECT_TRUE(r.shows("+ New team"));
    EXPECT_TRUE(r.shows("Statistics"));
}

// The second frame checks that the page asks for the load once and then waits: the count stays at
// 1 while the job is running. The default team may appear only after the load has ended, since
// until then an empty library could just be one that is not yet read.
TEST(ModernTeamPage, TheLoadingCardStaysUntilTheLoadEndsThenAnEmptyLibraryGetsATeam) {
    ModernTeamRig r;
    r.frame();
    EXPECT_EQ(r.loads, 1);
    EXPECT_TRUE(r.shows("Opening your team library…"));
    r.frame();
    EXPECT_EQ(r.loads, 1);
    EXPECT_TRUE(r.shows("Opening your team library…"));
    r.finish_load();
    r.frame();
    // The file held no teams: a default team is made and its row focused.
    ASSERT_EQ(r.ids().size(), 1u);
    EXPECT_EQ(r.panel.selected, r.ids().front());
    EXPECT_EQ(r.page.focus.current, ui::Id::with_number("menu-teams-roster", r.ids().front()));
}

// A failed start must not be repeated by the page itself: the second frame leaves the count at 1,
// and only the button raises it to 2.
TEST(ModernTeamPage, ALoadThatCannotStartShowsTheErrorCardAndTryAgainAsksAgain) {
    ModernTeamRig r;
    r.load_starts = false;
    r.frame();
    EXPECT_TRUE(r.shows("Your team library could not be opened. The storage folder is unreadable."));
    r.frame();
    EXPECT_EQ(r.loads, 1);
    EXPECT_TRUE(r.shows("Try again"));
    // Try again is the page's focus: activate it.
    r.page.focus.current = ui::Id::from_text("menu-teams-retry");
    r.page.activate = true;
    // Set before the frame that carries the press, because the retry asks for the load within that
    // same frame.
    r.load_starts = true;
    r.frame();
    r.page.activate = false;
    EXPECT_EQ(r.loads, 2);
    EXPECT_EQ(r.panel.library_job, team_library::TeamLibraryJob::Loading);
}

// The job is marked as saving by hand, with no worker behind it. The page must notice this, free
// the job so that later saves are not blocked, and also drop the wish to close after it, as that
// save never finished.
TEST(ModernTeamPage, AJobTheWorkerLostIsDroppedWithTheStatusLine) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    r.panel.library_job = team_library::TeamLibraryJob::Saving;
    r.close_after_job = true;
    r.frame();
    EXPECT_EQ(r.panel.library_job, team_library::TeamLibraryJob::None);
    EXPECT_FALSE(r.close_after_job);
    EXPECT_EQ(r.notice, "The worker stopped. Existing teams retained.");
}

// Both ways of undoing must lead to the same result: the team made here is gone and the two loaded
// ones remain. Bravo's skill of 40 also has to arrive in the remembered difficulty, which shows
// that the form was filled through the normal selection.
TEST(ModernTeamPage, ReselectDropsUnsavedChangesWithStorageAndNewTeamsWithout) {
    for (const bool storage : {true, false}) {
        ModernTeamRig r;
        r.storage = storage;
        r.load(library_of({{"Alpha", 0}, {"Bravo", 40}}));
        const std::uint64_t bravo = r.ids()[1];
        auto made = r.panel.editor.create();
        ASSERT_TRUE(made);
        team_library::team_fields_by_id(r.panel, true, *made, r.remembered);
        reselect_team(r.view(), bravo);
        EXPECT_EQ(r.ids().size(), 2u) << storage;
        EXPECT_EQ(r.panel.selected, bravo);
        EXPECT_EQ(r.panel.form->name, "Bravo");
        EXPECT_EQ(r.remembered, 40);
    }
    // While a save is pending nothing changes.
    ModernTeamRig r;
    // The created team has to survive this call: a reload in the middle of a save would throw away
    // what is being written. The count therefore stays at 2 and nothing becomes selected.
    r.load(library_of({{"Alpha", 0}}));
    ASSERT_TRUE(r.panel.editor.create());
    r.panel.library_job = team_library::TeamLibraryJob::Saving;
    reselect_team(r.view(), std::nullopt);
    EXPECT_EQ(r.ids().size(), 2u);
    EXPECT_FALSE(r.panel.selected);
}

// Exactly one preview is expected, spoken with the selected team's own bank. The focus leaves the
// roster for the name, ready for editing.
TEST(ModernTeamPage, SelectingPreviewsHelloAndMovesFocusToTheName) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}, {"Bravo", 0}}));
    r.act(TeamPageAction::Select, r.ids()[1]);
    EXPECT_EQ(r.panel.selected, r.ids()[1]);
    ASSERT_EQ(r.previews.size(), 1u);
    EXPECT_EQ(r.previews[0], (std::pair<std::string, std::string>{"Default", "Hello.wav"}));
    EXPECT_EQ(r.page.focus.current, ui::Id::from_text("menu-teams-name"));
}

// The created team is appended, so it is the second identity. Its name is drawn at random, which
// is why the test checks membership in the name list and not one fixed text.
TEST(ModernTeamPage, ANewTeamGetsRandomNamesUnlessTheLibraryIsFull) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    r.act(TeamPageAction::NewTeam);
    ASSERT_EQ(r.ids().size(), 2u);
    EXPECT_EQ(r.panel.selected, r.ids()[1]);
    ASSERT_TRUE(r.panel.form);
    EXPECT_NE(r.panel.form->name, "New team");
    EXPECT_NE(std::ranges::find(r.names, r.panel.form->name), r.names.end());
    EXPECT_EQ(r.page.focus.current, ui::Id::from_text("menu-teams-name"));

    ModernTeamRig full;
    team_library::TeamLibrary library;
    // Fills the library to its exact capacity with distinct names, so that the next creation is
    // the first one that has to be refused.
    for (std::size_t i = 0; i < team_library::kLibraryTeams; ++i)
        ASSERT_TRUE(library.insert(record_named(fmt::format("T{}", i))));
    full.load(library);
    full.act(TeamPageAction::NewTeam);
    EXPECT_EQ(full.ids().size(), team_library::kLibraryTeams);
    ASSERT_TRUE(full.shown());
    EXPECT_EQ(full.shown()->title, "No room");
    EXPECT_TRUE(full.refused());
}

TEST(ModernTeamPage, SaveRefusalsKeepTheLibraryTheSelectionAndTheForm) {
    struct Case {
        std::string name;
        std::string detail;
    };
    // A name of spaces counts as empty, and names are compared without regard to case: renaming
    // Alpha to "bravo" or "BRAVO" clashes with Bravo.
    for (const Case& c : std::vector<Case>{{"   ", "Give the team a name."},
                                           {"", "Give the team a name."},
                                           {"bravo", "Another team already has this name."},
                                           {"BRAVO", "Another team already has this name."}}) {
        ModernTeamRig r;
        r.load(library_of({{"Alpha", 0}, {"Bravo", 0}}));
        reselect_team(r.view(), r.ids()[0]);
        r.panel.form->name = c.name;
        // A full copy taken before the save, so the later comparison also finds a changed record
        // and not just a changed count.
        const team_library::TeamLibrary before = r.panel.editor.working();
        r.act(TeamPageAction::Save);
        ASSERT_TRUE(r.shown()) << c.name;
        EXPECT_EQ(r.shown()->title, "Can't save yet");
        EXPECT_EQ(r.shown()->detail, c.detail);
        EXPECT_TRUE(r.refused());
        EXPECT_EQ(r.saves, 0);
        EXPECT_EQ(r.panel.editor.working(), before);
        EXPECT_EQ(r.panel.form->name, c.name);
    }
    ModernTeamRig none;
    // No frame has run and no team was picked, so there is no selection for the save to work on.
    none.load(library_of({{"Alpha", 0}}));
    none.act(TeamPageAction::Save);
    EXPECT_EQ(none.shown()->detail, "Choose a team first.");
}

// The edit goes into the working library although no save job is started. The play link is still
// carried once, so Play learns of the change even when nothing reaches storage.
TEST(ModernTeamPage, SaveWithoutStorageKeepsTheTeamForTheRun) {
    ModernTeamRig r;
    r.storage = false;
    r.load(library_of({{"Alpha", 0}}));
    reselect_team(r.view(), r.ids()[0]);
    r.panel.form->name = "Renamed";
    r.act(TeamPageAction::Save);
    EXPECT_EQ(r.saves, 0);
    EXPECT_EQ(team_library::TeamFields::from_record(r.panel.editor.working().teams[0].record).name, "Renamed");
    EXPECT_EQ(r.shown()->title, "Kept for now");
    EXPECT_EQ(r.shown()->detail, "User storage is unavailable, so this team lasts until you quit.");
    EXPECT_EQ(r.links, 1);
}

// The success message is held back as pending while the job runs. It may only be shown after the
// worker has finished, because the save can still fail until then.
TEST(ModernTeamPage, SaveWaitsForTheJobThenSaysTeamSavedAndCarriesThePlayLink) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    r.panel.form->name = "Renamed";
    r.act(TeamPageAction::Save);
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.menu.teams_page.pending_notice, "Team saved");
    // Cleared so that the next frame can prove that no message appears while the save is still
    // running.
    r.page.notice.reset();
    r.frame();
    EXPECT_FALSE(r.page.notice);
    r.finish_save();
    r.frame();
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Team saved");
    EXPECT_EQ(r.links, 1);
    EXPECT_FALSE(r.menu.teams_page.pending_notice);
}

// Back is remembered instead of obeyed, as leaving at once would abandon the running save. After
// the job ends the request goes out exactly once and the reminder is cleared, so it cannot fire
// again.
TEST(ModernTeamPage, BackDuringASaveWaitsForIt) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    r.act(TeamPageAction::Save);
    r.frame([](menu::MenuFrame& f) { f.focus.back = true; });
    EXPECT_TRUE(r.menu.teams_page.back_after_job);
    EXPECT_TRUE(r.menu.requests.empty());
    r.finish_save();
    r.frame();
    EXPECT_FALSE(r.menu.teams_page.back_after_job);
    ASSERT_EQ(r.menu.requests.size(), 1u);
    EXPECT_EQ(r.menu.requests[0], menu::Request::back());
}

// Cancel has two outcomes: with a saved team the form returns to its stored name, and with an
// empty library a new team is made and selected, so the form is not left without a team.
TEST(ModernTeamPage, CancelRestoresTheSavedFieldsAndRemakesATeamWhenNoneIsLeft) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    reselect_team(r.view(), r.ids()[0]);
    r.panel.form->name = "Edited";
    r.act(TeamPageAction::Cancel);
    EXPECT_EQ(r.panel.form->name, "Alpha");

    ModernTeamRig empty;
    empty.load({});
    empty.act(TeamPageAction::Cancel);
    ASSERT_EQ(empty.ids().size(), 1u);
    EXPECT_EQ(empty.panel.selected, empty.ids()[0]);
}

TEST(ModernTeamPage, DeletingAnUnsavedTeamRemovesItWithoutStorageWork) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    r.act(TeamPageAction::NewTeam);
    // The identity is copied now because the deletion changes the selection.
    const std::uint64_t made = *r.panel.selected;
    r.act(TeamPageAction::Delete, made);
    EXPECT_EQ(r.menu.teams_page.overlay, TeamsOverlay::DeleteConfirmation);
    r.frame();  // the overlay's first frame takes no input
    r.page.focus.current = ui::Id::from_text("menu-teams-delete-go");
    r.page.activate = true;
    r.frame();
    r.page.activate = false;
    EXPECT_EQ(r.menu.teams_page.overlay, TeamsOverlay::None);
    // Only the loaded team, identity 1, is left. The removed one was never stored, so no save is
    // needed and the notice appears at once instead of waiting as pending.
    EXPECT_EQ(r.ids(), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(r.saves, 0);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Team removed");
}

// A stored team needs a save to be gone for good. The list and the selection change at once, with
// Bravo, identity 2, taking over, while the message waits until the job has ended.
TEST(ModernTeamPage, DeletingASavedTeamSavesAndSaysSoOnceTheJobIsIn) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}, {"Bravo", 0}}));
    r.frame();
    r.act(TeamPageAction::Delete, r.ids()[0]);
    r.frame();
    r.page.focus.current = ui::Id::from_text("menu-teams-delete-go");
    r.page.activate = true;
    r.frame();
    r.page.activate = false;
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.ids(), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(r.panel.selected, 2u);
    EXPECT_EQ(r.menu.teams_page.pending_notice, "Team deleted");
    r.finish_save();
    r.frame();
    EXPECT_EQ(r.page.notice->title, "Team deleted");
}

TEST(ModernTeamPage, TheDeleteConfirmationKeepsTheTeamOnCancelAndTakesThePageInput) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    // Switched on before the frames run, since the checks below read the accessibility tree that
    // the last frame produced.
    r.page.h.ctx.set_accessibility_active(true);
    r.act(TeamPageAction::Delete, r.ids()[0]);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shows("Delete Alpha?"));
    // The roster and the form under it are heard blocked, its buttons not.
    ASSERT_TRUE(r.last.accessibility_update);
    std::size_t fields = 0;
    for (const auto& [id, n] : r.last.accessibility_update->nodes) {
        if (n.role != ui::Role::TextField) continue;
        ++fields;
        EXPECT_TRUE(n.disabled) << "the name field takes input";
    }
    // Guards the loop above: with no text field in the tree it would check nothing and still pass.
    EXPECT_GT(fields, 0u);
    const ui::AccessNode* keep = r.last.accessibility_update->find(ui::Id::from_text("menu-teams-delete-keep"));
    ASSERT_NE(keep, nullptr);
    EXPECT_FALSE(keep->disabled);
    // Back closes the overlay, not the screen.
    r.frame([](menu::MenuFrame& f) { f.focus.back = true; });
    // Back must be used up by the overlay. The empty request list shows that the page did not take
    // the same press as a wish to leave.
    EXPECT_EQ(r.menu.teams_page.overlay, TeamsOverlay::None);
    EXPECT_EQ(r.ids().size(), 1u);
    EXPECT_TRUE(r.menu.requests.empty());
}

TEST(ModernTeamLayout, RosterAndFormFollowThePageWidth) {
    struct Case {
        float width;
        float roster_right;  // x0 + min(22u, max(15u, 0.3 (w − 0.02 W))), u = 10, W = 640
    };
    // The three widths hit the three branches. At 640, 0.3 × (640 - 12.8) = 188.16 is used as it
    // is; at 400 the result 116.16 is raised to 150; at 1000 the result 296.16 is capped at 220.
    for (const Case c : {Case{400.0f, 150.0f}, Case{640.0f, 188.16f}, Case{1000.0f, 220.0f}}) {
        ModernTeamRig r;
        r.load(library_of({{"Alpha", 0}}));
        const ui::Rect page{{0, 0}, {c.width, 480}};
        r.frame({}, page);
        r.frame({}, page);
        const auto row = r.rect_of(ui::Id::with_number("menu-teams-roster", 1));
        ASSERT_TRUE(row) << c.width;
        EXPECT_NEAR(row->min.x, 5.0f, 1e-3f);
        // The row is inset by 5 on both sides of the roster, so its right edge follows the
        // roster's.
        EXPECT_NEAR(row->max.x, c.roster_right - 5.0f, 1e-3f) << c.width;
        EXPECT_NEAR(row->min.y, 35.0f + 5.0f, 1e-3f);
        EXPECT_NEAR(row->height(), 39.0f, 1e-3f);
        const auto save = r.rect_of(ui::Id::from_text("menu-teams-save"));
        ASSERT_TRUE(save);
        // The buttons hang on the right and bottom edges: Save keeps its size and margins at the
        // three widths, and Cancel keeps a gap of 8 to its left.
        EXPECT_NEAR(save->max.x, c.width - 14.0f, 1e-3f);
        EXPECT_NEAR(save->width(), 70.0f, 1e-3f);
        EXPECT_NEAR(save->max.y, 480.0f - 13.0f, 1e-3f);
        const auto cancel = r.rect_of(ui::Id::from_text("menu-teams-cancel"));
        ASSERT_TRUE(cancel);
        EXPECT_NEAR(cancel->max.x, save->min.x - 8.0f, 1e-3f);
    }
}

TEST(ModernTeamLayout, TheRosterScrollsToTheFocusedRowAndClamps) {
    ModernTeamRig r;
    team_library::TeamLibrary library;
    // The teams get identities 1 to 30 in order of insertion, so the focus ids below name the
    // first and the last row.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(library.insert(record_named(fmt::format("Team {}", i))));
    r.load(library);
    r.frame();
    EXPECT_EQ(r.menu.teams_page.roster_scroll, 0.0f);
    // The last row: its bottom meets the roster's bottom.
    r.page.focus.current = ui::Id::with_number("menu-teams-roster", 30);
    r.frame();
    const float view_h = 480.0f - 35.0f;
    // Row n starts at 5 + 45 × (n - 1) and is 39 high. Row 30 ends at 5 + 1305 + 39 = 1349, and
    // with 445 visible the offset must be 904.
    EXPECT_NEAR(r.menu.teams_page.roster_scroll, 5.0f + 45.0f * 29.0f + 39.0f - view_h, 1e-3f);
    // "Statistics" below it: its bottom meets the roster's bottom.
    r.page.focus.current = ui::Id::from_text("menu-teams-stats");
    r.frame();
    // The button ends at 5 + 1350 + 34 + 28 = 1417, which gives an offset of 972.
    EXPECT_NEAR(r.menu.teams_page.roster_scroll, 5.0f + 30.0f * 45.0f + 34.0f + 28.0f - view_h, 1e-3f);
    // A scroll past the content's end is clamped to it.
    r.menu.teams_page.roster_scroll = 5000.0f;
    r.frame();
    // The content is 1422 high, so the largest offset is 977. That is a little more than the
    // button needed, because the content has a margin below it.
    const float content = 6.0f + 10.0f + 30.0f * 45.0f + 56.0f;
    EXPECT_NEAR(r.menu.teams_page.roster_scroll, content - view_h, 1e-3f);
    r.page.focus.current = ui::Id::with_number("menu-teams-roster", 1);
    r.frame();
    // Going back up, the offset stops at the first row's own top, 5, and not at 0: the scroll
    // moves only as far as the focused row requires.
    EXPECT_NEAR(r.menu.teams_page.roster_scroll, 5.0f, 1e-3f);
}

TEST(ModernTeamLayout, TheFocusEaseOvershootsTowardsFocusAndSettles) {
    EXPECT_NEAR(parts::focus_ease_of(0.0f, true), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(parts::focus_ease_of(1.0f, true), 1.0f);
    EXPECT_GT(parts::focus_ease_of(0.7f, true), 1.0f);  // the overshoot
    EXPECT_FLOAT_EQ(parts::focus_ease_of(1.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(parts::focus_ease_of(0.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(parts::focus_ease_of(0.5f, false), 1.0f - 0.0625f);
}

// The form's controls, driven through the menu focus.
struct FormRig : ModernTeamRig {
    // Shows a loaded team, or with fresh set a newly made one, whose controller can still be
    // changed. The last frame lays the form out in that state, so tests can ask for the place of
    // its controls.
    FormRig(std::int32_t cpu, bool fresh) {
        load(library_of({{"Alpha", cpu}}));
        frame();
        if (fresh) {
            act(TeamPageAction::NewTeam);
            // Written into the form only; the loaded Alpha already has the same word in its
            // record.
            if (cpu != 0) panel.form->cpu_word = cpu;
        }
        frame();
    }
    void press(std::string_view id, std::int8_t direction = 0) { press(ui::Id::from_text(id), direction); }
    // A direction of 0 activates the control and any other steps it, never both at once. The
    // notice is cleared first, so one found afterwards belongs to this press, and the flags are
    // reset so that a later frame does not repeat it.
    void press(ui::Id id, std::int8_t direction = 0) {
        page.focus.current = id;
        page.activate = direction == 0;
        page.direction = direction;
        page.notice.reset();
        frame();
        page.activate = false;
        page.direction = 0;
    }
};

// Switching to human sets the word to 0 and would lose the skill, so it is kept in the remembered
// difficulty. The second press brings 73 back from there.
TEST(ModernTeamForm, ANewTeamSwitchesControllerAndRestoresItsSkill) {
    FormRig r(73, true);
    ASSERT_EQ(r.panel.form->cpu_word, 73);
    r.press("menu-teams-controller");
    EXPECT_EQ(r.panel.form->cpu_word, 0);
    EXPECT_EQ(r.remembered, 73);
    r.press("menu-teams-controller");
    EXPECT_EQ(r.panel.form->cpu_word, 73);
}

TEST(ModernTeamForm, NewTeamGivesTheNameFieldTheKeyboard) {
    FormRig r(0, false);
    r.press("menu-teams-new");
    ASSERT_EQ(r.ids().size(), 2u);
    // One more frame runs before the keyboard focus is read.
    r.frame();
    // The menu focus and the text field's keyboard focus are separate states, and typing needs
    // both on the name, so both are checked.
    std::optional<ui::Id> keyboard;
    r.page.h.ctx.with_memory([&](ui::Memory& m) { keyboard = m.focus; });
    EXPECT_EQ(keyboard, ui::Id::from_text("menu-teams-name"));
    EXPECT_EQ(r.page.focus.current, ui::Id::from_text("menu-teams-name"));
}

// A key press and a pointer click can activate two buttons in one frame, yet only one action may
// win. If Save and Delete both ran, the overlay would open over a team that is being saved.
TEST(ModernTeamForm, SaveWinsOverCancelWhichWinsOverDelete) {
    struct Case {
        std::string_view focused;  // activated by the key
        std::string_view clicked;  // activated by the pointer in the same frame
        bool saved;
        bool overlay;
    };
    for (const Case& c : {Case{"menu-teams-delete", "menu-teams-save", true, false},
                          Case{"menu-teams-cancel", "menu-teams-save", true, false},
                          Case{"menu-teams-delete", "menu-teams-cancel", false, false}}) {
        FormRig r(0, false);
        r.panel.form->name = "Edited";
        // Read from the frame that FormRig has already drawn, since the click needs the button's
        // position before the next frame starts.
        const auto target = r.rect_of(ui::Id::from_text(c.clicked));
        ASSERT_TRUE(target);
        r.page.focus.current = ui::Id::from_text(c.focused);
        r.page.activate = true;
        r.frame({}, ui::Rect{{0, 0}, {640, 480}}, menu::testing::click_at(target->center()));
        r.page.activate = false;
        EXPECT_EQ(r.saves, c.saved ? 1 : 0) << c.focused << " " << c.clicked;
        EXPECT_EQ(r.menu.teams_page.overlay != TeamsOverlay::None, c.overlay) << c.focused << " " << c.clicked;
        if (!c.saved) {
            // The edited name is gone, which proves that Cancel really ran and that Delete was not
            // merely ignored.
            EXPECT_EQ(r.panel.form->name, "Alpha");  // cancelled
        }
    }
}

// The press must change nothing and explain itself, so the player is told that the choice exists
// only when a team is created.
TEST(ModernTeamForm, ASavedTeamsControllerIsFixed) {
    FormRig r(40, false);
    r.press("menu-teams-controller");
    EXPECT_EQ(r.panel.form->cpu_word, 40);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Controller is fixed");
    EXPECT_EQ(r.page.notice->detail, "Choose Human or Computer when creating a team.");
    EXPECT_TRUE(r.refused());
}

TEST(ModernTeamForm, TheVoiceRowStepsWithPreviewsInTurn) {
    FormRig r(0, false);
    r.menu.teams_page.choices_built_for = 2;
    r.choices = {"Alpha", "Beta", "Gamma"};
    r.frame();
    // Drops earlier previews, so the list below holds only those caused by the voice row.
    r.previews.clear();
    // "Default" is not among the choices: +1 takes the first.
    r.press("menu-teams-voice", 1);
    EXPECT_EQ(r.panel.form->speech_bank, "Alpha");
    r.press("menu-teams-voice", -1);
    // Going back from the first choice wraps to the last one.
    EXPECT_EQ(r.panel.form->speech_bank, "Gamma");
    r.press("menu-teams-voice", 1);
    EXPECT_EQ(r.panel.form->speech_bank, "Alpha");
    r.press("menu-teams-voice", 1);
    r.press("menu-teams-voice", 1);
    std::vector<std::string> files;
    for (const auto& [bank, file] : r.previews) files.push_back(file);
    // Five steps use four files in turn, so the fifth starts again with "Hello.wav". The file
    // depends on the number of steps and not on the bank.
    EXPECT_EQ(files, (std::vector<std::string>{"Hello.wav", "Laugh.wav", "Watchthis.wav", "victory.wav", "Hello.wav"}));
    // The second preview already uses the bank just chosen, not the one that was left.
    EXPECT_EQ(r.previews[1].first, "Gamma");
}

// With nothing to choose from, the current bank must stay as it is, and no sound may suggest that
// a step was made.
TEST(ModernTeamForm, TheVoiceRowWithoutChoicesRefuses) {
    FormRig r(0, false);
    r.press("menu-teams-voice", 1);
    EXPECT_EQ(r.panel.form->speech_bank, "Default");
    EXPECT_TRUE(r.refused());
    EXPECT_TRUE(r.previews.empty());
}

// Reaching a bound is accepted, and only a step beyond it is refused: 99 goes to 100 quietly,
// while the next press leaves 100 and refuses. The same holds at the lower end, 1. A preset's
// number is the skill that it sets.
TEST(ModernTeamForm, TheSkillStopsAtItsBoundsAndPresetsSetIt) {
    FormRig r(99, true);
    r.press("menu-teams-skill", 1);
    EXPECT_EQ(r.panel.form->cpu_word, 100);
    EXPECT_FALSE(r.refused());
    r.press("menu-teams-skill", 1);
    EXPECT_EQ(r.panel.form->cpu_word, 100);
    EXPECT_TRUE(r.refused());
    r.press(ui::Id::with_number("menu-teams-preset", 1));
    EXPECT_EQ(r.panel.form->cpu_word, 1);
    r.press("menu-teams-skill", -1);
    EXPECT_EQ(r.panel.form->cpu_word, 1);
    EXPECT_TRUE(r.refused());
    r.press(ui::Id::with_number("menu-teams-preset", 50));
    EXPECT_EQ(r.panel.form->cpu_word, 50);
}

TEST(ModernTeamForm, PureStepsWrapAndClamp) {
    const std::vector<std::string> choices{"One", "Two"};
    // The current bank is found without regard to case, so "two" counts as the last choice and
    // wraps to "One".
    EXPECT_EQ(step_speech_bank(choices, "two", 1), "One");
    EXPECT_EQ(step_speech_bank(choices, "ONE", -1), "Two");
    // An unknown bank enters the list from the side of the step: backwards takes the last choice.
    // An empty list gives no result at all.
    EXPECT_EQ(step_speech_bank(choices, "Other", -1), "Two");
    EXPECT_EQ(step_speech_bank({}, "One", 1), std::nullopt);
    EXPECT_EQ(step_computer_skill(1, -1), 1);
    EXPECT_EQ(step_computer_skill(100, 1), 100);
    EXPECT_EQ(step_computer_skill(50, 1), 51);
    // The limit is 16, or the length of the present name when that is longer, so a long name is
    // not cut. The 18 umlauts count as 18 characters, though they take 36 bytes in UTF-8.
    EXPECT_EQ(name_field_limit("Short"), 16u);
    EXPECT_EQ(name_field_limit("A name of twenty chars"), 22u);
    EXPECT_EQ(name_field_limit("ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"), 18u);
}

// The name has 26 characters, more than the usual limit of 16. Merely drawing the field for two
// frames must not shorten it, or opening a team would change it unasked.
TEST(ModernTeamForm, ALongLoadedNameKeepsItsText) {
    ModernTeamRig r;
    team_library::TeamLibrary library;
    ASSERT_TRUE(library.insert(record_named("A name longer than sixteen")));
    r.load(library);
    r.frame();
    r.frame();
    EXPECT_EQ(r.panel.form->name, "A name longer than sixteen");
    EXPECT_TRUE(r.shows("A name longer than sixteen"));
}

TEST(ModernTeamForm, TheDiceAndTheKelboButtonsDrawNames) {
    FormRig r(0, false);
    r.press("menu-teams-dice");
    EXPECT_NE(std::ranges::find(r.names, r.panel.form->name), r.names.end());
    EXPECT_EQ(r.spoken, (std::vector<std::uint8_t>{6}));
    // Copied so that the next press can be shown to leave the team's name alone.
    const std::string team = r.panel.form->name;
    r.press(ui::Id::with_number("menu-teams-kelbo-random", 3));
    EXPECT_EQ(r.panel.form->name, team);
    r.have_names = false;
    // The whole form is compared and not just the name, as a failed draw must not leave it half
    // changed.
    const team_library::TeamFields before = *r.panel.form;
    r.press("menu-teams-dice");
    EXPECT_EQ(*r.panel.form, before);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "No random names");
    EXPECT_EQ(r.page.notice->detail,
              "Original random names are missing. Reimport frontend resources in Settings; your names are retained.");
}

TEST(ModernTeamStatistics, RowsShowDotsForTeamsWithoutGamesAndSignedValues) {
    team_library::TeamLibrary library;
    team_library::TeamRecord played = record_named("Played", 30);
    // Only three words are set. The other four must still print as "0" and not as dots, because
    // this team has played; the -4 checks that the word is read as signed.
    team_library::set_record_word(played, team_library::kPlayedOffset, 3);
    team_library::set_record_word(played, team_library::kGamesWonOffset, 1);
    team_library::set_record_word(played, team_library::kDifferenceOffset, -4);
    ASSERT_TRUE(library.insert(played));
    ASSERT_TRUE(library.insert(record_named("Fresh")));
    const std::vector<StatisticsRow> rows = statistics_rows(library, 0);
    ASSERT_EQ(rows.size(), 2u);
    // Both teams are looked up by name, so the test does not depend on how the ranking orders
    // them.
    const auto& fresh = rows[0].name == "Fresh" ? rows[0] : rows[1];
    const auto& veteran = rows[0].name == "Fresh" ? rows[1] : rows[0];
    EXPECT_EQ(fresh.values, (std::array<std::string, 7>{".", ".", ".", ".", ".", ".", "."}));
    EXPECT_EQ(veteran.values, (std::array<std::string, 7>{"3", "1", "0", "0", "0", "-4", "0"}));
    EXPECT_TRUE(veteran.computer);
    EXPECT_FALSE(fresh.computer);
}

// Covers the wrap at both ends and one plain step between them.
TEST(ModernTeamStatistics, TheSortColumnCyclesBothWays) {
    EXPECT_EQ(step_statistics_column(0, -1), 7);
    EXPECT_EQ(step_statistics_column(7, 1), 0);
    EXPECT_EQ(step_statistics_column(3, 1), 4);
}

TEST(ModernTeamStatistics, TheOverlayListsTheTeamsSortsAndCloses) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}, {"Bravo", 0}}));
    r.frame();
    r.act(TeamPageAction::Statistics);
    EXPECT_EQ(r.menu.teams_page.overlay, TeamsOverlay::Statistics);
    r.frame();
    EXPECT_TRUE(r.shows("Sort by"));
    EXPECT_TRUE(r.shows("Team name"));
    r.page.focus.current = ui::Id::from_text("menu-teams-sort");
    r.page.direction = -1;
    r.frame();
    r.page.direction = 0;
    // One step back from column 0 wraps to 7, so this also shows that the sort row passes its
    // direction on.
    EXPECT_EQ(r.menu.teams_page.statistics_column, 7);
    r.frame([](menu::MenuFrame& f) { f.focus.back = true; });
    EXPECT_EQ(r.menu.teams_page.overlay, TeamsOverlay::None);
    EXPECT_TRUE(r.menu.requests.empty());
}

// Two rows fit into the table, so the largest allowed offset is 0 and the excessive value must
// drop to it in a single frame.
TEST(ModernTeamStatistics, TheTableScrollIsClamped) {
    ModernTeamRig r;
    r.load(library_of({{"Alpha", 0}, {"Bravo", 0}}));
    r.frame();
    r.act(TeamPageAction::Statistics);
    r.menu.teams_page.statistics_scroll = 10'000.0f;
    r.frame();
    EXPECT_EQ(r.menu.teams_page.statistics_scroll, 0.0f);
}

TEST(ModernTeamStatistics, AnEmptyLibrarySaysSo) {
    ModernTeamRig r;
    r.load({});
    r.panel.library_loaded = true;
    r.menu.teams_page.entry_stamp = r.menu.screen_changed_at;  // no entry: no default team
    r.menu.teams_page.overlay = TeamsOverlay::Statistics;
    // The overlay is set directly and not through a page action, so the modal level is raised by
    // hand along with it.
    r.page.focus.modal_next = 1;
    r.frame();
    EXPECT_TRUE(r.shows("No teams yet."));
}

// The play page's hand-over, served on the first frame after entry.
struct LinkRig : ModernTeamRig {
    // Mode 1 asks for the pool team at index value, and mode 0 for a new team.
    explicit LinkRig(std::uint32_t mode, std::uint32_t value, std::vector<team_library::TeamRecord> pool) {
        setup = true;
        menu::TeamScreenEntry entry;
        // The records are laid end to end in pool order, because serve_teams_play_link cuts this
        // run of bytes back into records of fixed size and takes the index from the position.
        for (const auto& record : pool) entry.pool.insert(entry.pool.end(), record.begin(), record.end());
        entry.mode = mode;
        entry.value = value;
        menu.team_screen_entry = std::move(entry);
        // Play's own list must exist with an entry for each record and no library id:
        // note_replacement does nothing for a missing list or for an entry that is already tied to
        // a library team.
        menu.play.teams.entries.emplace();
        for (std::size_t i = 0; i < pool.size(); ++i)
            menu.play.teams.entries->push_back({std::nullopt, {pool[i].begin(), pool[i].end()}});
    }
};

// Index 1 is Bravo, identity 2. The match is made on equal record bytes, not on names, and the
// answer covers the whole pool and not only the requested team.
TEST(ModernTeamPlayLink, APoolTeamInTheLibraryIsSelected) {
    LinkRig r(1, 1, {record_named("Alpha"), record_named("Bravo")});
    r.load(library_of({{"Alpha", 0}, {"Bravo", 0}}));
    r.frame();
    EXPECT_EQ(r.panel.selected, 2u);
    EXPECT_EQ(r.menu.teams_page.play_answer.pool_team, (std::pair<std::uint32_t, std::uint64_t>{1, 2}));
    EXPECT_EQ(r.menu.teams_page.play_answer.resolved_pool, (std::vector<std::optional<std::uint64_t>>{1u, 2u}));
    EXPECT_FALSE(r.menu.team_screen_entry);
}

// The pool team has no match, so it is imported behind Alpha and then selected. The replacement
// tells Play which library team its entry now stands for; without it the entry would keep no tie
// to the imported team.
TEST(ModernTeamPlayLink, APoolTeamMissingFromTheLibraryIsImported) {
    LinkRig r(1, 0, {record_named("Original")});
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    ASSERT_EQ(r.ids().size(), 2u);
    EXPECT_EQ(r.panel.selected, r.ids()[1]);
    EXPECT_EQ(r.panel.form->name, "Original");
    ASSERT_TRUE(r.menu.play.teams.replacement);
    EXPECT_EQ(r.menu.play.teams.replacement->library_id, r.ids()[1]);
}

TEST(ModernTeamPlayLink, APoolTeamThatCannotBeImportedSaysSo) {
    // Index 3 is past the single record of the pool, so the request is refused before any import
    // is tried and the library keeps its one team.
    LinkRig r(1, 3, {record_named("Original")});
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    EXPECT_EQ(r.ids().size(), 1u);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Can't open this team");
    EXPECT_EQ(r.page.notice->detail, "This team could not be opened.");
}

TEST(ModernTeamPlayLink, ANewTeamIsMadeForPlay) {
    LinkRig r(0, 0, {record_named("Original")});
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    ASSERT_EQ(r.ids().size(), 2u);
    // The flag is true because the new team is not yet stored. Play's own new_team is set only in
    // that case.
    EXPECT_EQ(r.menu.teams_page.play_answer.new_team, (std::pair<bool, std::uint64_t>{true, r.ids()[1]}));
    EXPECT_EQ(r.menu.play.teams.new_team, r.ids()[1]);
}

// The request is removed although it is not served; left in place, it could act on a later visit
// that has nothing to do with it.
TEST(ModernTeamPlayLink, OutsideTheSetupARequestIsDropped) {
    LinkRig r(0, 0, {});
    r.setup = false;
    r.load(library_of({{"Alpha", 0}}));
    r.frame();
    EXPECT_EQ(r.ids().size(), 1u);
    EXPECT_FALSE(r.menu.team_screen_entry);
}

// Every text of the roster and the form is read out by the screen reader
// where it is drawn.
TEST(ModernTeamPage, EveryTextThePageDrawsHasANode) {
    // Needed before the first frame, or there would be no tree to compare the drawn texts with.
    ModernTeamRig r;
    r.page.h.ctx.set_accessibility_active(true);
    // Without storage the starter teams appear at once, so the roster and the form are drawn and
    // not the loading card.
    r.storage = false;
    for (int i = 0; i < 3; ++i) r.frame({}, ui::Rect{{0, 0}, {1280, 720}});
    // Reports each missing text as its own failure, so one run lists them together instead of
    // stopping at the first.
    for (const std::string& missing : ui::testing::texts_without_nodes(r.last)) ADD_FAILURE() << missing;
}

}  // namespace
}  // namespace kx::client::team_editor::modern
