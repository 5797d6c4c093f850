// Original-font text over the match: a label's bytes mapped to a checked
// glyph run, the glyph run painted from cached glyph textures, the boxed
// glyph text with its backdrop and frame, and the faded label that world
// paint draws over revivo, health notices and moving texts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Painter;
struct Mesh;
}  // namespace kx::ui
namespace kx::formats {
struct BitmapFont;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kFontTextTooLongText = "Font text exceeds its bounded byte length.";
inline constexpr std::string_view kCharMapBeyondText = "Font character map refers beyond its glyph table.";
inline constexpr std::string_view kNoDrawableGlyphText = "No drawable glyph is mapped for this label.";
inline constexpr std::string_view kGlyphTextureBoundText = "Original glyph exceeds the presentation texture bound.";
inline constexpr std::string_view kGlyphDeviceText =
    "The graphics device cannot display the original font glyph extent.";
inline constexpr std::string_view kGlyphColourText = "Font glyph index has no registered source colour.";
inline constexpr std::string_view kGlyphPaletteLengthText =
    "Font presentation colours must match the prepared source palette length.";
inline constexpr std::string_view kGlyphBoundsText = "The source text-cache presentation bounds are invalid.";
inline constexpr std::string_view kFontSelectorText = "Unproved original font selector.";
inline constexpr std::string_view kGlyphCropText = "The source text-cache crop is empty.";
inline constexpr std::string_view kGlyphTextureCacheKey = "round67-prepared-font-textures";
inline constexpr std::string_view kGlyphTextureNamePrefix = "original-label-";
inline constexpr std::size_t kEarlierGlyphGenerations = 3;
inline constexpr std::size_t kMaxLabelTextBytes = 512;
inline constexpr std::int32_t kGlyphTextureBound = 4096;

struct GlyphPlacement {
    std::uint32_t glyph = 0;  // index into the font's glyph table
    std::int32_t x = 0;       // pen position of the left edge
    std::uint32_t y = 0;      // top row of the glyph's box in the font
    std::int32_t width = 0, height = 0;
};

struct GlyphRun {
    std::vector<GlyphPlacement> placements;
    std::int32_t extent_width = 0;   // the pen after the last byte
    std::int32_t extent_height = 0;  // the font height
};

// One prepared font of a font role; its ink palette is the font's own.
struct TeamFontEntry {
    std::shared_ptr<const formats::BitmapFont> font;
};

// The seven team font roles 9 to 15, each with its entry or the note on why
// it is missing.
struct TeamFonts {
    std::array<std::optional<TeamFontEntry>, 7> entries;
    std::array<std::optional<std::string>, 7> notes;

