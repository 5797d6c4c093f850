/*
 * Takes the hotseat setup check from the shell's state to a finished match setup and on to the
 * preparation key. The Hotseat fixture turns editable records, words and weapon rows into scheme
 * bytes and a shell state; from_setup then checks that state against a selection and the match
 * options, and returns either a CheckedHotseatSetup or the first refusal as text. Later tests call
 * check_setup_weapons directly, with invented settings and stocks, to fix which weapons are
 * visited and in what order. The last test wraps the same check in build_preparation_key, which
 * adds schemes, paths and terrain.
 */
#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"

#include "hotseat_setup_fixture.hpp"
#include "settings_fixture.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using testing::FakeSettings;
using testing::Hotseat;

// What the option rules say of a turn time of 200 seconds.
std::string turn_time_200_text() {
    // Starts from the same default words as the fixture, so the turn time is the only one that can
    // be refused.
    std::array<std::int32_t, 32> words{};
    for (const auto& r : formats::kOptionWordRanges) words[r.word] = r.default_value;
    // The table case pokes the scheme bytes instead: 7 + 4 * 1 = 11 is the first byte of word 1,
    // and 200 fits in one byte. Both routes must end in the same rule error.
    words[1] = 200;
    const auto bytes = testkit::optfile(words);
    const auto rules = formats::RuleConfiguration::validate(bytes);
    // Should the rules ever accept 200, this returns a text that no refusal uses, and the case
    // that relies on it fails.
    return rules ? std::string("valid") : to_string(rules.error());
}

TEST(HotseatSetup, RefusalsInCheckOrder) {
    // An edit receives all three inputs of from_setup, so a case can break two of them at once and
    // show which one is reported.
    struct Case {
        const char* name;
        std::function<void(ShellSetupState&, SetupSelection&, SupportedMatchOptions&)> edit;
        std::string expected;
    };
    // Three teams of two, six in all. That makes a count in revivo_per_team[3] belong to no team
    // and be refused, and makes 3 the highest first_team that passes; 0 keeps the original order.
    const Hotseat base(3);
    const Case cases[] = {
        {"base", [](auto&, auto&, auto&) {}, "passed"},
        {"one team", [](auto&, auto& sel, auto&) { sel.teams.resize(1); },
         "Select two through six teams for local hotseat."},
        {"seven teams", [](auto&, auto& sel, auto&) { sel.teams.resize(7); },
         "Select two through six teams for local hotseat."},
        {"kelbo counts", [](auto&, auto&, auto& o) { o.revivo_per_team[3] = 1; },
         "For 3 teams choose one through 6 revivo each, at most 18 total."},
        {"first team past the count", [](auto&, auto&, auto& o) { o.first_team = 4; },
         "Choose original start order or a selected starting team, and a fuse from one through five."},
        {"first team at the count", [](auto&, auto&, auto& o) { o.first_team = 3; }, "passed"},
        {"fuse 0", [](auto&, auto&, auto& o) { o.fuse_seconds = 0; },
         "Choose original start order or a selected starting team, and a fuse from one through five."},
        {"fuse 6", [](auto&, auto&, auto& o) { o.fuse_seconds = 6; },
         "Choose original start order or a selected starting team, and a fuse from one through five."},
        {"fuse 5", [](auto&, auto&, auto& o) { o.fuse_seconds = 5; }, "passed"},
        {"start order before the pool",
         [](auto& s, auto&, auto& o) {
             // Both the fuse and the pool are bad here, and the options text must win: options are
             // checked before the team pool is touched.
             o.fuse_seconds = 6;
             s.team_pool.reset();
         },
         "Choose original start order or a selected starting team, and a fuse from one through five."},
        {"no pool", [](auto& s, auto&, auto&) { s.team_pool.reset(); }, "Import the selected teams before starting."},
        {"pool error",
         [](auto& s, auto&, auto&) {
             // An import can fail on its own account. Its error text has to reach the caller word
             // for word.
             struct Failing : TeamImport {
                 [[nodiscard]] std::expected<std::vector<ResolvedTeam>, std::string> selected() const override {
                     return std::unexpected(std::string("The team pool is stale."));
                 }
             };
             s.team_pool = std::make_shared<Failing>();
         },
         "The team pool is stale."},
        {"pool mismatch",
         [](auto& s, auto&, auto&) {
             // Two resolved teams against three selected ones: the sizes must agree before teams
             // can be paired up.
             s.team_pool = std::make_shared<ResolvedTeamImport>(std::vector<ResolvedTeam>(2));
         },
         "The retained team pool does not match the selected teams."},
        {"GAME slot past 5", [](auto&, auto& sel, auto&) { sel.teams[2].game_slot = 6; },
         "The retained team pool does not match the selected teams."},
        {"no option scheme",
         [](auto& s, auto&, auto&) {
             // With both schemes gone the option scheme is the one asked for, so it is checked
             // before the weapon scheme.
             s.option_scheme.reset();
             s.weapon_scheme.reset();
         },
         "Import an option scheme before starting."},
        {"option word out of range", [](auto& s, auto&, auto&) { (*s.option_scheme)[7 + 4 * 1] = 200; },
         turn_time_200_text()},
        {"no projection", [](auto& s, auto&, auto&) { s.option_projection.reset(); },
         "The selected option scheme is unavailable."},
        {"option scheme changed", [](auto&, auto& sel, auto&) { sel.option_identity = 12; },
         "The option scheme changed. Select the current scheme before starting."},
        {"option scheme not named", [](auto&, auto& sel, auto&) { sel.option_identity.reset(); },
         "The option scheme changed. Select the current scheme before starting."},
        {"no weapon scheme", [](auto& s, auto&, auto&) { s.weapon_scheme.reset(); },
         "Import a weapon scheme before starting."},
        {"weapon scheme changed", [](auto&, auto& sel, auto&) { sel.weapon_identity = 23; },
         "The weapon scheme changed. Select the current scheme before starting."},
        {"settings divide by zero",
         [](auto& s, auto&, auto&) { s.weapon_settings = std::unexpected(formats::GameWeaponSettingsError{0xbab}); },
         "Weapon setting at GAME 0xbab divides by zero; executable setting view unavailable"},
        {"effects error", [](auto& s, auto&, auto&) { s.setup_effects = std::unexpected(std::string("No effects.")); },
         "No effects."},
        {"schemes unusable", [](auto& s, auto&, auto&) { s.setup_effects->schemes_unusable = true; },
         "The selected schemes could not be prepared."},
    };
    for (const Case& c : cases) {
        // Shell, selection and options are built afresh for each case, because edits reset
        // pointers and schemes that the next case needs.
        ShellSetupState shell = base.shell();
        SetupSelection selection = base.selection();
        SupportedMatchOptions options = base.options;
        c.edit(shell, selection, options);
        const auto r = CheckedHotseatSetup::from_setup(shell, selection, options, base.friction);
        EXPECT_EQ(r ? std::string("passed") : r.error(), c.expected) << c.name;
    }
}

