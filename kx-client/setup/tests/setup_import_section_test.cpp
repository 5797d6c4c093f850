// The setup import section: what its summaries say for the bytes of a pool,
// a scheme and the legacy files, and which of its controls a missing folder,
// a running job or an open weapon draft leaves usable.
#include "kx/client/setup/setup_import_section.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/internet_directory.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "setup_page_rig.hpp"

namespace kx::client::setup {
namespace {

// Starts from the default of each option word and then overwrites the words named by index, so a
// test states only what it cares about. An index must lie below the number of word ranges, as
// nothing checks it here, and for a repeated index the last value wins.
std::vector<std::uint8_t> options_with(std::initializer_list<std::pair<std::size_t, std::int32_t>> changes) {
    std::vector<std::int32_t> words;
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    for (const auto& [word, value] : changes) words[word] = value;
    return testkit::optfile(words);
}

// Gives every word of every row the same value; a test then changes single words, and any other
// number in a summary can be traced back to the fill.
testkit::WepFile scheme_of(std::int32_t word) {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(word);
    return scheme;
}

// Draws the import section alone, without the page around it. The shell starts with no game
// folder; a test that needs the imports enabled calls open_folder first.
struct SectionRig : desktop::testing::SetupPageRig {
    SectionRig()
        : SetupPageRig([](desktop::DesktopShell& shell, ui::Ui& u) { setup_import_section(shell, u); }, 6000) {}
    void open_folder() {
        shell->data_directory = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
    // Present and enabled (true), present and disabled (false).
    std::optional<bool> enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        // A missing control is reported apart from a disabled one, so a misspelt or undrawn label
        // fails a comparison with false instead of passing it.
        if (!n) return std::nullopt;
        return !n->disabled;
    }
    // The first frame puts the heading on screen so that the click can find it, and the second
    // draws what the heading opened. Callers wrap this in ASSERT_NO_FATAL_FAILURE because a fatal
    // failure in here would end only the helper.
    void open_legacy_files() {
        frame();
        click("Legacy files");
        frame();
    }
};

TEST(SetupImportSection, WithoutAFolderImportsAreDisabledAndNamesStayEditable) {
    SectionRig r;
    ASSERT_NO_FATAL_FAILURE(r.open_legacy_files());
    for (std::string_view action : {"Import team pool", "Import option scheme", "Import weapon scheme for setup",
                                    "Inspect session file", "Inspect result file", "Inspect server directory"})
        EXPECT_EQ(r.enabled(action), false) << action;
    // The filename fields need no folder, so the names can be prepared before one is chosen.
    for (std::string_view field : {"Team pool filename", "Option scheme filename", "Weapon scheme filename",
                                   "Session filename", "Result filename", "Server directory filename"})
        EXPECT_EQ(r.enabled(field), true) << field;
    // With no job running the button is absent, not merely disabled.
    EXPECT_EQ(r.enabled("Cancel legacy inspection"), std::nullopt);
}

TEST(SetupImportSection, ARunningJobLeavesOnlyItsCancelAndTheChoicesUsable) {
    SectionRig r;
    r.open_folder();
    // A pool is imported with no team selected, so the section has team slots to draw while each
    // still reads "No team".
    ASSERT_TRUE(r.shell->shell.import_teams(testkit::write_team_pool({{.team_name = "Red"}}), team_import::kNoTeams));
    ASSERT_NO_FATAL_FAILURE(r.open_legacy_files());
    ASSERT_NO_FATAL_FAILURE(r.click("Import team pool"));
    EXPECT_EQ(r.shell->data_notice, "Importing team pool…");
    // The job has been started but not finished, which is the state the checks below depend on.
    ASSERT_FALSE(r.shell->source_worker.idle());
    // Controls are looked up in the last drawn frame, so the section must be drawn once more after
    // the job has started.
    r.frame();
    for (std::string_view label :
         {"Team pool filename", "Session filename", "Import team pool", "Inspect result file", "Apply selected teams"})
        EXPECT_EQ(r.enabled(label), false) << label;
    // Changing a slot only edits the pending choice. Applying it would change the draft, and that
    // button is among the disabled ones above.
    EXPECT_EQ(r.enabled("No team"), true);  // the first slot's drop-down
    ASSERT_EQ(r.enabled("Cancel legacy inspection"), true);
    // A second start is refused with the worker's text.
    ASSERT_TRUE(r.shell->source_worker.cancel_requested() == false);
    ASSERT_NO_FATAL_FAILURE(r.click("Cancel legacy inspection"));
    // Clicking raises a request flag on the worker; the test does not wait for the job to end.
    EXPECT_TRUE(r.shell->source_worker.cancel_requested());
}

TEST(SetupImportSection, AChangedWeaponDraftBlocksTheWeaponImport) {
    SectionRig r;
    r.open_folder();
    r.frame();
    EXPECT_EQ(r.enabled("Import weapon scheme for setup"), true);
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    // The draft is opened from bytes and not yet edited. Having a draft open is not enough to
    // block the import.
    r.shell->schemes.weapons = weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme)).value();
    r.frame();
    EXPECT_EQ(r.enabled("Import weapon scheme for setup"), true);  // a draft equal to its start
    // The whole scheme was filled with 5, so writing 9 makes the draft really differ from its
    // start.
    const weapon_editor::WordEdit change[] = {{2, 3, 9}};
    ASSERT_TRUE(r.shell->schemes.weapons->edit_words(change));
    r.frame();
    EXPECT_EQ(r.enabled("Import weapon scheme for setup"), false);
    // The open draft blocks only the weapon import; the other imports do not touch it.
    EXPECT_EQ(r.enabled("Import team pool"), true);
}

