/*
 * Tests the path from sprite bytes to a painted scene: a sprite frame is decoded to RGBA, decoded
 * frames are packed into a padded atlas, and a sprite is painted over a landscape's colours.
 * kelbo() supplies raw sprite bytes for the decoder and scene tests, while frame() builds decoded
 * frames directly, so the atlas tests do not rest on the decoder. StillScene keeps a landscape
 * spec beside the bytes written from it; its prepare() parses the bytes, so a test that edits the
 * spec must write them again. In a prepared scene, setting the anchor changes no pixel until
 * refresh_batch() runs.
 */
#include <algorithm>
#include <array>
#include <tuple>

#include <gtest/gtest.h>

#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/preview/sprite_preview.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sprite.hpp"

namespace kx::client::match_scene {
namespace {

using sprite_preview::SpritePreview;

// A 3 × 2 frame anchored at its centre; palette entry k (from 1) is (k, 2k, 3k).
std::vector<std::uint8_t> kelbo(std::int16_t left = -1, std::int16_t top = -1) {
    // Right is left + 3 and bottom is top + 2, so moving the corner keeps the 3 × 2 size. The
    // indices run row by row, 1 0 2 above 3 3 0, and index 0 is the clear pixel, which leaves one
    // hole in each row.
    std::vector<testkit::SpriteFramePixels> frames{
        {left, top, static_cast<std::int16_t>(left + 3), static_cast<std::int16_t>(top + 2), {1, 0, 2, 3, 3, 0}}};
    auto spec = testkit::packed_sprite(frames, 1);
    // The builder's palette is dropped so that an expected colour follows from its index alone.
    // The last entry, 80, gives (80, 160, 240), so no component wraps in its byte.
    spec.palette.clear();
    for (std::uint8_t k = 1; k <= 80; ++k)
        spec.palette.insert(spec.palette.end(), {k, std::uint8_t(2 * k), std::uint8_t(3 * k)});
    return testkit::write_sprite(spec);
}

// A solid frame of one colour.
SpritePreview frame(std::uint16_t w, std::uint16_t h, std::uint8_t shade = 9) {
    SpritePreview p;
    // The atlas refuses a frame whose frame_width differs from its width, so the two are set
    // together, as are the heights.
    p.width = p.frame_width = w;
    p.height = p.frame_height = h;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) p.pixels.insert(p.pixels.end(), {shade, shade, shade, 255});
    return p;
}

TEST(SpritePreview, FramesExpandThroughTheirOwnPalette) {
    const auto preview = sprite_preview::decode_sprite_preview(kelbo(), formats::SpriteProfile::Packed80, 0);
    ASSERT_TRUE(preview.has_value()) << preview.error().to_string();
    EXPECT_EQ(preview->width, 3);
    EXPECT_EQ(preview->height, 2);
    EXPECT_EQ(preview->frame_count, 1);
    // Index k becomes (k, 2k, 3k, 255) and index 0 becomes four zero bytes, so a clear pixel loses
    // its colour as well as its alpha. The second row, 3 3 0, gives 3 6 9 255 twice and then 0 0 0
    // 0.
    EXPECT_EQ(preview->pixels, (std::vector<std::uint8_t>{1, 2, 3, 255, 0, 0, 0, 0,   2, 4, 6, 255,  //
                                                          3, 6, 9, 255, 3, 6, 9, 255, 0, 0, 0, 0}));
    EXPECT_EQ(preview->description,
              "Selected sprite frame with supplied palette colors; clear pixels show the background.");

    // One byte too many is enough for a refusal, and the error gives the number of bytes left
    // over.
    auto trailing = kelbo();
    trailing.push_back(0);
    EXPECT_EQ(sprite_preview::decode_sprite_preview(trailing, formats::SpriteProfile::Packed80, 0).error().to_string(),
              "Could not read sprite: invalid or unsupported SPR envelope: TrailingBytes(1)");
    // The limit is 4194304 bytes and this is one more. The input holds nothing but zeros, yet the
    // error reports the size, so the size is checked before the contents.
    EXPECT_EQ(sprite_preview::decode_sprite_preview(std::vector<std::uint8_t>(formats::kSpriteRecordMaxBytes + 1),
                                                    formats::SpriteProfile::Packed80, 0)
                  .error()
                  .to_string(),
              "Could not read sprite: invalid or unsupported SPR envelope: RecordTooLarge(4194305)");
}

// One decoder serves every frame of a file as the single-frame call does,
// each group decoded once.
TEST(SpritePreview, OneDecoderServesEveryFrame) {
    std::vector<testkit::SpriteFramePixels> frames;
    for (std::uint8_t k = 1; k <= 4; ++k)
        frames.push_back({0, 0, static_cast<std::int16_t>(k + 1), 2, std::vector<std::uint8_t>(2u * (k + 1), k)});
    const auto bytes = testkit::write_sprite(testkit::packed_sprite(frames, 2));
    auto decoder = sprite_preview::SpritePreviewDecoder::create(bytes, formats::SpriteProfile::Packed80);
    ASSERT_TRUE(decoder.has_value()) << decoder.error().to_string();
    // The phases lie a quarter of 65536 apart, one quarter for each of the four frames. Going back
    // to 0 at the end asks for the first frame after the later ones, so a decoder that could only
    // move forward would fail here.
    for (std::uint32_t phase : {0u, 16384u, 32768u, 49152u, 0u}) {
        const auto one = sprite_preview::decode_sprite_preview(bytes, formats::SpriteProfile::Packed80, phase);
        const auto served = decoder->frame(phase);
        ASSERT_TRUE(one.has_value() && served.has_value());
        EXPECT_EQ(served->pixels, one->pixels) << phase;
        EXPECT_EQ(served->frame_index, one->frame_index);
        EXPECT_EQ(served->width, one->width);
    }
}

TEST(SceneAtlas, FrameCountsAndFrameChecks) {
    const SpritePreview one = frame(2, 2);
    std::vector<const SpritePreview*> list;
    EXPECT_EQ(SceneAtlas::from_frames(list).error().to_string(),
              "Scene atlas needs between one and eighteen decoded frames.");
    // Eighteen entries may all point at one frame: the limit counts entries, not distinct frames.
    // A falling scene needs exactly this many, fifteen walk frames and three airborne ones.
    list.assign(18, &one);
    EXPECT_TRUE(SceneAtlas::from_frames(list).has_value());
    list.push_back(&one);
    EXPECT_EQ(SceneAtlas::from_frames(list).error().to_string(),
              "Scene atlas needs between one and eighteen decoded frames.");

    SpritePreview half = one;
    // Byte 7 is the alpha of the second pixel: 4 × 1 + 3.
    half.pixels[7] = 128;
    const SpritePreview* halves[] = {&half};
    EXPECT_EQ(SceneAtlas::from_frames(halves).error().to_string(),
              "Scene atlas frame dimensions or RGBA bytes are invalid.");
    // Any alpha but 0 and 255, in the first four pixels or past them.
    for (const std::size_t pixel : {0u, 3u, 4u, 6u})
        for (const std::uint8_t alpha : {1, 254}) {
            // Seven pixels do not divide by four. Positions 0 and 3 bound the first group of four,
            // 4 and 6 the three left over, so a check that works in groups must also look at the
            // remainder.
            SpritePreview odd = frame(7, 1);
            odd.pixels[4 * pixel + 3] = alpha;
            const SpritePreview* odds[] = {&odd};
            EXPECT_FALSE(SceneAtlas::from_frames(odds).has_value()) << pixel << " " << int{alpha};
            // The same pixel passes once its alpha is 0, although its colour bytes are still 9:
            // the rule is about alpha, not about the colour beneath it.
            odd.pixels[4 * pixel + 3] = 0;
            EXPECT_TRUE(SceneAtlas::from_frames(odds).has_value()) << pixel;
        }
    // The gutter adds one pixel on each side: 8190 + 2 = 8192 just fits, while 8191 + 2 = 8193 is
    // too wide.
    const SpritePreview widest = frame(8190, 1), too_wide = frame(8191, 1);
    const SpritePreview* fits[] = {&widest};
    const auto atlas = SceneAtlas::from_frames(fits);
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(atlas->width, 8192);
    const SpritePreview* over[] = {&too_wide};
    EXPECT_EQ(SceneAtlas::from_frames(over).error().to_string(),
              "Scene atlas exceeds its bounded padded texture capacity.");
}

TEST(SceneAtlas, GuttersRepeatEdgesAndTheSmallestAreaWins) {
    SpritePreview a = frame(10, 10, 1);
    a.pixels[0] = 77;  // the top-left pixel
    const SpritePreview* single[] = {&a};
    const auto one = SceneAtlas::from_frames(single);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->width, 12);
    EXPECT_EQ(one->height, 12);
    // The frame starts one pixel in on both axes, after its gutter. In the 12-wide atlas its first
    // pixel is therefore number 1 × 12 + 1 = 13.
    EXPECT_EQ(std::pair(one->frames[0].x, one->frames[0].y), std::pair(1u, 1u));
    EXPECT_EQ(one->pixels[0], 77);       // the gutter corner repeats the corner
    EXPECT_EQ(one->pixels[4 * 1], 77);   // and the gutter row above it
    EXPECT_EQ(one->pixels[4 * 13], 77);  // the frame's own corner

