// Original-font glyph runs and their painters. Glyph textures are made once
// per font role and palette and kept in the UI memory, so a label costs its
// quads after its first frame; a faded palette is its own cache entry.
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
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

// Lays out text as glyph placements, keeps the coloured glyph textures between frames, and paints
// runs as meshes, with or without a label box. A label goes through check_label, which maps and
// validates the text, then paint_label_box, then paint_prepared_glyphs, which finds or fills the
// textures and reuses a run painted before. The shared state is one PreparedFontTextures record
// per selector in the context's typed values, holding the texture generations and the painted
// runs. Placements and extents stay in source pixels until a painter applies the scale.
std::int32_t box_width(const formats::FontGlyph& g) { return std::int32_t{g.x1} - std::int32_t{g.x0}; }
std::int32_t box_height(const formats::FontGlyph& g) { return std::int32_t{g.y1} - std::int32_t{g.y0}; }

// Whether the generation was built for this font and palette.
bool built_for(const GlyphTextureGeneration& g, const formats::BitmapFont& font,
               std::span<const std::uint8_t> palette) {
    // Both are compared by content, so a palette rebuilt into a new buffer with the same bytes
    // still matches.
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
            // The swap leaves the number of earlier generations as it was and keeps the displaced
            // one findable, so labels that alternate between two palettes do not refill their
            // textures each time.
            std::swap(*earlier, r.current);
        } else if (r.current.last_used == frame) {
            // Shapes queued earlier in this frame still name the current textures, so refilling
            // those now would recolour text already painted. The generation is set aside instead,
            // after making room for it.
            if (r.earlier.size() >= kEarlierGlyphGenerations)
                r.earlier.erase(std::ranges::min_element(r.earlier, {}, &GlyphTextureGeneration::last_used));
            r.earlier.push_back(std::move(r.current));
            // Only the current generation of the new record is taken; the earlier generations and
            // painted runs of `r` stay.
            r.current = new_prepared_font_textures(palette, frame).current;
        } else {
            // Moving a handle from `fresh` to `kept` marks its glyph as needing new pixels while
            // its texture stays alive for reuse. A glyph with no fresh texture leaves its kept
            // entry alone, so a handle left from an earlier change survives.
            for (std::size_t i = 0; i < r.current.fresh.size(); ++i)
                if (r.current.fresh[i]) {
                    if (r.current.kept.size() <= i) r.current.kept.resize(i + 1);
                    r.current.kept[i] = std::move(r.current.fresh[i]);
                    // A moved-from optional still holds a value. Without the reset the slot would
                    // look filled, and the painter would use an emptied handle.
                    r.current.fresh[i].reset();
                }
            r.current.palette.assign(palette.begin(), palette.end());
        }
        // This serves the two branches that build or take over a generation; after a swap it
        // writes the digest that is already there.
        std::ranges::copy(font.digest, r.current.font.begin());
    }
    // Set last, because the branches above compare the previous value with this frame.
    r.current.last_used = frame;
}

// Whether the glyph's box is a texture's and its pixel bytes fill it exactly.
bool glyph_fits(const formats::FontGlyph& g) {
    // The sides come from corner differences and may be zero or negative, so they are tested
    // before the casts in the pixel count.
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
        // Pixel values count colours from 1: value 3 reads palette bytes 6, 7 and 8. There is no
        // range check here, so the caller must first have compared the glyph's largest pixel with
        // the colour count.
        const std::size_t c = (p - 1u) * 3u;
        image.pixels[i] = ui::Color32::from_rgb(palette[c], palette[c + 1], palette[c + 2]);
    }
    return image;
}

bool finite(float v) { return std::isfinite(v); }

// An empty or wholly transparent glyph gives 0, which passes against a palette of any size.
std::uint8_t largest_pixel(const formats::FontGlyph& g) {
    std::uint8_t m = 0;
    for (const std::uint8_t v : g.pixels) m = std::max(m, v);
    return m;
}

