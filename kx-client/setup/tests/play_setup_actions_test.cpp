// The play page's setup actions over a shell on the local setup with the
// sample data folder (and three option schemes of its own): scheme stepping
// and its refusals, the weapons card's icons, the team rows, adding and
// removing teams with the focus that follows, one option value written, the
// start, the terrain choice and the two screen hand-overs.
#include "kx/client/setup/play_setup_actions.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

#include "../../menu/tests/menu_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::setup {
namespace {

using menu::Cue;
using menu::MenuFrame;

// The page rig records cues as plain bytes, so expected cues are converted to that type before
// they are compared.
constexpr std::uint8_t cue(Cue c) { return static_cast<std::uint8_t>(c); }

std::vector<std::uint8_t> default_options() {
    std::vector<std::int32_t> words(32, 0);
    auto parsed = formats::ImportedOptions::frontend_defaults();
    return std::vector<std::uint8_t>(parsed->bytes().begin(), parsed->bytes().end());
}

// The CPU word decides who plays the team. A low byte of 0 means a human, so 0 and 0x12345600 are
// human teams, while 100 is a computer team.
testkit::TeamRecordFields pool_team(std::string name, std::uint32_t cpu) {
    testkit::TeamRecordFields t;
    t.team_name = std::move(name);
    t.cpu_word = cpu;
    return t;
}

// A hotseat shell with three teams in its pool and none of them chosen, plus a menu page to draw
// cards on. Members are destroyed in reverse order, so the shell goes before the environment and
// the temporary folder it was built on.
struct PlayRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    menu::testing::MenuRig page;

    // Without data the shell gets no data directory, and extra_schemes then has no effect. With
    // data but no extra schemes, the options folder is left without a scheme file while the
    // weapons folder keeps its own.
    explicit PlayRig(bool data = true, bool extra_schemes = true) {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        if (data) {
            EXPECT_TRUE(testkit::write_sample_data(dir / "game"));
            if (extra_schemes) {
                // Two of these four files belong in the list: Alpha.opt and zeta.OPT, whose
                // upper-case ending must still count. The text file and the scheme in the
                // subfolder are there to be left out.
                dir.write("game/Options/Alpha.opt", default_options());
                dir.write("game/Options/zeta.OPT", default_options());
                dir.write("game/Options/notes.txt", "not a scheme");
                dir.write("game/Options/Old/Deep.opt", default_options());
            } else {
                // Removing the sample's one option scheme makes the case of a valid data folder
                // with nothing to step to.
                std::filesystem::remove(dir / "game/Options/Revivo.opt");
            }
            // The folder is opened after the files above are in place, so the shell starts from
            // the finished contents.
            auto directory = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits);
            EXPECT_TRUE(directory);
            if (directory) shell->data_directory = *directory;
        }
        EXPECT_TRUE(shell->shell.import_teams(
            testkit::write_team_pool({pool_team("Reds", 0), pool_team("Blues", 100), pool_team("Greens", 0x12345600)}),
            team_import::kNoTeams));
        EXPECT_TRUE(shell->shell.import_options(default_options()));
        // The line is emptied last, after the imports, so whatever a test reads there comes from
        // its own actions.
        shell->setup_notice.clear();
    }
    void frame(const std::function<void(MenuFrame&)>& body) { (void)page.run(body); }
    // Ends a running load: it waits for the worker's job and then polls, which lets the shell take
    // over the result. Tests read the new scheme, record or notice only after this call.
    void wait() {
        ui::Context ctx;
        desktop::testing::wait_for_job(*shell, ctx);
        shell->poll_data_jobs(ctx);
    }
    // A left or right step on the focused card.
    void step(std::uint8_t kind, std::int8_t direction) {
        // The focus has to be on the card being drawn for the step to count as that card's. Kind 0
        // is the options card and any other kind the weapons card.
        page.focus.current = ui::Id::from_text(kind == 0 ? "menu-play-options" : "menu-play-weapons");
        page.direction = direction;
        frame([&](MenuFrame& f) { play_scheme_card(*shell, f, {{0, 0}, {400, 40}}, kind); });
        // The direction is cleared after the frame, otherwise a later frame drawn by the same test
        // would step again.
        page.direction = 0;
    }
};

