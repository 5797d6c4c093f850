// One team's saved statistics: the plain list without the artwork, the sheet
// at its own factor without template 152 and at the template's places with
// it, the words from the frontend strings with and without a language, one
// scroll position per team, and the view on the original team page.
#include "kx/client/team_editor/team_statistics.hpp"

#include <climits>

#include <gtest/gtest.h>

#include "kx/client/language/language_document.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context/typed_values.hpp"

#include "team_fixtures.hpp"
#include "team_page_rig.hpp"

namespace kx::client::team_editor {
namespace {

using testing::BareFrame;
using testing::team_record;

// Draws one team's statistics and reads the words, values and places back from the accessibility
// tree. The menu panel's assets decide what appears: without the artwork a plain list, with it the
// sheet, whose places can come from a dialog template and whose words from a string table or a
// language. Most tests draw the view alone in a bare frame, and the last one reaches it through
// the team page's options dialog.
frontend_menu::MenuAssets with_artwork() {
    frontend_menu::MenuAssets assets;
    assets.statistics_background = testing::blank_image(kStatisticsArtwork, 64, 64);
    return assets;
}

// The counters come in the order played, won, lost, drawn, kills, killed, difference, points. The
// id is what tells the scroll positions of two teams apart.
team_library::LibraryTeam team(std::uint64_t id, std::string_view name, testing::Counters counters) {
    return {id, team_record(name, 0, counters)};
}

// Returns a marker instead of failing, so the comparison that uses it shows whether the node was
// missing or had no value.
std::string value_of(const BareFrame& frame, std::string_view label) {
    const ui::AccessNode* n = frame.node(label);
    return n ? n->value.value_or("?") : std::string("missing");
}

// Records a failure for a missing node and returns empty bounds, so the test goes on without
// reading through a null pointer.
ui::AccessBounds bounds_of(const BareFrame& frame, std::string_view label) {
    const ui::AccessNode* n = frame.node(label);
    EXPECT_TRUE(n && n->bounds) << label;
    return n && n->bounds ? *n->bounds : ui::AccessBounds{};
}

TEST(TeamStatistics, WithoutTheArtworkAPlainListShowsTheStoredWords) {
    BareFrame frame;
    const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, {});
    // The words need not agree with each other: 11 kills and 9 killed would give a difference of
    // 2, but the stored INT32_MIN must be shown. Nothing is worked out anew.
    const team_library::LibraryTeam shown = team(4, "Reds", {7, 3, 2, 2, 11, 9, INT32_MIN, INT32_MAX});
    frame.run([&](ui::Ui& u) { team_statistics_view(u, shown, menu); });
    EXPECT_NE(frame.node(kStatisticsArtworkUnavailable), nullptr);
    EXPECT_NE(frame.node("Reds"), nullptr);
    EXPECT_EQ(frame.values_down(""),
              (std::vector<std::string>{"7", "3", "2", "2", "11", "9", "-2147483648", "2147483647"}));
    EXPECT_EQ(frame.labels_down(""),
              (std::vector<std::string>{"Saved team Reds: Played", "Saved team Reds: Won", "Saved team Reds: Lost",
                                        "Saved team Reds: Drawn", "Saved team Reds: Kills", "Saved team Reds: Killed",
                                        "Saved team Reds: Difference", "Saved team Reds: Points"}));

