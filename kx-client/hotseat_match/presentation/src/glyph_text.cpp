// Original-font glyph runs and their painters. Glyph textures are made once
// per font role and palette and kept in the UI memory, so a label costs its
// quads after its first frame; a faded palette is its own cache entry.
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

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

// Whether the generation was built for this font and palette.
bool built_for(const GlyphTextureGeneration& g, const formats::BitmapFont& font,
               std::span<const std::uint8_t> palette) {
    return std::ranges::equal(g.font, font.digest) && std::ranges::equal(g.palette, palette);
}

// Turns the record to the font and palette of this call, as the frame
// `frame` uses it: an earlier generation that has them swaps with the
// current one; a current generation already used in this frame moves to the
// earlier ones (the least recently used of three dropped first) for a fresh
// one; otherwise the current generation is taken over, its textures kept to
// be filled with the new colours.
void turn_to(PreparedFontTextures& r, const formats::BitmapFont& font, std::span<const std::uint8_t> palette,
             std::uint64_t frame) {
    if (!built_for(r.current, font, palette)) {
        const auto earlier = std::ranges::find_if(
            r.earlier, [&](const GlyphTextureGeneration& g) { return built_for(g, font, palette); });
        if (earlier != r.earlier.end()) {
            std::swap(*earlier, r.current);
        } else if (r.current.last_used == frame) {
            if (r.earlier.size() >= kEarlierGlyphGenerations)
                r.earlier.erase(std::ranges::min_element(r.earlier, {}, &GlyphTextureGeneration::last_used));
            r.earlier.push_back(std::move(r.current));
            r.current = new_prepared_font_textures(palette, frame).current;
        } else {
            for (std::size_t i = 0; i < r.current.fresh.size(); ++i)
                if (r.current.fresh[i]) {
                    if (r.current.kept.size() <= i) r.current.kept.resize(i + 1);
                    r.current.kept[i] = std::move(r.current.fresh[i]);
                    r.current.fresh[i].reset();
                }
            r.current.palette.assign(palette.begin(), palette.end());
        }
        std::ranges::copy(font.digest, r.current.font.begin());
    }
    r.current.last_used = frame;
}

