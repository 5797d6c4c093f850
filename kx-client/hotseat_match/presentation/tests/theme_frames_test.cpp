/*
 * Tests how theme sprites are decoded, both to RGBA frames with optional class planes and to
 * planes of device indices. Encoded sprites are built from small pixel lists and a palette whose
 * colours are all distinct, so a decoded pixel tells which index it came from. A sidecar links a
 * resource number to a native group and supplies that group's registered colours and the global
 * ones. The later tests hold the coloured path, the index reader and the transform cache against
 * one another, and expect equal results and equal error texts.
 */
#include "kx/client/hotseat_match/presentation/theme_frames.hpp"

#include <tuple>

#include <gtest/gtest.h>

#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "sidecar_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using formats::SpriteProfile;
using testkit::SpriteFramePixels;

// The resource number used for lookups in the sidecar; it is also the 7 in the expected error
// texts.
constexpr std::uint32_t kNumber = 7;

// With share_first, frame 1 is pointed at the pixel data of frame 0, so that option needs at least
// two frames.
std::vector<std::uint8_t> ordinary_bytes(std::vector<SpriteFramePixels> frames, std::uint16_t palette_count = 32,
                                         bool share_first = false) {
    testkit::SpriteSpec spec = testkit::ordinary_theme_sprite(frames, palette_count);
    spec.palette = distinct_palette(palette_count);
    if (share_first) spec.frames[1].location = spec.frames[0].location;
    return testkit::write_sprite(spec);
}

// An empty pixel list stands for width times height zeros, so theme_frame(0, 0) gives a frame
// without pixels.
SpriteFramePixels theme_frame(std::int16_t width, std::int16_t height, std::vector<std::uint8_t> pixels = {}) {
    if (pixels.empty()) pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return {0, 0, width, height, std::move(pixels)};
}

// Decoded pixels take four bytes each, in the order red, green, blue, alpha; i counts pixels, not
// bytes.
std::vector<std::uint8_t> pixel(const DecodedFrame& f, std::size_t i) {
    return {f.pixels.begin() + static_cast<std::ptrdiff_t>(4 * i),
            f.pixels.begin() + static_cast<std::ptrdiff_t>(4 * i + 4)};
}

TEST(ThemeFrames, PhasesWalkEachDistinctFrameOnce) {
    EXPECT_EQ(layout_frame_phases(0, 1), (std::vector<std::int32_t>{0}));
    // A back-and-forth run of n frames is divided into 2n - 1 steps of a 65536 cycle, rounded up.
    // For three frames 65536 / 5 = 13107.2 gives 13108, and twice that, 26214.4, gives 26215. For
    // four frames the divisor is 7, so the first step is 9363.
    EXPECT_EQ(layout_frame_phases(formats::kSpriteFlagBackAndForth, 3), (std::vector<std::int32_t>{0, 13108, 26215}));
    EXPECT_EQ(layout_frame_phases(formats::kSpriteFlagBackAndForth, 4),
              (std::vector<std::int32_t>{0, 9363, 18725, 28087}));
    formats::SelectionError e;
    EXPECT_EQ(sprite_phase_error_text(e).rfind("unsupported SPR phase selection: ", 0), 0u);
}

