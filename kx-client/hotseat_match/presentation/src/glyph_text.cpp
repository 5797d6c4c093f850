// Original-font glyph runs and their painters. Glyph textures are made once
// per font role and palette and kept in the UI memory, so a label costs its
// quads after its first frame; a faded palette is its own cache entry.
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

std::int32_t box_width(const formats::FontGlyph& g) { return std::int32_t{g.x1} - std::int32_t{g.x0}; }
std::int32_t box_height(const formats::FontGlyph& g) { return std::int32_t{g.y1} - std::int32_t{g.y0}; }

// The textures of one font role in one palette, glyph by glyph as they are
// first drawn. A few palettes are kept per role (a fade walks through many).
// One palette's glyph textures, by glyph index. Shared, so a frame that
// finds its glyphs takes one reference instead of copying every handle.
struct GlyphTextureSet {
    std::uint64_t key = 0;
    std::shared_ptr<const std::vector<std::optional<ui::TextureHandle>>> glyphs;
};
struct GlyphTextureCache {
    std::vector<GlyphTextureSet> sets;  // most recent last
};
inline constexpr std::size_t kPalettesPerRole = 8;

std::uint64_t palette_key(const formats::BitmapFont& font, std::span<const std::uint8_t> palette) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (std::uint8_t b : font.digest) mix(b);
    for (std::uint8_t b : palette) mix(b);
    return h;
}

ui::ColorImage glyph_image(const formats::FontGlyph& g, std::span<const std::uint8_t> palette) {
    const auto w = static_cast<std::size_t>(box_width(g)), h = static_cast<std::size_t>(box_height(g));
    ui::ColorImage image({w, h}, ui::Color32{0, 0, 0, 0});
    const std::size_t n = std::min(g.pixels.size(), w * h);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t p = g.pixels[i];
        if (p == 0) continue;
        const std::size_t c = (p - 1u) * 3u;
        image.pixels[i] = ui::Color32::from_rgb(palette[c], palette[c + 1], palette[c + 2]);
    }
    return image;
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

std::expected<GlyphRun, std::string> map_font_glyphs(const formats::BitmapFont& font, std::string_view text) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > kMaxLabelTextBytes) return fail(kFontTextTooLongText);
    GlyphRun run;
    std::int32_t pen = 0;
    for (const char c : text) {
        const std::uint8_t entry = font.char_map[static_cast<unsigned char>(c)];
        if (entry == 0) {
            pen += font.height / 5 + 1;
            continue;
        }
        if (entry - 1u >= font.glyphs.size()) return fail(kCharMapBeyondText);
        const formats::FontGlyph& g = font.glyphs[entry - 1u];
        const std::int32_t w = box_width(g), h = box_height(g);
        if (w >= 1 && h >= 1) run.placements.push_back({entry - 1u, pen, g.y0, w, h});
        pen += w + 1;
    }
    run.extent_width = pen;
    run.extent_height = font.height;
    return run;
}

std::expected<GlyphRun, std::string> map_label_glyphs(const formats::BitmapFont& font, std::string_view text,
                                                      std::uint64_t max_side) {
    auto mapped = map_font_glyphs(font, text);
    if (!mapped) return mapped;
    GlyphRun& run = *mapped;
    if (run.placements.empty()) return fail(kNoDrawableGlyphText);
    for (const GlyphPlacement& p : run.placements)
        if (p.width > kGlyphTextureBound || p.height > kGlyphTextureBound) return fail(kGlyphTextureBoundText);
    for (const GlyphPlacement& p : run.placements)
        if (static_cast<std::uint64_t>(p.width) > max_side || static_cast<std::uint64_t>(p.height) > max_side)
            return fail(kGlyphDeviceText);
    return mapped;
}

std::expected<GlyphRun, std::string> original_glyph_texture(const ui::Context& ctx, const formats::BitmapFont& font,
                                                            std::string_view text) {
    return map_label_glyphs(font, text, ctx.max_texture_side());
}

ui::Rect centered_points_bounds(const GlyphRun& run, ui::Pos2 centre) {
    const ui::Pos2 origin{centre.x - static_cast<float>(run.extent_width) * 0.5f,
                          centre.y - static_cast<float>(run.extent_height) * 0.5f};
    // fmin/fmax skip a not-a-number operand.
    ui::Rect r{origin, {origin.x + static_cast<float>(std::max(run.extent_width, 0)),
                        origin.y + static_cast<float>(std::max(run.extent_height, 0))}};
    for (const GlyphPlacement& p : run.placements) {
        const float x0 = origin.x + static_cast<float>(p.x), y0 = origin.y + static_cast<float>(p.y);
        r.min.x = std::fmin(r.min.x, x0);
        r.min.y = std::fmin(r.min.y, y0);
        r.max.x = std::fmax(r.max.x, x0 + static_cast<float>(p.width));
        r.max.y = std::fmax(r.max.y, y0 + static_cast<float>(p.height));
    }
    return r;
}

