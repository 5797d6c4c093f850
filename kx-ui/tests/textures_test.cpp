#include "kx/ui/context/textures.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::ui {
namespace {

constexpr Color32 kSolidRed{255, 0, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};

ImageData solid(std::size_t w, std::size_t h, Color32 c) { return ImageData(ColorImage({w, h}, c)); }

ImageData indexed_2x2() {
    const std::uint8_t idx[] = {1, 0, 0, 1};
    std::vector<Color32> pal(256, kBlue);
    pal[1] = kSolidRed;
    return ImageData(std::make_shared<const IndexedImage>(
        *IndexedImage::create(*IndexedPixels::from_full_u8_palette(2, 2, idx), std::move(pal))));
}

TEST(TextureManager, NamedTexturesCountUpFromOne) {
    const Context ctx;
    auto a = ctx.add_named_texture("first", solid(4, 3, kSolidRed), TextureOptions::nearest());
    auto b = ctx.add_named_texture("second", solid(1, 1, kSolidRed), {});
    EXPECT_EQ(a.id(), TextureId::managed(1));
    EXPECT_EQ(b.id(), TextureId::managed(2));
    EXPECT_EQ(a.size(), (ImageSize{4, 3}));
    auto tm = ctx.textures()->read();
    EXPECT_EQ(tm->meta(a.id())->name, "first");
    EXPECT_EQ(tm->meta(a.id())->options, TextureOptions::nearest());
}

TEST(TextureManager, DeltasKeepRequestOrderPerIdentityAndIdentitiesInOrder) {
    TextureManager tm;
    const ImageData first = solid(2, 2, kSolidRed);
    const ImageData second = solid(3, 3, kBlue);
    tm.set(TextureId::managed(5), first, {}, std::nullopt);
    tm.set(TextureId::managed(2), solid(1, 1, kSolidRed), {}, std::nullopt);
    tm.set(TextureId::managed(5), second, TextureOptions::nearest(), std::nullopt);
    const TexturesDelta d = tm.take_delta();
    ASSERT_EQ(d.set.size(), 2u);
    EXPECT_EQ(d.set.begin()->first, TextureId::managed(2));
    const auto& five = d.set.at(TextureId::managed(5));
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(five[0].image, first);
    EXPECT_EQ(five[1].image, second);
    EXPECT_EQ(tm.meta(TextureId::managed(5))->size, (ImageSize{3, 3}));
    EXPECT_EQ(tm.meta(TextureId::managed(5))->options, TextureOptions::nearest());
    EXPECT_TRUE(tm.take_delta().empty());
}

TEST(TextureManager, PatchWritesIntoRetainedImageOnlyWhenItFits) {
    TextureManager tm;
    const TextureId id = TextureId::managed(1);
    const ImageData base = solid(4, 4, kSolidRed);
    tm.set(id, base, {}, std::nullopt);
    tm.set(id, solid(2, 1, kBlue), {}, PixelPos{1, 2});
    const auto* r = tm.retained(id);
    ASSERT_NE(r, nullptr);
    const auto& px = r->image.color->pixels;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(px[i], (i == 9 || i == 10) ? kBlue : kSolidRed) << i;
    // The caller's image is never written.
    EXPECT_EQ(base.color->pixels[9], kSolidRed);

    // Overhanging by one pixel: recorded, retained unchanged.
    tm.set(id, solid(2, 1, kBlue), {}, PixelPos{3, 0});
    EXPECT_EQ(tm.retained(id)->image.color->pixels[3], kSolidRed);
    // An overflowing position does not fit either.
    tm.set(id, solid(1, 1, kBlue), {}, PixelPos{SIZE_MAX, 0});
    // A patch whose pixel list is shorter than its size says is not copied.
    ColorImage short_patch({2, 2}, kBlue);
    short_patch.pixels.pop_back();
    tm.set(id, ImageData(std::move(short_patch)), {}, PixelPos{0, 0});
    EXPECT_EQ(tm.retained(id)->image.color->pixels[0], kSolidRed);
    EXPECT_EQ(tm.pending().set.at(id).size(), 5u);
    // A later patch lands on top of the earlier one.
    tm.set(id, solid(1, 1, kBlue), {}, PixelPos{0, 0});
    EXPECT_EQ(tm.retained(id)->image.color->pixels[0], kBlue);
    EXPECT_EQ(tm.retained(id)->image.color->pixels[9], kBlue);
    EXPECT_EQ(tm.retained(id)->image.color->pixels[1], kSolidRed);
    EXPECT_EQ(tm.pending().set.at(id)[1].pos, (PixelPos{1, 2}));
    EXPECT_EQ(tm.meta(id)->size, (ImageSize{4, 4}));

    // A patch for an unknown texture only records the delta and a meta.
    tm.set(TextureId::managed(9), solid(2, 2, kBlue), {}, PixelPos{0, 0});
    EXPECT_EQ(tm.retained(TextureId::managed(9)), nullptr);
    EXPECT_EQ(tm.meta(TextureId::managed(9))->size, (ImageSize{2, 2}));
}

TEST(TextureManager, PatchOnIndexedTurnsRetainedIntoColour) {
    TextureManager tm;
    const TextureId id = TextureId::managed(1);
    tm.set(id, indexed_2x2(), {}, std::nullopt);
    EXPECT_EQ(tm.retained(id)->image.kind(), ImageData::Kind::Indexed);
    tm.set(id, solid(1, 1, kSolidRed), {}, PixelPos{1, 1});  // not at (0, 0): an ordinary patch
    const auto* r = tm.retained(id);
    ASSERT_EQ(r->image.kind(), ImageData::Kind::Color);
    EXPECT_EQ(r->image.color->size, (ImageSize{2, 2}));
    EXPECT_EQ(r->image.color->pixels, (std::vector<Color32>{kSolidRed, kBlue, kBlue, kSolidRed}));
}

TEST(TextureManager, OnePixelPatchOfFirstColourRestoresIndexedImage) {
    TextureManager tm;
    const TextureId id = TextureId::managed(1);
    const ImageData idx = indexed_2x2();
    tm.set(id, idx, {}, std::nullopt);
    tm.set(id, solid(1, 1, kSolidRed), {}, PixelPos{0, 0});
    EXPECT_EQ(tm.retained(id)->image, idx);
    const auto& deltas = tm.pending().set.at(id);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[1].image, idx);
    EXPECT_FALSE(deltas[1].pos);