// Thirteen columns: twelve compact ones take the sprite's own colours, the
// tail column takes the sidecar's global colour of its index.
TEST(ThemeFrames, CompactColumnsUseTheSpritePaletteAndTailColumnsGlobalColours) {
    std::vector<std::uint8_t> row(13, 0);
    // The same index goes into the last compact column and the tail column, so any difference in
    // colour comes from the column alone.
    row[11] = 5;
    row[12] = 5;
    const auto bytes = ordinary_bytes({theme_frame(13, 1, row)});
    // Without a sidecar the one tail pixel of index 5 cannot be resolved, and the whole sprite is
    // refused, not just that pixel.
    EXPECT_EQ(ordinary_theme_frames(bytes, SpriteProfile::ThemeUnpacked32, kNumber, nullptr).error(),
              "Ordinary atlas resource 7: Selected theme uses unresolved global color index 5; no RGB substitute was "
              "installed.");

    PaletteSidecar sidecar = testing_sidecar({}, {});
    sidecar.globals[5] = Rgb{200, 201, 202};
    const auto frames = ordinary_theme_frames(bytes, SpriteProfile::ThemeUnpacked32, kNumber, &sidecar);
    ASSERT_TRUE(frames.has_value()) << frames.error();
    ASSERT_EQ(frames->size(), 1u);
    const DecodedFrame& f = (*frames)[0];
    EXPECT_EQ(f.description, "Selected ordinary theme sprite");
    // Index 0 is transparent black, whatever colour the palette could offer.
    EXPECT_EQ(pixel(f, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(f, 11), (std::vector<std::uint8_t>{5, 40, 80, 255}));
    EXPECT_EQ(pixel(f, 12), (std::vector<std::uint8_t>{200, 201, 202, 255}));
}

TEST(ThemeFrames, SharedPixelDataNeedsTheSharedPaletteContext) {
    std::vector<std::uint8_t> pixels(16, 3);
    // Both frames are given equal pixels, so pointing the second at the first's data changes no
    // expected value. What is tested is the overlap itself.
    const auto bytes = ordinary_bytes({theme_frame(4, 4, pixels), theme_frame(4, 4, pixels)}, 32, true);
    EXPECT_EQ(ordinary_theme_frames(bytes, SpriteProfile::ThemeUnpacked32, kNumber, nullptr).error(),
              "Ordinary atlas resource 7: Overlapping ordinary theme frames require the original shared palette "
              "context.");

    // Registering the sprite's number under group 3 supplies the palette context that overlapping
    // frames need.
    const PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(32), {{kNumber, 3}});
    const auto frames = ordinary_theme_frames(bytes, SpriteProfile::ThemeUnpacked32, kNumber, &sidecar);
    ASSERT_TRUE(frames.has_value()) << frames.error();
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_EQ(pixel((*frames)[1], 15), (std::vector<std::uint8_t>{3, 40, 80, 255}));
}

TEST(ThemeFrames, OneFrameHoldsAtMostTheNormalPixelBound) {
    // 2048 x 1024 is 2097152 pixels, the largest frame accepted; one more column is refused. The
    // pixels are all 0 and need no global colour, so a missing sidecar does not get in the way.
    const auto at = ordinary_bytes({theme_frame(2048, 1024)});
    const auto frames = ordinary_theme_frames(at, SpriteProfile::ThemeUnpacked32, kNumber, nullptr);
    ASSERT_TRUE(frames.has_value()) << frames.error();
    EXPECT_EQ((*frames)[0].pixels.size(), 2048u * 1024 * 4);
    const auto past = ordinary_bytes({theme_frame(2049, 1024)});
    EXPECT_EQ(ordinary_theme_frames(past, SpriteProfile::ThemeUnpacked32, kNumber, nullptr).error(),
              "Ordinary atlas resource 7: Ordinary theme frame expansion exceeds the normal pixel bound.");
}

TEST(ThemeFrames, SidecarSourcesRefuseWhatTheyCannotServe) {
    // Three bytes are no readable sprite, so the errors expected below must arise before any
    // parsing. The sidecar registers no group for the number.
    const std::vector<std::uint8_t> junk{1, 2, 3};
    const PaletteSidecar sidecar = testing_sidecar({}, {});
    // A packed source asked for an ordinary profile refuses before anything else.
    EXPECT_EQ(packed_palette_frames(junk, SpriteProfile::ThemeUnpacked80, kNumber, 1 << 20, 1 << 18, sidecar).error(),
              "Packed palette frames require a checked packed sprite profile.");
    EXPECT_EQ(packed_palette_frames(junk, SpriteProfile::Packed80, kNumber, 1 << 20, 1 << 18, sidecar).error(),
              "Packed palette frames require the actual registered resource group.");
    EXPECT_EQ(ordinary_palette_frames(junk, SpriteProfile::ThemeUnpacked32, kNumber, 1 << 20, 1 << 18, sidecar).error(),
              "The ordinary palette sidecar requires its actual registered resource group.");
}