// The placements are compared as bytes: five 32-bit fields, no padding.
static_assert(sizeof(GlyphPlacement) == 20 && std::has_unique_object_representations_v<GlyphPlacement>);

// The run's quads, one mesh per distinct glyph in the order the glyphs first
// appear, each mesh's quads in run order: the corners and indices of
// `Mesh::add_rect_with_uv` with UV (0, 0)–(1, 1), written into meshes sized
// beforehand. Returns the rectangle the quads cover.
PaintedGlyphRun paint_glyph_quads(const GlyphRun& run, std::span<const std::uint32_t> uses, std::size_t distinct,
                                  std::span<const ui::TextureId> texture_of, ui::Pos2 origin, float scale) {
    // The origin is the centre of the run's extent, not its corner: an extent of 40 × 10 at scale
    // 2 around (100, 50) starts at (60, 40).
    const ui::Pos2 at{origin.x - static_cast<float>(run.extent_width) * scale * 0.5f,
                      origin.y - static_cast<float>(run.extent_height) * scale * 0.5f};
    struct Filling {
        ui::Vertex* vertex;
        std::uint32_t* index;
        std::uint32_t base;
    };
    // Indexed by glyph number; -1 marks a glyph that has no mesh yet.
    std::vector<std::int32_t> mesh_of(uses.size(), -1);
    std::vector<ui::Mesh> meshes;
    std::vector<Filling> filling;
    meshes.reserve(distinct);
    filling.reserve(distinct);
    const ui::Color32 white = ui::Color32::kWhite;
    ui::Rect covered{at, at};
    bool first = true;
    for (const GlyphPlacement& p : run.placements) {
        std::int32_t& m = mesh_of[p.glyph];
        if (m < 0) {
            m = static_cast<std::int32_t>(meshes.size());
            ui::Mesh& mesh = meshes.emplace_back();
            mesh.texture_id = texture_of[p.glyph];
            // The buffers get their final size here and are then filled through raw pointers.
            // `uses` must therefore hold the counts of this same run: a lower count would make the
            // writes below run past the end, a higher one would leave zeroed quads.
            mesh.vertices.resize(std::size_t{uses[p.glyph]} * 4);
            mesh.indices.resize(std::size_t{uses[p.glyph]} * 6);
            filling.push_back({mesh.vertices.data(), mesh.indices.data(), 0});
        }
        const float x0 = at.x + static_cast<float>(p.x) * scale, y0 = at.y + static_cast<float>(p.y) * scale;
        const float x1 = at.x + (static_cast<float>(p.x) + static_cast<float>(p.width)) * scale;
        const float y1 = at.y + (static_cast<float>(p.y) + static_cast<float>(p.height)) * scale;
        Filling& f = filling[static_cast<std::size_t>(m)];
        f.vertex[0] = {{x0, y0}, {0, 0}, white};
        f.vertex[1] = {{x1, y0}, {1, 0}, white};
        f.vertex[2] = {{x1, y1}, {1, 1}, white};
        f.vertex[3] = {{x0, y1}, {0, 1}, white};
        // Each quad adds four vertices, so the third quad of a mesh has base 8 and the indices 8,
        // 9, 10 and 8, 10, 11.
        const std::uint32_t b = f.base;
        f.index[0] = b;
        f.index[1] = b + 1;
        f.index[2] = b + 2;
        f.index[3] = b;
        f.index[4] = b + 2;
        f.index[5] = b + 3;
        f.vertex += 4;
        f.index += 6;
        f.base += 4;
        const ui::Rect quad{{x0, y0}, {x1, y1}};
        // The first quad replaces the starting point, which would otherwise stretch the bounds to
        // the run's corner. A run without placements returns that point as an empty rectangle.
        covered = first ? quad : covered.union_with(quad);
        first = false;
    }
    // Copies of the placements and textures are kept so that painted_from can compare them in
    // later frames. The last-used frame starts at 0 and is set by the caller.
    PaintedGlyphRun painted{run.placements, run.extent_width, run.extent_height, origin, scale,
                            std::vector<ui::TextureId>(texture_of.begin(), texture_of.end()), {}, covered, 0};
    painted.meshes.reserve(meshes.size());
    // Shared ownership of constant meshes lets the cache and the painter's shapes use the same
    // vertices without copying them.
    for (ui::Mesh& mesh : meshes) painted.meshes.push_back(std::make_shared<const ui::Mesh>(std::move(mesh)));
    return painted;
}

