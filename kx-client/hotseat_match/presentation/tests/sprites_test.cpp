/*
 * Builds packed sprites in memory, runs them through build_match_sprites and compares the slots,
 * atlases, palettes and error texts with known values. frame() makes a frame, packed() writes
 * frames to file bytes, and build() hands those bytes over as sprite 42, the number the tests
 * register in their sidecars. Two tests make a reference from the same bytes by another route and
 * compare the atlases pixel by pixel. The budget tests pass in amounts already used, chosen so
 * that a little more tips the build into a refusal.
 */
#include "kx/client/hotseat_match/presentation/sprites.hpp"

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"
#include "kx/ui/paint/indexed.hpp"

#include "sidecar_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using formats::SpriteProfile;
using testkit::SpriteFramePixels;

// Theme records are loaded but there is no sidecar: atlases built with this carry plain pixels and
// no palette image.
constexpr SpriteTheme kLoadedTheme{true, nullptr};

// A frame filled with one palette index. Its bounds start at (0, 0), so right and bottom equal the
// width and height. Index 0 is transparent, and frame(0, 0) has no pixels at all, which makes it
// an empty layout frame.
SpriteFramePixels frame(std::int16_t width, std::int16_t height, std::uint8_t value = 1) {
    return {0, 0, width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, value)};
}

// The palette is replaced by distinct_palette, so index v is the colour (v, 40, 80) and matches
// the sidecars made from the same function. A pad of n appends n zero bytes to the blob, which
// grows the file by exactly n without touching a frame.
std::vector<std::uint8_t> packed(std::vector<SpriteFramePixels> frames, std::uint16_t flags = 0, std::size_t pad = 0,
                                 std::uint16_t palette_count = 80) {
    auto spec = testkit::packed_sprite(frames, 1, palette_count);
    spec.palette = distinct_palette(palette_count);
    spec.flags = flags;
    spec.blob_tail.assign(pad, 0);
    return testkit::write_sprite(spec);
}

// The source only views the bytes. A temporary from packed() may be passed directly, because it
// lives until the full expression with the call ends. The number 42 has to agree with the sprite
// entry of a sidecar, or a build with that sidecar is refused.
std::expected<std::vector<sprites::Sprite>, std::string> build(std::span<const std::uint8_t> bytes,
                                                               const SpriteTheme& theme = kLoadedTheme,
                                                               SpriteProfile profile = SpriteProfile::Packed80) {
    const SpriteSource source{42, bytes, profile};
    return build_match_sprites(std::span(&source, 1), theme);
}

// The limit is inclusive: a file of exactly kMatchSpriteFileMaxBytes builds, and one byte more is
// an error.
TEST(MatchSprites, FilesUpToFourMiBAreRead) {
    // The unpadded size is measured first, so that limit minus size is the pad that lands on the
    // limit exactly. The assertion on at.size() guards this sum.
    const std::size_t small = packed({frame(4, 4)}).size();
    const auto at = packed({frame(4, 4)}, 0, kMatchSpriteFileMaxBytes - small);
    ASSERT_EQ(at.size(), kMatchSpriteFileMaxBytes);
    const auto read = build(at);
    ASSERT_TRUE(read.has_value()) << read.error();
    const auto past = packed({frame(4, 4)}, 0, kMatchSpriteFileMaxBytes - small + 1);
    formats::SpriteError too_large;
    too_large.kind = formats::SpriteError::Kind::RecordTooLarge;
    // The error text carries the real size of the refused file, here the limit plus one.
    too_large.value = past.size();
    EXPECT_EQ(build(past).error(), too_large.to_string());
}