    // Another colour is an ordinary patch.
    tm.set(id, solid(1, 1, kBlue), {}, PixelPos{0, 0});
    EXPECT_EQ(tm.retained(id)->image.kind(), ImageData::Kind::Color);
    EXPECT_EQ(tm.pending().set.at(id)[2].pos, (PixelPos{0, 0}));
}

TEST(TextureHandle, LastCloneFreesOnce) {
    const Context ctx;
    std::optional<TextureHandle> a = ctx.add_named_texture("t", solid(2, 2, kSolidRed), {});
    const TextureId id = a->id();
    std::optional<TextureHandle> b = *a;
    a.reset();
    EXPECT_TRUE(ctx.textures()->read()->pending().free.empty());
    EXPECT_EQ(b->size(), (ImageSize{2, 2}));
    b.reset();
    EXPECT_EQ(ctx.textures()->read()->pending().free, (std::vector<TextureId>{id}));
    EXPECT_EQ(ctx.textures()->read()->meta(id), nullptr);
}

TEST(TextureHandle, SizeOfAFreedTextureIsZero) {
    const Context ctx;
    const TextureHandle h = ctx.add_named_texture("t", solid(2, 2, kSolidRed), {});
    ctx.textures()->write()->free(h.id());
    EXPECT_EQ(h.size(), (ImageSize{0, 0}));
}

TEST(TextureHandle, CreatedAndFreedInOneFrameYieldsSetThenFree) {
    const Context ctx;
    TextureId id;
    {
        auto h = ctx.add_named_texture("t", solid(2, 2, kSolidRed), {});
        id = h.id();
        h.set_partial({0, 0}, ColorImage({1, 1}, kBlue), {});
    }
    const TexturesDelta d = ctx.take_textures_delta();
    ASSERT_EQ(d.set.count(id), 1u);
    ASSERT_EQ(d.set.at(id).size(), 2u);
    EXPECT_EQ(d.set.at(id)[1].pos, (PixelPos{0, 0}));
    EXPECT_EQ(d.free, (std::vector<TextureId>{id}));
    EXPECT_EQ(ctx.textures()->read()->retained(id), nullptr);
    // Numbers are never reused.
    EXPECT_EQ(ctx.add_named_texture("u", solid(1, 1, kSolidRed), {}).id(), TextureId::managed(2));
}

}  // namespace
}  // namespace kx::ui