// A step moves one place from the current file and wraps at both ends: from c.opt a step right
// goes from index 2 back to 0. When the current file is not in the list, a step right gives the
// first file and a step left the last.
TEST(PlaySchemeCards, SteppingWrapsAndStartsFromEitherEndOfTheList) {
    const std::vector<std::string> three{"a.opt", "b.opt", "c.opt"};
    const std::vector<std::string> one{"a.opt"};
    struct Case {
        const std::vector<std::string>* files;
        std::string_view current;
        std::int32_t step;
        std::string_view to;
    };
    // The "B.opt" case separates exact matching from matching without case: ignoring case would
    // find index 1 and give c.opt, but the name counts as missing and the step starts at a.opt.
    const std::vector<Case> cases{
        {&three, "b.opt", 1, "c.opt"},    {&three, "c.opt", 1, "a.opt"}, {&three, "a.opt", -1, "c.opt"},
        {&one, "a.opt", 1, "a.opt"},      {&one, "a.opt", -1, "a.opt"},  {&three, "gone.opt", -1, "c.opt"},
        {&three, "gone.opt", 1, "a.opt"}, {&three, "B.opt", 1, "a.opt"},  // the path is matched exactly
    };
    for (const Case& c : cases) EXPECT_EQ(stepped_scheme_file(*c.files, c.current, c.step), std::string(c.to));
    // An empty list gives no file at all, so the caller has to handle the missing result.
    EXPECT_FALSE(stepped_scheme_file({}, "a.opt", 1));
}

TEST(PlaySchemeCards, OnlyTheFoldersOwnSchemeFilesAreListed) {
    PlayRig r;
    // Paths are relative to the data folder, use forward slashes and keep the spelling on disk, as
    // in zeta.OPT. The order matters because stepping follows it.
    EXPECT_EQ(list_legacy_scheme_files(*r.shell, kOptionSchemeKind),
              (std::vector<std::string>{"Options/Alpha.opt", "Options/Revivo.opt", "Options/zeta.OPT"}));
    EXPECT_EQ(list_legacy_scheme_files(*r.shell, kWeaponSchemeKind), (std::vector<std::string>{"Weapons/Revivo.wep"}));
    PlayRig none(false);
    // A shell without a data folder gives an empty list, not an error, so callers need no separate
    // check before they list.
    EXPECT_TRUE(list_legacy_scheme_files(*none.shell, kOptionSchemeKind).empty());
}

TEST(PlaySchemeCards, AStepLoadsTheNextSchemeAndKeepsTheCurrentOneUntilItValidates) {
    PlayRig r;
    // The steps below count from this file. The list is Alpha, Revivo, zeta, so a step right must
    // name zeta.OPT.
    ASSERT_EQ(r.shell->file_names.option_scheme, "Options/Revivo.opt");
    r.step(kOptionSchemeKind, 1);
    // Slot 0 of the pending paths belongs to the options and slot 1 to the weapons. The step fills
    // only the pending path; the name in use changes when the load has passed its check.
    EXPECT_EQ(r.shell->pending_scheme_paths[0], "Options/zeta.OPT");
    EXPECT_EQ(r.shell->file_names.option_scheme, "Options/Revivo.opt");
    EXPECT_EQ(r.shell->setup_notice, "Loading Option scheme… Previous selection retained until validation succeeds.");
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Step)});

    // A second step while the first one loads is refused and changes nothing.
    r.step(kOptionSchemeKind, -1);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Can't change scheme");
    EXPECT_EQ(r.page.notice->detail, "Wait for the current loading to finish.");
    // The cues are those of the latest frame, so the Step cue of the first frame is gone and the
    // refusal stands alone.
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
    // A step left from Revivo would have named Alpha.opt. The pending path still names zeta.OPT,
    // so the running load was neither replaced nor cancelled.
    EXPECT_EQ(r.shell->pending_scheme_paths[0], "Options/zeta.OPT");

    r.wait();
    EXPECT_EQ(r.shell->file_names.option_scheme, "Options/zeta.OPT");
    EXPECT_FALSE(r.shell->pending_scheme_paths[0]);
    // The setup's line no longer says it is loading, and the setup keeps a
    // record of the file and the content it became.
    EXPECT_EQ(r.shell->setup_notice, "Selected scheme imported. Other setup choices retained.");
    ASSERT_TRUE(r.shell->shell.state.draft.options);
    // The record pairs the option content now in the draft with the file it came from. The weapons
    // record stays empty because no weapon scheme was loaded.
    EXPECT_EQ(r.shell->setup_scheme_records[0],
              (desktop::DesktopShell::SetupSchemeRecord{*r.shell->shell.state.draft.options, "Options/zeta.OPT"}));
    EXPECT_FALSE(r.shell->setup_scheme_records[1]);
}