// A lone frame has phase 0. With several frames, a slot gives the ordinal of a frame among those
// placed in atlases, not its position in the layout.
TEST(MatchSprites, SlotsFollowTheFramePhases) {
    const auto one = build(packed({frame(3, 2)}));
    ASSERT_TRUE(one.has_value()) << one.error();
    EXPECT_EQ((*one)[0].slots, (std::vector<std::optional<std::uint16_t>>{0}));
    EXPECT_EQ((*one)[0].atlases[0].atlas->frames[0].phase, 0u);

    const auto back_and_forth =
        build(packed({frame(2, 2), frame(3, 2), frame(0, 0), frame(5, 2)}, formats::kSpriteFlagBackAndForth));
    ASSERT_TRUE(back_and_forth.has_value()) << back_and_forth.error();
    const sprites::Sprite& s = (*back_and_forth)[0];
    // The third of the four frames is empty and gets no slot, so the fourth takes ordinal 2
    // instead of 3.
    EXPECT_EQ(s.slots, (std::vector<std::optional<std::uint16_t>>{0, 1, std::nullopt, 2}));
    ASSERT_EQ(s.atlases.size(), 1u);
    std::vector<std::uint32_t> phases, widths;
    for (const auto& f : s.atlases[0].atlas->frames) phases.push_back(f.phase), widths.push_back(f.frame_width);
    // The values fit i × 65536 / 7 rounded up for the layout positions i = 0, 1 and 3: 9362.3
    // becomes 9363 and 28086.9 becomes 28087. The empty frame still takes up position 2, so the
    // frame after it does not move forward in the cycle.
    EXPECT_EQ(phases, (std::vector<std::uint32_t>{0, 9363, 28087}));
    EXPECT_EQ(widths, (std::vector<std::uint32_t>{2, 3, 5}));
    // The count covers the layout, with the empty frame included, while the atlas holds three.
    EXPECT_EQ(s.frame_count, 4);
    EXPECT_EQ(s.flags, formats::kSpriteFlagBackAndForth);
}

// Nineteen frames are one more than an atlas takes, so the last one starts a second atlas.
TEST(MatchSprites, EighteenFramesToAnAtlas) {
    std::vector<SpriteFramePixels> frames;
    for (int k = 0; k < 19; ++k) frames.push_back(frame(2, 2, static_cast<std::uint8_t>(k + 1)));
    const auto built = build(packed(frames));
    ASSERT_TRUE(built.has_value()) << built.error();
    const sprites::Sprite& s = (*built)[0];
    ASSERT_EQ(s.atlases.size(), 2u);
    EXPECT_EQ(s.atlases[0].atlas->frames.size(), 18u);
    EXPECT_EQ(s.atlases[1].atlas->frames.size(), 1u);
    // Slot ordinals run on across atlases: 18 / 18 = 1 gives the second atlas and 18 % 18 = 0 its
    // first frame.
    EXPECT_EQ(s.slots[18], 18);
    // Loaded theme records leave recolouring to the sidecar, so no palette image.
    EXPECT_FALSE(s.atlases[0].palette_image.has_value());
}

// With no theme records the atlas brings its own palette image. Each of its entries has class 0,
// and there is no separate class atlas.
TEST(MatchSprites, WithoutThemeRecordsAtlasesRecolourAsClassZero) {
    const auto built = build(packed({frame(3, 3, 7)}), SpriteTheme{false, nullptr});
    ASSERT_TRUE(built.has_value()) << built.error();
    const sprites::Atlas& a = (*built)[0].atlases[0];
    ASSERT_TRUE(a.palette_image.has_value());
    EXPECT_EQ(a.class_atlas, nullptr);
    for (const auto& e : *a.palette_image->palette) EXPECT_EQ(e.palette_class, 0);
}

// With a sidecar the sprite has to be registered in it. Its atlas then gets both a palette image
// and a class atlas that covers the border as well as the frame.
TEST(MatchSprites, SidecarSpritesGetClassAtlasesWithARepeatedBorder) {
    const PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(80), {{42, 3}});
    const auto built = build(packed({frame(2, 1, 1)}), SpriteTheme{true, &sidecar});
    ASSERT_TRUE(built.has_value()) << built.error();
    const sprites::Atlas& a = (*built)[0].atlases[0];
    ASSERT_NE(a.class_atlas, nullptr);
    ASSERT_TRUE(a.palette_image.has_value());
    const auto& f = a.atlas->frames[0];
    // The 2 × 1 frame with one texel of border on each side is a cell of 4 × 3, so twelve classes
    // are read. Each is 3, the value registered beside number 42. The unsigned f.x - 1 and f.y - 1
    // rely on the border keeping frames away from column and row 0.
    for (std::uint32_t y = f.y - 1; y <= f.y + 1; ++y)
        for (std::uint32_t x = f.x - 1; x <= f.x + 2; ++x) EXPECT_EQ((*a.class_atlas)[y * a.atlas->width + x], 3);

    // The colours are the same but no sprite is registered. The build fails instead of falling
    // back to an atlas without classes.
    const PaletteSidecar unregistered = palette_sidecar_for(distinct_palette(80), {});
    EXPECT_EQ(build(packed({frame(2, 1, 1)}), SpriteTheme{true, &unregistered}).error(),
              "Packed palette frames require the actual registered resource group.");
}