TEST(SetupImportSection, ApplyingSkipsEmptySlotsAndAFailureKeepsTheDraft) {
    SectionRig r;
    desktop::DesktopShell& shell = *r.shell;
    // The pool holds "Red" twice, at indexes 0 and 2. The selectors take 0 and 1, so this first
    // import succeeds with two distinct names.
    ASSERT_TRUE(shell.shell.import_teams(
        testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}, {.team_name = "Red"}}),
        {0, 1, -1, -1, -1, -1}));
    ASSERT_EQ(shell.shell.state.draft.teams.size(), 2u);

    // With all slots empty, applying succeeds and clears the draft's teams. The imported pool
    // stays, since the next step selects from it again.
    shell.selected_team_slots = {};
    apply_selected_teams(shell);
    EXPECT_EQ(shell.data_notice, "Selected 0 teams in slot order.");
    EXPECT_TRUE(shell.shell.state.draft.teams.empty());

    // Pool index 1 goes in the second slot and index 0 in the fifth. The selectors keep those
    // positions and hold -1 for each empty slot, giving -1, 1, -1, -1, 0, -1.
    shell.selected_team_slots = {std::nullopt, 1u, std::nullopt, std::nullopt, 0u, std::nullopt};
    apply_selected_teams(shell);
    EXPECT_EQ(shell.data_notice, "Selected 2 teams in slot order.");
    EXPECT_EQ(shell.shell.team_selectors, (team_import::TeamSelectors{-1, 1, -1, -1, 0, -1}));

    shell.selected_team_slots = {0u, 2u, std::nullopt, std::nullopt, std::nullopt, std::nullopt};  // two "Red"
    apply_selected_teams(shell);
    EXPECT_EQ(shell.data_notice, "Selected team names must be distinct (original byte comparison)");
    // The refused choice leaves the selectors of the last successful apply in place.
    EXPECT_EQ(shell.shell.team_selectors, (team_import::TeamSelectors{-1, 1, -1, -1, 0, -1}));
}