bool glyph_pixels_in_palette(const formats::BitmapFont& font, const GlyphRun& run, std::size_t colours) {
    for (const GlyphPlacement& p : run.placements) {
        if (p.glyph >= font.glyphs.size()) return false;
        for (const std::uint8_t v : font.glyphs[p.glyph].pixels)
            if (v != 0 && v - 1u >= colours) return false;
    }
    return true;
}

std::expected<ui::Rect, std::string> prepare_glyph_textures(ui::Pos2 point, float scale, const GlyphRun& run,
                                                            const formats::BitmapFont& font, std::uint32_t role,
                                                            const ui::Painter& painter,
                                                            std::span<const std::uint8_t> palette) {
    if (!glyph_pixels_in_palette(font, run, palette.size() / 3)) return fail(kGlyphColourText);
    const ui::Context& ctx = painter.ctx();
    const ui::Id id = ui::Id::make(kGlyphTextureCacheKey, role);
    const std::uint64_t key = palette_key(font, palette);

    std::shared_ptr<const std::vector<std::optional<ui::TextureHandle>>> textures;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        GlyphTextureCache& cache = values.value_or_insert_default<GlyphTextureCache>(id);
        const auto it = std::ranges::find(cache.sets, key, &GlyphTextureSet::key);
        if (it != cache.sets.end()) textures = it->glyphs;
    });
    const bool complete = textures && std::ranges::all_of(run.placements, [&](const GlyphPlacement& p) {
        return p.glyph < textures->size() && (*textures)[p.glyph].has_value();
    });
    if (!complete) {
        auto grown = textures ? std::make_shared<std::vector<std::optional<ui::TextureHandle>>>(*textures)
                              : std::make_shared<std::vector<std::optional<ui::TextureHandle>>>();
        grown->resize(std::max(grown->size(), font.glyphs.size()));
        for (const GlyphPlacement& p : run.placements)
            if (!(*grown)[p.glyph])
                (*grown)[p.glyph] = upload_presentation_texture(
                    ctx, "original-font-glyph", ui::ImageData(glyph_image(font.glyphs[p.glyph], palette)),
                    kSharpSampling);
        textures = std::move(grown);
        ctx.with_typed_values([&](ui::TypedValues& values) {
            GlyphTextureCache& cache = values.value_or_insert_default<GlyphTextureCache>(id);
            std::erase_if(cache.sets, [&](const GlyphTextureSet& s) { return s.key == key; });
            if (cache.sets.size() >= kPalettesPerRole) cache.sets.erase(cache.sets.begin());
            cache.sets.push_back({key, textures});
        });
    }

    const ui::Pos2 origin{point.x - static_cast<float>(run.extent_width) * scale * 0.5f,
                          point.y - static_cast<float>(run.extent_height) * scale * 0.5f};
    ui::Rect covered{origin, origin};
    bool first = true;
    for (const GlyphPlacement& p : run.placements) {
        const ui::Rect rect{{origin.x + static_cast<float>(p.x) * scale, origin.y + static_cast<float>(p.y) * scale},
                            {origin.x + static_cast<float>(p.x + p.width) * scale,
                             origin.y + (static_cast<float>(p.y) + static_cast<float>(p.height)) * scale}};
        painter.image((*textures)[p.glyph]->id(), rect, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
        covered = first ? rect : covered.union_with(rect);
        first = false;
    }
    return covered;
}