// A sidecar sprite's atlases are those its coloured frames make, frame
// budget included, over two atlases of frames of many sizes and colours.
TEST(MatchSprites, SidecarAtlasesAreThoseOfTheColouredFrames) {
    std::vector<SpriteFramePixels> frames;
    for (int k = 0; k < 20; ++k) {
        // Widths run from 1 to 7 and heights from 1 to 5. As 7 and 5 share no factor, the sizes
        // would repeat only after 35 frames, so all 20 differ.
        const auto w = static_cast<std::int16_t>(1 + k % 7), h = static_cast<std::int16_t>(1 + k % 5);
        SpriteFramePixels f = frame(w, h);
        for (std::size_t i = 0; i < f.pixels.size(); ++i)
            f.pixels[i] = static_cast<std::uint8_t>((i * 3 + static_cast<std::size_t>(k) * 5) % 81);
        frames.push_back(std::move(f));
    }
    const auto bytes = packed(frames);
    const PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(80), {{42, 3}});
    const SpriteTheme theme{true, &sidecar};
    const auto built = build(bytes, theme);
    ASSERT_TRUE(built.has_value()) << built.error();
    // The reference route colours the frames first and packs them afterwards. The pixel limit is a
    // quarter of the byte limit because a decoded pixel takes four bytes.
    auto coloured = packed_palette_frames(bytes, SpriteProfile::Packed80, 42, kMatchFramesMaxBytes,
                                          kMatchFramesMaxBytes / 4, sidecar);
    ASSERT_TRUE(coloured.has_value()) << coloured.error();
    std::uint64_t frame_bytes = 0;
    for (const PaletteFrame& f : *coloured) frame_bytes += f.frame.pixels.size();

    const std::vector<sprites::Atlas>& atlases = (*built)[0].atlases;
    ASSERT_EQ(atlases.size(), 2u);
    // One running total is passed to both calls below, so the second reference atlas is built with
    // the first already counted, as within one match build.
    SpriteBudgets used;
    for (std::size_t k = 0; k < atlases.size(); ++k) {
        // Twenty frames split into 18 and 2, the same grouping that build_match_sprites has to
        // arrive at.
        const auto group = std::span(*coloured).subspan(18 * k, k == 0 ? 18 : 2);
        const auto want = build_sprite_atlas(group, theme, used);
        ASSERT_TRUE(want.has_value()) << want.error();
        const sprites::Atlas& got = atlases[k];
        EXPECT_EQ(got.atlas->pixels, want->atlas->pixels);
        EXPECT_EQ(std::tie(got.atlas->width, got.atlas->height, got.atlas->frames),
                  std::tie(want->atlas->width, want->atlas->height, want->atlas->frames));
        EXPECT_EQ(*got.class_atlas, *want->class_atlas);
        // The same positions, held in 8 bits against 16.
        const ui::IndexedPixels &a = *got.palette_image->pixels, &b = *want->palette_image->pixels;
        EXPECT_EQ(std::tie(a.width, a.height, a.max_index), std::tie(b.width, b.height, b.max_index));
        EXPECT_EQ(a.bits, 8);
        // The two index buffers differ in width, so they are compared through index_at and not as
        // raw storage. The assertion stops at the first difference, which keeps a broken atlas
        // from printing a line for every pixel.
        for (std::size_t i = 0; i < b.pixel_count(); ++i) ASSERT_EQ(a.index_at(i), b.index_at(i)) << i;
        EXPECT_EQ(*got.palette_image->palette, *want->palette_image->palette);
    }

    // The first of two copies leaves the second what its coloured frames
    // would have left.
    const std::vector<SpriteSource> two(2, SpriteSource{42, bytes, SpriteProfile::Packed80});
    // Exactly twice frame_bytes is left, so both copies fit with nothing over.
    EXPECT_TRUE(build_match_sprites(two, theme, {kMatchFramesMaxBytes - 2 * frame_bytes, 0}));
    // Four bytes fewer are left, which is one pixel, so the second copy no longer fits. Sprites
    // coloured by the sidecar report this with their own text, unlike the plain decoded limit
    // tested further down.
    EXPECT_EQ(build_match_sprites(two, theme, {kMatchFramesMaxBytes - 2 * frame_bytes + 4, 0}).error(),
              "Packed frames exceed the bounded decoded cache.");
}