// A scheme file that fails its check: the setup's line says why once the
// load has ended, the scheme in use stays, and nothing is loading any more.
TEST(PlaySchemeCards, AFailedLoadEndsWithItsReasonOnTheSetupsLine) {
    PlayRig r;
    // The file is replaced by seven bytes with no settings behind them. It keeps its name and so
    // its place in the list; the failure can only come from reading its content.
    r.dir.write("game/Options/zeta.OPT", "OPTFILE");
    r.step(kOptionSchemeKind, 1);
    // The loading line is confirmed first, so that its absence after the wait shows a change and
    // not a line that was never set.
    ASSERT_TRUE(r.shell->setup_notice.ends_with(kSchemeLoadingTail));
    r.wait();
    EXPECT_EQ(r.shell->file_names.option_scheme, "Options/Revivo.opt");
    EXPECT_FALSE(r.shell->setup_notice.ends_with(kSchemeLoadingTail)) << r.shell->setup_notice;
    EXPECT_FALSE(r.shell->setup_notice.empty());
    // The setup's line repeats the data notice word for word, so the player reads the same reason
    // in both places.
    EXPECT_EQ(r.shell->setup_notice, r.shell->data_notice);
    EXPECT_TRUE(r.shell->source_worker.idle());
}

// A setup restored without its schemes (a start that never opened Play
// saved one): the cards name the folder's schemes, and the page loads what
// they name before it draws them, so the battle plays what the cards show.
// A named file that fails its check is not loaded again by itself.
TEST(PlaySchemeCards, TheCardsLoadTheSchemesTheyNameWhileTheSetupHoldsNone) {
    PlayRig r;
    // The rig imports options but no weapon scheme, so dropping the option bytes leaves the setup
    // holding neither.
    r.shell->shell.option_bytes.reset();
    ASSERT_FALSE(r.shell->shell.weapon_scheme);
    // One page frame in the order the page needs: missing schemes are requested first, then both
    // cards are drawn. The helper is called once per frame because it starts a single load at a
    // time.
    const auto draw = [&] {
        r.frame([&](MenuFrame& f) {
            load_unheld_play_schemes(*r.shell);
            play_scheme_card(*r.shell, f, {{0, 0}, {400, 40}}, kOptionSchemeKind);
            play_scheme_card(*r.shell, f, {{0, 50}, {400, 90}}, kWeaponSchemeKind);
        });
    };
    draw();
    EXPECT_EQ(r.shell->pending_scheme_paths[0], "Options/Revivo.opt");
    r.wait();
    draw();  // one load at a time: the weapons card's follows
    EXPECT_EQ(r.shell->pending_scheme_paths[1], "Weapons/Revivo.wep");
    r.wait();
    EXPECT_TRUE(r.shell->shell.option_bytes) << r.shell->setup_notice;
    EXPECT_TRUE(r.shell->shell.weapon_scheme) << r.shell->setup_notice;
    // These loads are the page's own and not a player's step, so no sound may accompany them.
    EXPECT_TRUE(r.page.cues.empty());
    EXPECT_EQ(r.shell->file_names.option_scheme, "Options/Revivo.opt");
    EXPECT_EQ(r.shell->file_names.weapon_scheme, "Weapons/Revivo.wep");

    PlayRig damaged;
    damaged.shell->shell.option_bytes.reset();
    damaged.dir.write("game/Options/Revivo.opt", "OPTFILE");
    damaged.shell->shell.weapon_scheme = std::vector<std::uint8_t>{};  // held: only the options can load
    damaged.frame([&](MenuFrame&) { load_unheld_play_schemes(*damaged.shell); });
    damaged.wait();
    EXPECT_FALSE(damaged.shell->shell.option_bytes);
    // The option bytes are still missing, which is the very condition that started the first load.
    // The failure must therefore be remembered, or every frame would read the damaged file again.
    damaged.frame([&](MenuFrame&) { load_unheld_play_schemes(*damaged.shell); });
    EXPECT_TRUE(damaged.shell->source_worker.idle()) << "the failed file was loaded again";
}