std::expected<ui::Rect, std::string> paint_glyph_text(const ui::Painter& painter, const formats::BitmapFont& font,
                                                      std::uint32_t role, std::string_view text, ui::Pos2 centre,
                                                      float scale, const GlyphBoxStyle& style) {
    if (style.palette.size() != font.palette.size()) return fail(kGlyphPaletteLengthText);
    if (!finite(scale) || !(scale > 0.0f)) return fail(kGlyphBoundsText);
    if (style.max_width < 1 || style.max_width > 4096 || style.max_height < 1 || style.max_height > 4096)
        return fail(kGlyphBoundsText);
    if (role < 7 || role > 27) return fail(kFontSelectorText);
    auto run = original_glyph_texture(painter.ctx(), font, text);
    if (!run) return std::unexpected(std::move(run.error()));
    if (!glyph_pixels_in_palette(font, *run, style.palette.size() / 3)) return fail(kGlyphColourText);

    const std::int64_t wanted = std::int64_t{run->extent_width} + (style.frame ? 8 : 0) + 1;
    const std::int64_t width = std::min<std::int64_t>(wanted, style.max_width);
    const std::int64_t height = std::min<std::int64_t>(std::int64_t{font.height} + 1, style.max_height);
    if (width < 1 || height < 1) return fail(kGlyphCropText);
    const ui::Pos2 min{centre.x - static_cast<float>(width / 2) * scale, centre.y - static_cast<float>(height / 2) * scale};
    const ui::Rect box{min, {min.x + static_cast<float>(width) * scale, min.y + static_cast<float>(height) * scale}};
    // The backdrop, then the one-pixel frame: top, bottom, left and right.
    ui::Mesh solid;
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    if (style.backdrop) add_glyph_rect_unsigned(solid, min, scale, style.backdrop_colour, 0, 0, w, h);
    if (style.frame) {
        add_glyph_rect(solid, min, scale, style.frame_colour, 0, 0, w, 1);
        add_glyph_rect(solid, min, scale, style.frame_colour, 0, h - 1, w, 1);
        add_glyph_rect(solid, min, scale, style.frame_colour, 0, 0, 1, h);
        add_glyph_rect(solid, min, scale, style.frame_colour, w - 1, 0, 1, h);
    }
    if (!solid.vertices.empty()) painter.add(ui::Shape::mesh(std::move(solid)));
    const ui::Pos2 at{centre.x + (style.frame ? 4.0f * scale : 0.0f), centre.y};
    auto painted = prepare_glyph_textures(at, scale, *run, font, role, painter.with_clip_rect(box), style.palette);
    if (!painted) return std::unexpected(std::move(painted.error()));
    return box;
}

namespace {

void add_solid_rect(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, float x, std::int32_t y,
                    std::int32_t width, std::int32_t height) {
    if (width < 1 || height <= 0) return;
    const ui::Pos2 min{origin.x + x * scale, origin.y + static_cast<float>(y) * scale};
    const ui::Pos2 max{min.x + static_cast<float>(width) * scale, min.y + static_cast<float>(height) * scale};
    mesh.add_rect_with_uv({min, max}, ui::Rect{{0, 0}, {0, 0}}, colour);
}

}  // namespace

void add_glyph_rect(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height) {
    add_solid_rect(mesh, origin, scale, colour, static_cast<float>(x), y, width, height);
}

void add_glyph_rect_unsigned(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, std::uint32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height) {
    add_solid_rect(mesh, origin, scale, colour, static_cast<float>(x), y, width, height);
}

std::vector<std::uint8_t> faded_palette(std::span<const std::uint8_t> palette, std::int32_t level) {
    const std::int64_t f = std::clamp<std::int64_t>(level, 0, 65536);
    std::vector<std::uint8_t> out(palette.begin(), palette.end());
    for (std::uint8_t& c : out) c = static_cast<std::uint8_t>(c - (c * f + 65535) / 65536);
    return out;
}

std::uint8_t faded_frame_grey(std::int32_t level) {
    const std::int64_t f = std::clamp<std::int64_t>(level, 0, 65536);
    return static_cast<std::uint8_t>(157 - (157 * f + 65535) / 65536);
}

FadedLabelLimits faded_label_limits(FadedLabelVariant variant, bool health_only, std::uint32_t line_height,
                                    std::uint32_t crop_width, std::uint32_t crop_height) {
    switch (variant) {
        case FadedLabelVariant::NameTag: return {health_only ? 48u : 256u, line_height};
        case FadedLabelVariant::FixedNarrow: return {48u, line_height};
        case FadedLabelVariant::CropBox: return {crop_width, crop_height};
    }
    return {1, 1};
}

std::uint32_t faded_label_line_height(const TeamFonts& fonts) {
    const TeamFontEntry* white = fonts.entry(15);
    if (!white || !white->font) return 1;
    return static_cast<std::uint32_t>(std::max<std::int32_t>(white->font->height + 1, 1));
}

std::expected<ui::Rect, std::string> paint_faded_label(const ui::Painter& painter, const formats::BitmapFont& font,
                                                       std::string_view text, std::uint32_t role, ui::Pos2 centre,
                                                       float scale, std::array<std::int32_t, 2> fade,
                                                       FadedLabelLimits limits) {
    const std::int32_t level = std::clamp(fade[0], 0, 65536);
    const std::vector<std::uint8_t> palette = fade[0] == 0 && fade[1] == 0
                                                  ? font.palette
                                                  : faded_palette(font.palette, level);
    const std::uint8_t g = faded_frame_grey(level);
    GlyphBoxStyle style;
    style.max_width = limits.width;
    style.max_height = limits.height;
    style.backdrop = true;
    style.backdrop_colour = ui::Color32::kBlack;
    style.frame = true;
    style.frame_colour = ui::Color32::from_rgb(g, g, g);
    style.palette = palette;
    return paint_glyph_text(painter, font, role, text, centre, scale, style);
}

}  // namespace kx::client::hotseat_match::presentation