// Every frame of a small list lies in its atlas as the plain frame decoder
// gives it on its own, inside a border repeating its nearest edge, with the
// sidecar and without: two sprites over two atlases, runs of one index and
// transparent pixels, an empty layout frame, back-and-forth phases.
TEST(MatchSprites, AtlasFramesAreTheFramesDecodedOnTheirOwn) {
    std::vector<SpriteFramePixels> many;
    for (int k = 0; k < 21; ++k) {
        // The widths take 21 different values between 1 and 23 and the heights lie between 1 and
        // 11, so the packer meets narrow, flat and large cells together.
        const auto w = static_cast<std::int16_t>(1 + (k * 7) % 23), h = static_cast<std::int16_t>(1 + (k * 5) % 11);
        SpriteFramePixels f = frame(w, h);
        // Shifting the bounds moves the frame's centre from frame to frame. Right and bottom are
        // derived from left and top, so the size stays w × h and still matches the pixel count.
        f.left = static_cast<std::int16_t>(-k);
        f.top = static_cast<std::int16_t>(k % 3);
        f.right = static_cast<std::int16_t>(f.left + w);
        f.bottom = static_cast<std::int16_t>(f.top + h);
        // Runs of one value as long as a row, shorter runs and transparency.
        for (std::size_t i = 0; i < f.pixels.size(); ++i)
            f.pixels[i] = i % 29 < 18 ? 0 : static_cast<std::uint8_t>(1 + (i / 5 + static_cast<std::size_t>(k)) % 80);
        many.push_back(std::move(f));
    }
    const std::vector<std::vector<std::uint8_t>> files{
        packed(many), packed({frame(4, 3, 5), frame(0, 0), frame(6, 2, 79)}, formats::kSpriteFlagBackAndForth)};
    // The sources view the vectors in files, which must therefore outlive them and stay unchanged.
    const std::vector<SpriteSource> sources{{42, files[0], SpriteProfile::Packed80},
                                            {43, files[1], SpriteProfile::Packed80}};
    const PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(80), {{42, 3}, {43, 3}});
    for (const SpriteTheme& theme : {SpriteTheme{true, &sidecar}, kLoadedTheme}) {
        SCOPED_TRACE(theme.sidecar ? "with the sidecar" : "without");
        const auto built = build_match_sprites(sources, theme);
        ASSERT_TRUE(built.has_value()) << built.error();
        ASSERT_EQ(built->size(), sources.size());
        for (std::size_t n = 0; n < sources.size(); ++n) {
            const sprites::Sprite& sprite = (*built)[n];
            // The preview decoder reads one frame at a time and knows nothing of atlases, which
            // makes it an independent reference for the pixels.
            auto decoder = sprite_preview::SpritePreviewDecoder::create(sources[n].bytes, sources[n].profile);
            ASSERT_TRUE(decoder.has_value());
            const auto phases = layout_frame_phases(sprite.flags, sprite.frame_count);
            ASSERT_EQ(sprite.slots.size(), phases.size());
            for (std::size_t i = 0; i < phases.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << "sprite " << n << " frame " << i);
                auto want = decoder->frame(static_cast<std::uint32_t>(phases[i]));
                // A layout frame without a slot must be one that the decoder refuses too. That way
                // a frame dropped by mistake shows up as a failure instead of being skipped.
                if (!sprite.slots[i]) {
                    EXPECT_FALSE(want.has_value());
                    continue;
                }
                ASSERT_TRUE(want.has_value()) << want.error().to_string();
                // The ordinal splits into atlas and place: with 18 frames to an atlas, ordinal 20
                // is frame 2 of atlas 1. The atlas index is asserted before use, and at() throws
                // if the place does not exist.
                const std::size_t ordinal = *sprite.slots[i];
                ASSERT_LT(ordinal / kSpriteAtlasFrames, sprite.atlases.size());
                const match_scene::SceneAtlas& atlas = *sprite.atlases[ordinal / kSpriteAtlasFrames].atlas;
                const match_scene::AtlasFrame& placed = atlas.frames.at(ordinal % kSpriteAtlasFrames);
                EXPECT_EQ(std::tie(placed.frame_width, placed.frame_height, placed.center_x, placed.center_y,
                                   placed.phase, placed.frame_index),
                          std::tie(want->width, want->height, want->center_x, want->center_y, want->phase,
                                   want->frame_index));
                // Signed 64-bit sizes let x and y start at -1 for the border without wrapping
                // round.
                const std::int64_t w = want->width, h = want->height;
                bool same = true;
                for (std::int64_t y = -1; y <= h; ++y)
                    for (std::int64_t x = -1; x <= w; ++x) {
                        // Clamping turns a border position into the nearest pixel of the frame. In
                        // a 4 × 3 frame (-1, -1) reads pixel (0, 0), and (4, 3) reads pixel (3,
                        // 2), at byte 4 × (2 × 4 + 3) = 44.
                        const std::size_t from = 4 * static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, h - 1) * w +
                                                                              std::clamp<std::int64_t>(x, 0, w - 1));
                        const std::size_t at = 4 * static_cast<std::size_t>((placed.y + y) * atlas.width + placed.x + x);
                        // All four bytes of the pixel are compared. The results are gathered in
                        // one flag, so a wrong frame gives one failure and not one for each pixel.
                        same &= std::equal(want->pixels.begin() + static_cast<std::ptrdiff_t>(from),
                                           want->pixels.begin() + static_cast<std::ptrdiff_t>(from + 4),
                                           atlas.pixels.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                EXPECT_TRUE(same);
            }
            // What no frame's cell covers is transparent black.
            for (const sprites::Atlas& a : sprite.atlases) {
                // Each cell is marked with its border, and only the texels left over have to be
                // zero. The product is formed in size_t, so it cannot wrap in 32 bits.
                std::vector<bool> covered(std::size_t{a.atlas->width} * a.atlas->height, false);
                for (const match_scene::AtlasFrame& f : a.atlas->frames)
                    for (std::uint32_t y = f.y - 1; y <= f.y + f.frame_height; ++y)
                        for (std::uint32_t x = f.x - 1; x <= f.x + f.frame_width; ++x)
                            covered[y * a.atlas->width + x] = true;
                bool clear = true;
                for (std::size_t k = 0; k < covered.size(); ++k)
                    if (!covered[k])
                        clear &= std::all_of(a.atlas->pixels.begin() + static_cast<std::ptrdiff_t>(4 * k),
                                             a.atlas->pixels.begin() + static_cast<std::ptrdiff_t>(4 * k + 4),
                                             [](std::uint8_t b) { return b == 0; });
                EXPECT_TRUE(clear);
            }
        }
    }
}