TEST(PlaySchemeCards, RefusalsWithoutSchemesOrData) {
    struct Case {
        bool data;
        std::string_view detail;
    };
    // Both cases lack an option scheme to step to, but the player needs different advice: one has
    // a data folder without schemes, the other has no data folder yet.
    for (const Case c : {Case{true, kNoSuppliedSchemes}, Case{false, kChooseOriginalData}}) {
        PlayRig r(c.data, false);
        // A copy, not a reference, so the comparison at the end would notice a change made in
        // place.
        const std::vector<std::uint8_t> before = *r.shell->shell.option_bytes;
        r.step(kOptionSchemeKind, 1);
        ASSERT_TRUE(r.page.notice);
        EXPECT_EQ(r.page.notice->title, "Can't change scheme");
        EXPECT_EQ(r.page.notice->detail, c.detail);
        EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
        EXPECT_FALSE(r.shell->pending_scheme_paths[0]);
        EXPECT_TRUE(r.shell->source_worker.idle());
        EXPECT_EQ(*r.shell->shell.option_bytes, before);
    }
}

TEST(PlaySchemeCards, TheWeaponsCardShowsTheEnabledListedWeaponsThatFit) {
    // Finds a weapon's row by its name, so the test does not depend on row numbers. An unknown
    // name records a failure and falls back to row 0, which lets the test run on to its end.
    const auto row_of = [](std::string_view weapon) {
        for (std::size_t row = 0; row < 38; ++row)
            if (formats::weapon_row_name(row) == weapon) return row;
        ADD_FAILURE() << weapon;
        return std::size_t{0};
    };
    testkit::WepFile scheme;
    EXPECT_TRUE(enabled_weapon_icons(kPlayWeaponIcons, testkit::wepfile(scheme)).empty());
    // Only the first word of a row decides whether the weapon is enabled, and any value used here
    // other than 0 turns it on.
    scheme.rows[row_of("Teleport")][0] = 1;
    scheme.rows[row_of("Zivirod")][0] = -1;  // unlimited counts as enabled
    scheme.rows[row_of("Grenade")][1] = 3;   // another word: still off
    // The result holds icon names, not row names: Zivirod's row yields the bazooka icon. The order
    // differs from the order in which the rows were switched on above.
    EXPECT_EQ(enabled_weapon_icons(kPlayWeaponIcons, testkit::wepfile(scheme)),
              (std::vector<std::string_view>{"bazooka", "teleport"}));

    // u = 10: squares of 15 every 16.5 points.
    struct Fit {
        float right;
        std::size_t shown;
    };
    // An icon is shown only when it fits whole. From 100 the first ends at 115 and the second at
    // 100 + 16.5 + 15 = 131.5, so 131.4 still shows one. At 1000 there is room to spare and the
    // count stops at the 14 icons given.
    for (const Fit f : {Fit{114.9f, 0}, Fit{115, 1}, Fit{131.4f, 1}, Fit{131.5f, 2}, Fit{1000, 14}})
        EXPECT_EQ(fitting_weapon_icons(14, 100, f.right, 10), f.shown) << f.right;
}