TEST(HotseatSetup, KelboNamesInsideAndBeyondTheTeamCount) {
    Hotseat setup(4);
    // The indexes count from 0 and the message from 1: records[2] and name 3 are reported as team
    // 3, kelbo 4.
    setup.records[2].kelbo_names[3] = "";
    setup.options.revivo_per_team = {4, 4, 4, 4, 0, 0};
    EXPECT_EQ(setup.outcome(), "Team 3 needs a name for kelbo 4.");
    // With three per team the blank name lies beyond the count and no longer matters. Names past
    // the count are still carried over, blank or not, as the two checks below show.
    setup.options.revivo_per_team = {3, 3, 3, 3, 0, 0};
    const auto checked = setup.check();
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(checked->teams[2].kelbo[3], "");
    EXPECT_EQ(checked->teams[2].kelbo[4], "Ed");
}

TEST(HotseatSetup, TeamsRosterAndRuleValues) {
    Hotseat setup(3);
    // The GAME byte is the negated word cut to eight bits: 0x105 is 261, and -261 wraps to -5.
    // That gives the difficulty of 5 and the raw -5 checked below.
    setup.records[1].cpu_word = 0x105;  // a computer team of difficulty 5
    setup.words[1] = 45;                // turn time
    // The two retreat words hold different values, 2 and 1, so the two retreat results below can't
    // be swapped unnoticed.
    setup.words[2] = 2;                 // kelbo retreat
    setup.words[3] = 1;                 // rope retreat
    setup.words[7] = 30;                // wind
    setup.words[12] = 10;               // fall damage
    setup.words[0] = 5;                 // round minutes
    setup.words[21] = 7;
    setup.words[15] = 8;  // water rise
    setup.words[16] = 1;
    setup.words[14] = 1;
    setup.words[17] = 1;
    setup.words[6] = 1;
    setup.words[27] = 1;
    setup.words[30] = 1;
    setup.words[19] = 1;
    setup.words[18] = 1;
    setup.words[28] = 150;  // starting health
    setup.options.revivo_per_team = {2, 3, 1, 0, 0, 0};
    setup.options.gravity_percent = 100;
    setup.options.fuse_seconds = 4;
    ShellSetupState shell = setup.shell();
    SetupSelection selection = setup.selection();
    // The GAME slots 4, 0 and 2 differ from the positions 0, 1 and 2, so a table read by position
    // where it should be read by slot, or the other way round, gives wrong numbers below.
    selection.teams = {{100, 4}, {101, 0}, {102, 2}};
    // Health differs per GAME slot so the rows show where they came from.
    for (std::size_t i = 0; i < 48; ++i) shell.setup_effects->values.health[i] = static_cast<std::int16_t>(i);
    // GAME slot 4 belongs to the first selected team, so this 3 must turn up in
    // initial_inventory[0]. The second team sits in slot 0 and keeps the scheme's 1.
    shell.setup_effects->values.stock[4][9] = 3;

    const auto checked = CheckedHotseatSetup::from_setup(shell, selection, setup.options, setup.friction);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    const CheckedHotseatSetup& c = *checked;
    ASSERT_EQ(c.teams.size(), 3u);
    EXPECT_EQ(c.teams[0],
              (MatchTeam{"Team 1", {"Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"}, "Bank 1", 1000, 4, 1}));
    // The slot is the selected one, while raw_team is the position plus one: position 2 gives 3.
    EXPECT_EQ(c.teams[2].selected_slot, 2u);
    EXPECT_EQ(c.teams[2].raw_team, 3);
    // Each GAME slot owns eight health entries, so slot 4 starts at 4 * 8 = 32. The second team,
    // in slot 0, starts at 0. These values come from the setup effects, where the loop above
    // replaced whatever the starting health word had given.
    EXPECT_EQ(c.roster.health[0], (std::array<std::uint16_t, 8>{32, 33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(c.roster.health[1][0], 0);
    // Rows past the three selected teams stay zero, in the health table as in the inventory.
    EXPECT_EQ(c.roster.health[3], (std::array<std::uint16_t, 8>{}));
    EXPECT_EQ(c.roster.count, (std::array<std::uint8_t, 6>{2, 3, 1, 0, 0, 0}));
    EXPECT_EQ(c.initial_inventory[0][9], 3);
    EXPECT_EQ(c.initial_inventory[1][9], 1);
    EXPECT_EQ(c.initial_inventory[3], (std::array<std::uint8_t, 49>{}));

    ASSERT_TRUE(c.cpu.has_value());
    // The computer team is found at position 1, its place in the selection, and not at its GAME
    // slot 0.
    EXPECT_EQ(c.cpu->team[1], (CpuTeam{true, 5, 0}));
    EXPECT_EQ(c.cpu->raw, (std::array<std::int8_t, 6>{0, -5, 0, 0, 0, 0}));

    EXPECT_EQ(c.turn_seconds, 45);
    EXPECT_EQ(c.retreat_seconds, 1);
    EXPECT_EQ(c.initial_retreat_seconds, 2);
    EXPECT_EQ(c.wind_percent, 30);
    EXPECT_EQ(c.friction, 96);  // word 8 is 0: the default friction
    EXPECT_EQ(c.fall_damage, 10);
    // The round length is set in minutes and kept in seconds: 5 * 60 = 300.
    EXPECT_EQ(c.round_seconds, 300);
    EXPECT_EQ(c.pre_action_pause_seconds, 7);
    EXPECT_EQ(c.water_rise_pixels, 8);
    EXPECT_TRUE(c.reduce_energy && c.hide_time && c.force_borders && c.dud_mines && c.secret_weapons &&
                c.turn_off_user_select);
    EXPECT_EQ(c.kelbo_selection_mode, 1);
    EXPECT_EQ(c.girder_restrict_word, 400);
    EXPECT_EQ(c.gravity, 15728u);
    EXPECT_EQ(c.initial_fuse, 4);
    EXPECT_EQ(c.scene_detail, 5);
    EXPECT_EQ(c.match_menu_scope, 0);
    // With first_team left at 0 no starting team is recorded.
    EXPECT_EQ(c.start_order, (StartOrder{std::nullopt, std::nullopt, 0, 0}));
    EXPECT_EQ(c.nuclear, (NuclearRecord{64, 1, -1}));

    // Per-slot tables: the selection word and action count where the scheme has them.
    EXPECT_EQ(c.word_48[1], 1);
    EXPECT_EQ(c.word_48[45], 0);
    EXPECT_EQ(c.word_50[0], 0);
    EXPECT_EQ(c.word_50[9], 2);
    // Slot 45 has no scheme row. Its selection word and delay read 0, but its action count is
    // still 1.
    EXPECT_EQ(c.word_50[45], 1);
    EXPECT_EQ(c.initial_delay[1], 1);
    EXPECT_EQ(c.initial_delay[45], 0);
    EXPECT_EQ(c.descriptor[13], (Descriptor{4, 1, 1}));
    // This is the full descriptor that the Nuclear Bomb check insists on; a last number of 63 is
    // refused in a later test.
    EXPECT_EQ(c.descriptor[47], (Descriptor{4, 15, 64}));
    EXPECT_EQ(c.descriptor[0], (Descriptor{0, 0, 0}));
}

TEST(HotseatSetup, PreviousTeamGravityAndHumans) {
    struct Case {
        std::size_t teams;
        std::uint8_t first_team;
        std::uint8_t previous;
    };
    // The previous team is the one before the starter, counted from 1 and wrapping around: with
    // four teams a start at 3 gives 2, and a start at 1 gives 4. Original order, 0, gives the same
    // answer as a start at 1.
    for (const Case& c : {Case{4, 0, 4}, Case{4, 1, 4}, Case{4, 3, 2}, Case{4, 4, 3}, Case{2, 2, 1}}) {
        Hotseat setup(c.teams);
        setup.options.first_team = c.first_team;
        const auto checked = setup.check();
        ASSERT_TRUE(checked.has_value()) << checked.error();
        EXPECT_EQ(checked->previous_team, c.previous) << c.teams << " " << int(c.first_team);
        EXPECT_EQ(checked->start_order.explicit_first_team, c.first_team);
        EXPECT_FALSE(checked->cpu.has_value());
    }
    // Gravity scales from 15728 at 100 percent and drops the fraction: 15728 * 255 / 100 is
    // 40106.4, which is stored as 40106.
    for (auto [percent, gravity] :
         {std::pair<std::uint8_t, std::uint32_t>{100, 15728}, {0, 0}, {50, 7864}, {255, 40106}}) {
        Hotseat setup;
        setup.options.gravity_percent = percent;
        EXPECT_EQ(setup.check()->gravity, gravity) << int(percent);
    }
    Hotseat positive;
    positive.records[0].cpu_word = 0xC8;  // −200 wraps to the positive byte 56
    // The refusal from the computer-player profile comes out of the whole setup check unchanged.
    EXPECT_EQ(positive.outcome(), "The selected CPU team has an unsupported signed GAME difficulty byte.");
    positive.records[0].cpu_word = 0x80;  // −128
    // The byte -128 is negative and so allowed; its magnitude of 128 is capped at 100.
    EXPECT_EQ(positive.check()->cpu->team[0], (CpuTeam{true, 100, 0}));
}

TEST(HotseatSetup, WeaponsInVisitOrderOfOwnedSlots) {
    Hotseat setup;
    const auto checked = setup.check();
    ASSERT_TRUE(checked.has_value()) << checked.error();
    std::vector<std::uint8_t> ids;
    for (const auto& w : checked->weapons) ids.push_back(w.id);
    // Every slot with a scheme row starts with a stock of 1, and the two
    // utilities are unlimited; the others (the strikes without a row, the
    // Nuclear Bomb and the Duzaz Ozudaz) have none and are not visited.
    std::vector<std::uint8_t> expected{1, 5};
    // Slots 1 and 5 already lead the list, since they are checked whoever owns them. The rest must
    // follow the fixed order exactly, because the comparison below covers order as well as
    // content.
    for (std::uint8_t slot : setup_weapon_order())
        if (formats::game_weapon_slots()[slot].has_row || slot == 45 || slot == 46) expected.push_back(slot);
    EXPECT_EQ(ids, expected);
    const auto rope =
        std::find_if(checked->weapons.begin(), checked->weapons.end(), [](const MatchWeapon& w) { return w.id == 29; });
    // The iterator is dereferenced next, so a missing weapon has to end the test here.
    ASSERT_NE(rope, checked->weapons.end());
    // A weapon carries either a rope part or a mobility part: slot 29 has the first and slot 30
    // the second.
    EXPECT_TRUE(rope->rope && !rope->mobility);
    const auto bungee =
        std::find_if(checked->weapons.begin(), checked->weapons.end(), [](const MatchWeapon& w) { return w.id == 30; });
    EXPECT_TRUE(bungee->mobility && !bungee->rope);

    // Nobody owns a slot whose row gives no stock: it is not visited.
    Hotseat no_shotgun;
    // Rows are numbered one below their slot, so the Shotgun, slot 9, is row 8 and the Minigun,
    // slot 12, is row 11. Column 0 is the stock and column 6 the shot count.
    no_shotgun.weapons.rows[8][0] = 0;  // the Shotgun's stock
    no_shotgun.weapons.rows[8][6] = 0;  // and a shot count of 0, which the check would refuse
    EXPECT_EQ(no_shotgun.outcome(), "passed");
    // Giving the stock back is enough to bring out the shot count of 0 that was there all along: a
    // bad setting matters only once some team owns the weapon.
    no_shotgun.weapons.rows[8][0] = 1;
    no_shotgun.weapons.rows[11][6] = 0;  // the Minigun too: the Shotgun is visited first
    EXPECT_EQ(no_shotgun.outcome(), "Shotgun has an unsupported firearm setting: ShotCount. Previous setup retained.");
}

TEST(HotseatSetup, SetupWeaponsAlwaysCheckTheZivirodGrenadeAndNuclearBomb) {
    const auto real = testing::uniform_settings(1);
    // A stock of zeros for all teams, so whatever is checked below is checked regardless of
    // ownership.
    const formats::TeamStock nobody{};
    FakeSettings fake;
    // Delay and 0x58 are the least these two slots need here. A retreat of 0 is fine as long as
    // the key is present.
    fake.delay(1).set(1, 0x58, 0).delay(5).set(5, 0x58, 0);
    const auto bare = check_setup_weapons(fake, real, nobody, 0);
    ASSERT_TRUE(bare.has_value()) << bare.error();
    // The Nuclear Bomb is checked too, but it doesn't join the list when nobody owns it.
    ASSERT_EQ(bare->weapons.size(), 2u);
    EXPECT_EQ(bare->weapons[0].id, 1);
    EXPECT_EQ(bare->weapons[1].id, 5);

    FakeSettings zivirod = fake;
    // Slots 1 and 5 share the same fault, and the Zivirod is reported.
    zivirod.set(1, 0x88, 256).set(5, 0x88, 256);
    EXPECT_EQ(testing::outcome(check_setup_weapons(zivirod, real, nobody, 0)),
              "Zivirod requires a blast profile that is not available yet.");
    FakeSettings grenade = fake;
    // Now the Grenade and the Nuclear Bomb are both wrong, and the Grenade comes first. Together
    // with the case before, this fixes the order 1, 5, 47.
    grenade.set(5, 0x88, 256).descriptor(47, {4, 15, 63});
    EXPECT_EQ(testing::outcome(check_setup_weapons(grenade, real, nobody, 0)),
              "Grenade requires a blast profile that is not available yet.");
    FakeSettings nuclear = fake;
    nuclear.descriptor(47, {4, 15, 63});
    EXPECT_EQ(testing::outcome(check_setup_weapons(nuclear, real, nobody, 0)),
              "Nuclear Bomb requires its full kind4/subkind15/mode64 descriptor.");

    // Owned slots are visited in the fixed order; the first refusal wins.
    formats::TeamStock owned{};
    // The Bat belongs to the last team and the Handgun to the first. One team owning a weapon is
    // enough to have it visited.
    owned[5][28] = 1;  // the Baseball Bat, visited after ...
    owned[0][10] = 1;  // ... the Handgun
    FakeSettings both = fake;
    // The Bat gets its delay and its 0x58 as well, so that 0x70 at 256 is the only fault left in
    // it.
    both.delay(10).descriptor(10, {1, 1, 1}).delay(28).set(28, 0x70, 256).set(28, 0x58, 0);
    EXPECT_EQ(testing::outcome(check_setup_weapons(both, real, owned, 0)),
              "Handgun has an unsupported firearm setting: Discriminators. Previous setup retained.");
    // Correcting the Handgun's descriptor lets the check move on, and the Bat's fault appears.
    both.descriptor(10, {1, 6, 1});
    EXPECT_EQ(testing::outcome(check_setup_weapons(both, real, owned, 0)),
              "Baseball Bat has an unsupported melee setting: ByteSetting. Previous setup retained.");
    // Slots 35, 36, 39, 40, 43 and 44 are never visited, even when owned.
    formats::TeamStock crates{};
    for (std::uint8_t slot : {35, 36, 39, 40, 43, 44}) crates[0][slot] = 1;
    FakeSettings broken = fake;
    for (std::uint8_t slot : {35, 36, 39, 40, 43, 44}) broken.descriptor(slot, {9, 9, 9});
    const auto skipped = check_setup_weapons(broken, real, crates, 0);
    ASSERT_TRUE(skipped.has_value()) << skipped.error();
    // Only slots 1 and 5 are listed, so neither the stock nor the descriptors of 9, 9, 9 were
    // looked at.
    EXPECT_EQ(skipped->weapons.size(), 2u);
}

TEST(HotseatSetup, SelectingAnotherOptionSchemeAfterTheSetupFails) {
    Hotseat setup;
    ShellSetupState shell = setup.shell();
    // The selection keeps the identity 11 that was current when it was made. The shell moves on to
    // 12 afterwards, and the check compares the two rather than taking the newer scheme silently.
    const SetupSelection selection = setup.selection();
    shell.option_identity = 12;  // the shell's current scheme is another
    const auto r = CheckedHotseatSetup::from_setup(shell, selection, setup.options, setup.friction);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "The option scheme changed. Select the current scheme before starting.");
}

TEST(PreparationKey, PairsTheSetupWithSchemesPathsAndTerrain) {
    const Hotseat setup;
    // The key is built from the same shell, selection and options that setup.check() uses, so the
    // setup inside it can be compared with a separate check.
    PreparationInputs inputs{setup.shell(), setup.selection(), setup.options, "data\\level\\a.lnd", "gfx.dir"};
    const auto plain = build_preparation_key(inputs, std::nullopt, setup.friction);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->setup, *setup.check());
    EXPECT_EQ(plain->option_scheme, *inputs.shell.option_scheme);
    // This form of equal runs over the length of the key's copy and takes the shell's bytes as the
    // second range, so the two containers need not be of the same type.
    EXPECT_TRUE(
        std::equal(plain->weapon_scheme.begin(), plain->weapon_scheme.end(), inputs.shell.weapon_scheme->begin()));
    EXPECT_EQ(plain->terrain_path, "data\\level\\a.lnd");
    EXPECT_EQ(plain->sprite_archive_path, "gfx.dir");
    EXPECT_FALSE(plain->terrain_identity.has_value());

    const std::vector<std::uint8_t> terrain{'L', 'N', 'D', 0x1a};
    // Only the terrain bytes are added, so the digest is the one thing that can make this key
    // differ from the plain one. Without terrain the identity stays empty.
    const auto keyed = build_preparation_key(inputs, std::span<const std::uint8_t>(terrain), setup.friction);
    ASSERT_TRUE(keyed.has_value());
    EXPECT_EQ(keyed->terrain_identity, base::Sha256::digest(terrain));
    EXPECT_NE(*keyed, *plain);

    // A refusal from the setup check is passed on as it is, and no key is made.
    inputs.options.fuse_seconds = 0;
    EXPECT_EQ(testing::outcome(build_preparation_key(inputs, std::nullopt, setup.friction)),
              "Choose original start order or a selected starting team, and a fuse from one through five.");
    // The fuse must be valid again, or its refusal would hide the next one.
    inputs.options.fuse_seconds = 3;
    // Dropping one byte leaves the scheme present but too short. The parsed weapon settings were
    // made earlier and are untouched, so the setup itself still passes, and the refusal comes from
    // copying the scheme into the key, with a text of its own.
    inputs.shell.weapon_scheme->pop_back();
    EXPECT_EQ(testing::outcome(build_preparation_key(inputs, std::nullopt, setup.friction)), "Select a weapon scheme.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