    const team_library::LibraryTeam fresh = team(5, "New", {});
    frame.run([&](ui::Ui& u) { team_statistics_view(u, fresh, menu); });
    EXPECT_EQ(frame.values_down(""), std::vector<std::string>(8, "0")) << "no placeholder for a team that never played";
}

TEST(TeamStatistics, TheSheetWithoutTheTemplateUsesItsOwnFactorAndWords) {
    BareFrame frame;
    const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, with_artwork());
    const team_library::LibraryTeam shown = team(4, "Reds", {0, 0, 0, 0, 0, 0, -5, 0});
    frame.run([&](ui::Ui& u) { team_statistics_view(u, shown, menu); });
    EXPECT_EQ(frame.node(kStatisticsArtworkUnavailable), nullptr);
    // At 1.5 points per unit across and 1.6 down, this is a sheet of 310 by 190 units.
    EXPECT_EQ(statistics_sheet_size(menu).x, 465.0f);
    EXPECT_EQ(statistics_sheet_size(menu).y, 304.0f);
    // The sheet's own word for drawn games, and every counter as stored.
    EXPECT_EQ(value_of(frame, "Saved team Reds: Drew"), "0");
    EXPECT_EQ(value_of(frame, "Saved team Reds: Played"), "0");
    EXPECT_EQ(value_of(frame, "Saved team Reds: Difference"), "-5");
    EXPECT_EQ(frame.node("Saved team Reds: Played")->description,
              "Read-only saved team statistic; the complete signed value is retained.");
    EXPECT_EQ(value_of(frame, "Saved team Reds: Speech"), "Default");
    EXPECT_EQ(value_of(frame, "Saved team Reds: Kelbo 8"), "Kelbo 8");
    // 1.5 points per unit across, 1.6 down: played at (71, 29), kills at
    // (183, 29), won at (71, 37).
    const ui::AccessBounds played = bounds_of(frame, "Saved team Reds: Played");
    // Distances between two items are compared, so the place of the sheet within the frame does
    // not matter: (183 - 71) × 1.5 = 168 across.
    EXPECT_NEAR(bounds_of(frame, "Saved team Reds: Kills").left - played.left, 168.0, 1.0);
    // One row further down: (37 - 29) × 1.6 = 12.8.
    EXPECT_NEAR(bounds_of(frame, "Saved team Reds: Won").top - played.top, 12.8, 1.0);
}

TEST(TeamStatistics, TheTemplatePlacesTheItemsAndSizesTheSheet) {
    BareFrame frame;
    frontend_menu::MenuAssets assets = with_artwork();
    frontend_menu::DialogTemplate dialog;
    dialog.rect = {0, 0, 301, 181};
    // Position first, then size, in the template's own units. These two controls place the played
    // and won items, as the distances below show.
    dialog.control_rects[1044] = {10, 20, 30, 8};
    dialog.control_rects[1053] = {50, 100, 30, 8};
    assets.dialogs = frontend_menu::DialogMap{{kStatisticsDialog, dialog}};
    const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, std::move(assets));
    // (6·301 + 2) div 4 and (13·181 + 4) div 8.
    EXPECT_EQ(statistics_sheet_size(menu).x, 452.0f);
    EXPECT_EQ(statistics_sheet_size(menu).y, 294.0f);
    const team_library::LibraryTeam shown = team(4, "Reds", {1, 2, 0, 0, 0, 0, 0, 0});
    frame.run([&](ui::Ui& u) { team_statistics_view(u, shown, menu); });
    const ui::AccessBounds played = bounds_of(frame, "Saved team Reds: Played");
    const ui::AccessBounds won = bounds_of(frame, "Saved team Reds: Won");
    // Units 10 → 15 and 50 → 75 across; 20 → 33 and 100 → 163 down.
    EXPECT_NEAR(won.left - played.left, 60.0, 0.5);
    EXPECT_NEAR(won.top - played.top, 130.0, 0.5);
    EXPECT_EQ(value_of(frame, "Saved team Reds: Won"), "2");
}

TEST(TeamStatistics, WordsComeFromTheBaseTableOrTheChosenLanguage) {
    frontend_menu::MenuAssets assets = with_artwork();
    assets.base_table = frontend_menu::BaseTable{{21, "Games"}, {23, ""}, {37, ""}};
    const team_library::LibraryTeam shown = team(4, "Reds", {1, 1, 0, 0, 0, 0, 0, 0});
    {
        BareFrame frame;
        // The assets are passed by copy, so the second block starts from the same string table.
        const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, assets);
        frame.run([&](ui::Ui& u) { team_statistics_view(u, shown, menu); });
        EXPECT_EQ(value_of(frame, "Saved team Reds: Games"), "1");
        EXPECT_EQ(value_of(frame, "Saved team Reds: "), "1") << "an empty base text is shown empty";
    }
    {
        BareFrame frame;
        frontend::MenuPanel menu = testing::menu_panel(frame.ctx, assets);
        auto document = std::make_shared<language::LanguageDocument>();
        document->in_use = true;
        document->catalog.strings = {{23, "Siege"}, {22, ""}};
        // Set on the panel after it is built, which is why this menu is not const.
        menu.language = document;
        frame.run([&](ui::Ui& u) { team_statistics_view(u, shown, menu); });
        // The base table still has "Games" for this word. Once a language is in use, a word it
        // lacks falls back to the built-in one and not to the base table.
        EXPECT_EQ(value_of(frame, "Saved team Reds: Played"), "1") << "missing in the language: built-in";
        EXPECT_EQ(value_of(frame, "Saved team Reds: Siege"), "1");
        EXPECT_EQ(value_of(frame, "Saved team Reds: Lost"), "0") << "empty in the language: built-in";
    }
}