// Every frame of a sidecar sprite is decoded and checked before any of its
// atlases may refuse: a bad frame in the second atlas is the error even
// when the first atlas is past the budget, which is the error without it.
TEST(MatchSprites, FrameErrorsComeBeforeAtlasErrors) {
    PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(80), {{42, 3}});
    // The colour stays registered in group 3 and only its global entry is cleared, so index 80 of
    // sprite 42 can no longer be resolved.
    for (auto& g : sidecar.globals)
        if (g && g->red == 80) g.reset();  // colour 80, the sprite's last
    const SpriteTheme theme{true, &sidecar};
    // No decoded bytes are used yet but the atlas budget is spent, so any atlas at all is refused.
    const SpriteBudgets full{0, kMatchAtlasesMaxBytes};
    // Nineteen frames put the last one alone into the second atlas. All use index 1, so the
    // cleared colour does no harm yet: the sprite builds with fresh budgets and fails on the atlas
    // limit with full ones.
    std::vector<SpriteFramePixels> frames(19, frame(2, 2, 1));
    EXPECT_EQ(build(packed(frames), theme).has_value(), true);
    EXPECT_EQ(build_match_sprites(std::vector<SpriteSource>{{42, packed(frames), SpriteProfile::Packed80}}, theme, full)
                  .error(),
              "Match sprites exceed the atlas cache limit.");
    // Now the last frame needs the cleared colour. The error has to be the same with fresh and
    // with full budgets, which shows that the second atlas's frame was checked before the first
    // atlas was refused.
    frames[18] = frame(2, 2, 80);
    const auto bad = packed(frames);
    EXPECT_EQ(build(bad, theme).error(), "A packed frame uses an unresolved nonzero device color.");
    EXPECT_EQ(build_match_sprites(std::vector<SpriteSource>{{42, bad, SpriteProfile::Packed80}}, theme, full).error(),
              "A packed frame uses an unresolved nonzero device color.");
}

