// What layout, ink measurement and rasterising ask of a font: the outline
// metrics of a vector face (through OutlineFont, so any face source can serve)
// or an original bitmap face, and the rules shared by all three users: the
// row height of a font and the advance of whitespace a face cannot draw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kx/ui/font/bitmap_font.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {

// Receives a glyph outline in font units, y up.
class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void move_to(float x, float y) = 0;
    virtual void line_to(float x, float y) = 0;
    virtual void quad_to(float cx, float cy, float x, float y) = 0;
    virtual void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void close() = 0;
};

struct GlyphBounds {
    float x_min, y_min, x_max, y_max;  // font units, y up
};

class OutlineFont {
public:
    virtual ~OutlineFont() = default;
    virtual std::optional<float> units_per_em() const = 0;
    virtual float ascent() const = 0;
    virtual float descent() const = 0;  // negative below the baseline
    virtual float line_gap() const = 0;
    // 0 when the face has no glyph for the character.
    virtual std::uint16_t glyph(char32_t c) const = 0;
    virtual float advance(std::uint16_t glyph) const = 0;
    virtual float kerning(std::uint16_t left, std::uint16_t right) const = 0;
    virtual std::optional<GlyphBounds> bounds(std::uint16_t glyph) const = 0;
    // False when the glyph has no outline.
    virtual bool outline(std::uint16_t glyph, PathSink& sink) const = 0;
    // Identity of the underlying face, for "the same font" in kerning.
    virtual const void* face_identity() const { return this; }
};

using OutlineFontPtr = std::shared_ptr<const OutlineFont>;
// Finds the vector font of a family and italic flag (none when absent).
using OutlineResolver = std::function<OutlineFontPtr(const FontFamily& family, bool italic)>;

// The process's resolver: interface, menu and frontend faces.
OutlineResolver system_outline_resolver();

// Inline: layout asks it of every character.
inline bool is_unicode_whitespace(char32_t c) {
    if (c > 0x20 && c < 0x85) return false;  // the printable ASCII range, the common case
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
// Never drawn: below U+0020 and U+007F..U+009F.
inline bool is_invisible_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// scale = size ÷ (ascent − descent).
float outline_scale(const OutlineFont& font, float size);
// The synthesised advance (points) of whitespace the face cannot draw, or none.
std::optional<float> whitespace_advance(const OutlineFont& font, float size, char32_t c);

// The font a FontId and italic flag resolve to.
struct ResolvedFont {
    std::optional<BitmapFont> bitmap;
    OutlineFontPtr outline;
};
ResolvedFont resolve_font(const FontId& font, bool italic, const OutlineResolver& resolver);
// Bitmap: scale × pixel height; outline: (ascent − descent + gap) × scale, at
// least 1; no face: size × 1.25.
float font_row_height(const ResolvedFont& font, float size);

}  // namespace kx::ui
