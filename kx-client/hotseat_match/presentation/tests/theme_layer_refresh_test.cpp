// A refreshed theme layer: the record always takes the new layer; a texture,
// when there is one, gets the indexed image or the RGBA pixels with the
// layers' sampling; and the tail colour's error text.
#include "kx/client/hotseat_match/presentation/theme_layer_refresh.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

ThemeLayerRecord layer(std::uint8_t mark, bool indexed) {
    ThemeLayerRecord r;
    r.layout.fill(mark);
    r.factors = {0.5f, 2.0f};
    r.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{mark, 1, 2, 3});
    r.palette_groups = std::make_shared<const std::vector<ThemePaletteTuple>>(1, ThemePaletteTuple{mark, 0, 0, 255});
    if (indexed) {
        auto pixels = ui::IndexedPixels::from_full_u8_palette(2, 2, std::vector<std::uint8_t>{0, 1, 1, 0}).value();
        r.indexed =
            ui::IndexedImage::create(pixels, std::vector<ui::Color32>(256, ui::Color32::from_rgb(mark, 0, 0))).value();
    }
    return r;
}

struct Textures {
    ui::Context ctx;
    ui::TextureHandle handle = ctx.add_named_texture(
        "theme-layer", ui::ColorImage::from_rgba_unmultiplied({2, 2}, std::vector<std::uint8_t>(16)),
        ui::TextureOptions::linear());
    // The last change sent for the layer's texture.
    std::optional<ui::ImageDelta> last() const {
        const auto& set = ctx.textures()->read()->pending().set;
        const auto it = set.find(handle.id());
        if (it == set.end() || it->second.empty()) return std::nullopt;
        return it->second.back();
    }
};

TEST(ThemeLayerRefresh, RecordAlwaysTextureOnlyWithAHandle) {
    Textures t;
    (void)t.ctx.take_textures_delta();
    const std::vector<std::uint8_t> rgba(16, 9);

    // No handle: the record is replaced whole and no texture changes.
    ThemeLayerRecord record = layer(1, false);
    const auto old_pixels = record.pixels;
    refresh_theme_layer_texture(record, layer(7, false), rgba, {2, 2}, std::nullopt);
    EXPECT_EQ(record.layout[31], 7);
    EXPECT_EQ((*record.pixels)[0], 7);
    EXPECT_EQ((*record.palette_groups)[0][0], 7);
    EXPECT_EQ(old_pixels.use_count(), 1);  // the record let the old pixels go
    EXPECT_FALSE(t.last());

    // Without an indexed image: RGBA from the pixels given, sharp and clamped (0x0202).
    refresh_theme_layer_texture(record, layer(8, false), rgba, {2, 2}, t.handle);
    auto sent = t.last();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->image.kind(), ui::ImageData::Kind::Color);
    EXPECT_EQ(sent->image.color->pixels,
              ui::ColorImage::from_rgba_unmultiplied({2, 2}, std::vector<std::uint8_t>(16, 9)).pixels);
    EXPECT_FALSE(sent->pos);
    EXPECT_EQ(sent->options, kThemeLayerOptions);
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(sent->options.magnification),
                                   static_cast<std::uint8_t>(sent->options.minification),
                                   static_cast<std::uint8_t>(sent->options.wrap_mode)};
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, 0x0202);

    // With one: the indexed image, its palette kept.
    (void)t.ctx.take_textures_delta();
    refresh_theme_layer_texture(record, layer(5, true), rgba, {2, 2}, t.handle);
    sent = t.last();
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->image.kind(), ui::ImageData::Kind::Indexed);
    EXPECT_EQ(sent->image.indexed->palette()[1], ui::Color32::from_rgb(5, 0, 0));

    // RGBA bytes that do not cover their size leave the texture alone.
    (void)t.ctx.take_textures_delta();
    refresh_theme_layer_texture(record, layer(6, false), std::vector<std::uint8_t>(15), {2, 2}, t.handle);
    EXPECT_FALSE(t.last());
    EXPECT_EQ(record.layout[0], 6);
}

TEST(ThemeLayerRefresh, TailColourText) {
    EXPECT_EQ(unresolved_tail_color_error(std::vector<std::uint8_t>(64, 1)),
              "Selected ordinary theme has an unresolved nonzero global tail color.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
