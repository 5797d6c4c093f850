/*
 * Chooses a font and derives row heights and blank widths from its metrics. A bitmap face is
 * preferred, and the resolver is asked for an outline only when there is none. Row height then
 * follows whichever was found, while outline measurements share one scale from font units to the
 * requested size.
 */
#include "kx/ui/text/font_services.hpp"

#include <algorithm>
#include <cmath>

namespace kx::ui {

// The size spans ascent to descent, not the em: ascent 800, descent -200 and size 20 give 0.02.
float outline_scale(const OutlineFont& font, float size) { return size / (font.ascent() - font.descent()); }

std::optional<float> whitespace_advance(const OutlineFont& font, float size, char32_t c) {
    if (is_invisible_control(c) || !is_unicode_whitespace(c)) return std::nullopt;
    if (font.glyph(c) != 0) return std::nullopt;
    const float scale = outline_scale(font, size);
    const auto upem = font.units_per_em();
    // With that scale and 1000 units per em, the em is 20.
    const float em = upem ? scale * *upem : scale * (font.ascent() - font.descent());
    switch (c) {
        case 0x2000:
        case 0x2002: return em / 2.0f;
        case 0x2001:
        case 0x2003:
        case 0x3000: return em;
        case 0x2004: return em / 3.0f;
        case 0x2005: return em / 4.0f;
        case 0x2006: return em / 6.0f;
        case 0x2009:
        case 0x202F: return em / 5.0f;
        case 0x200A: return em / 10.0f;
        case 0x205F: return em * 4.0f / 18.0f;
        default: return scale * font.advance(font.glyph(U' '));
    }
}

ResolvedFont resolve_font(const FontId& font, bool italic, const OutlineResolver& resolver) {
    ResolvedFont r;
    r.bitmap = bitmap_font_for(font, italic);
    if (!r.bitmap && resolver) r.outline = resolver(font.family, italic);
    return r;
}

float font_row_height(const ResolvedFont& font, float size) {
    if (font.bitmap) return font.bitmap->scale * static_cast<float>(font.bitmap->face->pixel_height);
    if (font.outline) {
        const OutlineFont& f = *font.outline;
        return std::max((f.ascent() - f.descent() + f.line_gap()) * outline_scale(f, size), 1.0f);
    }
    // With neither font, size 14 gives a row of 17.5.
    return size * 1.25f;
}

}  // namespace kx::ui
