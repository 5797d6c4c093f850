// The team rankings: the order of every column (CPU word first, the
// column's direction, names by bytes, equal keys in library order), the
// counter cells' texts, the icon frames, the resources that may be missing,
// and the section on the original team page.
#include "kx/client/team_editor/team_rankings.hpp"

#include <climits>

#include <gtest/gtest.h>

#include "kx/ui/context/typed_values.hpp"

#include "team_fixtures.hpp"
#include "team_page_rig.hpp"

namespace kx::client::team_editor {
namespace {

using team_library::TeamRankingColumn;
using testing::BareFrame;
using testing::team_record;

// The section drawn open on `column`.
void draw_open(BareFrame& frame, const team_library::TeamLibrary& library, const frontend::MenuPanel& menu,
               TeamRankingColumn column) {
    frame.run([&](ui::Ui& u) {
        // These ids must match the ones the section derives from the same Ui. If they differ, the
        // values below land under keys that nobody reads, and the section stays closed on its
        // default column.
        const ui::Id section = ui::Id::with(u.id(), ui::Id::from_text("team133-rankings").value());
        u.ctx().with_typed_values([&](ui::TypedValues& v) {
            // Sets the section's open state and column in the context's store before it is drawn,
            // so one frame is enough and no click is needed.
            v.set_temp_bool(ui::Id::child_str(section, "open"), true);
            v.insert_value<std::uint8_t>(ui::Id::child_str(ui::Id::child_str(section, "body"), "ranking-column"),
                                         column.value);
        });
        team_rankings_section(u, library, menu);
    });
}

// Gives the team names as ranked, from the Played cells read down the page. Prefix and suffix are
// cut off by length: "Saved team Beta: Played" has 23 characters, less 11 and 8 leaves the 4 of
// "Beta".
std::vector<std::string> ranked_names(const BareFrame& frame) {
    std::vector<std::string> names;
    for (const std::string& label : frame.labels_down(": Played"))
        names.push_back(
            label.substr(std::string("Saved team ").size(),
                         label.size() - std::string("Saved team ").size() - std::string(": Played").size()));
    return names;
}

// Library order: Beta, alpha, Al, Alpha (all human), Zed (computer), Neg
// (a negative CPU word).
team_library::TeamLibrary ranking_library() {
    // The eight counters are played, won, lost, drawn, kills, killed, difference and points. They
    // need not add up; they are picked so that the columns give different orders and some ties.
    return testing::library_of({
        team_record("Beta", 0, {2, 1, 4, 0, 3, 5, -2, 3}),
        team_record("alpha", 0, {2, 2, 0, 0, 6, 1, 5, 3}),
        team_record("Al", 0, {3, 2, 2, 0, 6, 2, 4, 7}),
        team_record("Alpha", 0, {1, 0, 2, 0, 1, 3, -2, 1}),
        team_record("Zed", 34, {9, 9, 0, 0, 20, 0, 20, 10}),
        team_record("Neg", -1, {}),
    });
}

// The CPU word sorts first and ascending, whatever the column: Neg at -1, the human teams at 0,
// Zed at 34. The column's direction applies among teams of the same word. For Lost the human teams
// have alpha 0, Al 2, Alpha 2 and Beta 4, and the tie at 2 keeps library order.
TEST(TeamRankings, CpuWordFirstThenTheColumnInItsDirection) {
    struct Case {
        TeamRankingColumn column;
        std::vector<std::string> order;
    };
    // For Difference the order is alpha 5, Al 4, then Beta and Alpha, both at -2, as they stand in
    // the library. A sort that is not stable could swap such pairs.
    const std::vector<Case> cases{
        // Bytes: a prefix first, upper case before lower case.
        {TeamRankingColumn::TeamName, {"Neg", "Al", "Alpha", "Beta", "alpha", "Zed"}},
        // Descending; Beta and alpha tie at 3 and keep library order. Zed's
        // 10 points come after every human team.
        {TeamRankingColumn::Points, {"Neg", "Al", "Beta", "alpha", "Alpha", "Zed"}},
        {TeamRankingColumn::Played, {"Neg", "Al", "Beta", "alpha", "Alpha", "Zed"}},
        // Ascending: fewer losses, fewer times killed first.
        {TeamRankingColumn::Lost, {"Neg", "alpha", "Al", "Alpha", "Beta", "Zed"}},
        {TeamRankingColumn::Killed, {"Neg", "alpha", "Al", "Alpha", "Beta", "Zed"}},
        {TeamRankingColumn::Difference, {"Neg", "alpha", "Al", "Beta", "Alpha", "Zed"}},
    };
    const team_library::TeamLibrary library = ranking_library();
    for (const Case& c : cases) {
        // A new context for each column, so no sort choice or other stored state carries over from
        // the case before.
        BareFrame frame;
        const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, {});
        draw_open(frame, library, menu, c.column);
        EXPECT_EQ(ranked_names(frame), c.order) << c.column.label();
    }
    // Compared with a library built afresh, since the ranking must sort a view of the teams and
    // leave the stored order alone.
    EXPECT_EQ(library, ranking_library()) << "ranking changes no team";
}

TEST(TeamRankings, CounterCellsShowSignedWordsAndDotsForTeamsThatNeverPlayed) {
    // Three cases: a team with nothing recorded, a team with one game played, and a team with none
    // played but extreme words in two of its counters.
    const team_library::TeamLibrary library = testing::library_of({
        team_record("Fresh", 0, {0, 0, 0, 0, 0, 0, 0, 0}),
        team_record("Once", 0, {1, 0, 1, 0, 0, 2, -5, 0}),
        team_record("Edge", 0, {0, 0, 0, 0, INT32_MIN, 0, INT32_MAX, 0}),
    });
    BareFrame frame;
    const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, {});
    draw_open(frame, library, menu, TeamRankingColumn::TeamName);
    const auto value = [&](std::string_view label) {
        const ui::AccessNode* n = frame.node(label);
        // A missing cell gives "missing" and a cell without a value gives "?", so a failed check
        // tells which of the two happened.
        return n ? n->value.value_or("?") : std::string("missing");
    };
    EXPECT_EQ(value("Saved team Fresh: Played"), ".");
    EXPECT_EQ(value("Saved team Fresh: Points"), ".");
    // Once has played a game, so its zero is a real result and is written as "0".
    EXPECT_EQ(value("Saved team Once: Won"), "0");
    EXPECT_EQ(value("Saved team Once: Difference"), "-5");
    EXPECT_EQ(value("Saved team Edge: Kills"), "-2147483648");
    EXPECT_EQ(value("Saved team Edge: Difference"), "2147483647");
    // Edge has played no game, so its zero for Won is a dot, while its kills and difference are
    // written out because they are not zero. The dot thus needs both: no games played and a zero
    // in the cell.
    EXPECT_EQ(value("Saved team Edge: Won"), ".");
    const ui::AccessNode* cell = frame.node("Saved team Once: Lost");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->description,
              "Read-only imported or saved ordinary team history. Match counters are credited only by an accepted "
              "persistent result transaction.");
}

