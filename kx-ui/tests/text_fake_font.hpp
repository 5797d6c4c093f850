// An outline font with simple, exact metrics for layout tests: 1000 units per
// em, ascent 800, descent −200, no line gap; every mapped glyph advances 500
// units ('W' 1000, ' ' 250) and inks a box from (0, 0) to (advance, 700);
// 'A' then 'V' kerns by −100. U+2003 and U+2009 are not mapped.
#pragma once

#include "kx/ui/text/font_services.hpp"

namespace kx::ui::test {

class FakeFont final : public OutlineFont {
public:
    float gap = 0.0f;
    std::optional<float> units_per_em() const override { return 1000.0f; }
    float ascent() const override { return 800.0f; }
    float descent() const override { return -200.0f; }
    float line_gap() const override { return gap; }
    std::uint16_t glyph(char32_t c) const override {
        if (c == 0x2003 || c == 0x2009 || c > 0xFFFF) return 0;
        return static_cast<std::uint16_t>(c);
    }
    float advance(std::uint16_t g) const override { return g == 'W' ? 1000.0f : g == ' ' ? 250.0f : 500.0f; }
    float kerning(std::uint16_t l, std::uint16_t r) const override { return l == 'A' && r == 'V' ? -100.0f : 0.0f; }
    std::optional<GlyphBounds> bounds(std::uint16_t g) const override {
        if (g == 0 || g == ' ') return std::nullopt;
        if (g == 'T') return GlyphBounds{0, -1500, advance(g), 700};  // a tall descender
        return GlyphBounds{0, 0, advance(g), 700};
    }
    bool outline(std::uint16_t g, PathSink& sink) const override {
        const auto b = bounds(g);
        if (!b) return false;
        sink.move_to(b->x_min, b->y_min);
        sink.line_to(b->x_min, b->y_max);
        sink.line_to(b->x_max, b->y_max);
        sink.line_to(b->x_max, b->y_min);
        sink.close();
        return true;
    }
};

inline OutlineResolver fake_resolver(std::shared_ptr<const FakeFont> font = std::make_shared<FakeFont>()) {
    return [font](const FontFamily& f, bool) -> OutlineFontPtr {
        if (f.kind() == FontFamily::Kind::Name && !f.name().starts_with("menu:")) return nullptr;
        return font;
    };
}

}  // namespace kx::ui::test
