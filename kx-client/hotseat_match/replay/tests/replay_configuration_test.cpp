/*
 * Checks that the replay configuration block reflects each setting listed here and keeps a fixed
 * layout when parts are absent. Each test takes the sample match's configuration, or an edited
 * copy of it, projects it and compares bytes or looks up fields. The shared sample is built once
 * and never edited, so the tests do not affect each other.
 */
#include "kx/client/hotseat_match/replay/replay_configuration.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

using kx::replay::ProjectionWriter;
using testing::field_after;
using testing::find_field;
using testing::value_of;

// The block is built from the setup and the constructor alone; nothing else in the configuration
// is handed to the projection.
ProjectionWriter project_config(const MatchConfiguration& c, bool recording = true) {
    ProjectionWriter w(recording);
    project_replay_configuration(w, ConfigurationView{c.setup, c.constructor});
    return w;
}

// The sample match's configuration, as a starting point to edit.
const MatchConfiguration& sample_config() {
    // The sample match lives only inside the lambda, so its configuration is copied out before the
    // match is destroyed. Later calls return the same held object.
    static const MatchConfiguration held = [] {
        const testing::SampleMatch m;
        EXPECT_TRUE(m.ready()) << m.error;
        return m.match().configuration.copy();
    }();
    return held;
}

TEST(ReplayConfiguration, TheSampleProjectsTheSameBytesNamedOrNotAndEveryNameStartsWithConfig) {
    const ProjectionWriter named = project_config(sample_config());
    EXPECT_EQ(named.bytes(), project_config(sample_config(), false).bytes());
    // A second projection of the same input must give the same bytes, so nothing that varies from
    // run to run may enter the block.
    EXPECT_EQ(named.bytes(), project_config(sample_config()).bytes());
    for (const auto& f : named.fields()) EXPECT_TRUE(f.name.starts_with("config.")) << f.name;
    EXPECT_EQ(named.fields().back().name, "config.scene_detail.value");
    EXPECT_EQ(value_of(named, "config.weapon_count"), sample_config().setup.weapons.size());
}

TEST(ReplayConfiguration, EveryListedSettingChangesTheBlock) {
    using Edit = std::function<void(MatchConfiguration&)>;
    // Entries that step or flip a value always change it. Those that assign a constant need the
    // sample to hold something else, and the weapon and scene detail entries need the sample to
    // have those parts; otherwise the bytes stay equal and the entry fails.
    const std::vector<std::pair<const char*, Edit>> edits{
        {"team name", [](auto& c) { c.setup.teams[0].name += "x"; }},
        {"kelbo name", [](auto& c) { c.setup.teams[1].kelbo[7] = "Z"; }},
        {"app id", [](auto& c) { ++c.setup.teams[0].app_id; }},
        {"raw team", [](auto& c) { ++c.setup.teams[0].raw_team; }},
        {"selected slot", [](auto& c) { ++c.setup.teams[1].selected_slot; }},
        {"explicit first team", [](auto& c) { c.setup.start_order.explicit_first_team = 2; }},
        {"starting index", [](auto& c) { ++c.setup.start_order.starting_index; }},
        {"frontend seed", [](auto& c) { c.setup.start_order.frontend_seed = 0; }},
        {"frontend state", [](auto& c) { c.setup.start_order.frontend_state = 5; }},
        {"constructor", [](auto& c) { c.constructor[5] = 1; }},
        {"roster count", [](auto& c) { ++c.setup.roster.count[0]; }},
        {"roster health", [](auto& c) { ++c.setup.roster.health[1][3]; }},
        {"cpu", [](auto& c) { c.setup.cpu.emplace(); }},
        {"turn seconds", [](auto& c) { ++c.setup.turn_seconds; }},
        {"retreat", [](auto& c) { ++c.setup.retreat_seconds; }},
        {"initial retreat", [](auto& c) { ++c.setup.initial_retreat_seconds; }},
        {"previous team", [](auto& c) { ++c.setup.previous_team; }},
        {"gravity", [](auto& c) { ++c.setup.gravity; }},
        {"wind", [](auto& c) { ++c.setup.wind_percent; }},
        {"friction", [](auto& c) { ++c.setup.friction; }},
        {"fall damage", [](auto& c) { ++c.setup.fall_damage; }},
        {"round", [](auto& c) { ++c.setup.round_seconds; }},
        {"water rise", [](auto& c) { ++c.setup.water_rise_pixels; }},
        {"reduce energy", [](auto& c) { c.setup.reduce_energy = !c.setup.reduce_energy; }},
        {"user select", [](auto& c) { c.setup.turn_off_user_select = !c.setup.turn_off_user_select; }},
        {"hide time", [](auto& c) { c.setup.hide_time = !c.setup.hide_time; }},
        {"pause", [](auto& c) { ++c.setup.pre_action_pause_seconds; }},
        {"selection mode", [](auto& c) { ++c.setup.kelbo_selection_mode; }},
        {"nuclear", [](auto& c) { ++c.setup.nuclear.retirement_ms; }},
        {"menu scope", [](auto& c) { ++c.setup.match_menu_scope; }},
        {"borders", [](auto& c) { c.setup.force_borders = !c.setup.force_borders; }},
        {"dud mines", [](auto& c) { c.setup.dud_mines = !c.setup.dud_mines; }},
        {"girder word", [](auto& c) { ++c.setup.girder_restrict_word; }},
        {"fuse", [](auto& c) { ++c.setup.initial_fuse; }},
        {"secret weapons", [](auto& c) { c.setup.secret_weapons = !c.setup.secret_weapons; }},
        {"descriptor", [](auto& c) { ++c.setup.descriptor[48][2]; }},
        {"word 48", [](auto& c) { ++c.setup.word_48[3]; }},
        {"word 50", [](auto& c) { ++c.setup.word_50[3]; }},
        {"initial delay", [](auto& c) { ++c.setup.initial_delay[7]; }},
        {"inventory", [](auto& c) { ++c.setup.initial_inventory[5][48]; }},
        {"weapon ammo", [](auto& c) { ++c.setup.weapons.back().ammo[0]; }},
        {"weapon dropped", [](auto& c) { c.setup.weapons.pop_back(); }},
        {"scene detail", [](auto& c) { c.setup.scene_detail.reset(); }},
    };
    const auto base = project_config(sample_config()).bytes();
    for (const auto& [what, edit] : edits) {
        // Each edit starts from a fresh copy. If edits piled up, a setting left out of the block
        // would still pass, because an earlier edit had already changed the bytes.
        MatchConfiguration c = sample_config();
        edit(c);
        // The label names the setting whose edit left the bytes unchanged.
        EXPECT_NE(project_config(c).bytes(), base) << what;
    }
}

