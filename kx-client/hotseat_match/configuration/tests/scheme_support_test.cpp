/*
 * Holds the tables of weapon-setting keys, projection entries and reviewed offsets to agreement
 * with one another. The built-in tables are first counted and then verified against real settings.
 * The later tests change one entry at a time in a local copy and compare the exact refusal text,
 * so rewording a message in the checks fails here too. A setting passes when a reviewed row covers
 * it. A projection entry passes when its target is a known setting or falls under a narrow
 * exemption.
 */
#include "kx/client/hotseat_match/configuration/scheme_support.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"

namespace kx::client::hotseat_match::configuration::scheme_support {
namespace {

std::string outcome(const std::expected<void, std::string>& r) { return r ? "passed" : r.error(); }

TEST(SchemeSupport, TablesHaveTheirShape) {
    const auto keys = key_table();
    ASSERT_EQ(keys.size(), 359u);
    EXPECT_EQ(
        std::count_if(keys.begin(), keys.end(), [](const KeyEntry& k) { return k.kind == SettingKind::Descriptor; }),
        245);
    // The bounds are inclusive, and the last test relies on the upper one: 3123, one past 3122, is
    // a target that no key can have.
    for (const auto& k : keys) EXPECT_TRUE(k.game_word >= 2724 && k.game_word <= 3122) << k.game_word;
    const auto projection = projection_table();
    ASSERT_EQ(projection.size(), 363u);
    EXPECT_EQ(std::count_if(projection.begin(), projection.end(), [](const ProjectionEntry& p) { return p.present; }),
              353);
    std::size_t offsets = 0;
    for (const auto& row : reviewed_consumers()) offsets += row.offsets.size();
    EXPECT_EQ(reviewed_consumers().size(), 38u);
    // Equal to the 245 Descriptor keys counted above, so a new descriptor key needs a reviewed
    // offset beside it and both numbers change together.
    EXPECT_EQ(offsets, 245u);
}

TEST(SchemeSupport, BuiltInTablesPassWhateverTheValues) {
    for (std::int32_t word : {1, 255}) {
        const auto settings = testing::uniform_settings(word);
        EXPECT_EQ(outcome(verify_settings(settings)), "passed");
        EXPECT_EQ(outcome(verify_projection(settings)), "passed");
    }
}

TEST(SchemeSupport, UnreviewedSettingsAreNamedInDebugForm) {
    const auto keys = key_table();
    auto rows = reviewed_consumers();
    // Only the review is removed while the key stays in its table, which is what makes the setting
    // unreviewed.
    std::erase(rows.front().offsets, 176);
    EXPECT_EQ(outcome(verify_settings_tables(keys, rows)),
              "The selected WEP setting Descriptor { selector: 1, offset: 176 } has no reviewed normal consumer; the "
              "complete scheme is retained.");
    // The projection check reports an unreviewed key with the same text as the settings check.
    EXPECT_EQ(outcome(verify_projection_tables(keys, projection_table(), rows)),
              outcome(verify_settings_tables(keys, rows)));

    auto delay = keys;
    const auto first_delay =
        std::find_if(delay.begin(), delay.end(), [](const KeyEntry& k) { return k.kind == SettingKind::Delay; });
    // Selector 48 is the last one accepted for a delay, and 49 is the first refused.
    first_delay->selector = 48;
    EXPECT_EQ(outcome(verify_settings_tables(delay, reviewed_consumers())), "passed");
    first_delay->selector = 49;
    EXPECT_EQ(outcome(verify_settings_tables(delay, reviewed_consumers())),
              "The selected WEP setting Delay { selector: 49 } has no reviewed normal consumer; the complete scheme is "
              "retained.");
    // The offset is printed for descriptors only; delays and crate settings show just their
    // selector.
    EXPECT_EQ(debug_form({SettingKind::CrateQuantity, 5, 0, 2726}), "CrateQuantity { selector: 5 }");
    EXPECT_EQ(debug_form({SettingKind::CrateWeight, 5, 0, 2725}), "CrateWeight { selector: 5 }");
}

TEST(SchemeSupport, ProjectionTargetsWithoutSettingAreExemptOnlyInTheirWindow) {
    const auto keys = key_table();
    auto projection = projection_table();
    EXPECT_EQ(projection[342].target, 3100);
    EXPECT_EQ(outcome(verify_projection_tables(keys, projection, reviewed_consumers())), "passed");
    // Target 3100 passed at entry 342 but is refused here, so the target alone does not earn the
    // exemption.
    projection[200] = {true, 15, 3100, 17};
    EXPECT_EQ(outcome(verify_projection_tables(keys, projection, reviewed_consumers())),
              "WEP row17 word15 has no reviewed ordinary consumer; the selected source is retained.");
    projection[200].present = false;
    EXPECT_EQ(outcome(verify_projection_tables(keys, projection, reviewed_consumers())), "passed");
    // Entry 200 is still marked absent, so this refusal can come only from entry 100.
    projection[100] = {true, 3, 3123, 9};
    EXPECT_EQ(outcome(verify_projection_tables(keys, projection, reviewed_consumers())),
              "WEP row9 word3 has no reviewed ordinary consumer; the selected source is retained.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration::scheme_support