// Whether the entry was painted from this run at this origin and scale with
// these textures: placements compared byte for byte, floats bit for bit.
bool painted_from(const PaintedGlyphRun& p, const GlyphRun& run, std::span<const ui::TextureId> textures,
                  ui::Pos2 origin, float scale) {
    // The cheap comparisons come first and the placement bytes last. Comparing bits means 0.0 and
    // -0.0 count as different, which costs a rebuild at most, while a not-a-number equals itself.
    // Colours are not compared: the vertices are white and the texture alone carries the colour,
    // so a texture refilled under the same id can still serve the old meshes.
    return p.extent_width == run.extent_width && p.extent_height == run.extent_height &&
           std::bit_cast<std::uint32_t>(p.scale) == std::bit_cast<std::uint32_t>(scale) &&
           std::bit_cast<std::uint64_t>(p.origin) == std::bit_cast<std::uint64_t>(origin) &&
           p.placements.size() == run.placements.size() && std::ranges::equal(p.textures, textures) &&
           (run.placements.empty() || std::memcmp(p.placements.data(), run.placements.data(),
                                                  run.placements.size() * sizeof(GlyphPlacement)) == 0);
}

std::optional<PaintedGlyphRun> find_painted_run(PreparedFontTextures& record, const GlyphRun& run,
                                                std::span<const ui::TextureId> textures, ui::Pos2 origin, float scale,
                                                std::uint64_t frame) {
    for (PaintedGlyphRun& p : record.painted)
        if (painted_from(p, run, textures, origin, scale)) {
            // Marks the run as in view, so that keep_painted_run does not drop it as stale.
            p.last_used = frame;
            // The result carries shared meshes but leaves placements and textures empty, since
            // only the stored entry is needed for comparing. It is a copy, so it stays valid after
            // the record is released.
            return PaintedGlyphRun{{}, p.extent_width, p.extent_height, p.origin, p.scale, {}, p.meshes, p.covered,
                                   frame};
        }
    return std::nullopt;
}

// In frame 10, runs last used in 9 or 10 stay and those from 8 or before go. If the list is still
// full, the least recently used run makes way before the new one is added, which holds the list to
// its limit.
void keep_painted_run(PreparedFontTextures& record, PaintedGlyphRun painted, std::uint64_t frame) {
    // Runs not painted in this frame or the one before are gone from view.
    std::erase_if(record.painted, [&](const PaintedGlyphRun& p) { return p.last_used + 1 < frame; });
    if (record.painted.size() >= kPaintedGlyphRuns)
        record.painted.erase(std::ranges::min_element(record.painted, {}, &PaintedGlyphRun::last_used));
    record.painted.push_back(std::move(painted));
}

}  // namespace