// A 2 × 2 frame as the colouring step would hand it on: 16 bytes of RGBA, all equal to value, and
// if wanted one class for each of the four pixels.
PaletteFrame palette_frame(std::uint8_t value, bool classed) {
    PaletteFrame f;
    f.frame.width = f.frame.frame_width = 2;
    f.frame.height = f.frame.frame_height = 2;
    f.frame.pixels.assign(16, value);
    if (classed) f.classes = std::vector<std::uint8_t>(4, 1);
    return f;
}

TEST(MatchSprites, AnAtlasIsAllClassedOrNotAtAll) {
    std::vector<PaletteFrame> group;
    // Only the last of the 18 frames has classes, so looking at the first frame alone would not
    // notice the mix.
    for (int k = 0; k < 18; ++k) group.push_back(palette_frame(255, k == 17));
    SpriteBudgets used;
    EXPECT_EQ(build_sprite_atlas(group, kLoadedTheme, used).error(),
              "A normal atlas cannot mix checked and unavailable palette identities.");
}

// build_class_atlas checks its frames against the finished RGBA atlas. One atlas is used
// throughout, and each refusal changes a single thing from a state that passed.
TEST(MatchSprites, ClassAtlasNeedsRoomForTheBorder) {
    const PaletteFrame f = palette_frame(255, true);
    const sprite_preview::SpritePreview* previews[] = {&f.frame};
    auto atlas = match_scene::SceneAtlas::from_frames(previews);
    ASSERT_TRUE(atlas.has_value());
    const PaletteFrame* frames[] = {&f};
    ASSERT_TRUE(build_class_atlas(*atlas, frames).has_value());
    // At x = 0 there is no column left for the border texel to the left of the frame.
    atlas->frames[0].x = 0;
    EXPECT_EQ(build_class_atlas(*atlas, frames).error(),
              "Palette atlas frame metadata differs from its prepared RGBA frame.");
    EXPECT_EQ(build_class_atlas(*atlas, {}).error(),
              "Palette atlas source count differs from its prepared RGBA atlas.");
    // Column 1 leaves room for the border again, so the next refusal can come only from the
    // classes.
    atlas->frames[0].x = 1;
    ASSERT_TRUE(f.classes.has_value());
    std::vector<std::uint8_t> grown = *f.classes;
    // Five classes for a frame of four pixels: a count that does not match the size is refused.
    grown.push_back(1);
    PaletteFrame wider = f;
    wider.classes = std::move(grown);
    const PaletteFrame* uncovered[] = {&wider};
    EXPECT_EQ(build_class_atlas(*atlas, uncovered).error(), "Palette group pixels exceed the bounded sidecar cache.");
}

// A 4 × 4 frame is 64 decoded bytes: it fits exactly into what is left.
TEST(MatchSprites, DecodedFramesStayWithinTheMatchBudget) {
    const auto small = packed({frame(4, 4)});
    const SpriteSource source{1, small, SpriteProfile::Packed80};
    // The first budget figure is what is already used. With 64 bytes left the frame fits, and with
    // 63 left in the next check it is one byte short.
    ASSERT_TRUE(build_match_sprites(std::span(&source, 1), kLoadedTheme, {kMatchFramesMaxBytes - 64, 0}).has_value());
    EXPECT_EQ(build_match_sprites(std::span(&source, 1), kLoadedTheme, {kMatchFramesMaxBytes - 63, 0}).error(),
              "Match sprites exceed the decoded cache limit.");
}

