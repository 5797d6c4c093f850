/*
 * Checks prepare_match_presentation, which turns a match core and its prepared resources into the
 * sprites, terrain picture, motion records and first frame state that the view starts from. The
 * tests start from a Prepared fixture that passes the water check and carries a failed theme, then
 * change only the fields they are about. Sprites come from a decoder whose calls are counted or
 * from a list handed in, and a list keeps the decoder from being called.
 */
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// A decoder that counts its calls and decodes nothing.
class CountingDecoder final : public SpriteDecoder {
public:
    // Mutable because decode is const and the tests hold the decoder as a const object.
    mutable int calls = 0;
    std::expected<std::vector<sprites::Sprite>, std::string> decode(
        const resources::PreparedMatchResources&) const override {
        ++calls;
        return std::vector<sprites::Sprite>{};
    }
};

// Both members are public and set up once, so a test can spoil or fill a single field before it
// prepares.
struct Prepared {
    engine::MatchCore core;
    resources::PreparedMatchResources resources;
    Prepared() {
        core.actors = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*core.actors);
        // Preparation refuses with kWaterProviderText while this flag is false, so it has to be
        // set before anything else can be tested.
        core.drowning.prepared = true;
        // The scene is built from an error text instead of layers; the last test finds the same
        // text again in scene.gradient.
        resources.theme_scene =
            std::make_shared<const resources::ThemeScene>(std::string("Level.dir: missing theme archive"));
    }
};

// Builds a sprite with one atlas of width * height pixels, four bytes each. The atlas sits behind
// a shared pointer, which lets a test compare addresses and owner counts after the sprite has been
// copied.
sprites::Sprite sprite(std::uint32_t number, std::uint16_t width, std::uint16_t height) {
    auto atlas = std::make_shared<match_scene::SceneAtlas>();
    atlas->width = width;
    atlas->height = height;
    atlas->pixels.assign(std::size_t{width} * height * 4, 7);
    sprites::Sprite s;
    s.number = number;
    sprites::Atlas a;
    a.atlas = std::move(atlas);
    s.atlases.push_back(std::move(a));
    s.slots = {0};
    return s;
}

TEST(Preparation, TheWaterCheckComesBeforeAnyDecoding) {
    Prepared m;
    m.core.drowning.prepared = false;
    const CountingDecoder decoder;
    // No list is passed, so a successful call has to decode. The refused call must leave the
    // counter at 0, and the accepted one brings it to 1.
    EXPECT_EQ(prepare_match_presentation(m.core, m.resources, nullptr, &decoder).error(), kWaterProviderText);
    EXPECT_EQ(decoder.calls, 0);
    m.core.drowning.prepared = true;
    ASSERT_TRUE(prepare_match_presentation(m.core, m.resources, nullptr, &decoder).has_value());
    EXPECT_EQ(decoder.calls, 1);
}

TEST(Preparation, AReusedListIsCopiedAndIndexedWithoutDecoding) {
    Prepared m;
    const CountingDecoder decoder;
    const std::vector<sprites::Sprite> none;
    // A pointer to an empty list is still a list: nothing is decoded and the largest edge is 0.
    // Only a null pointer leads to the decoder.
    const auto empty = prepare_match_presentation(m.core, m.resources, &none, &decoder);
    ASSERT_TRUE(empty.has_value()) << empty.error();
    EXPECT_TRUE(empty->sprites.empty());
    EXPECT_TRUE(empty->sprite_index.empty());
    EXPECT_EQ(empty->largest_atlas_edge, 0u);

    // Two sprites numbered 5: the index keeps the first.
    auto list = std::make_unique<std::vector<sprites::Sprite>>(
        std::vector<sprites::Sprite>{sprite(5, 30, 12), sprite(9, 4, 40), sprite(5, 2, 2)});
    const auto reused = prepare_match_presentation(m.core, m.resources, list.get(), &decoder);
    ASSERT_TRUE(reused.has_value()) << reused.error();
    // The counter covers both calls of this test, the one with the empty list included.
    EXPECT_EQ(decoder.calls, 0);
    EXPECT_EQ(reused->sprite_index.at(5), 0u);
    EXPECT_EQ(reused->sprite_index.at(9), 1u);
    // The width tells the two sprites numbered 5 apart: the first is 30 wide, the later one 2.
    EXPECT_EQ(reused->find_sprite(5)->atlases[0].atlas->width, 30);
    EXPECT_EQ(reused->find_sprite(6), nullptr);
    // The largest edge is taken over widths and heights alike: of 30, 12, 4, 40, 2 and 2 it is 40,
    // the height of sprite 9.
    EXPECT_EQ(reused->largest_atlas_edge, 40u);

    // The stores are shared, and dropping the source leaves the copy whole.
    EXPECT_EQ(reused->sprites[1].atlases[0].atlas.get(), (*list)[1].atlases[0].atlas.get());
    list.reset();
    EXPECT_EQ(reused->sprites[1].atlases[0].atlas->pixels.size(), 4u * 40 * 4);
    // The source list held the only other reference, so the copy is now the sole owner.
    EXPECT_EQ(reused->sprites[1].atlases[0].atlas.use_count(), 1);
}