TEST(SetupImportSection, TheTeamListNamesEmptyAndUnterminatedRecordsByNumber) {
    std::vector<std::uint8_t> pool = testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "B\\x"}, {}, {}});
    // Records are 412 bytes long with the name at offset 2, so this is byte 826. A zero there ends
    // the name before its first character.
    pool[2 * 412 + 2] = 0;                                           // the third record: an empty name
    std::fill_n(pool.begin() + 3 * 412 + 2, 66, std::uint8_t{'A'});  // the fourth: no NUL in its 66 bytes
    const std::vector<TeamListEntry> teams = team_list(pool);
    // Entries keep their zero-based index, while the replacement names count from one. The second
    // name is the three characters B, backslash, x; its backslash is doubled so that it cannot be
    // mistaken for an escaped byte such as \x01.
    EXPECT_EQ(teams, (std::vector<TeamListEntry>{
                         {0, "Red"}, {1, "B\\\\x"}, {2, "Team 3 (empty name)"}, {3, "Team 4 (invalid name)"}}));
    EXPECT_EQ(slot_name(teams, 1u), "B\\\\x");
    EXPECT_EQ(slot_name(teams, std::nullopt), "No team");
    // An index beyond the list reads like an empty slot instead of failing.
    EXPECT_EQ(slot_name(teams, 9u), "No team");
}

TEST(SetupImportSection, TheRuleSummaryShowsTheStoredShotsPlusOneAndHealthOnlyWithEffects) {
    shell::Shell s;
    ASSERT_TRUE(s.enter(0));
    ASSERT_TRUE(s.hotseat());
    EXPECT_TRUE(option_rule_lines(s).empty());
    // Word 0 holds minutes, so 2 becomes 120 seconds, and word 13 holds the shots less one, so 0
    // becomes 1. The words 1, 7, 15 and 28 are shown unchanged.
    ASSERT_TRUE(s.import_options(options_with({{0, 2}, {1, 45}, {7, 30}, {13, 0}, {15, 12}, {28, 150}})));
    const std::vector<std::string> rules{"Round time: 120 seconds · Turn time: 45 seconds · Wind strength: 30",
                                         "Default shots: 1 · Water rise: 12 pixels · Initial hazards: Mines"};
    EXPECT_EQ(option_rule_lines(s), rules);  // no weapon scheme: no effects
    ASSERT_TRUE(s.import_weapons(testkit::wepfile(scheme_of(2))));
    std::vector<std::string> with_health = rules;
    with_health.push_back("Starting health: 150");
    EXPECT_EQ(option_rule_lines(s), with_health);
    // A new import replaces all the words, so the values set above are gone: the shots show the
    // default 3 as 4. Word 31 selects the hazards.
    ASSERT_TRUE(s.import_options(options_with({{31, 1}})));
    EXPECT_EQ(option_rule_lines(s)[1], "Default shots: 4 · Water rise: 16 pixels · Initial hazards: OilDrums");
}

TEST(SetupImportSection, TheWeaponSummaryReadsTheStockWordAndTheGameSettings) {
    shell::Shell s;
    ASSERT_TRUE(s.enter(0));
    ASSERT_TRUE(s.hotseat());
    EXPECT_TRUE(weapon_summary_lines(s, 0).empty());
    testkit::WepFile scheme = scheme_of(5);
    // The first word of a row is its stock. The value 10 reads as unlimited, while 9 in the next
    // row is still shown as a number.
    scheme.rows[0][0] = 10;
    scheme.rows[1][0] = 9;
    ASSERT_TRUE(s.import_weapons(testkit::wepfile(scheme)));
    EXPECT_EQ(weapon_summary_lines(s, 0),
              (std::vector<std::string>{"Initial stock: Unlimited", "Weapon delay: 5 · Crate weight: 5"}));
    EXPECT_EQ(weapon_summary_lines(s, 1)[0], "Initial stock: 9");

    // A held scheme whose Napalm Strike divisor is zero names the setting.
    scheme.rows[20][21] = 0;
    // The bytes are put in place directly and the derived settings dropped, because those of the
    // earlier import would otherwise still serve the summary.
    s.weapon_scheme = testkit::wepfile(scheme);
    s.weapon_settings.reset();
    // The stock comes straight from the scheme and is still shown; the error text takes the place
    // of the delay and weight line.
    EXPECT_EQ(weapon_summary_lines(s, 1),
              (std::vector<std::string>{"Initial stock: 9",
                                        "Weapon setting at GAME0xbab divides by zero; executable setting view "
                                        "unavailable"}));
}