// A long and a tall frame pack into an atlas of about 30 MiB with few
// decoded bytes: two such sprites pass the atlas budget.
TEST(MatchSprites, AtlasesStayWithinTheMatchBudget) {
    // The atlas has to be at least 2800 texels in both directions: 2800 × 2800 × 4 is 31,360,000
    // bytes. The two frames decode to only 2 × 2800 × 4 = 22,400 bytes, so it is the atlas limit
    // that is reached and not the decoded one.
    const auto sparse = packed({frame(2800, 1), frame(1, 2800)});
    std::vector<SpriteSource> sources(1, SpriteSource{1, sparse, SpriteProfile::Packed80});
    const auto one = build_match_sprites(sources, kLoadedTheme);
    ASSERT_TRUE(one.has_value()) << one.error();
    // The second half of the test needs this: an atlas of more than half the limit fits once but
    // not twice.
    ASSERT_GT((*one)[0].atlases[0].atlas->pixels.size(), kMatchAtlasesMaxBytes / 2);
    sources.push_back(sources.back());
    EXPECT_EQ(build_match_sprites(sources, kLoadedTheme).error(), "Match sprites exceed the atlas cache limit.");
}

// The blob sprite reads under profile 1 when its envelope is exactly one such
// record, and a bubble under the profile cached for it.
TEST(MatchSprites, SourcesTakeTheProfileOfTheirPose) {
    resources::PreparedMatchResources r;
    r.sprites.push_back({603, packed({frame(3, 3)}, 0, 0, 16)});
    std::vector<SpriteFramePixels> bubble{frame(4, 4, 2)};
    auto spec = testkit::ordinary_theme_sprite(bubble, 32);
    r.companions.push_back({667, testkit::write_sprite(spec)});
    // The cache holds the profile as a raw byte, hence the cast.
    r.bubble_profiles[1] = static_cast<std::uint8_t>(SpriteProfile::ThemeUnpacked32);
    const auto sources = match_sprite_sources(r);
    // Sources come out with the sprites first and the companions after them, so index 0 is the
    // blob sprite and index 1 the bubble.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].profile, SpriteProfile::Packed16);
    EXPECT_EQ(sources[1].profile, SpriteProfile::ThemeUnpacked32);
    const auto built = build_match_sprites(sources, kLoadedTheme);
    ASSERT_TRUE(built.has_value()) << built.error();
    // The built sprite keeps the profile its source was read under, here as a plain number.
    EXPECT_EQ((*built)[1].profile, 4);
    EXPECT_EQ((*built)[1].atlases[0].atlas->frames[0].frame_width, 4);
}

// A number held more than once reads every copy under the profile of its
// first in the sprites, else of its first in the companions, as its pose does.
TEST(MatchSprites, SourcesOfOneNumberTakeTheProfileOfItsFirst) {
    const auto blob = packed({frame(3, 3)}, 0, 0, 16);  // a profile 1 envelope
    const auto wide = packed({frame(3, 3)}, 0, 0, 80);  // profile 0
    resources::PreparedMatchResources r;
    // The blob comes first in the sprites, so all three copies read as Packed16, even the two
    // whose own palette has 80 colours.
    r.sprites = {{603, blob}, {603, wide}};
    r.companions = {{603, wide}};
    resources::PreparedMatchResources companions_only;
    // With no sprites the companions decide. The wide copy is first there, so both read as
    // Packed80, the blob included.
    companions_only.companions = {{603, wide}, {603, blob}};
    for (const auto* held : {&r, &companions_only}) {
        const auto sources = match_sprite_sources(*held);
        // The comparison counts as 1 for the second set: three sources in the first, two in the
        // second.
        ASSERT_EQ(sources.size(), 3u - (held == &companions_only));
        for (const SpriteSource& s : sources) {
            EXPECT_EQ(s.profile, resources::pose_sprite_kind(*held, 603));
            EXPECT_EQ(s.profile, held == &r ? SpriteProfile::Packed16 : SpriteProfile::Packed80);
        }
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