std::expected<GlyphRun, std::string> map_font_glyphs(const formats::BitmapFont& font, std::string_view text) {
    // Text ends at the first NUL, and the length limit applies to what is left, so bytes after a
    // NUL can neither be drawn nor make the text too long.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > kMaxLabelTextBytes) return fail(kFontTextTooLongText);
    GlyphRun run;
    std::int32_t pen = 0;
    // A pen that would wrap fails; an advance that would move it back is none.
    const auto advance = [&](std::int32_t by) { return !__builtin_add_overflow(pen, std::max(by, 0), &pen); };
    for (const char c : text) {
        // The cast keeps bytes above 127 from becoming negative indices where char is signed. An
        // entry of 0 means no glyph; other entries count glyphs from 1.
        const std::uint8_t entry = font.char_map[static_cast<unsigned char>(c)];
        if (entry == 0) {
            // A character without a glyph becomes a space whose width follows the font: a height
            // of 12 moves the pen by 12 / 5 + 1 = 3.
            if (!advance(font.height / 5 + 1)) return fail(kGlyphBoundsText);
            continue;
        }
        if (entry - 1u >= font.glyphs.size()) return fail(kCharMapBeyondText);
        const formats::FontGlyph& g = font.glyphs[entry - 1u];
        const std::int32_t w = box_width(g), h = box_height(g);
        // A glyph without area gets no quad but still reaches the advance below. Its x0 counts
        // only towards the width, so the quad starts at the pen itself, while y0 does place it
        // vertically.
        if (w >= 1 && h >= 1) run.placements.push_back({entry - 1u, pen, g.y0, w, h});
        // One blank pixel follows each glyph: widths of 5 and 7 are placed at 0 and 6 and leave
        // the pen at 14, so the extent includes the gap after the last glyph.
        if (!advance(w + 1)) return fail(kGlyphBoundsText);
    }
    run.extent_width = pen;
    run.extent_height = font.height;
    return run;
}

// Adds the demands of a label to the plain mapping: something to draw, and glyphs within both size
// limits.
std::expected<GlyphRun, std::string> map_label_glyphs(const formats::BitmapFont& font, std::string_view text,
                                                      std::uint64_t max_side) {
    auto mapped = map_font_glyphs(font, text);
    if (!mapped) return mapped;
    GlyphRun& run = *mapped;
    // Empty text, or text made only of spaces or glyphs without area, is an error here, though
    // map_font_glyphs accepts it.
    if (run.placements.empty()) return fail(kNoDrawableGlyphText);
    // The whole run is held to the fixed bound before the device limit is looked at, so a run that
    // breaks both reports the fixed bound whichever glyph comes first.
    for (const GlyphPlacement& p : run.placements)
        if (p.width > kGlyphTextureBound || p.height > kGlyphTextureBound) return fail(kGlyphTextureBoundText);
    for (const GlyphPlacement& p : run.placements)
        if (static_cast<std::uint64_t>(p.width) > max_side || static_cast<std::uint64_t>(p.height) > max_side)
            return fail(kGlyphDeviceText);
    return mapped;
}

// Makes no texture despite the name: it maps the text, taking the context's largest texture side
// as the device limit.
std::expected<GlyphRun, std::string> original_glyph_texture(const ui::Context& ctx, const formats::BitmapFont& font,
                                                            std::string_view text) {
    return map_label_glyphs(font, text, ctx.max_texture_side());
}

// Works at scale 1. It starts from the run's extent and widens it by glyphs that stick out: an
// extent of 40 × 10 around (100, 50) spans y 45 to 55, and a glyph placed at y -2 moves the top to
// 43.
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

// A pixel value v needs at least v colours, and 0 is transparent and needs none. A placement that
// names a glyph outside the font also gives false.
bool glyph_pixels_in_palette(const formats::BitmapFont& font, const GlyphRun& run, std::size_t colours) {
    for (const GlyphPlacement& p : run.placements) {
        if (p.glyph >= font.glyphs.size()) return false;
        for (const std::uint8_t v : font.glyphs[p.glyph].pixels)
            if (v != 0 && v - 1u >= colours) return false;
    }
    return true;
}

// Makes no textures and leaves the font digest unset; turn_to fills in the digest after taking the
// generation from here.
PreparedFontTextures new_prepared_font_textures(std::span<const std::uint8_t> palette, std::uint64_t frame) {
    PreparedFontTextures r;
    r.current.palette.assign(palette.begin(), palette.end());
    r.current.last_used = frame;
    return r;
}