    // 12 and 16 both give 12 × 46 = 552; the earlier candidate is kept.
    const SpritePreview b = frame(10, 20, 2), c = frame(10, 10, 3);
    const SpritePreview* three[] = {&a, &b, &c};
    const auto stacked = SceneAtlas::from_frames(three);
    ASSERT_TRUE(stacked.has_value());
    // With gutters the cells are 12 × 12, 12 × 22 and 12 × 12. One column takes 12 × 46 = 552, all
    // three side by side 36 × 22 = 792, and two above one 24 × 34 = 816, so the column wins.
    EXPECT_EQ(stacked->width, 12);
    EXPECT_EQ(stacked->height, 46);
    // A frame begins one row below the top of its cell: 12 + 1 = 13, then 12 + 22 + 1 = 35.
    EXPECT_EQ(stacked->frames[1].y, 13u);
    EXPECT_EQ(stacked->frames[2].y, 35u);
}

// Frames of mixed sizes on several shelves: each atlas pixel is its cell's
// frame pixel (the gutter repeating the nearest edge) or, outside every
// cell, 0; clearing a plane laid out the same way zeroes exactly the pixels
// outside the cells. The atlas is built over freed memory full of another
// byte, so a gap left unwritten shows.
TEST(SceneAtlas, PixelsOutsideEveryCellAreZero) {
    std::vector<SpritePreview> frames;
    const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{9, 4}, {5, 11}, {14, 3}, {4, 6}, {30, 2}, {7, 7}, {3, 1}};
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
        // Red and blue hold the frame's number and green the pixel's index, so a pixel taken from
        // the wrong frame or place cannot match. The largest frame, 30 × 2, has 60 pixels, so the
        // index fits in a byte.
        frames.push_back(frame(sizes[k].first, sizes[k].second, static_cast<std::uint8_t>(k + 1)));
        for (std::size_t i = 0; i < frames.back().pixels.size(); i += 4)
            frames.back().pixels[i + 1] = static_cast<std::uint8_t>(i / 4);  // each pixel its own
    }
    std::vector<const SpritePreview*> list;
    for (const SpritePreview& f : frames) list.push_back(&f);
    // Placing first gives the byte count that from_frames will ask for. The dirtied block must
    // have that same size for the allocator to be likely to hand it out again.
    const auto shape = SceneAtlas::place_frames(list);
    ASSERT_TRUE(shape.has_value());
    {
        auto* dirty = new std::uint8_t[shape->pixels.size()];
        // The block is freed without being read, so plain writes to it could be optimised away;
        // the volatile pointer keeps them.
        std::fill_n(static_cast<volatile std::uint8_t*>(dirty), shape->pixels.size(), 0xCD);
        delete[] dirty;
    }
    const auto atlas = SceneAtlas::from_frames(list);
    ASSERT_TRUE(atlas.has_value());

    std::vector<std::uint8_t> plane(std::size_t{atlas->width} * atlas->height, 0xCD);
    clear_uncovered(*atlas, plane.data(), 1);
    std::size_t uncovered = 0;
    for (std::uint32_t y = 0; y < atlas->height; ++y)
        for (std::uint32_t x = 0; x < atlas->width; ++x) {
            std::array<std::uint8_t, 4> want{};
            bool covered = false;
            for (std::size_t k = 0; k < atlas->frames.size(); ++k) {
                const AtlasFrame& f = atlas->frames[k];
                // A cell reaches one pixel past its frame on each side: a frame at x 1 with width
                // 9 covers columns 0 to 10. Adding 1 to x, rather than taking 1 from f.x, keeps
                // the unsigned values from going below zero.
                if (x + 1 < f.x || x > f.x + f.frame_width || y + 1 < f.y || y > f.y + f.frame_height) continue;
                covered = true;
                // The difference must be signed: the left gutter gives -1, which clamps to 0. The
                // right gutter gives frame_width, which clamps to the last column.
                const auto fx = std::clamp<std::int64_t>(std::int64_t{x} - f.x, 0, f.frame_width - 1);
                const auto fy = std::clamp<std::int64_t>(std::int64_t{y} - f.y, 0, f.frame_height - 1);
                std::copy_n(frames[k].pixels.data() + 4 * (fy * f.frame_width + fx), 4, want.data());
            }
            uncovered += !covered;
            const std::size_t at = std::size_t{y} * atlas->width + x;
            ASSERT_TRUE(std::equal(want.begin(), want.end(), atlas->pixels.begin() + 4 * at)) << x << "," << y;
            ASSERT_EQ(plane[at], covered ? 0xCD : 0) << x << "," << y;
        }
    // Guards the test itself: if these sizes ever packed without a gap, the checks for zero above
    // would have had nothing to look at.
    EXPECT_GT(uncovered, 0u);
}

