/*
 * Pins the byte layout and field names that the projection routines give to single records. Each
 * test projects a record with easily told values into a recording ProjectionWriter, then checks
 * names, total size and chosen words at fixed offsets. The last test has no writer and checks the
 * word order of a world configuration instead. A reordered, added or widened field shows up as a
 * changed offset or size.
 */
#include "kx/replay/projection_records.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/replay/replay_header.hpp"

namespace kx::replay {
namespace {

std::vector<std::string> names(const ProjectionWriter& w) {
    std::vector<std::string> out;
    for (const ProjectionField& f : w.fields()) out.push_back(f.name);
    return out;
}

// Puts four little-endian bytes together. The top byte is cast first because it would otherwise be
// promoted to a signed int, and shifting 128 or more by 24 would reach the sign bit. The caller
// must leave four bytes after offset.
std::uint32_t word_at(const ProjectionWriter& w, std::size_t offset) {
    const auto& b = w.bytes();
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

// Ten words of four bytes and a one-byte flag make the 41.
TEST(ProjectionRecords, ProfileIsFortyOneBytesWithTheMasksAfterTheFuses) {
    ProjectionWriter w(true);
    project_projectile_profile(w, "p", {1, 2, 3, 4, 5, 6, 70, 80, 9, 10, true});
    ASSERT_EQ(w.bytes().size(), kProjectileProfileBytes);
    EXPECT_EQ(names(w), (std::vector<std::string>{"p.velocity", "p.wind", "p.random", "p.gravity", "p.bounce",
                                                  "p.friction", "p.primary_fuse", "p.secondary_fuse",
                                                  "p.collision_mask", "p.impact_mask", "p.late_notice"}));
    // The initializer lists 70 and 80 before 9 and 10, but the stream has them the other way
    // round: 9 is the seventh word, at 6 * 4 = 24, and 70 the ninth, at 8 * 4 = 32.
    EXPECT_EQ(word_at(w, 24), 9u);
    EXPECT_EQ(word_at(w, 32), 70u);
    EXPECT_EQ(w.bytes().back(), 1);
}

TEST(ProjectionRecords, MineSettingsAreThirtyTwoBytesAndNegativesTheirBits) {
    ProjectionWriter w(true);
    project_mine_settings(w, "m", {48, 3000, 0x10, -1, -7, 20, 50, 100});
    ASSERT_EQ(w.bytes().size(), kMineSettingsBytes);
    EXPECT_EQ(w.fields()[0].name, "m.radius");
    EXPECT_EQ(w.fields()[7].name, "m.variation");
    // The fourth and fifth settings, -1 and -7, appear as their two's complement words; -7 is 2^32
    // - 7, or 0xFFFFFFF9.
    EXPECT_EQ(word_at(w, 12), 0xFFFF'FFFFu);
    EXPECT_EQ(word_at(w, 16), 0xFFFF'FFF9u);
}

TEST(ProjectionRecords, EachDescriptorVariantWritesItsIdAndItsFields) {
    // The ids do not follow from the variant number: variant 4 has id 28, not 17. That is why each
    // case states both.
    struct Case {
        std::uint32_t variant;
        std::uint32_t id;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {0, 13, {"d.id", "d.damage", "d.angle", "d.strength", "d.jump_percent"}},
        {1,
         14,
         {"d.id", "d.initial_sound", "d.contact_sound", "d.resource", "d.damage", "d.strength", "d.angle",
          "d.active_ms"}},
        {2, 15, {"d.id", "d.dig_ms", "d.blast_power", "d.initial_sound", "d.damage", "d.strength", "d.angle"}},
        {3, 16, {"d.id", "d.damage", "d.strength", "d.angle"}},
        {4, 28, {"d.id", "d.damage", "d.strength"}},
    };
    for (const Case& c : cases) {
        ProjectionWriter w(true);
        // All seven values are filled for every variant, though only variant 1 writes them all.
        // Variant 4 writes just 101 and 102 after its id.
        project_weapon_descriptor(w, "d", sim::MeleeProfile{c.variant, {101, 102, 103, 104, 105, 106, 107}});
        EXPECT_EQ(names(w), c.fields) << c.variant;
        EXPECT_EQ(word_at(w, 0), c.id);
        // Values go out in slot order whatever their names, so word i holds 100 + i. Strength is
        // the third word for variant 3 and the fourth for variant 0.
        for (std::size_t i = 1; i < c.fields.size(); ++i) EXPECT_EQ(word_at(w, 4 * i), 100 + i);
    }
}

TEST(ProjectionRecords, AProjectileWithoutContactGoesStraightToItsPosition) {
    ProjectileState state;
    state.x = -5;
    state.notice = true;
    ProjectionWriter without(true);
    project_projectile_state(without, "projectile[2]", state);
    // The eleven profile fields take indexes 0 to 10, so the presence flag is field 11.
    EXPECT_EQ(without.fields()[11].name, "projectile[2].contact.present");
    EXPECT_EQ(without.fields()[12].name, "projectile[2].x");
    // The profile's 41 bytes, the presence flag, then 108 more come to 150.
    EXPECT_EQ(without.bytes().size(), 41u + 1 + 26 * 4 + 4);

    // A contact adds three words after the flag, so x moves from field 12 to 15 and the stream
    // grows by 12 bytes.
    state.contact = ProjectileContact{3, 50, 2};
    ProjectionWriter with(true);
    project_projectile_state(with, "projectile[2]", state);
    EXPECT_EQ(with.fields()[12].name, "projectile[2].contact.edge_mask");
    EXPECT_EQ(with.fields()[15].name, "projectile[2].x");
    EXPECT_EQ(with.fields().back().name, "projectile[2].notice");
    EXPECT_EQ(with.bytes().size(), without.bytes().size() + 12);

    // The same bytes without names.
    ProjectionWriter fast(false);
    project_projectile_state(fast, "", state);
    EXPECT_EQ(fast.bytes(), with.bytes());
}

TEST(ReplayHeaderWords, ImageViewWritesItsRowsRawAfterTheirLength) {
    const std::vector<std::uint8_t> rows{1, 2, 3, 4, 5, 6};
    ProjectionWriter w(true);
    project_image_view(w, "kelbo", {3, 2, 4, -1, 0, 3, 2, rows});
    EXPECT_EQ(names(w), (std::vector<std::string>{"kelbo.width", "kelbo.height", "kelbo.stride", "kelbo.clip.left",
                                                  "kelbo.clip.top", "kelbo.clip.right", "kelbo.clip.bottom",
                                                  "kelbo.row_bytes", "kelbo.rows"}));
    EXPECT_EQ(w.bytes().size(), 4u + 4 + 8 + 16 + 8 + rows.size());
    // The length follows width, height, stride and the clip: 4 + 4 + 8 + 16 = 32.
    EXPECT_EQ(w.bytes()[32], 6);  // row_bytes, low byte
    EXPECT_EQ(std::vector<std::uint8_t>(w.bytes().end() - 6, w.bytes().end()), rows);
}

TEST(ReplayHeaderWords, WorldConfigurationOrdersItsSettingsThenTableThenRows) {
    WorldConfiguration c;
    // Each setting's value is 10 plus its index, so the expected list shows the order directly:
    // indexes 4, 5, 6, 0, 2, 1, 3, 7.
    c.settings = {10, 11, 12, 13, 14, 15, 16, 17};
    for (std::size_t i = 0; i < c.table.size(); ++i) c.table[i] = 1000 + static_cast<std::uint32_t>(i);
    c.rows[0][0] = 0xFF;
    c.rows[5][48] = 7;
    const WorldWords words = project_world_configuration(c);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 8),
              (std::vector<std::uint32_t>{14, 15, 16, 10, 12, 11, 13, 17}));
    EXPECT_EQ(words[8], 1000u);
    // The table fills words 8 to 154, so its last entry is index 146 with the value 1146.
    EXPECT_EQ(words[154], 1146u);
    EXPECT_EQ(words[155], 0xFFu);
    // Rows start at word 155 and hold 49 words each, so rows[5][48] lands at 155 + 5 * 49 + 48 =
    // 448.
    EXPECT_EQ(words[448], 7u);
}

}  // namespace
}  // namespace kx::replay