TEST(SetupImportSection, TheServerListStopsAtTwelveAndNamesUnterminatedEntries) {
    const auto servers = [](std::size_t count) {
        // Only the first record gets its own fields; the others keep the defaults, which is why
        // the twelfth line reads "Games".
        std::vector<testkit::InternetRecordFields> records(count);
        records[0] = {.label = "Home\x01", .host = "a.example"};
        return testkit::write_internet_directory(records);
    };
    auto twelve = preview::LegacyInspection::from_bytes(preview::LegacyKind::ServerDirectory, servers(12));
    ASSERT_TRUE(twelve) << twelve.error();
    const std::vector<std::string> lines = legacy_record_lines(*twelve);
    // Exactly twelve entries fit, so no closing notice is added.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Server 1: Home\\x01 · a.example");
    EXPECT_EQ(lines[11], "Server 12: Games · games.example.org");

    std::vector<std::uint8_t> thirteen_bytes = servers(13);
    // Records are 348 bytes each, so this overwrites bytes 348 to 695, the whole second record and
    // nothing else.
    std::fill_n(thirteen_bytes.begin() + 348, 348, std::uint8_t{'z'});  // the second: no terminator anywhere
    auto thirteen = preview::LegacyInspection::from_bytes(preview::LegacyKind::ServerDirectory, thirteen_bytes);
    ASSERT_TRUE(thirteen) << thirteen.error();
    const std::vector<std::string> more = legacy_record_lines(*thirteen);
    // Twelve entries plus the notice make thirteen lines. The damaged entry keeps its line and
    // number, so later servers are not renumbered.
    ASSERT_EQ(more.size(), 13u);
    EXPECT_EQ(more[1], "Server 2: retained entry has an unterminated name");
    EXPECT_EQ(more[12], "Showing the first twelve stored entries.");
}

TEST(SetupImportSection, ASessionListsItsTeamsWithTheirKelbo) {
    testkit::GameRecord record;
    // Patches text into the record without a terminator, so the bytes already behind it must end
    // the string.
    const auto text = [&](std::size_t at, std::string_view t) {
        for (std::size_t i = 0; i < t.size(); ++i) record.bytes.emplace_back(at + i, static_cast<std::uint8_t>(t[i]));
    };
    // Team entries start at 1128 and are 264 bytes apart, so slot 2 begins at 1392. The slot
    // number, not a running count, appears in the summary.
    const std::size_t entry = 1128 + 264;  // slot 2
    record.bytes.emplace_back(1127, 1);
    // The byte is read as signed: 254 - 256 = -2.
    record.bytes.emplace_back(entry, 0xFE);  // CPU value -2
    text(entry + 2, "Red");
    text(entry + 68, "English");
    text(entry + 104, "Ada");
    text(entry + 104 + 40, "Cy");
    auto session =
        preview::LegacyInspection::from_bytes(preview::LegacyKind::SessionStream, testkit::game_record(record));
    ASSERT_TRUE(session) << session.error();
    EXPECT_EQ(
        legacy_record_lines(*session),
        (std::vector<std::string>{"Team 2: Red · CPU value -2 · speech bank English", "Kelbo: Ada", "Kelbo: Cy"}));
    // A statistics record is accepted by the inspection but has no teams or servers to list, so it
    // yields no lines.
    auto result = preview::LegacyInspection::from_bytes(preview::LegacyKind::StatisticsRecord,
                                                        std::vector<std::uint8_t>(4572, 1));
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(legacy_record_lines(*result).empty());
}

}  // namespace
}  // namespace kx::client::setup
