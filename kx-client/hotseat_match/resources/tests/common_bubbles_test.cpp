/*
 * Runs read_common_bubbles over files held in memory and checks which sprites and profile numbers
 * it adds to a PreparedMatchResources. The fixture supplies a landscape and a water archive of
 * four tiny sprites; a test then swaps an input or pre-fills the resources and compares the stored
 * state or the error text. Reads within a test share the fixture's resources, so what one read
 * leaves behind affects the next.
 */
#include "kx/client/hotseat_match/resources/common_bubbles.hpp"

#include <gtest/gtest.h>

#include "kx/formats/sprite.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "test_files.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// The shade fills the single 4 × 1 frame, so two shades give different file bytes, which the
// conflict test depends on. The palette argument decides the expected profile: 32 gives 4, 80
// gives 3.
std::vector<std::uint8_t> bubble(std::uint8_t shade, std::uint16_t palette = 32) {
    std::vector<testkit::SpriteFramePixels> frames{{0, 0, 4, 1, {shade, shade, shade, shade}}};
    return testkit::write_sprite(testkit::ordinary_theme_sprite(frames, palette));
}

class CommonBubbles : public ::testing::Test {
protected:
    CommonBubbles() {
        files.files["Level/Land.lnd"] = testkit::write_landscape(testkit::generated_landscape());
        water({bubble(1), bubble(2), bubble(3, 80), bubble(4)});
    }
    // Replaces the whole archive. Names count from one, and an empty entry drops its member
    // without renumbering the rest: with the third entry empty, bubble4.spr is still written.
    void water(std::vector<std::vector<std::uint8_t>> bubbles) {
        std::vector<testkit::DirMember> members;
        for (std::size_t k = 0; k < bubbles.size(); ++k)
            if (!bubbles[k].empty()) members.push_back({fmt::format("bubble{}.spr", k + 1), bubbles[k]});
        files.files["Water/Water.dir"] = testkit::write_dir(members);
    }
    [[nodiscard]] std::expected<void, std::string> read() { return read_common_bubbles(r, files, "Level/Land.lnd"); }
    Files files;
    PreparedMatchResources r;
};

TEST_F(CommonBubbles, AllFourWithTheirProfilesThenNothingMore) {
    ASSERT_TRUE(read().has_value()) << read().error();
    ASSERT_EQ(r.sprites.size(), 4u);
    EXPECT_EQ(r.sprites[3].id, 669u);
    EXPECT_EQ(r.bubble_profiles, (std::array<std::uint8_t, 4>{4, 4, 3, 4}));
    EXPECT_EQ(r.pose(668, 0)->steps, 1u);
    // Taken after the first read, so an equal count later proves that a repeated call opens no
    // file.
    const int reads = files.reads;
    ASSERT_TRUE(read().has_value());
    EXPECT_EQ(files.reads, reads);
    EXPECT_EQ(r.sprites.size(), 4u);
}

TEST_F(CommonBubbles, FailuresStoreNothing) {
    auto spec = testkit::ordinary_theme_sprite(std::vector<testkit::SpriteFramePixels>{{0, 0, 2, 1, {1, 1}}}, 32);
    const struct {
        std::vector<std::vector<std::uint8_t>> bubbles;
        std::string_view text;
    } cases[] = {
        {{bubble(1), bubble(2), {}, bubble(4)}, "Common bubbles water archive Water/Water.dir is missing bubble3.spr."},
        {{bubble(1), testkit::write_sprite(spec), bubble(3), bubble(4)},
         "Common bubbles bubble2.spr: invalid or unsupported ordinary theme SPR: UnsafeNarrowFrame"},
        {{bubble(1), bubble(2), bubble(3), std::vector<std::uint8_t>(20, 0)},
         "Common bubbles bubble4.spr: invalid or unsupported ordinary theme SPR: "},
    };
    for (const auto& c : cases) {
        water(c.bubbles);
        const auto result = read();
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_TRUE(result.error().starts_with(c.text)) << result.error();
        // Bubble1 is valid in all three cases, so an empty list and an unset first profile show
        // that nothing is stored until the four have passed. It also lets the cases share one r.
        EXPECT_TRUE(r.sprites.empty());
        EXPECT_EQ(r.bubble_profiles[0], PreparedMatchResources::kProfileUnset);
    }
}

TEST_F(CommonBubbles, HeldIdsAndTheSpriteTotal) {
    // The same bytes already held are skipped; other bytes conflict.
    r.sprites.push_back({667, bubble(2)});
    ASSERT_TRUE(read().has_value()) << read().error();
    EXPECT_EQ(r.sprites.size(), 4u);
    EXPECT_EQ(r.bubble_profiles[1], 4);

    PreparedMatchResources other;
    // Id 668 is bubble3, whose archive bytes have shade 3. The size staying at 1 shows that
    // bubble1 and bubble2 are not left behind by the conflict.
    other.sprites.push_back({668, bubble(9)});
    EXPECT_EQ(read_common_bubbles(other, files, "Level/Land.lnd").error(),
              "Common bubbles bubble3.spr) conflicts with an existing registration.");
    EXPECT_EQ(other.sprites.size(), 1u);

    PreparedMatchResources full;
    full.sprites.push_back({3, std::vector<std::uint8_t>(kMatchSpritesMaxBytes)});
    EXPECT_EQ(read_common_bubbles(full, files, "Level/Land.lnd").error(),
              "Match sprites exceed the supported byte limit.");

    PreparedMatchResources huge;
    // One byte past the record limit: 4194304 + 1 is the number in the expected text.
    water({std::vector<std::uint8_t>(formats::kSpriteRecordMaxBytes + 1), bubble(2), bubble(3), bubble(4)});
    EXPECT_EQ(read_common_bubbles(huge, files, "Level/Land.lnd").error(),
              "Common bubbles bubble1.spr: invalid or unsupported SPR envelope: RecordTooLarge(4194305)");
}

TEST_F(CommonBubbles, TerrainAndWaterTexts) {
    files.files["Level/Land.lnd"] = std::vector<std::uint8_t>(16'777'217);
    EXPECT_EQ(read().error(), "Common bubbles landscape exceeds the supported byte limit.");
    // With a good landscape back, the same r gets past this step, so the size failure was not kept
    // as a cached result.
    files.files["Level/Land.lnd"] = testkit::write_landscape(testkit::generated_landscape());
    files.files["Water/Water.dir"] = std::vector<std::uint8_t>(16'777'217);
    EXPECT_EQ(read().error(), "Common bubbles water archive exceeds the supported byte limit.");
    files.files["Water/Water.dir"] = {'D', 'I', 'R'};
    EXPECT_TRUE(
        read().error().starts_with("Common bubbles water archive Water/Water.dir: invalid or unsupported DIR "
                                   "archive: "))
        << read().error();
    // The broken water archive is still in place, yet the stored path failure is what gets
    // reported, word for word.
    r.terrain_archive_paths = std::unexpected(std::string("Cached failure."));
    EXPECT_EQ(read().error(), "Cached failure.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