    const TeamFontEntry* entry(std::uint32_t role) const {
        return role >= 9 && role <= 15 && entries[role - 9] ? &*entries[role - 9] : nullptr;
    }
    const std::string* note(std::uint32_t role) const {
        return role >= 9 && role <= 15 && notes[role - 9] ? &*notes[role - 9] : nullptr;
    }
};

// The box `paint_glyph_text` paints the text in.
struct GlyphBoxStyle {
    std::uint32_t max_width = 1, max_height = 1;  // 1 to 4096
    bool backdrop = false;
    ui::Color32 backdrop_colour = ui::Color32::kBlack;
    bool frame = false;
    ui::Color32 frame_colour = ui::Color32::kBlack;
    std::span<const std::uint8_t> palette;  // three bytes a colour, as many as the font has
};

// The text (up to its first NUL) mapped through the font's character map,
// with no check on what it places.
[[nodiscard]] std::expected<GlyphRun, std::string> map_font_glyphs(const formats::BitmapFont& font,
                                                                   std::string_view text);
// The same, checked to place a glyph and checked against
// the texture bound and the device's largest texture side.
[[nodiscard]] std::expected<GlyphRun, std::string> map_label_glyphs(const formats::BitmapFont& font,
                                                                    std::string_view text, std::uint64_t max_side);
[[nodiscard]] std::expected<GlyphRun, std::string> original_glyph_texture(const ui::Context& ctx,
                                                                          const formats::BitmapFont& font,
                                                                          std::string_view text);

// The screen rectangle the run covers when centred on `centre`.
ui::Rect centered_points_bounds(const GlyphRun& run, ui::Pos2 centre);

// Whether every nonzero pixel of every placed glyph names one of the
// `colours` source colours.
bool glyph_pixels_in_palette(const formats::BitmapFont& font, const GlyphRun& run, std::size_t colours);

// One palette's glyph textures of a font selector: by glyph index the
// textures up to date, and the handles kept from an earlier palette whose
// pixels are replaced when their glyph is next drawn.
struct GlyphTextureGeneration {
    std::vector<std::uint8_t> palette;
    std::array<std::uint8_t, 32> font{};  // the digest of the font the glyphs come from
    std::vector<std::optional<ui::TextureHandle>> fresh;
    std::vector<std::optional<ui::TextureHandle>> kept;
    std::uint64_t last_used = 0;  // the UI frame
};
// The glyph textures of one font selector, kept in the UI memory under
// "round67-prepared-font-textures" and the selector: the current palette's
// generation and at most three earlier ones, so that palettes used in one
// frame each keep theirs.
// The quads of a run painted lately, by what they were made from: the
// run, its origin and scale and the texture of each glyph.
struct PaintedGlyphRun {
    std::vector<GlyphPlacement> placements;
    std::int32_t extent_width = 0, extent_height = 0;
    ui::Pos2 origin;
    float scale = 0.0f;
    std::vector<ui::TextureId> textures;  // by glyph index
    std::vector<std::shared_ptr<const ui::Mesh>> meshes;
    ui::Rect covered;
    std::uint64_t last_used = 0;  // the UI frame
};
inline constexpr std::size_t kPaintedGlyphRuns = 16;
struct PreparedFontTextures {
    GlyphTextureGeneration current;
    std::vector<GlyphTextureGeneration> earlier;
    // Labels that stay put are painted again from these; at most
    // kPaintedGlyphRuns, the least recently used dropped first.
    std::vector<PaintedGlyphRun> painted;
};
PreparedFontTextures new_prepared_font_textures(std::span<const std::uint8_t> palette, std::uint64_t frame);
// A copy of the selector's record; none before its first glyph was painted.
std::optional<PreparedFontTextures> prepared_font_textures(const ui::Context& ctx, std::uint32_t selector);

// Paints the run centred on `origin` at `scale`, each glyph from the
// selector's texture of it in `colours` (RGB triples selected by pixel
// values 1, 2, 3 ...); returns the covered rectangle.
[[nodiscard]] std::expected<ui::Rect, std::string> paint_prepared_glyphs(const ui::Painter& painter,
                                                                         const formats::BitmapFont& font,
                                                                         std::uint32_t selector, const GlyphRun& run,
                                                                         std::span<const std::uint8_t> colours,
                                                                         ui::Pos2 origin, float scale);

// Paints the run centred on `point` at `scale`, each glyph from its cached
// texture in `palette`; returns the covered rectangle.
[[nodiscard]] std::expected<ui::Rect, std::string> prepare_glyph_textures(
    ui::Pos2 point, float scale, const GlyphRun& run, const formats::BitmapFont& font, std::uint32_t role,
    const ui::Painter& painter, std::span<const std::uint8_t> palette);

// Original-font text in its label box with the box's top-left corner at
// `position`: the run's advance (plus 8 with a frame) plus 1 wide and the
// font height plus 1 high, each cut to the style's bounds, in source pixels
// of `scale` points; a framed box has rounded corners and its text starts 4
// pixels in. Every check runs before anything is painted; returns the box.
[[nodiscard]] std::expected<ui::Rect, std::string> paint_glyph_text(const ui::Painter& painter,
                                                                    const formats::BitmapFont& font,
                                                                    std::uint32_t selector, std::string_view text,
                                                                    ui::Pos2 position, float scale,
                                                                    const GlyphBoxStyle& style);
// The same box centred on `centre` (half sizes rounded down), with the run
// centred on `centre`, 4 pixels further right with a frame: the HUD's and
// world paint's labels.
[[nodiscard]] std::expected<ui::Rect, std::string> paint_centred_glyph_text(const ui::Painter& painter,
                                                                            const formats::BitmapFont& font,
                                                                            std::uint32_t role, std::string_view text,
                                                                            ui::Pos2 centre, float scale,
                                                                            const GlyphBoxStyle& style);

// The font's palette darkened by the fade level: c − ⌈c × f / 65536⌉.
std::vector<std::uint8_t> faded_palette(std::span<const std::uint8_t> palette, std::int32_t level);
// 157 darkened the same way.
std::uint8_t faded_frame_grey(std::int32_t level);

enum class FadedLabelVariant : std::uint8_t { NameTag, FixedNarrow, CropBox };
struct FadedLabelLimits {
    std::uint32_t width = 1, height = 1;
};
// The box limits of a variant: `line_height` is the role-15 font's height
// + 1 (1 without it); the crop is the packet's, for the crop box.
FadedLabelLimits faded_label_limits(FadedLabelVariant variant, bool health_only, std::uint32_t line_height,
                                    std::uint32_t crop_width = 1, std::uint32_t crop_height = 1);
std::uint32_t faded_label_line_height(const TeamFonts& fonts);

// An original-font label darkened by the fade words, on a black backdrop
// in a grey frame; fails with the glyph text painter's text.
[[nodiscard]] std::expected<ui::Rect, std::string> paint_faded_label(
    const ui::Painter& painter, const formats::BitmapFont& font, std::string_view text, std::uint32_t role,
    ui::Pos2 centre, float scale, std::array<std::int32_t, 2> fade, FadedLabelLimits limits);

// One solid rectangle of a glyph text's box in source pixels: from origin +
// (x, y) × scale, (width, height) × scale large, tinted, sampling the
// texture's point (0, 0). Nothing is added for a width below 1 or a height of
// 0 or less. The backdrop takes its x unsigned, the frame's edges signed.
void add_glyph_rect(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height);
void add_glyph_rect_unsigned(ui::Mesh& mesh, ui::Pos2 origin, float scale, ui::Color32 colour, std::uint32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height);

}  // namespace kx::client::hotseat_match::presentation