TEST(PlayTeamRows, RowsFollowTheSlotsWithTheirCountsAndThePoolsWords) {
    PlayRig r;
    // Each slot holds an index into the team pool, and -1 marks an empty slot. Slot 0 is Greens
    // and slot 1 is Reds, deliberately not the order of the pool.
    ASSERT_TRUE(r.shell->shell.select_imported_teams({2, 0, -1, -1, -1, -1}));
    // Counts belong to slots, not to pool indices: the 3 goes to Greens in slot 0 and the 5 to
    // Reds in slot 1.
    r.shell->match_options.revivo_per_team = {3, 5, 0, 0, 0, 0};
    const std::vector<PoolTeamEntry> entries = pool_team_entries(*r.shell);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "Blues");
    EXPECT_EQ(entries[1].speech_bank, "English");
    EXPECT_EQ(entries[1].cpu_word, 100u);
    // The entry carries the whole CPU word, upper bytes included; reducing it to its low byte is
    // left to the code that asks whether a team is human.
    EXPECT_EQ(entries[2].cpu_word, 0x12345600u);
    const std::vector<PlayTeamRow> rows = play_team_rows(*r.shell);
    // The four empty slots make no rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Greens");
    EXPECT_EQ(rows[0].kelbo_count, 3);
    EXPECT_EQ(rows[1].pool_index, 0u);
    EXPECT_EQ(rows[1].kelbo_count, 5);
    PlayRig empty;
    empty.shell->shell.team_pool.reset();
    EXPECT_TRUE(play_team_rows(*empty.shell).empty());
}

TEST(PlayTeamRows, ASeventhTeamIsRefusedAndLoadingRefusesEveryToggle) {
    PlayRig r;
    std::vector<testkit::TeamRecordFields> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(pool_team("T" + std::to_string(i), 100));
    // This replaces the rig's three teams, because filling six slots and trying a seventh needs
    // seven teams in the pool.
    ASSERT_TRUE(r.shell->shell.import_teams(testkit::write_team_pool(seven), team_import::kNoTeams));
    for (std::uint32_t i = 0; i < 6; ++i) ASSERT_TRUE(toggle_roster_team(*r.shell, i));
    const auto full = r.shell->shell.team_selectors;
    const auto refused = toggle_roster_team(*r.shell, 6);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "All six team slots are occupied. Remove a team first.");
    EXPECT_EQ(r.shell->shell.team_selectors, full);

    r.step(kOptionSchemeKind, 1);  // a load starts
    // Team 0 already has a slot, so this toggle would remove it and the full roster cannot be the
    // reason for the refusal. Loading blocks removals as well as additions.
    const auto waiting = toggle_roster_team(*r.shell, 0);
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error(), kWaitForLoading);
    EXPECT_EQ(r.shell->shell.team_selectors, full);
    r.wait();
}

// The row that had the focus disappears, so the focus must move to something that still exists:
// the next row, else the previous one, else the add button.
TEST(PlayTeamRows, RemovingARowMovesTheFocusToItsNeighbourOrTheAddButton) {
    struct Case {
        team_import::TeamSelectors slots;
        std::uint32_t removed;
        ui::Id focus;
    };
    // The removed number is a pool index, not a slot: in the last case team 1 sits in slot 0 and
    // slot 1 is empty.
    const std::vector<Case> cases{
        {{0, 1, 2, -1, -1, -1}, 1, ui::Id::with_number("menu-play-team", 2)},  // the next row
        {{0, 1, 2, -1, -1, -1}, 2, ui::Id::with_number("menu-play-team", 1)},  // the last: the previous row
        {{1, -1, -1, -1, -1, -1}, 1, ui::Id::from_text("menu-play-add-team")},
    };
    for (const Case& c : cases) {
        PlayRig r;
        ASSERT_TRUE(r.shell->shell.select_imported_teams(c.slots));
        r.frame([&](MenuFrame& f) { remove_play_team(*r.shell, f, c.removed); });
        EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Back)});
        EXPECT_EQ(r.page.focus.current, c.focus);
        const auto& slots = r.shell->shell.team_selectors;
        // Every slot is searched, so the team must be gone wherever the remaining ones ended up.
        EXPECT_EQ(std::ranges::find(slots, static_cast<std::int32_t>(c.removed)), slots.end());
    }
}