// Placing frames packs them as from_frames does, reads no pixel and covers
// none; their sizes are still checked.
TEST(SceneAtlas, PlacingFramesLeavesThePixelsToTheCaller) {
    const SpritePreview a = frame(10, 10, 1), b = frame(10, 20, 2), c = frame(3, 7, 3);
    const SpritePreview* three[] = {&a, &b, &c};
    const auto filled = SceneAtlas::from_frames(three);
    ASSERT_TRUE(filled.has_value());
    SpritePreview bare_a = a, bare_b = b, bare_c = c;
    for (SpritePreview* f : {&bare_a, &bare_b, &bare_c}) f->pixels.clear();
    // Three bytes are not even one whole pixel, where 10 × 20 needs 800 bytes. Placement accepts
    // them because it looks at the sizes alone.
    bare_b.pixels.assign(3, 128);
    const SpritePreview* bare[] = {&bare_a, &bare_b, &bare_c};
    const auto placed = SceneAtlas::place_frames(bare);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(std::tie(placed->width, placed->height, placed->frames),
              std::tie(filled->width, filled->height, filled->frames));
    // The buffer already has its full size, so the caller can write the pixels straight into it.
    EXPECT_EQ(placed->pixels.size(), filled->pixels.size());

    // frame_width is now 4 while width is still 3.
    bare_c.frame_width = 4;
    EXPECT_EQ(SceneAtlas::place_frames(bare).error().to_string(),
              "Scene atlas frame dimensions or RGBA bytes are invalid.");
}

