/*
 * Checks how a font request becomes a face, an error or a substitute with a note. Requests go to
 * resolve_frontend_font along with FrontendFontSources, callbacks that say which faces and bitmap
 * fonts exist; sources() fakes them, so the results do not depend on installed fonts. An outline
 * result carries family, style and charset in its family name, and the last test gives such names
 * to frontend_text_diagnostic, which finds the face again through the same sources.
 */
#include "kx/ui/font/frontend_font.hpp"

#include <set>

#include <gtest/gtest.h>

#include "kx/ui/font/frontend_face.hpp"

#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

using FontKind = FontResolutionError::Kind;

// Sources with faces only in the listed (family, style) slots.
FrontendFontSources sources(std::set<std::pair<std::size_t, std::size_t>> slots, std::optional<std::size_t> system = {},
                            std::optional<std::size_t> sans = {}) {
    // One fake font serves every listed slot, so the tests tell faces apart by the resolved names,
    // not by glyphs.
    auto font = std::make_shared<test::FakeFont>();
    FrontendFontSources s;
    // Captures by value because the callback runs after this function has returned. The charset is
    // ignored, and an unlisted slot gives null, meaning the face is not installed.
    s.outline = [slots, font](std::size_t f, std::size_t st, std::uint8_t) -> OutlineFontPtr {
        return slots.contains({f, st}) ? font : nullptr;
    };
    // An empty optional means the bitmap font is not installed; a number comes back in the
    // resolved name, as 4 does in kx-frontend-bitmap/4/1.
    s.system_bitmap = [system] { return system; };
    s.ms_sans_serif_bitmap = [sans] { return sans; };
    return s;
}

FrontendFontRequest req(std::string name, std::uint16_t size = 16, std::uint8_t charset = 0, bool bold = false,
                        bool italic = false) {
    return {std::move(name), size, charset, bold, italic};
}

TEST(FrontendFont, ChecksRunInOrderWithTheirTexts) {
    const auto src = sources({{9, 0}});
    struct Case {
        FrontendFontRequest r;
        std::string text;
    };
    // The first row has two faults and shows the order: size 0 is reported, not the unknown
    // family. Names of 128 and 129 bytes straddle the limit, the shorter one getting as far as the
    // family lookup. Courier New bold fails because the sources hold slot (9, 0) alone, and a
    // regular face does not replace a bold one.
    const std::vector<Case> cases = {
        {req("Nope", 0), "Unsupported frontend font size: 0 half-points."},
        {req("Arial", 1025), "Unsupported frontend font size: 1025 half-points."},
        {req("Arial", 16, 1), "Unsupported frontend font charset: 1."},
        {req("   "), "Frontend font name is empty, non-ASCII or longer than 128 bytes."},
        {req("Times\tNew Roman"), "Frontend font name is empty, non-ASCII or longer than 128 bytes."},
        {req("Caf\xC3\xA9"), "Frontend font name is empty, non-ASCII or longer than 128 bytes."},
        {req(std::string(129, 'a')), "Frontend font name is empty, non-ASCII or longer than 128 bytes."},
        {req(std::string(128, 'a')), "Unsupported frontend font family: " + std::string(128, 'a') + "."},
        {req("TAHOMACYR"), "Font alias TAHOMACYR requires charset 204, received 0."},
        {req("Arial", 16, 2), "Font alias Arial requires charset 0, received 2."},
        {req("Courier New", 16, 0, true),
         "No checked installed face is available for Courier New (bold=true, italic=false)."},
        {req("DejaVu Sans", 1), "Unsupported frontend font size: 1 half-points."},
    };
    for (const Case& c : cases) {
        const auto r = resolve_frontend_font(c.r, src);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().to_string(), c.text);
    }
    // No request above leads to this error, so its text is checked on an error built by hand.
    EXPECT_EQ(FontResolutionError(FontKind::InvalidMetrics).to_string(),
              "Installed frontend font has invalid em or height metrics.");
}

