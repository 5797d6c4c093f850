/*
 * Drives the general weapon check from slot number and settings to the finished weapon or the text
 * of its refusal. One test sends real settings through 44 slots and recognizes the family from the
 * parts of the result. The others use fake settings to find the limits, the defaults and the order
 * of the checks for terrain tools, utilities and the nuclear bomb. The closing tests cover the
 * lookups underneath: a single setting by its key, and the view over real settings.
 */
#include "kx/client/hotseat_match/configuration/weapon_settings_check.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using testing::FakeSettings;
using testing::outcome;

// One edit of the base settings and the outcome it must give, either "passed" or the full refusal
// text. The edit may chain several changes, which is how the order of two checks is tested.
struct Case {
    const char* name;
    std::function<void(FakeSettings&)> edit;
    std::string expected;
};

// Every case edits its own copy of the base, so cases cannot affect one another and may be
// reordered freely. The stock is left empty because no case looks at ammunition.
void run(std::uint8_t slot, const FakeSettings& base, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        FakeSettings s = base;
        c.edit(s);
        EXPECT_EQ(outcome(check_weapon_settings(s, slot, {})), c.expected) << c.name;
    }
}

// Gives each team its own range of ten: team 3 has 30 + 25 % 7 = 34 for slot 25. The largest value
// is 50 + 6 = 56, well inside a byte. Reading another team's row is therefore always noticed,
// though slots seven apart share a value.
const formats::TeamStock kStock = [] {
    formats::TeamStock stock{};
    for (std::size_t team = 0; team < 6; ++team)
        for (std::size_t slot = 0; slot < 49; ++slot)
            stock[team][slot] = static_cast<std::uint8_t>(team * 10 + slot % 7);
    return stock;
}();

// The family a checked weapon was built by, from the parts it carries.
std::string family_of(const MatchWeapon& w) {
    // The order of these tests matters, because a weapon can carry several parts. Slot 22 has a
    // strike, a homing and a ballistic part, and would be called a homing projectile if strikes
    // were not asked for first. In the same way, placed weapons with children come before plain
    // placed ones, and slot 48 before the general projectiles. The nuclear bomb is known only by
    // its id, and whatever is left counts as a utility.
    if (w.strike) return "strike";
    if (w.animal) return "animal";
    if (w.placed && w.children) return "vovu didu";
    if (w.placed) return "placed";
    if (w.terrain_tool) return "terrain tool";
    if (w.firearm) return "firearm";
    if (w.melee) return "melee";
    if (w.fire) return "fire";
    if (w.id == 48 && w.homing) return "duzaz ozudaz";
    if (w.children && w.id == 3) return "mortar";
    if (w.children) return "cluster";
    if (w.ballistic) return w.homing ? "homing projectile" : "projectile";
    if (w.id == 47) return "nuclear";
    return "utility";
}

TEST(WeaponSettingsCheck, DispatchesEverySlotToItsFamily) {
    const auto real = testing::uniform_settings(1);
    const GameSettingsView view(real);
    const std::map<std::uint8_t, std::string> expected{
        {1, "projectile"},    {2, "homing projectile"},
        {3, "mortar"},        {4, "homing projectile"},
        {5, "projectile"},    {6, "cluster"},
        {7, "cluster"},       {8, "cluster"},
        {9, "firearm"},       {10, "firearm"},
        {11, "firearm"},      {12, "firearm"},
        {13, "melee"},        {14, "melee"},
        {15, "melee"},        {16, "melee"},
        {17, "placed"},       {18, "placed"},
        {19, "animal"},       {20, "animal"},
        {21, "strike"},       {22, "strike"},
        {23, "strike"},       {24, "strike"},
        {25, "terrain tool"}, {26, "terrain tool"},
        {27, "terrain tool"}, {28, "melee"},
        {33, "cluster"},      {34, "placed"},
        {35, "animal"},       {36, "strike"},
        {37, "fire"},         {38, "vovu didu"},
        {39, "strike"},       {40, "strike"},
        {41, "animal"},       {42, "animal"},
        {43, "animal"},       {44, "strike"},
        {45, "utility"},      {46, "utility"},
        {47, "nuclear"},      {48, "duzaz ozudaz"},
    };
    // A refused slot ends the whole test, since the lines below read the weapon; the message names
    // the slot and the refusal.
    for (const auto& [slot, family] : expected) {
        const auto weapon = check_weapon_settings(view, slot, kStock);
        ASSERT_TRUE(weapon.has_value()) << int(slot) << ": " << weapon.error();
        EXPECT_EQ(family_of(*weapon), family) << int(slot);
        EXPECT_EQ(weapon->id, slot);
        for (std::size_t team = 0; team < 6; ++team) EXPECT_EQ(weapon->ammo[team], kStock[team][slot]) << int(slot);
    }
    // The rope and mobility tools are not this check's: sent here, they fail
    // the projectile descriptor.
    EXPECT_EQ(outcome(check_weapon_settings(view, 30, kStock)), "Bungee uses an unsupported projectile profile.");
}