class StillScene : public ::testing::Test {
protected:
    // The default initialiser of spec has run before this body starts, although spec is declared
    // further down, so bytes is written from a complete landscape.
    StillScene() { bytes = testkit::write_landscape(spec); }
    // Builds a scene with the anchor at (x, y). size is the landscape's stated byte count for the
    // limit check: 0 stands for the real count, and a larger number reaches the limit without
    // allocating that much.
    [[nodiscard]] std::expected<WorldScene, SceneError> prepare(std::span<const std::uint8_t> sprite,
                                                                std::uint16_t x = 100, std::uint16_t y = 50,
                                                                std::uint64_t size = 0) {
        auto source = terrain_source::TerrainSource::parse(bytes);
        EXPECT_TRUE(source.has_value());
        return prepare_scene_terrain(std::move(*source), size ? size : bytes.size(), sprite, x, y);
    }
    std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& picture, std::size_t x, std::size_t y) {
        // The picture is 1920 pixels wide with 4 bytes a pixel: (100, 50) begins at (50 × 1920 +
        // 100) × 4 = 384400.
        const std::size_t at = (y * 1920 + x) * 4;
        return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
    }
    testkit::LandscapeSpec spec = testkit::generated_landscape();
    std::vector<std::uint8_t> bytes;
};