TEST(PlayOptionValue, WritesOneWordInsideTheSchemeOrRefusesUnchanged) {
    PlayRig r;
    ASSERT_TRUE(set_option_scheme_value(*r.shell, 1, 45));  // the turn seconds
    // The words start after a 7-byte head, four bytes each, so word 1 lies at 7 + 4 * 1 = 11.
    EXPECT_EQ(base::load_u32le(r.shell->shell.option_bytes->data() + 11), 45u);

    const std::vector<std::uint8_t> before = *r.shell->shell.option_bytes;  // 135 bytes: words 0 to 31
    struct Case {
        std::size_t field;
        std::int32_t value;
        std::optional<std::string_view> error;
    };
    // Word 32 would end at 7 + 4 * 33 = 139, past the 135 bytes. For 1 << 30 the byte offset is
    // over four billion and would wrap in 32 bits, so the bound must hold for huge field numbers
    // too.
    const std::vector<Case> cases{
        {32, 1, kSettingNotStored},  // its end would lie past byte 135
        {1u << 30, 1, kSettingNotStored},
        {1, -5, std::nullopt},  // out of range: the reader's own text
    };
    for (const Case& c : cases) {
        const auto refused = set_option_scheme_value(*r.shell, c.field, c.value);
        ASSERT_FALSE(refused) << c.field;
        if (c.error) {
            EXPECT_EQ(refused.error(), *c.error);
        }
        // A refused value must leave the scheme byte for byte as it was, whichever check refused
        // it.
        EXPECT_EQ(*r.shell->shell.option_bytes, before);
    }
    r.shell->shell.option_bytes.reset();
    // Without a scheme there is nothing to write into, and the refusal asks for one even though
    // field 0 itself would be valid.
    EXPECT_EQ(set_option_scheme_value(*r.shell, 0, 1).error(), kChooseOptionScheme);
}