TEST(ThemeFrames, SidecarFramesCarryTheirClassPlanes) {
    const std::vector<std::uint8_t> pixels{0, 1, 2, 3, 4, 5, 6, 7};
    const PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(80), {{kNumber, 3}});

    const auto ordinary = ordinary_bytes({theme_frame(4, 2, pixels)}, 80);
    // The pixel budget of 8 is exactly 4 x 2, and the call with 7 further down fails. The limit is
    // therefore inclusive.
    const auto o = ordinary_palette_frames(ordinary, SpriteProfile::ThemeUnpacked80, kNumber, 1 << 20, 8, sidecar);
    ASSERT_TRUE(o.has_value()) << o.error();
    // Index 0 keeps class 0; the other pixels get the class of native group 3.
    EXPECT_EQ((*o)[0].classes, (std::vector<std::uint8_t>{0, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(pixel((*o)[0].frame, 7), (std::vector<std::uint8_t>{7, 40, 80, 255}));
    EXPECT_EQ(ordinary_palette_frames(ordinary, SpriteProfile::ThemeUnpacked80, kNumber, 1 << 20, 7, sidecar).error(),
              "Ordinary palette atlas resource 7, native group 3: Ordinary palette frames exceed the bounded sidecar "
              "cache.");

    const std::vector<SpriteFramePixels> frames{theme_frame(4, 2, pixels)};
    auto spec = testkit::packed_sprite(frames, 1);
    spec.palette = distinct_palette(80);
    const auto packed = testkit::write_sprite(spec);
    const auto p = packed_palette_frames(packed, SpriteProfile::Packed80, kNumber, 1 << 20, 8, sidecar);
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ((*p)[0].frame.description, "Selected packed scene sprite");
    // Both sprites hold the same picture and palette, so the packed route must yield the same
    // classes and colours as the ordinary one.
    EXPECT_EQ((*p)[0].classes, (*o)[0].classes);
    EXPECT_EQ((*p)[0].frame.pixels, (*o)[0].frame.pixels);

    // One colour is left out of the group. The frame uses indices 0 to 7 only, yet index 80 is
    // reported: the whole sprite palette must be registered, not just what is shown.
    PaletteSidecar short_group = palette_sidecar_for(distinct_palette(79), {{kNumber, 3}});
    EXPECT_EQ(packed_palette_frames(packed, SpriteProfile::Packed80, kNumber, 1 << 20, 8, short_group).error(),
              "Packed atlas resource 7, profile 0, native group 3: The selected color was not registered in its "
              "original palette group. Native group3, compact index80, RGB[80, 40, 80].");
}

// Each frame's device indices as the packed frame reader gives them, row
// after row; none for an empty frame.
std::expected<std::vector<std::vector<std::uint8_t>>, std::string> index_frames(std::span<const std::uint8_t> packed,
                                                                                std::uint64_t pixel_budget,
                                                                                const PaletteSidecar& sidecar,
                                                                                PaletteTransforms* transforms = nullptr,
                                                                                PackedFrameReader* reopened = nullptr) {
    // Declared outside the branches because reader may point into it until the loop ends. When the
    // caller passes a reader, this one stays unused.
    std::expected<PackedFrameReader, std::string> own;
    PackedFrameReader* reader = reopened;
    if (reopened) {
        // After a refusal the caller's reader stays available, so a test can look at what it still
        // offers.
        if (auto ok =
                reopened->reopen(packed, SpriteProfile::Packed80, kNumber, 1 << 20, pixel_budget, sidecar, transforms);
            !ok)
            return std::unexpected(ok.error());
    } else {
        own = PackedFrameReader::open(packed, SpriteProfile::Packed80, kNumber, 1 << 20, pixel_budget, sidecar,
                                      transforms);
        if (!own) return std::unexpected(own.error());
        reader = &*own;
    }
    std::vector<std::vector<std::uint8_t>> out;
    for (const formats::FrameSelection& s : reader->selections()) {
        std::vector<std::uint8_t> plane;
        // An empty frame is not read but still adds an empty plane, which keeps the planes in step
        // with the selections.
        if (s.width > 0 && s.height > 0) {
            const auto rows = reader->read(s.index, true);
            if (!rows) return std::unexpected(rows.error());
            // The stride may exceed the width, so each row is copied by itself and the padding
            // left behind. Copying also keeps the plane independent of the next read.
            for (std::size_t y = 0; y < static_cast<std::size_t>(s.height); ++y)
                plane.insert(plane.end(), rows->data + y * rows->stride, rows->data + y * rows->stride + s.width);
        }
        out.push_back(std::move(plane));
    }
    return out;
}

// The reader's frames hold what the coloured frames show, index by index,
// and fail where they fail.
TEST(ThemeFrames, PackedFrameIndicesAreThePackedPaletteFrames) {
    // The frames hold 15 and 8 pixels, 23 together. A budget of 64 is ample, while the 22 used
    // later falls one short.
    std::vector<std::uint8_t> a(5 * 3), b(2 * 4);
    // Runs 0, 7, 14 up to 77, and then wraps to 3, 10, 17. With the second plane's 80 down to 73
    // the values stay within a palette of 80 colours, whose indices start at 1.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 7 % 81);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(80 - i);
    // The empty frame in the middle shows that frames without pixels keep their place in both
    // results.
    const std::vector<SpriteFramePixels> frames{theme_frame(5, 3, a), theme_frame(0, 0), theme_frame(2, 4, b)};
    auto spec = testkit::packed_sprite(frames, 1);
    spec.palette = distinct_palette(80);
    const auto packed = testkit::write_sprite(spec);
    PaletteSidecar sidecar = palette_sidecar_for(distinct_palette(80), {{kNumber, 3}});
    sidecar.globals[0] = Rgb{1, 2, 3};  // index 0 stays transparent black all the same

    const auto coloured = packed_palette_frames(packed, SpriteProfile::Packed80, kNumber, 1 << 20, 64, sidecar);
    ASSERT_TRUE(coloured.has_value()) << coloured.error();
    const auto reader = PackedFrameReader::open(packed, SpriteProfile::Packed80, kNumber, 1 << 20, 64, sidecar);
    ASSERT_TRUE(reader.has_value()) << reader.error();
    ASSERT_EQ(reader->selections().size(), coloured->size());
    const auto indexed = index_frames(packed, 64, sidecar);
    ASSERT_TRUE(indexed.has_value()) << indexed.error();
    // Translates a device index into colour and class, so the index planes can be compared with
    // the coloured frames.
    const auto device = device_palette_entries(sidecar);
    for (std::size_t k = 0; k < coloured->size(); ++k) {
        const PaletteFrame& c = (*coloured)[k];
        const formats::FrameSelection& s = reader->selections()[k];
        // The fields come from two unrelated types, so they are cast to common ones and compared
        // as one tuple.
        EXPECT_EQ(std::tuple(s.width, s.height, reader->phases()[k], s.anchor_x, s.index),
                  std::tuple(std::int32_t{c.frame.width}, std::int32_t{c.frame.height},
                             static_cast<std::int32_t>(c.frame.phase), c.frame.center_x, c.frame.frame_index));
        std::vector<std::uint8_t> rgba, classes;
        for (const std::uint8_t v : (*indexed)[k]) {
            rgba.insert(rgba.end(), {device[v].red, device[v].green, device[v].blue, device[v].alpha});
            classes.push_back(device[v].palette_class);
        }
        EXPECT_EQ(rgba, c.frame.pixels);
        // The class plane is optional. A missing one counts as empty, which is what the loop above
        // builds for a frame without pixels.
        EXPECT_EQ(c.classes.value_or(std::vector<std::uint8_t>{}), classes);
    }

    // A failed ASSERT returns from this lambda only, so the rest of the test still runs after it.
    const auto same_error = [&](const PaletteSidecar& s, std::uint64_t pixel_budget) {
        const auto c = packed_palette_frames(packed, SpriteProfile::Packed80, kNumber, 1 << 20, pixel_budget, s);
        const auto i = index_frames(packed, pixel_budget, s);
        ASSERT_FALSE(c.has_value());
        ASSERT_FALSE(i.has_value());
        EXPECT_EQ(i.error(), c.error());
    };
    same_error(sidecar, 22);
    // Asked twice, the cache of transforms answers as the transform does,
    // a refusal included.
    PaletteTransforms transforms;
    // The first round fills the cache and the second can be answered from it. Group 2 holds none
    // of the sprite's colours, so its refusal must also be the same both times.
    for (int round = 0; round < 2; ++round) {
        const auto kept = transforms.kept_slots(sidecar, 3, spec.palette);
        ASSERT_TRUE(kept.has_value()) << kept.error();
        EXPECT_EQ(std::vector<std::uint8_t>(kept->begin(), kept->end()),
                  environment::apply_palette_transform(sidecar, 3, spec.palette));
        EXPECT_EQ(transforms.kept_slots(sidecar, 2, spec.palette).error(),
                  environment::apply_palette_transform(sidecar, 2, spec.palette).error());
    }
    const auto cached = index_frames(packed, 64, sidecar, &transforms);
    ASSERT_TRUE(cached.has_value()) << cached.error();
    EXPECT_EQ((*cached)[2], (*indexed)[2]);
    // Changes a copy, since the complete sidecar is needed again further down. The colour is
    // looked up by value, because its global slot need not equal its index in the sprite.
    PaletteSidecar unresolved = sidecar;
    for (auto& g : unresolved.globals)
        if (g == Rgb{7, 40, 80}) g.reset();  // the colour of the first frame's second pixel
    same_error(unresolved, 64);
    // A colour of the sprite's palette that no frame shows may stay unresolved.
    PaletteSidecar unshown = sidecar;
    // Index 2 occurs in neither plane: the first has 0 to 77 in steps of 7 plus 3, 10 and 17, the
    // second 73 to 80. Its missing global colour must therefore not cause a refusal.
    for (auto& g : unshown.globals)
        if (g == Rgb{2, 40, 80}) g.reset();
    const auto spared = index_frames(packed, 64, unshown);
    ASSERT_TRUE(spared.has_value()) << spared.error();
    EXPECT_EQ((*spared)[0], (*indexed)[0]);

    // One reader reopened from sprite to sprite reads each as a reader of
    // its own does, and a refused sprite leaves it nothing to read.
    std::vector<std::uint8_t> c(3 * 2, 5);
    const std::vector<SpriteFramePixels> other_frames{theme_frame(3, 2, c), theme_frame(1, 1, {9})};
    auto other_spec = testkit::packed_sprite(other_frames, 1);
    other_spec.palette = distinct_palette(80);
    const auto other = testkit::write_sprite(other_spec);
    const auto other_alone = index_frames(other, 64, sidecar);
    ASSERT_TRUE(other_alone.has_value()) << other_alone.error();
    PackedFrameReader reopened;
    // The same reader goes through both rounds. The second sprite is thus opened once after a
    // success and once after a refusal, where the budget of 22 is too small for 23 pixels.
    for (const bool first_refused : {false, true}) {
        const auto first = index_frames(packed, first_refused ? 22 : 64, sidecar, &transforms, &reopened);
        EXPECT_EQ(first.has_value(), !first_refused);
        if (first) {
            EXPECT_EQ(*first, *indexed);
        } else {
            EXPECT_TRUE(reopened.selections().empty());
        }
        const auto second = index_frames(other, 64, sidecar, &transforms, &reopened);
        ASSERT_TRUE(second.has_value()) << second.error();
        EXPECT_EQ(*second, *other_alone);
    }
}

// The cache answers as the sidecar does: the first registration of a
// number wins, and each sidecar asked about gets its own answers.
TEST(ThemeFrames, TransformCacheKnowsEachSidecarsGroupsAndGaps) {
    PaletteSidecar one;
    // Numbers 40 and 7 are registered twice with different groups, and the earlier pair counts: 40
    // belongs to group 2 and 7 to group 1.
    one.sprites = {{40, 2}, {7, 1}, {40, 3}, {9, 3}, {7, 2}};
    one.globals[5] = Rgb{1, 2, 3};
    PaletteSidecar two;
    two.sprites = {{9, 1}};
    two.globals[6] = Rgb{4, 5, 6};
    PaletteTransforms transforms;
    // Returning to the first sidecar after the second shows that the cache does not go on
    // answering for the one it saw last.
    for (const PaletteSidecar* s : {&one, &two, &one}) {
        // 8 and 0 are registered in neither sidecar, so answers for unknown numbers are compared
        // too.
        for (const std::uint32_t number : {40u, 7u, 9u, 8u, 0u})
            EXPECT_EQ(transforms.native_group(*s, number), s->native_group(number)) << number;
        const auto& marks = transforms.unresolved(*s);
        // Index 0 is never marked, even without a global colour. For the first sidecar that leaves
        // 0 and 5 unmarked.
        for (std::size_t v = 0; v < 256; ++v) EXPECT_EQ(marks[v] != 0, v != 0 && !s->globals[v]) << v;
    }
    EXPECT_EQ(transforms.native_group(one, 40), 2);
}

TEST(ThemeFrames, PackedDeviceRowsDropTheStride) {
    const std::vector<std::uint8_t> rows{1, 2, 9, 3, 4, 9};
    // With stride 3 and width 2, the third byte of each row, here 9, is dropped.
    EXPECT_EQ(*packed_device_rows(rows, 3, 2, 2), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // A width of 4 does not fit a stride of 3. In the next call three rows would have to start at
    // bytes 0, 3 and 6, but the span ends after six bytes.
    EXPECT_EQ(packed_device_rows(rows, 3, 4, 2).error(), "Packed frame device rows have invalid dimensions or stride.");
    EXPECT_EQ(packed_device_rows(rows, 3, 2, 3).error(), "Packed frame device rows exceed their checked span.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