TEST(WeaponSettingsCheck, ChecksArePureAndRepeatable) {
    const auto real = testing::uniform_settings(1);
    const GameSettingsView view(real);
    // Six slots from six different families are each checked twice on the same view, and the whole
    // results are compared.
    for (std::uint8_t slot : {1, 8, 23, 37, 42, 48})
        EXPECT_EQ(check_weapon_settings(view, slot, kStock), check_weapon_settings(view, slot, kStock));
}

TEST(TerrainTools, RefusalsInOrderDefaultsAndBounds) {
    // Only the delay is set: it is the one setting this tool cannot do without, and the rest have
    // defaults.
    FakeSettings base;
    base.delay(25);
    // The paired cases show the order: the delay comes first, then the descriptor, then the byte
    // words, then the duration at 0x78. The three byte words share one refusal and accept 0 to
    // 255, while the duration goes up to 65535. The selection at 0x48 has the same byte limit but
    // a text of its own.
    run(25, base,
        {
            {"defaults", [](auto&) {}, "passed"},
            {"no delay before descriptor",
             [](auto& s) {
                 s.no_delay(25).descriptor(25, {4, 7, 15});
             },
             "Ruze Vovir is missing its initial inventory delay setting."},
            {"descriptor",
             [](auto& s) {
                 s.descriptor(25, {4, 12, 15});
             },
             "Ruze Vovir has an unsupported terrain-tool setting: FactoryKind."},
            {"mode is not compared",
             [](auto& s) {
                 // The third descriptor word is ignored here, whereas the utilities and the
                 // nuclear bomb are refused over it.
                 s.descriptor(25, {4, 11, 99});
             },
             "passed"},
            {"descriptor before bytes",
             [](auto& s) {
                 s.descriptor(25, {3, 11, 15}).set(25, 0x6c, 256);
             },
             "Ruze Vovir has an unsupported terrain-tool setting: FactoryKind."},
            {"0x6c at 255", [](auto& s) { s.set(25, 0x6c, 255); }, "passed"},
            {"0x6c at 256", [](auto& s) { s.set(25, 0x6c, 256); },
             "Ruze Vovir has an unsupported terrain-tool setting: ByteSetting."},
            {"0x70 negative", [](auto& s) { s.set(25, 0x70, -1); },
             "Ruze Vovir has an unsupported terrain-tool setting: ByteSetting."},
            {"0x74 at 256", [](auto& s) { s.set(25, 0x74, 256); },
             "Ruze Vovir has an unsupported terrain-tool setting: ByteSetting."},
            {"bytes before duration", [](auto& s) { s.set(25, 0x74, 256).set(25, 0x78, 65536); },
             "Ruze Vovir has an unsupported terrain-tool setting: ByteSetting."},
            {"0x78 at 65535", [](auto& s) { s.set(25, 0x78, 65535); }, "passed"},
            {"0x78 at 65536", [](auto& s) { s.set(25, 0x78, 65536); },
             "Ruze Vovir has an unsupported terrain-tool setting: Duration."},
            {"selection at 255", [](auto& s) { s.set(25, 0x48, 255); }, "passed"},
            {"selection at 256", [](auto& s) { s.set(25, 0x48, 256); },
             "The terrain-tool selection word is not an unsigned byte."},
        });
    // The duration limit is the same for slot 26; only the name in the text changes.
    FakeSettings drill;
    drill.delay(26).set(26, 0x78, 65536);
    EXPECT_EQ(outcome(check_weapon_settings(drill, 26, {})),
              "Pneumatic Drill has an unsupported terrain-tool setting: Duration.");
    // The 11 that slot 25 accepts as its second descriptor word is refused for slot 27, so each
    // tool is tied to its own value.
    FakeSettings girder;
    girder.delay(27).descriptor(27, {4, 11, 0});
    EXPECT_EQ(outcome(check_weapon_settings(girder, 27, {})),
              "Girder has an unsupported terrain-tool setting: FactoryKind.");
}

TEST(TerrainTools, ProfilesFromDefaultsAndSettings) {
    FakeSettings s;
    s.delay(27).set(27, 0x58, 2000).set(27, 0x6c, 999);  // the Girder reads none of its tool words
    const auto girder = check_weapon_settings(s, 27, {});
    ASSERT_TRUE(girder.has_value());
    // The 999 at 0x6c would fail the byte limit of slot 25, yet here it neither causes a refusal
    // nor shows in the result. The part keeps 15, 30, 45 and 5000, and only the 2000 comes from
    // the settings, from 0x58.
    EXPECT_EQ(girder->terrain_tool, (TerrainToolPart{2, 15, 30, 45, 5000, 1, 2000, 0}));
    EXPECT_EQ(girder->action, (std::array<std::int32_t, 7>{}));
    EXPECT_FALSE(girder->ballistic || girder->placed || girder->strike);

    // The settings of slot 27 remain in place but are stored under that slot's keys, so they do
    // not reach slot 25.
    s.delay(25).set(25, 0x6c, 7).set(25, 0x70, 8).set(25, 0x74, 9).set(25, 0x78, 700);
    const auto torch = check_weapon_settings(s, 25, {});
    ASSERT_TRUE(torch.has_value());
    // 7, 8, 9 and 700 are taken from the four tool words in order. The -1 stands for the absent
    // 0x58, showing that the 2000 given to slot 27 has not leaked in.
    EXPECT_EQ(torch->terrain_tool, (TerrainToolPart{0, 7, 8, 9, 700, 1, -1, 1}));
}