TEST(FrontendFont, OutlineChainsSizesAndNotes) {
    // Times New Roman is missing; Liberation Serif is not; spaces around the name do not matter.
    auto r = resolve_frontend_font(req(" Times New Roman ", 24, 0, true), sources({{7, 1}}));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->face_name, "Liberation Serif");
    EXPECT_EQ(r->font_id.family.name(), "kx-frontend/7/1/0");
    // 24 half-points times two thirds is 16; the factor is rounded, hence the comparison with
    // float tolerance.
    EXPECT_FLOAT_EQ(r->font_id.size, 24 * 0.6666667f);  // ascent − descent equals the em
    // The name is trimmed for the lookup but quoted as requested, which is why the note has two
    // spaces on each side of it.
    EXPECT_EQ(r->note,
              "Requested  Times New Roman  bold is unavailable; using checked Liberation Serif bold. "
              "Liberation is a metrically targeted substitute; original control metrics remain unverified.");

    r = resolve_frontend_font(req("Arial"), sources({{2, 0}}));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->note);

    r = resolve_frontend_font(req("TahomaCYR", 16, 204), sources({{1, 0}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->font_id.family.name(), "kx-frontend/1/0/204");

    // Symbol without a Symbol face falls back to DejaVu Sans with the Symbol note.
    r = resolve_frontend_font(req("Symbol", 16, 2), sources({{9, 0}}));
    ASSERT_TRUE(r);
    // The substitute keeps the requested charset 2, so its name differs from that of the same face
    // at charset 0.
    EXPECT_EQ(r->font_id.family.name(), "kx-frontend/9/0/2");
    EXPECT_EQ(r->note,
              "Requested Symbol regular is unavailable; using checked DejaVu Sans regular. Only Symbol byte "
              "0xB7 is supported by the Unicode U+2022 fallback; other Symbol bytes need an actual Symbol face.");

    r = resolve_frontend_font(req("Tahoma", 16, 0, false, true), sources({{2, 2}}));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->italic);
    EXPECT_EQ(r->note,
              "Requested Tahoma italic is unavailable; using checked Arial italic. Original control "
              "metrics remain unverified.");
}

TEST(FrontendFont, BitmapRouteAndItsFallbacks) {
    // System, 20 half-points, bold, ANSI with the bitmap installed: the bitmap font, no note.
    auto r = resolve_frontend_font(req("System", 20, 0, true), sources({{0, 1}, {6, 3}}, 4));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->font_id.family.name(), "kx-frontend-bitmap/4/1");
    // The bitmap font has a size of its own: scaling 20 half-points by two thirds would give about
    // 13.3.
    EXPECT_EQ(r->font_id.size, 16.0f);
    EXPECT_EQ(r->face_name, "System");
    EXPECT_FALSE(r->note);
    // With italic: Microsoft Sans Serif and Tahoma have no bold italic, so Liberation Sans.
    r = resolve_frontend_font(req("System", 20, 0, true, true), sources({{0, 1}, {6, 3}}, 4));
    ASSERT_TRUE(r);
    // Slot (0, 1) is bold without italic and is passed over, because a face must match both style
    // bits.
    EXPECT_EQ(r->face_name, "Liberation Sans");
    // Without the bitmap file: Microsoft Sans Serif with the System note.
    r = resolve_frontend_font(req("System", 20, 0, true), sources({{0, 1}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->note,
              "System is a bitmap family and vgasys.fon is not installed; using checked Microsoft Sans "
              "Serif bold. Original System metrics remain unverified.");
    // MS Sans Serif: bold passes to the bitmap family; without it, the fixed note.
    r = resolve_frontend_font(req("MS Sans Serif", 16, 0, true), sources({}, std::nullopt, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->font_id.family.name(), "kx-frontend-bitmap/2/1");
    EXPECT_EQ(r->font_id.size, 13.0f);
    r = resolve_frontend_font(req("MS Sans Serif"), sources({{0, 0}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->note,
              "MS Sans Serif is a bitmap family; using checked Microsoft Sans Serif outline. Original "
              "control metrics remain unverified.");
}

TEST(FrontendFont, TextDiagnostics) {
    const auto src = sources({{9, 0}});
    const FontId outline{12.0f, FontFamily::named("kx-frontend/9/0/0")};
    // The fake face maps every BMP character except U+2003 and U+2009.
    EXPECT_FALSE(frontend_text_diagnostic(outline, "a\tb", src));
    EXPECT_EQ(frontend_text_diagnostic(outline, "a\u2003", src), "Checked frontend font cannot map U+2003");
    // This name has the frontend form but its slot (2, 0) has no face in these sources; the
    // proportional font below has no such name at all. Both give the same text.
    EXPECT_EQ(frontend_text_diagnostic({12.0f, FontFamily::named("kx-frontend/2/0/0")}, "a", src),
              "Frontend text has no checked installed font face.");
    EXPECT_EQ(frontend_text_diagnostic(FontId::proportional(12.0f), "a", src),
              "Frontend text has no checked installed font face.");
}

}  // namespace
}  // namespace kx::ui