TEST(ReplayConfiguration, AbsentPartsWriteTheirPresenceAndFixedPlaces) {
    // Absent parts follow two conventions: some write only a flag or a count, others also keep
    // their place filled with zeros.
    MatchConfiguration c = sample_config();
    c.setup.cpu.reset();
    c.setup.start_order.frontend_seed.reset();
    c.setup.teams[0].name.clear();
    c.setup.weapons.clear();
    const ProjectionWriter w = project_config(c);
    EXPECT_EQ(w.fields().front().name, "config.cpu.present");
    // A missing computer player part writes its flag and nothing more, so the team count comes
    // next.
    EXPECT_EQ(field_after(w, "config.cpu.present"), "config.team_count");
    EXPECT_EQ(value_of(w, "config.start_order.frontend_seed.present"), 0u);
    // A missing seed still takes its 4 bytes, written as 0. The flag alone tells it apart from a
    // seed that is present and 0.
    EXPECT_EQ(find_field(w, "config.start_order.frontend_seed")->length, 4u);
    EXPECT_EQ(value_of(w, "config.start_order.frontend_seed"), 0u);
    EXPECT_EQ(value_of(w, "config.teams[0].name_length"), 0u);
    // An empty name keeps its field at length 0, so a lookup by name still finds it.
    EXPECT_EQ(find_field(w, "config.teams[0].name")->length, 0u);
    EXPECT_EQ(value_of(w, "config.weapon_count"), 0u);
    // With no weapons there are no rows between the last inventory and the scene detail.
    EXPECT_EQ(field_after(w, "config.initial_inventory[5]"), "config.scene_detail.present");
    // 49 bytes cover indexes 0 to 48, one byte for each entry.
    EXPECT_EQ(find_field(w, "config.initial_inventory[5]")->length, 49u);
    // The sample's value is not fixed here, so only the field's existence is checked.
    EXPECT_EQ(value_of(w, "config.descriptor[0].word_6c").has_value(), true);
}

TEST(ReplayConfiguration, AComputerPlayerPartWritesPolicyTeamsAndDescriptorsWithNegativesAsTheirBits) {
    MatchConfiguration c = sample_config();
    c.setup.cpu.emplace();
    // The negatives at indexes 1 and 2 must come out as their 32-bit two's complement: -1 as
    // 0xFFFFFFFF and -100 as 0xFFFFFF9C.
    c.setup.cpu->raw = {0, -1, -100, 0, 0, 0};
    c.setup.cpu->descriptor[22].physical = 44;
    // Row 22 and cell 19 are the last of their ranges, so these values also test the end of the
    // descriptor table, where -2 becomes 0xFFFFFFFE.
    c.setup.cpu->descriptor[22].cell[19] = -2;
    const ProjectionWriter w = project_config(c);
    // The test sets no policy, so 8,192 is expected from a freshly emplaced part.
    EXPECT_EQ(value_of(w, "config.cpu.policy[2]"), 8192u);
    EXPECT_EQ(value_of(w, "config.cpu.team[1]"), 0xFFFF'FFFFu);
    EXPECT_EQ(value_of(w, "config.cpu.team[2]"), 0xFFFF'FF9Cu);
    EXPECT_EQ(value_of(w, "config.cpu.descriptor_count"), 23u);
    EXPECT_EQ(value_of(w, "config.cpu.descriptor[22].physical"), 44u);
    EXPECT_EQ(value_of(w, "config.cpu.descriptor[22].cell[19]"), 0xFFFF'FFFEu);
    // The team count comes right after the last cell, just as it follows the bare flag when the
    // part is absent.
    EXPECT_EQ(field_after(w, "config.cpu.descriptor[22].cell[19]"), "config.team_count");
    EXPECT_EQ(field_after(w, "config.teams[0].kelbo[0].name_length"), "config.teams[0].kelbo[0].name");
    // Team 0's roster follows team 0 directly, not after all the teams.
    EXPECT_EQ(field_after(w, "config.teams[0].selected_slot"), "config.roster[0].count");
    EXPECT_EQ(field_after(w, "config.descriptor[0].word_64"), "config.descriptor[0].word_68");
    // The descriptor table is written in passes: words up to 6c for rows 0 to 48, then word 48
    // starting again at row 0. Writing it row by row would break this order.
    EXPECT_EQ(field_after(w, "config.descriptor[48].word_6c"), "config.descriptor[0].word_48");
}

}  // namespace
}  // namespace kx::client::hotseat_match::replay