TEST(TeamRankings, IconFramesFollowTheDifficultyBandsAndNegativeWordsPaintNone) {
    // The difficulties sit on both sides of each band's edge: 1 and 33, 34 and 66, 67 and 100,
    // with 0 for human and -7 outside the bands.
    const team_library::TeamLibrary library =
        testing::library_of({team_record("a", 100), team_record("b", 67), team_record("c", 66), team_record("d", 34),
                             team_record("e", 33), team_record("f", 1), team_record("g", 0), team_record("h", -7)});
    BareFrame frame;
    frontend_menu::MenuAssets assets;
    assets.editor_icons = std::vector<frontend_menu::MenuImage>{testing::blank_image(kTeamIconStrip, 160, 16)};
    const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, std::move(assets));
    // Checked before the at() below, which would throw if the strip had not become a texture.
    ASSERT_TRUE(menu.icons.contains(kTeamIconStrip));
    draw_open(frame, library, menu, TeamRankingColumn::TeamName);
    // Ranked by CPU word: -7, 0, 1, 33, 34, 66, 67, 100.
    const std::vector<float> lefts = frame.uv_lefts(menu.icons.at(kTeamIconStrip).id());
    std::vector<int> frames;
    // The strip is read as five frames side by side, so the left edge times 5 is the frame number:
    // 0.4 × 5 = 2. Adding 0.5 before the cut to int keeps a value such as 1.9999 from falling to
    // 1.
    for (float u : lefts) frames.push_back(static_cast<int>(u * 5.0f + 0.5f));
    // Eight teams but seven icons: -7 paints none, 0 takes frame 0, 1 and 33 frame 1, 34 and 66
    // frame 2, 67 and 100 frame 3.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3}));
    const ui::AccessNode* negative = frame.node("h");
    ASSERT_NE(negative, nullptr);
    // With no icon, this text is what tells the user why the place beside the name is blank.
    EXPECT_EQ(negative->description,
              "Unsupported negative computer difficulty; the stored word is retained and no icon is inferred.");
    EXPECT_EQ(frame.node("g")->description, "Human-controlled team.");
    EXPECT_EQ(frame.node("e")->description, "Computer-controlled team, difficulty 33.");
}