// The start has two ways out. Exactly one chosen team, and that one human, leads to the missions;
// a computer team or two teams lead to the match start. A running load blocks both.
TEST(PlayStart, OneHumanTeamOpensMissionsAnythingElseStartsTheMatch) {
    PlayRig human;
    ASSERT_TRUE(human.shell->shell.select_imported_teams({0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(single_human_team(*human.shell), 0u);
    ASSERT_TRUE(start_from_play_page(*human.shell)) << human.shell->frontend.setup.start_notice;
    EXPECT_TRUE(human.shell->missions.held_team);  // the team record went to the mission team selection
    EXPECT_TRUE(human.shell->frontend.setup.start_notice.empty());

    // The low byte of the CPU word decides: 0x12345600 is a human team too.
    PlayRig odd;
    ASSERT_TRUE(odd.shell->shell.select_imported_teams({2, -1, -1, -1, -1, -1}));
    EXPECT_EQ(single_human_team(*odd.shell), 2u);

    PlayRig computer;
    ASSERT_TRUE(computer.shell->shell.select_imported_teams({1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(single_human_team(*computer.shell));
    // Team 0 is human, but a second team is in play, so the roster no longer counts as a single
    // human team.
    ASSERT_TRUE(computer.shell->shell.select_imported_teams({0, 1, -1, -1, -1, -1}));
    EXPECT_FALSE(single_human_team(*computer.shell));
    const auto started = start_from_play_page(*computer.shell);
    // Either outcome of the match start is accepted. What matters is that the page's notice agrees
    // with it: empty on success, the returned reason on failure.
    EXPECT_EQ(computer.shell->frontend.setup.start_notice, started ? "" : started.error());
    // The match-start request answered (this shell has no match play); Missions did not open.
    EXPECT_FALSE(computer.shell->mission_state.setup_snapshot);
    EXPECT_FALSE(computer.shell->missions.held_team);

    // While a scheme loads nothing starts, and the page keeps the reason.
    PlayRig loading;
    ASSERT_TRUE(loading.shell->shell.select_imported_teams({0, -1, -1, -1, -1, -1}));
    // The folder has one weapon scheme, so the step wraps to that same file. It still starts a
    // load, which is all this case needs.
    loading.step(kWeaponSchemeKind, 1);
    const auto refused = start_from_play_page(*loading.shell);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kWaitForLoading);
    EXPECT_EQ(loading.shell->frontend.setup.start_notice, kWaitForLoading);
    EXPECT_FALSE(loading.shell->missions.held_team);
    loading.wait();
}

TEST(PlayTerrain, Names) {
    const std::vector<LandscapeEntry> catalogue{{"ART", "Art Gallery", "Data/LEVEL/ART"},
                                                {"Snow", "Snowy Peaks", "Data/LEVEL/Snow"}};
    // Backslashes count as slashes and case is ignored, so this path finds Data/LEVEL/Snow. Scheme
    // files, by contrast, are matched exactly when stepping.
    EXPECT_EQ(terrain_display_name("Data\\LEVEL\\snow", catalogue), "Snowy Peaks");
    EXPECT_EQ(terrain_display_name("Data/LEVEL/art", catalogue), "Art Gallery");
    // A file the catalogue does not list shows its path's display name.
    EXPECT_EQ(terrain_display_name("User/Island.lnd", catalogue), "Island.lnd");
}

TEST(PlayScreens, TheTeamAndTerrainScreensAreQueuedWithTheirEntry) {
    PlayRig r;
    ASSERT_TRUE(r.shell->shell.select_imported_teams({2, 0, -1, -1, -1, -1}));
    r.shell->match_options.revivo_per_team = {3, 5, 0, 0, 0, 0};
    open_team_screen(*r.shell, 1, 2);
    ASSERT_TRUE(r.shell->menu.team_screen_entry);
    EXPECT_EQ(r.shell->menu.team_screen_entry->pool, *r.shell->shell.team_pool);
    // Each pair joins a pool index with the count of its slot, in slot order: team 2 with 3, then
    // team 0 with 5.
    EXPECT_EQ(r.shell->menu.team_screen_entry->teams,
              (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{2, 3}, {0, 5}}));
    EXPECT_EQ(r.shell->menu.team_screen_entry->mode, 1u);
    EXPECT_EQ(r.shell->menu.requests.back(), menu::Request::open(menu::Screen::Teams));

    // Values unlike the defaults are set first, so the checks after opening show that the page was
    // reset and not merely untouched.
    r.shell->menu.terrain_view.zoom = 3.0f;
    r.shell->menu.terrain_page.brush_size = 70;
    r.shell->menu.terrain_page.code_draft = "12";
    open_terrain_menu_page(r.shell->menu, false, 12.5);
    EXPECT_EQ(r.shell->menu.terrain_view.zoom, 1.0f);
    // The given time is stored as the moment of opening, for the view here and for the overlay
    // below.
    EXPECT_EQ(r.shell->menu.terrain_view.opened_at, 12.5);
    EXPECT_EQ(r.shell->menu.terrain_page.brush_size, 30);
    EXPECT_EQ(r.shell->menu.terrain_page.tool, 0);
    EXPECT_EQ(r.shell->menu.terrain_page.shape, 0);
    EXPECT_TRUE(r.shell->menu.terrain_page.code_draft.empty());
    EXPECT_FALSE(r.shell->menu.terrain_page.browser);
    EXPECT_EQ(r.shell->menu.requests.back(), menu::Request::open(menu::Screen::Terrain));
    // From the play page's "Browse terrain" the overlay opens at once, to pick and use.
    open_terrain_menu_page(r.shell->menu, true, 13.0);
    ASSERT_TRUE(r.shell->menu.terrain_page.browser);
    EXPECT_TRUE(r.shell->menu.terrain_page.browser->pick_and_use);
    EXPECT_EQ(r.shell->menu.terrain_page.browser->opened_at, 13.0);
    // The workshop's editor screen follows the shell's page: no second open.
    const std::size_t queued = r.shell->menu.requests.size();
    r.shell->menu.workshop_origin = true;
    open_terrain_menu_page(r.shell->menu, false, 14.0);
    EXPECT_EQ(r.shell->menu.requests.size(), queued);
}

}  // namespace
}  // namespace kx::client::setup