TEST(Utilities, DescriptorAndActionLimit) {
    FakeSettings none;
    const auto skip = check_weapon_settings(none, 45, {});
    ASSERT_TRUE(skip.has_value());
    // An absent 0x58 is recorded as -1, which keeps it apart from a setting of 0.
    EXPECT_EQ(skip->action, (std::array<std::int32_t, 7>{0, 0, 0, 0, 0, 0, -1}));
    // An absent action count passes, but one that is present must be at least 1, so a stored 0 is
    // not the same as no setting. All three descriptor words are compared, and they are compared
    // before the count is looked at.
    run(46, none,
        {
            {"defaults", [](auto&) {}, "passed"},
            {"mode 1",
             [](auto& s) {
                 s.descriptor(46, {4, 13, 1});
             },
             "The selected utility needs its checked original class4 descriptor."},
            {"Skip Go's descriptor",
             [](auto& s) {
                 s.descriptor(46, {4, 14, 0});
             },
             "The selected utility needs its checked original class4 descriptor."},
            {"descriptor before actions",
             [](auto& s) {
                 s.descriptor(46, {4, 13, 1}).set(46, 0x50, 0);
             },
             "The selected utility needs its checked original class4 descriptor."},
            {"action count 1", [](auto& s) { s.set(46, 0x50, 1); }, "passed"},
            {"action count 0", [](auto& s) { s.set(46, 0x50, 0); },
             "The selected utility needs a positive action limit."},
            {"action count -1", [](auto& s) { s.set(46, 0x50, -1); },
             "The selected utility needs a positive action limit."},
        });
    FakeSettings retreat;
    retreat.set(46, 0x58, 3000);
    EXPECT_EQ(check_weapon_settings(retreat, 46, {})->action[6], 3000);
}

TEST(NuclearBomb, FullDescriptorInTheListAndTheNuclearCheck) {
    FakeSettings s;
    const auto bomb = check_weapon_settings(s, 47, {});
    ASSERT_TRUE(bomb.has_value());
    EXPECT_EQ(bomb->action, (std::array<std::int32_t, 7>{0, 0, 0, 0, 0, 0, -1}));
    // The record begins with the descriptor's mode, 64.
    EXPECT_EQ(check_nuclear_descriptor(s, 47), (NuclearRecord{64, 1, -1}));

    const std::string refusal = "Nuclear Bomb requires its full kind4/subkind15/mode64 descriptor.";
    // Each descriptor departs from {4, 15, 64} in exactly one word, so each of the three words is
    // shown to be compared. Both entry points must give the same text.
    for (Descriptor d : {Descriptor{4, 15, 63}, Descriptor{4, 14, 64}, Descriptor{3, 15, 64}}) {
        FakeSettings bad;
        bad.descriptor(47, d);
        EXPECT_EQ(outcome(check_weapon_settings(bad, 47, {})), refusal);
        EXPECT_EQ(outcome(check_nuclear_descriptor(bad, 47)), refusal);
    }
    // Slot 46 is refused although nothing in the settings was changed, because its own descriptor
    // is not the nuclear one.
    EXPECT_EQ(outcome(check_nuclear_descriptor(s, 46)), refusal);
}

TEST(WeaponSettingByKey, ValueOrTheMissingWordText) {
    FakeSettings s;
    s.set(21, 0x58, 4000);
    // The same view answers for the key that was set and names the slot and the hex offset for one
    // that was not.
    EXPECT_EQ(weapon_setting_by_key(s, 21, 0x58), 4000);
    EXPECT_EQ(outcome(weapon_setting_by_key(s, 22, 0x10c)), "Strike 22 is missing checked GAME word 0x10c.");
}

TEST(GameSettingsView, AnswersFromTheRealKeyTable) {
    const auto real = testing::uniform_settings(1);
    const GameSettingsView view(real);
    EXPECT_EQ(view.field(1, 1), 1);
    EXPECT_EQ(view.game(1, 0x58), 1000);  // a signed byte times 1000
    EXPECT_FALSE(view.game(1, 0x8c));
    EXPECT_FALSE(view.field(45, 1));                            // slots 35, 36, 39, 40 and 43 to 48 have no keys
    // With every scheme word at 1, the mode of slot 13 is 1 as well. Slot 47 has no keys to read,
    // so its 64 cannot come from the scheme.
    EXPECT_EQ(view.discriminators(13), (Descriptor{4, 1, 1}));  // the mode from 0x6c
    EXPECT_EQ(view.discriminators(47), (Descriptor{4, 15, 64}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