TEST(TeamRankings, MissingIconStripOrHelpStringAndAnEmptyLibrary) {
    const team_library::TeamLibrary one = testing::library_of({team_record("Solo", 50, {1, 1, 0, 0, 0, 0, 0, 3})});
    {
        BareFrame frame;
        // Neither an icon strip nor a string table. The row must still be drawn with its counters.
        const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, {});
        draw_open(frame, one, menu, TeamRankingColumn::Points);
        EXPECT_EQ(frame.values_down(": Points"), (std::vector<std::string>{"3"}));
        ASSERT_NE(frame.node("Team name"), nullptr);
        // No description at all rather than an empty one when the help string is missing.
        EXPECT_FALSE(frame.node("Team name")->description.has_value());
    }
    {
        BareFrame frame;
        frontend_menu::MenuAssets assets;
        assets.base_table = frontend_menu::BaseTable{{kTeamNameHelpString, "Sort by clicking a heading"}};
        const frontend::MenuPanel menu = testing::menu_panel(frame.ctx, std::move(assets));
        // An empty library leaves no rows, but the headings, their help text and the note are
        // still drawn.
        draw_open(frame, {}, menu, TeamRankingColumn::Points);
        EXPECT_TRUE(frame.values_down(": Points").empty());
        ASSERT_NE(frame.node("Team name"), nullptr);
        EXPECT_EQ(frame.node("Team name")->description, "Sort by clicking a heading");
        EXPECT_NE(frame.node("Difference"), nullptr) << "the header row stays";
        EXPECT_NE(frame.node(kRankingsNote), nullptr);
    }
}

TEST(TeamRankings, TheOriginalTeamPageShowsTheSectionClosedUntilItsHeaderIsClicked) {
    testing::TeamPageRig page;
    for (const team_library::TeamRecord& record :
         {team_record("Low", 0, {1, 0, 1, 0, 0, 0, 0, 1}), team_record("High", 0, {1, 1, 0, 0, 0, 0, 0, 9})})
        ASSERT_TRUE(page.panel().editor.import(std::vector<std::uint8_t>(record.begin(), record.end())));
    // The bare rig does not set this flag, so it is set here to keep the page from asking for a
    // saved library while the test runs.
    page.panel().library_load_requested = true;
    page.settle();
    ASSERT_NE(page.node("Team rankings"), nullptr);
    EXPECT_EQ(page.node("Team rankings")->expanded, false);
    // A closed section does not draw its rows, so their cells are missing from the tree and not
    // just out of sight.
    EXPECT_EQ(page.node("Saved team Low: Points"), nullptr);
    page.click("Team rankings");
    EXPECT_EQ(page.node("Team rankings")->expanded, true);
    ASSERT_NE(page.node("Saved team High: Points"), nullptr);
    EXPECT_EQ(page.node("Saved team High: Points")->value, "9");
    EXPECT_EQ(page.node("Sort team rankings by") != nullptr, true);
}

}  // namespace
}  // namespace kx::client::team_editor