TEST(Preparation, IndexZeroOfTheLiveTerrainIsTransparent) {
    Prepared m;
    std::vector<std::uint8_t> plane(kTerrainPlaneBytes, 3);
    plane[0] = 0;
    plane[5] = 0;
    plane[6] = 200;
    m.resources.indexed_plane = plane;
    m.resources.terrain.width = kTerrainRowWidth;
    m.resources.color_table[0] = 11, m.resources.color_table[1] = 12, m.resources.color_table[2] = 13;
    // A table entry is three bytes starting at 3 * index, so index 3, which fills most of the
    // plane, reads bytes 9 to 11.
    m.resources.color_table[9] = 90, m.resources.color_table[10] = 91, m.resources.color_table[11] = 92;
    const std::vector<sprites::Sprite> none;
    const auto p = prepare_match_presentation(m.core, m.resources, &none);
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->terrain_picture.size(), plane.size() * 4);
    const auto pixel = [&](std::size_t i) {
        return std::vector<std::uint8_t>(p->terrain_picture.begin() + 4 * i, p->terrain_picture.begin() + 4 * i + 4);
    };
    // Index 0 keeps its table colour and only its alpha becomes 0.
    EXPECT_EQ(pixel(0), (std::vector<std::uint8_t>{11, 12, 13, 0}));
    EXPECT_EQ(pixel(1), (std::vector<std::uint8_t>{90, 91, 92, 255}));
    EXPECT_EQ(pixel(5)[3], 0);
    // The test sets no table colour for index 200; it is opaque simply because the index is not 0.
    EXPECT_EQ(pixel(6)[3], 255);
    std::size_t transparent = 0;
    // The comparison adds 0 or 1 per pixel. Counting over the whole plane proves that pixels 0 and
    // 5 are the only clear ones.
    for (std::size_t i = 0; i < plane.size(); ++i) transparent += p->terrain_picture[4 * i + 3] == 0;
    EXPECT_EQ(transparent, 2u);
}

TEST(Preparation, StartValuesAndTheFirstCapture) {
    Prepared m;
    // Slot 2 is the only one touched after the table was cleared, and the capture holds exactly
    // one record.
    sim::PreparedControl& k = m.core.actors->slots[2];
    k.messages[0].present = 0;
    k.movement.words[sim::KelboMovementWords::kX] = 5 << 16;
    const std::vector<sprites::Sprite> none;
    const auto p = prepare_match_presentation(m.core, m.resources, &none);
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->motion.records.size(), 1u);
    EXPECT_EQ(p->motion.discontinuity, 1);
    // A first capture has no earlier position, so both ends are equal and interpolating between
    // them cannot move the actor.
    EXPECT_EQ(p->motion.records[0].previous, p->motion.records[0].current);
    const FrameState& f = p->frame;
    EXPECT_EQ(f.redraw_rate_choice, 3);
    EXPECT_EQ(f.interpolation_fraction, 1.0);
    EXPECT_TRUE(f.smooth_motion && f.follow_action && !f.reduce_motion);
    // The focus starts at a fixed point, not at the actor placed at x 5 above; both use the same
    // scale, with whole units above the low 16 bits.
    EXPECT_EQ(f.focus.current, (WorldPoint{960 << 16, 348 << 16}));
    EXPECT_EQ(f.focus.manual_hold, 1u);
    EXPECT_EQ(f.focus.follow_mode, 2);
    EXPECT_EQ(f.last_display_choice, 255);
    EXPECT_FALSE(f.camera.has_value());
    EXPECT_FALSE(f.terrain_texture.filled());
    EXPECT_EQ(f.announcement_flags, (std::array<bool, 6>{true, true, true, true, true, true}));
    ASSERT_NE(f.counters, nullptr);
    // A failed theme never fails preparation.
    EXPECT_EQ(p->scene.gradient.error(), "Level.dir: missing theme archive");
    EXPECT_TRUE(p->scene.details.has_value());
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