// Whether the glyph's box is a texture's and its pixel bytes fill it exactly.
bool glyph_fits(const formats::FontGlyph& g) {
    const std::int32_t w = box_width(g), h = box_height(g);
    return w >= 1 && h >= 1 && w <= kGlyphTextureBound && h <= kGlyphTextureBound &&
           g.pixels.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// The glyph's pixels coloured; none unless it fits.
std::optional<ui::ColorImage> glyph_image(const formats::FontGlyph& g, std::span<const std::uint8_t> palette) {
    if (!glyph_fits(g)) return std::nullopt;
    const auto w = static_cast<std::size_t>(box_width(g)), h = static_cast<std::size_t>(box_height(g));
    ui::ColorImage image({w, h}, ui::Color32{0, 0, 0, 0});
    for (std::size_t i = 0; i < w * h; ++i) {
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
    // A pen that would wrap fails; an advance that would move it back is none.
    const auto advance = [&](std::int32_t by) { return !__builtin_add_overflow(pen, std::max(by, 0), &pen); };
    for (const char c : text) {
        const std::uint8_t entry = font.char_map[static_cast<unsigned char>(c)];
        if (entry == 0) {
            if (!advance(font.height / 5 + 1)) return fail(kGlyphBoundsText);
            continue;
        }
        if (entry - 1u >= font.glyphs.size()) return fail(kCharMapBeyondText);
        const formats::FontGlyph& g = font.glyphs[entry - 1u];
        const std::int32_t w = box_width(g), h = box_height(g);
        if (w >= 1 && h >= 1) run.placements.push_back({entry - 1u, pen, g.y0, w, h});
        if (!advance(w + 1)) return fail(kGlyphBoundsText);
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
    ui::Rect r{origin,
               {origin.x + static_cast<float>(std::max(run.extent_width, 0)),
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

PreparedFontTextures new_prepared_font_textures(std::span<const std::uint8_t> palette, std::uint64_t frame) {
    PreparedFontTextures r;
    r.current.palette.assign(palette.begin(), palette.end());
    r.current.last_used = frame;
    return r;
}

std::optional<PreparedFontTextures> prepared_font_textures(const ui::Context& ctx, std::uint32_t selector) {
    std::optional<PreparedFontTextures> out;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        out = values.get_value<PreparedFontTextures>(ui::Id::make(kGlyphTextureCacheKey, selector));
    });
    return out;
}

std::expected<ui::Rect, std::string> paint_prepared_glyphs(const ui::Painter& painter, const formats::BitmapFont& font,
                                                           std::uint32_t selector, const GlyphRun& run,
                                                           std::span<const std::uint8_t> colours, ui::Pos2 origin,
                                                           float scale) {
    // Each distinct glyph is checked once, before anything is made: its
    // colours against the table, its bytes against its box.
    std::vector<std::uint32_t> uses(font.glyphs.size(), 0);
    for (const GlyphPlacement& p : run.placements) {
        if (p.glyph >= font.glyphs.size()) return fail(kGlyphColourText);
        ++uses[p.glyph];
    }
    const std::size_t colour_count = colours.size() / 3;
    for (std::size_t g = 0; g < uses.size(); ++g) {
        if (uses[g] == 0) continue;
        for (const std::uint8_t v : font.glyphs[g].pixels)
            if (v != 0 && v - 1u >= colour_count) return fail(kGlyphColourText);
        if (!glyph_fits(font.glyphs[g])) return fail(kGlyphTextureBoundText);
    }
    const ui::Context& ctx = painter.ctx();
    const ui::Id id = ui::Id::make(kGlyphTextureCacheKey, selector);
    const std::uint64_t frame = ctx.cumulative_frame_nr();

    // The texture of every placed glyph, made or re-filled under the lock.
    std::vector<ui::TextureId> textures;
    textures.reserve(run.placements.size());
    bool admitted = true;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        PreparedFontTextures& record = values.value_or_insert_default<PreparedFontTextures>(id);
        turn_to(record, font, colours, frame);
        GlyphTextureGeneration& g = record.current;
        if (g.fresh.size() < font.glyphs.size()) g.fresh.resize(font.glyphs.size());
        for (const GlyphPlacement& p : run.placements) {
            std::optional<ui::TextureHandle>& slot = g.fresh[p.glyph];
            if (!slot) {
                auto image = glyph_image(font.glyphs[p.glyph], colours);
                if (!image) {
                    admitted = false;
                    return;
                }
                if (p.glyph < g.kept.size() && g.kept[p.glyph]) {
                    replace_texture(*g.kept[p.glyph], std::move(*image), kSharpSampling);
                    slot = std::move(g.kept[p.glyph]);
                    g.kept[p.glyph].reset();
                } else {
                    slot = upload_presentation_texture(
                        ctx, fmt::format("{}{}-{}", kGlyphTextureNamePrefix, selector, p.glyph),
                        ui::ImageData(std::move(*image)), kSharpSampling);
                }
            }
            textures.push_back(slot->id());
        }
    });
    if (!admitted) return fail(kGlyphTextureBoundText);

    // One mesh per glyph texture, its quads in run order, so a long label
    // costs a shape per distinct glyph.
    const ui::Pos2 at{origin.x - static_cast<float>(run.extent_width) * scale * 0.5f,
                      origin.y - static_cast<float>(run.extent_height) * scale * 0.5f};
    std::vector<std::int32_t> mesh_of(font.glyphs.size(), -1);
    std::vector<ui::Mesh> meshes;
    meshes.reserve(font.glyphs.size() < run.placements.size() ? font.glyphs.size() : run.placements.size());
    ui::Rect covered{at, at};
    for (std::size_t i = 0; i < run.placements.size(); ++i) {
        const GlyphPlacement& p = run.placements[i];
        const ui::Rect rect{{at.x + static_cast<float>(p.x) * scale, at.y + static_cast<float>(p.y) * scale},
                            {at.x + (static_cast<float>(p.x) + static_cast<float>(p.width)) * scale,
                             at.y + (static_cast<float>(p.y) + static_cast<float>(p.height)) * scale}};
        std::int32_t& m = mesh_of[p.glyph];
        if (m < 0) {
            m = static_cast<std::int32_t>(meshes.size());
            ui::Mesh& mesh = meshes.emplace_back();
            mesh.texture_id = textures[i];
            mesh.vertices.reserve(std::size_t{uses[p.glyph]} * 4);
            mesh.indices.reserve(std::size_t{uses[p.glyph]} * 6);
        }
        meshes[static_cast<std::size_t>(m)].add_rect_with_uv(rect, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
        covered = i == 0 ? rect : covered.union_with(rect);
    }
    for (ui::Mesh& mesh : meshes) painter.add(ui::Shape::mesh(std::move(mesh)));
    return covered;
}

std::expected<ui::Rect, std::string> prepare_glyph_textures(ui::Pos2 point, float scale, const GlyphRun& run,
                                                            const formats::BitmapFont& font, std::uint32_t role,
                                                            const ui::Painter& painter,
                                                            std::span<const std::uint8_t> palette) {
    return paint_prepared_glyphs(painter, font, role, run, palette, point, scale);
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
    const ui::Pos2 min{centre.x - static_cast<float>(width / 2) * scale,
                       centre.y - static_cast<float>(height / 2) * scale};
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
    const std::vector<std::uint8_t> palette =
        fade[0] == 0 && fade[1] == 0 ? font.palette : faded_palette(font.palette, level);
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
