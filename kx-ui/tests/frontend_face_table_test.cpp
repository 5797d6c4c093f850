// Frontend face slots over real files: synthetic candidates in a temporary
// folder, the shared byte budget, the Symbol glyph rules, and the faces this
// machine's installed fonts give.
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "kx/testkit/sfnt.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/font/font_discovery.hpp"
#include "kx/ui/font/frontend_face.hpp"
#include "kx/ui/font/frontend_font.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

namespace kx::ui {
namespace {

using testkit::SfntSpec;

struct Table : ::testing::Test {
    testkit::TempDir dir;
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::filesystem::path>> files;
    FrontendFaceTable table{[this](std::size_t f, std::size_t s) { return files[{f, s}]; }};

    std::filesystem::path put(const std::string& name, const SfntSpec& spec) {
        const auto bytes = testkit::write_sfnt(spec);
        return dir.write(name, bytes);
    }
};

TEST_F(Table, FirstPassingCandidateFillsTheSlotOnce) {
    SfntSpec light = testkit::simple_sfnt("Arial");
    light.weight = 600;
    light.fs_selection = 0x20;
    SfntSpec bold = testkit::simple_sfnt("Arial");
    bold.weight = 700;
    bold.fs_selection = 0x20;
    files[{2, 1}] = {dir / "missing.ttf", put("a/Arial Bold.ttf", light), put("b/Arial Bold.ttf", bold)};
    const CheckedFace* face = table.face(2, 1);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->face->origin(), (dir / "b/Arial Bold.ttf").string());
    EXPECT_EQ(table.registry_bytes(), face->face->byte_size());
    EXPECT_EQ(table.face(2, 1), face);
    // Arial regular was never loaded; Microsoft Sans Serif bold has no file at all.
    files[{0, 1}] = {dir / "b/Arial Bold.ttf"};
    EXPECT_EQ(table.face(0, 1), nullptr);
    EXPECT_EQ(table.face(2, 0), nullptr);
}

TEST_F(Table, TheByteBudgetIsSharedAndRestoredOnRefusal) {
    SfntSpec s = testkit::simple_sfnt("Arial");
    const auto path = put("arial.ttf", s);
    files[{2, 0}] = {path};
    table.reserve_bytes_for_test(kMaxFrontendFaceBytes - 100);
    EXPECT_EQ(table.face(2, 0), nullptr);
    EXPECT_EQ(table.registry_bytes(), kMaxFrontendFaceBytes - 100);
    // A file that fails a later check gives its bytes back.
    FrontendFaceTable other([&](std::size_t, std::size_t) { return std::vector<std::filesystem::path>{path}; });
    EXPECT_EQ(other.face(3, 0), nullptr);  // not Times New Roman
    EXPECT_EQ(other.registry_bytes(), 0u);
}

TEST_F(Table, SymbolCharsetGlyphRules) {
    SfntSpec sym = testkit::simple_sfnt("Symbol");
    sym.symbol = {{0x41, 2}};  // byte 0x41 draws glyph 2; 0xB7 is not mapped
    files[{5, 0}] = {put("symbol.ttf", sym)};
    const CheckedFace* face = table.face(5, 0);
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->symbol_map);
    const FrontendFamily symbol{5, 0, 2};
    EXPECT_EQ(frontend_glyph(symbol, *face, U'A'), 2);
    EXPECT_EQ(frontend_glyph(symbol, *face, U'\u00B7'), 6);  // the bullet
    EXPECT_EQ(frontend_glyph(symbol, *face, U'\uF041'), 2);
    // DejaVu Sans standing in for Symbol draws only the space and the bullet.
    const FrontendFamily fallback{9, 0, 2};
    EXPECT_EQ(frontend_glyph(fallback, *face, U' '), 1);
    EXPECT_EQ(frontend_glyph(fallback, *face, U'\u00B7'), 6);
    EXPECT_EQ(frontend_glyph(fallback, *face, U'a'), 0);
    // Without the Symbol set the face's own glyphs.
    EXPECT_EQ(frontend_glyph({9, 0, 0}, *face, U'a'), 4);
}

TEST(InstalledFonts, DejaVuServesTheInterfaceAndTheFrontend) {
    // fonts-dejavu-core is installed for the tests.
    LayoutCache cache;
    TextEngine engine(system_outline_resolver(), &cache);
    auto g = engine.layout("AVA", FontId::proportional(20.0f), Color32::kWhite, 1e9f);
    ASSERT_EQ(g->glyphs.size(), 3u);
    EXPECT_GT(g->glyphs[1].x, 0.0f);
    EXPECT_EQ(g->rows[0].height, 20.0f);  // DejaVu's hhea line gap is 0
    EXPECT_TRUE(std::isfinite(g->ink_rect.max.x));

    const auto dv = resolve_frontend_font({"DejaVu Sans", 16, 0, true, false});
    ASSERT_TRUE(dv) << dv.error().to_string();
    EXPECT_EQ(dv->font_id.family.name(), "kx-frontend/9/1/0");
    EXPECT_FALSE(dv->note);
    EXPECT_FALSE(frontend_text_diagnostic(dv->font_id, "Hello"));
    auto f = engine.layout("Hi", dv->font_id, Color32::kWhite, 1e9f);
    EXPECT_GT(f->rows[0].height, 1.0f);
    EXPECT_TRUE(std::isfinite(f->ink_rect.max.x));
}

// The layout's font remembers kerning pairs; over more pairs than it has
// room for, read twice, each pair still gives the face's own value, negative
// ones included.
TEST(InstalledFonts, RememberedKerningIsTheFacesOwn) {
    const FacePtr face = face_for_family(FontFamily::proportional(), false);
    ASSERT_TRUE(face);
    const OutlineFontPtr font = system_outline_resolver()(FontFamily::proportional(), false);
    ASSERT_TRUE(font);
    std::vector<std::uint16_t> glyphs;
    for (char32_t c = 0x20; c < 0x7F; ++c) glyphs.push_back(font->glyph(c));
    int negative = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint16_t l : glyphs) {
            for (std::uint16_t r : glyphs) {
                const float expected = face->kerning(l, r);
                negative += pass == 0 && expected < 0.0f;
                ASSERT_EQ(font->kerning(l, r), expected) << l << " " << r << " pass " << pass;
            }
        }
    }
    EXPECT_GT(negative, 0);  // DejaVu Sans kerns "AV" and the like closer
}

}  // namespace
}  // namespace kx::ui