// Returns a copy of the selector's record, so changes to it do not reach the cache. The optional
// is empty when the lookup finds no record.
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
    std::vector<std::uint32_t> distinct;  // in the order the glyphs first appear
    for (const GlyphPlacement& p : run.placements) {
        if (p.glyph >= font.glyphs.size()) return fail(kGlyphColourText);
        // The old count is 0 only at a glyph's first appearance, so `distinct` lists it once while
        // `uses` goes on counting for the mesh sizes.
        if (uses[p.glyph]++ == 0) distinct.push_back(p.glyph);
    }
    const std::size_t colour_count = colours.size() / 3;
    for (const std::uint32_t g : distinct) {
        // A nonzero value v selects colour v − 1: every value at most the count.
        if (largest_pixel(font.glyphs[g]) > colour_count) return fail(kGlyphColourText);
        if (!glyph_fits(font.glyphs[g])) return fail(kGlyphTextureBoundText);
    }
    const ui::Context& ctx = painter.ctx();
    const ui::Id id = ui::Id::make(kGlyphTextureCacheKey, selector);
    const std::uint64_t frame = ctx.cumulative_frame_nr();

    // The texture of every distinct glyph, made or re-filled under the lock
    // in the order the glyphs first appear.
    std::vector<ui::TextureId> texture_of(font.glyphs.size());
    // The callback's own return cannot carry the failure out, so this flag does.
    bool admitted = true;
    std::optional<PaintedGlyphRun> hit;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        PreparedFontTextures& record = values.value_or_insert_default<PreparedFontTextures>(id);
        // Must come before the slots are read, since it decides which generation is current and
        // which of its slots are empty.
        turn_to(record, font, colours, frame);
        GlyphTextureGeneration& g = record.current;
        // Grows only: slots are numbered by glyph, and a generation taken over from a larger font
        // keeps its extra ones.
        if (g.fresh.size() < font.glyphs.size()) g.fresh.resize(font.glyphs.size());
        for (const std::uint32_t glyph : distinct) {
            std::optional<ui::TextureHandle>& slot = g.fresh[glyph];
            if (!slot) {
                auto image = glyph_image(font.glyphs[glyph], colours);
                if (!image) {
                    admitted = false;
                    return;
                }
                // Refilling a kept texture avoids creating another and keeps its id. The kept slot
                // is then reset for the same reason as in turn_to: a moved-from optional would
                // still look filled.
                if (glyph < g.kept.size() && g.kept[glyph]) {
                    replace_texture(*g.kept[glyph], std::move(*image), kSharpSampling);
                    slot = std::move(g.kept[glyph]);
                    g.kept[glyph].reset();
                } else {
                    slot = upload_presentation_texture(
                        ctx, fmt::format("{}{}-{}", kGlyphTextureNamePrefix, selector, glyph),
                        ui::ImageData(std::move(*image)), kSharpSampling);
                }
            }
            texture_of[glyph] = slot->id();
        }
        // Can only be asked once `texture_of` is complete, because the texture ids are part of
        // what makes a run the same.
        hit = find_painted_run(record, run, texture_of, origin, scale, frame);
    });
    if (!admitted) return fail(kGlyphTextureBoundText);
    if (hit) {
        for (const auto& mesh : hit->meshes) painter.add(ui::Shape{ui::Shape::Mesh{mesh}});
        return hit->covered;
    }
    // The meshes are built and queued outside the typed-values callback, which is entered again
    // below only to store the run.
    PaintedGlyphRun painted = paint_glyph_quads(run, uses, distinct.size(), texture_of, origin, scale);
    for (const auto& mesh : painted.meshes) painter.add(ui::Shape{ui::Shape::Mesh{mesh}});
    // Read before `painted` is moved into the cache.
    const ui::Rect covered = painted.covered;
    painted.last_used = frame;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // The record is looked up again by id, so no reference to it is held between the two
        // callbacks.
        keep_painted_run(values.value_or_insert_default<PreparedFontTextures>(id), std::move(painted), frame);
    });
    return covered;
}

// Paints as well as prepares: it only reorders its arguments for paint_prepared_glyphs, and
// `point` becomes the centre of the run.
std::expected<ui::Rect, std::string> prepare_glyph_textures(ui::Pos2 point, float scale, const GlyphRun& run,
                                                            const formats::BitmapFont& font, std::uint32_t role,
                                                            const ui::Painter& painter,
                                                            std::span<const std::uint8_t> palette) {
    return paint_prepared_glyphs(painter, font, role, run, palette, point, scale);
}