TEST_F(StillScene, TheKelboIsPaintedOverTheTerrain) {
    const auto scene = prepare(kelbo());
    ASSERT_TRUE(scene.has_value()) << scene.error().to_string();
    EXPECT_EQ(scene->description, "Supplied terrain with an explicit sprite preview pose.");
    EXPECT_EQ(scene->scene_width, 1920);
    EXPECT_EQ(scene->scene_height, 696);
    EXPECT_EQ(scene->terrain.placement_keys.count, 2u);
    // The generated terrain has a roof: its top band is made solid, the sides are not.
    EXPECT_TRUE(scene->terrain.mask().get(500, 3));
    EXPECT_FALSE(scene->terrain.mask().get(3, 100));
    // The frame's centre (1, 1) sits on the anchor; clear pixels keep the terrain.
    EXPECT_EQ(pixel(scene->composite, 99, 49), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
    EXPECT_EQ(pixel(scene->composite, 100, 50), (std::array<std::uint8_t, 4>{3, 6, 9, 255}));
    EXPECT_EQ(pixel(scene->composite, 100, 49), pixel(scene->background, 100, 49));
    // The dirty area takes in the whole frame, clear pixels included: anchor (100, 50) plus the
    // frame's corner (-1, -1) gives (99, 49).
    EXPECT_EQ(scene->dirty, (SceneRect{99, 49, 3, 2}));
}

TEST_F(StillScene, RefreshRepaintsOnlyWhatMoved) {
    auto scene = prepare(kelbo(), 0, 50);
    ASSERT_TRUE(scene.has_value());
    // Half outside the left edge: the draw starts at 0 and skips the cut column.
    ASSERT_EQ(scene->batch.draws.size(), 1u);
    EXPECT_EQ(scene->batch.draws[0].left, 0);
    EXPECT_EQ(scene->batch.draws[0].source_x, 1);
    const auto before = scene->composite;
    scene->refresh_batch();
    EXPECT_EQ(scene->composite, before);

    scene->anchor_x = 600;
    scene->refresh_batch();
    // (0, 50) showed index 3 of the frame before the move. Terrain here means the refresh also
    // repaired the place the sprite left.
    EXPECT_EQ(pixel(scene->composite, 0, 50), pixel(scene->background, 0, 50));
    EXPECT_EQ(pixel(scene->composite, 600, 50), (std::array<std::uint8_t, 4>{3, 6, 9, 255}));
    // Wholly outside (x = -100 read as signed): no draw, nothing dirty.
    scene->anchor_x = static_cast<std::uint16_t>(-100);
    // The unsigned anchor stores -100 as 65436, which turns back into -100 only when it is read as
    // signed.
    scene->refresh_batch();
    EXPECT_TRUE(scene->batch.draws.empty());
    EXPECT_FALSE(scene->dirty.has_value());
    // The sprite at column 600 must disappear even though this refresh draws nothing.
    EXPECT_EQ(scene->composite, scene->background);
}

TEST_F(StillScene, FailuresInCheckOrder) {
    EXPECT_EQ(prepare(kelbo(), 0, 0, kSceneInputMaxBytes + 1).error().to_string(),
              "Scene resource has 16777217 bytes; the limit is 16777216.");
    // The limit itself is allowed. The sprite comes on top of a landscape stated at the full limit
    // and still passes, so the two sizes are not added together.
    EXPECT_TRUE(prepare(kelbo(), 0, 0, kSceneInputMaxBytes).has_value());
    EXPECT_EQ(prepare(std::vector<std::uint8_t>(kSceneInputMaxBytes + 1)).error().to_string(),
              "Scene resource has 16777217 bytes; the limit is 16777216.");
    EXPECT_TRUE(
        prepare(std::vector<std::uint8_t>(10))
            .error()
            .to_string()
            .starts_with(
                "Could not prepare scene sprite: Could not read sprite: invalid or unsupported SPR envelope: "));

    testkit::ImageSpec small;
    small.width = 640;
    small.height = 480;
    small.palette = std::vector<std::uint8_t>(3, 9);
    spec.images[0] = testkit::write_image(small);
    bytes = testkit::write_landscape(spec);
    EXPECT_EQ(prepare(kelbo()).error().to_string(),
              "Terrain colors [640, 480] differ from the overlap plane [1920, 696].");
    small.width = 1920;
    small.height = 696;
    // The size now matches the overlap plane, so taking the palette away is what makes the colours
    // fail.
    small.palette.reset();
    spec.images[0] = testkit::write_image(small);
    bytes = testkit::write_landscape(spec);
    EXPECT_TRUE(prepare(kelbo()).error().to_string().starts_with("Could not prepare scene colors: "));
}

TEST_F(StillScene, APictureDecodedBeforeGivesTheSameScene) {
    const auto source = terrain_source::TerrainSource::parse(bytes);
    ASSERT_TRUE(source.has_value());
    const auto picture = indexed_preview::decode_indexed_preview(source->record().images[0]);
    ASSERT_TRUE(picture.has_value());
    const auto with_picture = [&](std::span<const std::uint8_t> sprite, std::uint64_t size = 0) {
        // The call takes the source over, so it gets a copy and the parsed original can serve the
        // next call. The decoded picture is lent by pointer and must outlive the call.
        return prepare_scene_terrain(terrain_source::TerrainSource(*source), size ? size : bytes.size(), sprite, 100,
                                     50, &*picture);
    };
    const auto made = with_picture(kelbo());
    const auto whole = prepare(kelbo());
    ASSERT_TRUE(made.has_value() && whole.has_value());
    EXPECT_EQ(made->composite, whole->composite);
    EXPECT_EQ(made->background, whole->background);
    EXPECT_EQ(made->dirty, whole->dirty);
    EXPECT_EQ(std::tie(made->scene_width, made->scene_height), std::tie(whole->scene_width, whole->scene_height));
    EXPECT_EQ(made->terrain.mask_bits, whole->terrain.mask_bits);
    EXPECT_EQ(made->description, whole->description);
    // The refusals before and after the picture are the same too.
    const std::vector<std::uint8_t> broken(10), too_large(kSceneInputMaxBytes + 1);
    // Supplying a picture must not change the outcome for a broken sprite, a sprite over the limit
    // or a landscape over the limit.
    EXPECT_EQ(with_picture(broken).error().to_string(), prepare(broken).error().to_string());
    EXPECT_EQ(with_picture(too_large).error().to_string(), prepare(too_large).error().to_string());
    EXPECT_EQ(with_picture(kelbo(), kSceneInputMaxBytes + 1).error().to_string(),
              prepare(kelbo(), 100, 50, kSceneInputMaxBytes + 1).error().to_string());
}

}  // namespace
}  // namespace kx::client::match_scene
