/*
 * Parses synthetic font sources and checks the resulting glyphs, character map, colour remap, ink
 * counts and digest, or the exact error text. The testkit turns a FontSourceSpec into bytes, so a
 * failure case starts from a working digit font and alters it. The palette registry is an in-out
 * argument that hands out slots from the top of its range downwards. Tests of slot sharing keep
 * one registry across parses, while parse_font starts with a fresh one on each call.
 */
#include "kx/formats/font_style.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/testkit/font_source.hpp"

namespace kx::formats {
namespace {

using testkit::FontSourceSpec;

PaletteRegistry registry() { return *PaletteRegistry::create(1, 255); }

// The registry lives only for this call, so the slots a case gets never depend on an earlier one.
// A test that has to inspect the registry calls parse_font_style itself.
std::expected<BitmapFont, std::string> parse_font(const FontSourceSpec& spec) {
    auto r = registry();
    return parse_font_style(testkit::write_font_source(spec), r);
}
std::string font_error(const std::expected<BitmapFont, std::string>& r) { return r ? "(no error)" : r.error(); }

TEST(FontStyle, GlyphsColoursAndInk) {
    auto r = registry();
    const auto bytes = testkit::write_font_source(testkit::digit_font());
    const auto font = parse_font_style(bytes, r);
    ASSERT_TRUE(font.has_value()) << font.error();
    EXPECT_EQ(font->glyphs.size(), 10u);
    EXPECT_EQ(font->char_map['7'], 8);
    EXPECT_EQ(font->height, 5);
    EXPECT_EQ(font->remap, (std::vector<std::uint8_t>{255, 254}));
    EXPECT_EQ(font->palette, (std::vector<std::uint8_t>{255, 0, 0, 16, 16, 16}));
    // Colour 1 inks the left column and every other middle pixel: 10 × 5 + 25.
    ASSERT_EQ(font->ink.size(), 2u);
    EXPECT_EQ(font->ink[0], (InkColor{255, 255, 0, 0, 75}));
    EXPECT_EQ(font->ink[1], (InkColor{254, 16, 16, 16, 50}));
    EXPECT_EQ(font->digest, base::Sha256::digest(bytes));
    EXPECT_EQ(r.order().size(), 2u);

    // A second font shares the registry: its equal colour takes the same slot.
    const auto blue = parse_font_style(testkit::write_font_source(testkit::digit_font(0, 0, 255)), r);
    ASSERT_TRUE(blue.has_value());
    // Blue is new and takes the next slot down, 253. The colour 16, 16, 16 was registered by the
    // first font and stays at 254.
    EXPECT_EQ(blue->remap, (std::vector<std::uint8_t>{253, 254}));
}

TEST(FontStyle, SharedColoursAndUnusedColours) {
    FontSourceSpec spec = testkit::digit_font();
    spec.palette = {9, 9, 9, 9, 9, 9, 7, 7, 7};  // colours 1 and 2 equal, 3 unused
    const auto font = parse_font(spec);
    ASSERT_TRUE(font.has_value()) << font.error();
    // Equal colours 1 and 2 share slot 255, and their 75 and 50 pixels merge into one ink entry of
    // 125. Colour 3 has no pixels but still takes slot 254; it is left out of the ink list only.
    EXPECT_EQ(font->remap, (std::vector<std::uint8_t>{255, 255, 254}));
    ASSERT_EQ(font->ink.size(), 1u);
    EXPECT_EQ(font->ink[0].pixels, 125u);
}

TEST(FontStyle, BoundsAndFailures) {
    const struct {
        std::function<void(FontSourceSpec&)> change;
        std::string_view text;
    } cases[] = {
        {[](FontSourceSpec& s) { s.name = std::string(31, 'n'); }, "(no error)"},
        {[](FontSourceSpec& s) { s.name = std::string(32, 'n'); }, "Font name needs a NUL within its 32-byte field."},
        {[](FontSourceSpec& s) { s.palette_count = 256; },
         "Font source palette exceeds its 255 nonzero remap entries."},
        {[](FontSourceSpec& s) { s.palette.resize(3 * 255, 1); }, "(no error)"},
        {[](FontSourceSpec& s) { s.glyph_count = 257; }, "Font glyph count is outside the bounded 0..256 profile."},
        {[](FontSourceSpec& s) {
             s.glyphs.clear();
             s.glyph_count = 0;
         },
         "(no error)"},
        {[](FontSourceSpec& s) {
             s.glyphs.resize(256, {0, 0, 1, 1, {1}});
         },
         "(no error)"},
        {[](FontSourceSpec& s) {
             // Equal left and right edges make a glyph 0 wide, which is accepted without pixel
             // data.
             s.glyphs.push_back({5, 0, 5, 9, {}});
         },
         "(no error)"},
        {[](FontSourceSpec& s) {
             s.glyphs.push_back({5, 0, 4, 9, {}});
         },
         "Font glyph bounds are reversed."},
        {[](FontSourceSpec& s) {
             // The digit font has two colours, so index 2 is the last valid one and 3 is the first
             // refused.
             s.glyphs.push_back({0, 0, 1, 1, {2}});
         },
         "(no error)"},
        {[](FontSourceSpec& s) {
             s.glyphs.push_back({0, 0, 1, 1, {3}});
         },
         "Font glyph index has no source palette entry."},
        {[](FontSourceSpec& s) {
             // 1024 × 1025 is 1,049,600, just above the 1,048,576 allowed. No pixels are supplied,
             // yet the result is not a truncation error, so the area is checked before the pixels
             // are read.
             s.glyphs.push_back({0, 0, 1024, 1025, {}});
         },
         "Font glyph pixels exceed one MiB."},
        {[](FontSourceSpec& s) {
             s.glyphs.push_back({0, 0, 2, 2, {1, 1}});
         },
         "Font style source is truncated."},
        {[](FontSourceSpec& s) { s.glyph_count = 11; }, "Font style source is truncated."},
    };
    for (const auto& c : cases) {
        FontSourceSpec spec = testkit::digit_font();
        c.change(spec);
        EXPECT_EQ(font_error(parse_font(spec)), c.text);
    }
    auto r = registry();
    const auto whole = testkit::write_font_source(testkit::digit_font());
    // Where the cut falls decides the error. Twelve bytes end inside the name before its NUL,
    // which is reported as a name fault, while a cut before the name or after its NUL is reported
    // as truncation.
    EXPECT_EQ(parse_font_style(std::span(whole).first(12), r).error(),
              "Font name needs a NUL within its 32-byte field.");
    EXPECT_EQ(parse_font_style(std::span(whole).first(7), r).error(), "Font style source is truncated.");
    EXPECT_EQ(parse_font_style(std::span(whole).first(20), r).error(), "Font style source is truncated.");
    EXPECT_EQ(parse_font_style(std::vector<std::uint8_t>(kFontSourceMaxBytes + 1), r).error(),
              "Font style source exceeds four MiB.");
    // No free slot: the registry stays as it was.
    auto tight = *PaletteRegistry::create(1, 1);
    // The font needs two slots and this range holds one. The first colour alone would fit, but
    // registration is all or nothing.
    EXPECT_EQ(parse_font_style(whole, tight).error(), "Font palette registration has no free colour slot.");
    EXPECT_TRUE(tight.order().empty());
}

}  // namespace
}  // namespace kx::formats