namespace {

// A label's run and its box in source pixels, after the checks of a glyph
// text in their order.
struct CheckedLabel {
    GlyphRun run;
    // The box after cropping. The run itself stays whole, and the clip rectangle set by the
    // callers cuts off what does not fit.
    std::int32_t width = 0, height = 0;
};

// Runs every check before anything is painted. When several fail, the order here decides which
// text the caller gets.
std::expected<CheckedLabel, std::string> check_label(const ui::Context& ctx, const formats::BitmapFont& font,
                                                     std::uint32_t selector, std::string_view text, float scale,
                                                     const GlyphBoxStyle& style) {
    if (style.palette.size() != font.palette.size()) return fail(kGlyphPaletteLengthText);
    // Finite and above zero: a zero or negative scale would collapse or flip the quads.
    if (!finite(scale) || !(scale > 0.0f)) return fail(kGlyphBoundsText);
    if (style.max_width < 1 || style.max_width > 4096 || style.max_height < 1 || style.max_height > 4096)
        return fail(kGlyphBoundsText);
    if (selector < 7 || selector > 27) return fail(kFontSelectorText);
    auto run = original_glyph_texture(ctx, font, text);
    if (!run) return std::unexpected(std::move(run.error()));
    if (!glyph_pixels_in_palette(font, *run, style.palette.size() / 3)) return fail(kGlyphColourText);
    // A frame adds 4 pixels on each side and every box one more: an extent of 40 wants 49 with a
    // frame and 41 without. With a maximum of 48 the framed box is cropped to 48. The sum is taken
    // in 64 bits so that a long run cannot overflow it.
    const std::int64_t wanted = std::int64_t{run->extent_width} + (style.frame ? 8 : 0) + 1;
    const std::int64_t width = std::min<std::int64_t>(wanted, style.max_width);
    const std::int64_t height = std::min<std::int64_t>(std::int64_t{run->extent_height} + 1, style.max_height);
    // Only the height can fail here. The pen never moves back, so the wanted width is at least 1,
    // but a font with a negative height gives a box height below 1.
    if (width < 1 || height < 1) return fail(kGlyphCropText);
    return CheckedLabel{std::move(*run), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// The backdrop and the frame of a w × h box at `min`, as one mesh. With a
// frame the corners are rounded: the backdrop leaves out the four corner
// pixels, the frame's edges stop short of them and one pixel diagonally
// inside each corner closes the curve.
void paint_label_box(const ui::Painter& painter, ui::Pos2 min, float scale, const GlyphBoxStyle& style,
                     std::int32_t w, std::int32_t h) {
    ui::Mesh solid;
    if (style.backdrop) {
        const ui::Color32 c = style.backdrop_colour;
        if (!style.frame) {
            add_glyph_rect_unsigned(solid, min, scale, c, 0, 0, w, h);
        } else {
            // Three strips leave the corners open: a 10 × 5 box gets 8 × 1 at (1, 0), 10 × 3 at
            // (0, 1) and 8 × 1 at (1, 4). In very small boxes some sizes fall to zero or below,
            // and add_solid_rect drops those.
            add_glyph_rect_unsigned(solid, min, scale, c, 1, 0, w - 2, 1);
            add_glyph_rect_unsigned(solid, min, scale, c, 0, 1, w, h - 2);
            // In a box one pixel high the bottom row is the top row, and painting it twice would
            // blend a translucent colour twice.
            if (h >= 2) add_glyph_rect_unsigned(solid, min, scale, c, 1, h - 1, w - 2, 1);
        }
    }
    // Added to the mesh after the backdrop, so the frame's triangles lie over it.
    if (style.frame) {
        const ui::Color32 c = style.frame_colour;
        add_glyph_rect(solid, min, scale, c, 1, 0, w - 2, 1);
        if (h >= 2) add_glyph_rect(solid, min, scale, c, 1, h - 1, w - 2, 1);
        add_glyph_rect(solid, min, scale, c, 0, 1, 1, h - 2);
        if (w >= 2) add_glyph_rect(solid, min, scale, c, w - 1, 1, 1, h - 2);
        // The inner corner pixels, each once, where the box has an inside.
        if (w >= 3 && h >= 3) {
            // At a width or height of 3 both inner positions are 1, and the loops below then run
            // once on that axis instead of painting the same pixel twice.
            const std::int32_t xs[2] = {1, w - 2}, ys[2] = {1, h - 2};
            for (int j = 0; j < (ys[1] != ys[0] ? 2 : 1); ++j)
                for (int i = 0; i < (xs[1] != xs[0] ? 2 : 1); ++i)
                    add_glyph_rect(solid, min, scale, c, xs[i], ys[j], 1, 1);
        }
    }
    if (!solid.vertices.empty()) painter.add(ui::Shape::mesh(std::move(solid)));
}

ui::Rect box_rect(ui::Pos2 min, float scale, std::int32_t w, std::int32_t h) {
    return {min, {min.x + static_cast<float>(w) * scale, min.y + static_cast<float>(h) * scale}};
}

}  // namespace

// `position` is the top left corner of the box, and the returned rectangle is the box, not the
// area the glyphs cover.
std::expected<ui::Rect, std::string> paint_glyph_text(const ui::Painter& painter, const formats::BitmapFont& font,
                                                      std::uint32_t selector, std::string_view text,
                                                      ui::Pos2 position, float scale, const GlyphBoxStyle& style) {
    auto label = check_label(painter.ctx(), font, selector, text, scale, style);
    if (!label) return std::unexpected(std::move(label.error()));
    const ui::Rect box = box_rect(position, scale, label->width, label->height);
    // Queued before the glyphs so that it lies beneath them. If glyph painting then fails, the box
    // has already been added.
    paint_label_box(painter, position, scale, style, label->width, label->height);
    // The glyph painter centres the run on its origin: half the run's size
    // from the corner where the run starts.
    const GlyphRun& run = label->run;
    const float inset = style.frame ? 4.0f : 0.0f;
    // With a frame, scale 2 and an extent of 40 × 10, a box at (0, 0) puts the centre at ((4 + 20)
    // × 2, 5 × 2) = (48, 10).
    const ui::Pos2 at{position.x + (inset + static_cast<float>(run.extent_width) * 0.5f) * scale,
                      position.y + static_cast<float>(run.extent_height) * 0.5f * scale};
    auto painted = paint_prepared_glyphs(painter.with_clip_rect(box), font, selector, run, style.palette, at, scale);
    if (!painted) return std::unexpected(std::move(painted.error()));
    return box;
}

// Differs from paint_glyph_text in its anchor: the box is laid out around `centre`, and when it is
// cropped the run stays centred and may lose pixels on both sides.
std::expected<ui::Rect, std::string> paint_centred_glyph_text(const ui::Painter& painter,
                                                              const formats::BitmapFont& font, std::uint32_t role,
                                                              std::string_view text, ui::Pos2 centre, float scale,
                                                              const GlyphBoxStyle& style) {
    auto label = check_label(painter.ctx(), font, role, text, scale, style);
    if (!label) return std::unexpected(std::move(label.error()));
    // Half sizes rounded down put the box's odd pixel right of and below the centre.
    const ui::Pos2 min{centre.x - static_cast<float>(label->width / 2) * scale,
                       centre.y - static_cast<float>(label->height / 2) * scale};
    const ui::Rect box = box_rect(min, scale, label->width, label->height);
    paint_label_box(painter, min, scale, style, label->width, label->height);
    const ui::Pos2 at{centre.x + (style.frame ? 4.0f * scale : 0.0f), centre.y};
    auto painted = prepare_glyph_textures(at, scale, label->run, font, role, painter.with_clip_rect(box), style.palette);
    if (!painted) return std::unexpected(std::move(painted.error()));
    return box;
}

namespace {

void add_solid_rect(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, float x, std::int32_t y,
                    std::int32_t width, std::int32_t height) {
    // The box painter relies on this: it passes sizes such as w - 2 without testing them first.
    if (width < 1 || height <= 0) return;
    const ui::Pos2 min{origin.x + x * scale, origin.y + static_cast<float>(y) * scale};
    const ui::Pos2 max{min.x + static_cast<float>(width) * scale, min.y + static_cast<float>(height) * scale};
    // Both UV corners are the same point, so the texture cannot vary across the rectangle.
    mesh.add_rect_with_uv({min, max}, ui::Rect{{0, 0}, {0, 0}}, colour);
}

}  // namespace

void add_glyph_rect(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height) {
    add_solid_rect(mesh, origin, scale, colour, static_cast<float>(x), y, width, height);
}

// Differs from add_glyph_rect only for a negative x, which wraps to a huge value here and lands
// far to the right instead of to the left. paint_label_box passes only 0 and 1, where the two
// agree.
void add_glyph_rect_unsigned(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, std::uint32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height) {
    add_solid_rect(mesh, origin, scale, colour, static_cast<float>(x), y, width, height);
}

std::vector<std::uint8_t> faded_palette(std::span<const std::uint8_t> palette, std::int32_t level) {
    const std::int64_t f = std::clamp<std::int64_t>(level, 0, 65536);
    std::vector<std::uint8_t> out(palette.begin(), palette.end());
    // The loss is rounded up: at level 32768 a byte of 255 loses 128 and becomes 127. Level 0
    // returns the same bytes, and level 65536 makes all of them 0.
    for (std::uint8_t& c : out) c = static_cast<std::uint8_t>(c - (c * f + 65535) / 65536);
    return out;
}

std::uint8_t faded_frame_grey(std::int32_t level) {
    const std::int64_t f = std::clamp<std::int64_t>(level, 0, 65536);
    // The palette's fading rule applied to one grey, so frame and text darken together: 157 at
    // level 0, 78 at 32768 and 0 at 65536.
    return static_cast<std::uint8_t>(157 - (157 * f + 65535) / 65536);
}

// `health_only` matters only to the name tag and the crop sizes only to the crop box. A crop size
// of 0 is passed on as it is, and check_label then refuses the label.
FadedLabelLimits faded_label_limits(FadedLabelVariant variant, bool health_only, std::uint32_t line_height,
                                    std::uint32_t crop_width, std::uint32_t crop_height) {
    switch (variant) {
        case FadedLabelVariant::NameTag: return {health_only ? 48u : 256u, line_height};
        case FadedLabelVariant::FixedNarrow: return {48u, line_height};
        case FadedLabelVariant::CropBox: return {crop_width, crop_height};
    }
    // Reached only by a value outside the listed variants; 1 × 1 is the smallest limit check_label
    // accepts.
    return {1, 1};
}

std::uint32_t faded_label_line_height(const TeamFonts& fonts) {
    const TeamFontEntry* white = fonts.entry(15);
    if (!white || !white->font) return 1;
    // The extra pixel matches the one check_label adds to the run's height: a font height of 10
    // gives 11 in both places, so a label in a font no taller than this one keeps its full height.
    return static_cast<std::uint32_t>(std::max<std::int32_t>(white->font->height + 1, 1));
}

// Only fade[0] sets the level; fade[1] merely takes part in the test for an unfaded palette. The
// backdrop stays black at every level.
std::expected<ui::Rect, std::string> paint_faded_label(const ui::Painter& painter, const formats::BitmapFont& font,
                                                       std::string_view text, std::uint32_t role, ui::Pos2 centre,
                                                       float scale, std::array<std::int32_t, 2> fade,
                                                       FadedLabelLimits limits) {
    const std::int32_t level = std::clamp(fade[0], 0, 65536);
    // Level 0 yields the same bytes on either branch, so the texture cache, which compares
    // palettes by content, treats both as one. A level that changes any byte is a different
    // palette to turn_to.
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
    return paint_centred_glyph_text(painter, font, role, text, centre, scale, style);
}

}  // namespace kx::client::hotseat_match::presentation