TEST(TeamStatistics, EachTeamKeepsItsOwnScrollPosition) {
    BareFrame frame;
    // Smaller than the 465 by 304 sheet, so there is something to scroll. The 304 - 120 = 184
    // points left over downwards leave room for the offset of 40 used below.
    frame.screen = ui::Rect{{0, 0}, {300, 120}};
    const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, with_artwork());
    const team_library::LibraryTeam a = team(1, "A", {});
    const team_library::LibraryTeam b = team(2, "B", {});
    // A placeholder, replaced during the first draw, when the real id can be worked out.
    ui::Id area_of_a = ui::Id::from_value(1);
    const auto draw = [&](const team_library::LibraryTeam& t) {
        frame.run([&](ui::Ui& u) {
            ui::UiOptions options;
            // Rebuilds the child Ui the view will open for team 1 and asks which id its scroll
            // area would get. This must come before the view is drawn in the same Ui, and it uses
            // team 1 whichever team is shown.
            options.id = statistics_area_id(u.id(), 1);
            area_of_a = ui::ScrollArea::next_id(u.new_child(options));
            team_statistics_view(u, t, menu);
        });
    };
    // Both teams are drawn once before anything is scrolled, so b_top is the unscrolled place. The
    // two sheets have the same layout, so it serves for team A as well.
    draw(a);
    draw(b);
    const double b_top = bounds_of(frame, "Saved team B: Played").top;
    frame.ctx.with_typed_values([&](ui::TypedValues& v) {
        // Just the offset is changed; the rest of the state the scroll area stored is written back
        // as it was.
        auto state = v.get_value<ui::ScrollState>(ui::scroll_state_key(area_of_a)).value_or(ui::ScrollState{});
        state.offset = {0.0f, 40.0f};
        v.insert_value(ui::scroll_state_key(area_of_a), state);
    });
    draw(a);
    // Scrolling down by 40 moves the content up by 40.
    EXPECT_NEAR(bounds_of(frame, "Saved team A: Played").top, b_top - 40.0, 1.0);
    draw(b);
    // If the two teams shared one scroll state, B would now stand 40 points higher, as A does.
    EXPECT_NEAR(bounds_of(frame, "Saved team B: Played").top, b_top, 1.0);
}

TEST(TeamStatistics, TheOriginalTeamPagesOptionsShowTheOpenTeamsStatistics) {
    // The backdrop stays on, so this is the original-look page. The statistics artwork is added
    // through the rig's asset hook, which runs before the panel is installed.
    testing::TeamPageRig page(false, true, std::nullopt, std::nullopt, [](frontend_menu::MenuAssets& assets) {
        assets.statistics_background = testing::blank_image(kStatisticsArtwork, 64, 64);
    });
    const team_library::TeamRecord record = team_record("Blues", 0, {5, 4, 1, 0, 9, 2, 7, 12});
    const auto ids = page.panel().editor.import(std::vector<std::uint8_t>(record.begin(), record.end()));
    ASSERT_TRUE(ids);
    page.panel().library_load_requested = true;
    page.settle();
    // The team is in the library but not open, so there is no team whose statistics could be
    // shown.
    EXPECT_EQ(page.node("Saved team Blues: Points"), nullptr);
    // An open team shows its details; the files view with the statistics
    // is the team options dialog's.
    page.open(ids->front());
    // The dialog is opened by its flag instead of a click. The two frames of settle() then give it
    // time to fit its contents.
    page.panel().options_dialog_open = true;
    page.settle();
    ASSERT_NE(page.node("Saved team Blues: Points"), nullptr);
    EXPECT_EQ(page.node("Saved team Blues: Points")->value, "12");
}

}  // namespace
}  // namespace kx::client::team_editor
