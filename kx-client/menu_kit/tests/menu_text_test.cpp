// Menu text through a headless context: the layers of each style, the bitmap
// title face's rules and its pixel snapping, original-font mapping and
// paragraphs.
#include "kx/client/menu_kit/menu_text.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/fixed_fonts.hpp"
#include "kx/ui/painter.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::shapes_of;
using testing::texts_of;

ui::FrameOutput paint(ui::testing::FrameHarness& h, std::string_view text, MenuTextStyle style, float x, float y,
                      float size, ui::Vec2* returned = nullptr) {
    return h.run({}, [&](const ui::Context& ctx, int) {
        const ui::Vec2 s =
            paint_menu_text(ctx.layer_painter(ui::LayerId::base(ui::Id::make("root"))), text, style, x, y, size);
        if (returned) *returned = s;
    });
}

// A face with glyphs for "A" and "B" (4 × 7 pixels), line height 10.
std::shared_ptr<bitmap_text::Face> small_face() {
    auto face = std::make_shared<bitmap_text::Face>();
    face->font.line_height = 10;
    face->font.glyphs = {{0, 1, 4, 7}, {0, 1, 4, 7}};
    face->font.char_map['A'] = 1;
    face->font.char_map['B'] = 2;
    face->present['A'] = face->present['B'] = 1;
    face->texture = ui::TextureId::managed(7);
    face->uv = {ui::Rect{{0, 0}, {0.5f, 1}}, ui::Rect{{0.5f, 0}, {1, 1}}};
    return face;
}
void store_face(const ui::Context& ctx, SharedFace face) {
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value<SharedFace>(menu_bitmap_face_key(), face); });
}

TEST(MenuText, TitleLayersShadowOutlineAndFill) {
    struct Case {
        float size, shadow, q;
    };
    for (const Case c : {Case{20, 2.4f, 1.0f}, Case{100, 12.0f, 2.0f}}) {
        ui::testing::FrameHarness h;
        ui::Vec2 size;
        const auto t = texts_of(paint(h, "Go", MenuTextStyle::title(), 100, 50, c.size, &size));
        ASSERT_EQ(t.size(), 10u) << c.size;
        const float q = c.q, d = 0.7f * c.q;
        const std::vector<ui::Pos2> expected = {
            {100, 50 + c.shadow}, {100 - q, 50},     {100 + q, 50},     {100, 50 - q},     {100, 50 + q},
            {100 - d, 50 - d},    {100 + d, 50 + d}, {100 - d, 50 + d}, {100 + d, 50 - d}, {100, 50}};
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_FLOAT_EQ(t[i].pos.x, expected[i].x) << i;
            EXPECT_FLOAT_EQ(t[i].pos.y, expected[i].y) << i;
            EXPECT_EQ(t[i].color, i == 9 ? kTitleRed : kInk) << i;
        }
        EXPECT_EQ(size, (ui::Vec2{2 * 0.6f * c.size, c.size}));
    }
}

// The layers share one galley per colour; each galley is laid out for this
// call's text, size and its own colour, whatever an earlier call laid out.
TEST(MenuText, LayerGalleysFollowTextSizeAndColour) {
    ui::testing::FrameHarness h;
    struct Call {
        MenuTextStyle style;
        const char* text;
        float size;
        std::vector<ui::Color32> colours;
    };
    const std::vector<ui::Color32> title(9, kInk);
    std::vector<ui::Color32> title_colours = title;
    title_colours.push_back(kTitleRed);
    const ui::Color32 green{0, 200, 0, 255};
    const Call calls[] = {{MenuTextStyle::title(), "Go", 20, title_colours},
                          {MenuTextStyle::title(), "Go", 30, title_colours},
                          {MenuTextStyle::title(), "Stop", 30, title_colours},
                          {MenuTextStyle::heading(), "Stop", 30, {kDeepRed, kSoftBlack, kPaper}},
                          {MenuTextStyle::body(green), "Stop", 30, {green}},
                          {MenuTextStyle::title(), "Go", 20, title_colours}};
    for (const Call& c : calls) {
        const ui::FrameOutput out = paint(h, c.text, c.style, 0, 0, c.size);
        const auto t = shapes_of<ui::Shape::Text>(out);
        ASSERT_EQ(t.size(), c.colours.size()) << c.text;
        for (std::size_t i = 0; i < t.size(); ++i) {
            ASSERT_TRUE(t[i]->galley && t[i]->galley->job) << i;
            const ui::Galley& g = *t[i]->galley;
            EXPECT_EQ(g.text(), c.text) << i;
            ASSERT_EQ(g.job->sections.size(), 1u);
            EXPECT_EQ(g.job->sections[0].format.color, c.colours[i]) << i;
            EXPECT_EQ(t[i]->color, c.colours[i]) << i;
            EXPECT_EQ(g.job->sections[0].format.font_id.size, c.size) << i;
            EXPECT_FLOAT_EQ(g.rect.width(), 0.6f * c.size * static_cast<float>(std::string_view(c.text).size())) << i;
            // Layers of one colour draw the same galley.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_EQ(t[i]->galley == t[j]->galley, c.colours[i] == c.colours[j]) << i << " " << j;
        }
    }
}

// Kept galleys are those of the fonts the context holds now: two contexts
// in turns, and fonts set again, each measure with their own.
TEST(MenuText, KeptGalleysFollowTheFontsOfEachContext) {
    ui::Context a, b;
    const auto half = std::make_shared<const ui::FixedFonts>(ui::FixedFonts::Metrics{0.5f});
    b.set_fonts(half);
    const auto width = [](const ui::Context& ctx) {
        return measure_menu_text(ctx, "Hello", MenuTextStyle::body(kInk), 10).x;
    };
    EXPECT_FLOAT_EQ(width(a), 30);
    EXPECT_FLOAT_EQ(width(b), 25);
    EXPECT_FLOAT_EQ(width(a), 30);
    a.set_fonts(half);
    EXPECT_FLOAT_EQ(width(a), 25);
    a.set_fonts(std::make_shared<const ui::FixedFonts>());
    EXPECT_FLOAT_EQ(width(a), 30);
    EXPECT_FLOAT_EQ(width(b), 25);
}

TEST(MenuText, HeadingBodyAndDisplayLayers) {
    ui::testing::FrameHarness h;
    auto t = texts_of(paint(h, "Hi", MenuTextStyle::heading(), 10, 20, 30));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].color, kDeepRed);
    EXPECT_FLOAT_EQ(t[0].pos.y, 23.0f);
    EXPECT_EQ(t[1].color, kSoftBlack);
    EXPECT_FLOAT_EQ(t[1].pos.y, 21.5f);
    EXPECT_EQ(t[2].color, kPaper);
    EXPECT_EQ(t[2].pos, (ui::Pos2{10, 20}));

    const ui::Color32 green{0, 200, 0, 255};
    for (const auto style : {MenuTextStyle::body(green), MenuTextStyle::display(green)}) {
        t = texts_of(paint(h, "Hi", style, 10, 20, 30));
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].color, green);
        EXPECT_EQ(t[0].pos, (ui::Pos2{10, 20}));
    }
    EXPECT_EQ(measure_menu_text(h.ctx, "Hello", MenuTextStyle::body(green), 10), (ui::Vec2{30, 10}));
}

TEST(MenuText, BitmapFaceRules) {
    ui::testing::FrameHarness h;
    store_face(h.ctx, small_face());
    h.ctx.set_native_pixels_per_point(2.0f);
    // A title in the face: ten meshes on the atlas, nothing laid out.
    ui::Vec2 size;
    auto out = paint(h, "AB A", MenuTextStyle::title(), 0, 0, 20, &size);
    EXPECT_TRUE(texts_of(out).empty());
    const auto meshes = shapes_of<ui::Shape::Mesh>(out);
    ASSERT_EQ(meshes.size(), 10u);
    EXPECT_EQ(meshes[9]->mesh->texture_id, ui::TextureId::managed(7));
    EXPECT_EQ(meshes[9]->mesh->vertices.size(), 12u);  // three glyphs
    // Scale 1 point per face pixel: pens 5 + 5 + (10 / 5 + 1) + 5 = 18, height 10.
    EXPECT_EQ(size, (ui::Vec2{18, 10}));

    // Body never uses it; a missing glyph or a non-ASCII byte sends the whole text to the display face.
    for (const auto& [text, style] :
         std::vector<std::pair<std::string, MenuTextStyle>>{{"AB", MenuTextStyle::body(kInk)},
                                                            {"ABC", MenuTextStyle::title()},
                                                            {"A\xC3\xA9", MenuTextStyle::title()}}) {
        out = paint(h, text, style, 0, 0, 20);
        EXPECT_TRUE(shapes_of<ui::Shape::Mesh>(out).empty()) << text;
        EXPECT_FALSE(texts_of(out).empty()) << text;
    }
    // A stored absent face counts as none.
    store_face(h.ctx, nullptr);
    EXPECT_FALSE(menu_bitmap_face(h.ctx, "AB", MenuTextStyle::title(), 20));
}

TEST(MenuText, BitmapScaleIsWholeDevicePixels) {
    EXPECT_FLOAT_EQ(bitmap_scale(20, 2), 1.0f);     // round(1.87) = 2 device pixels
    EXPECT_FLOAT_EQ(bitmap_scale(20, 1), 1.0f);     // round(0.93) = 1
    EXPECT_FLOAT_EQ(bitmap_scale(5, 3), 1.0f / 3);  // at least one device pixel
    EXPECT_FLOAT_EQ(bitmap_scale(60, 0), 3.0f);     // a reported zero counts as 1
    EXPECT_EQ(snap_to_pixel_grid({10.3f, 4.74f}, 2), (ui::Pos2{10.5f, 4.5f}));
    EXPECT_EQ(snap_to_pixel_grid({10.3f, 4.5f}, 0), (ui::Pos2{10, 5}));
}

TEST(MenuText, RunSkipsGlyphsBeyondTheTableAndAlwaysAddsItsMesh) {
    ui::testing::FrameHarness h;
    h.ctx.set_native_pixels_per_point(2.0f);
    const auto face = small_face();
    BitmapTextRun run;
    run.face = face;
    run.glyphs = {{0, {0, 1}, {4, 8}}, {9, {5, 1}, {9, 8}}, {1, {10, 1}, {14, 8}}};
    run.width = 15;
    run.height = 10;
    run.scale = 2;
    ui::Vec2 size;
    auto out = h.run({}, [&](const ui::Context& ctx, int) {
        size = paint_menu_text_run(face.get(), run, ctx.layer_painter(ui::LayerId::base(ui::Id::make("r"))), kInk,
                                   {10.3f, 4.74f});
    });
    auto meshes = shapes_of<ui::Shape::Mesh>(out);
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0]->mesh->vertices.size(), 8u);
    EXPECT_EQ(meshes[0]->mesh->vertices[0].pos, (ui::Pos2{10.5f, 6.5f}));
    EXPECT_EQ(meshes[0]->mesh->vertices[4].pos, (ui::Pos2{30.5f, 6.5f}));
    EXPECT_EQ(meshes[0]->mesh->vertices[4].uv, (ui::Pos2{0.5f, 0}));
    EXPECT_EQ(size, (ui::Vec2{30, 20}));

    run.glyphs.clear();
    out = h.run({}, [&](const ui::Context& ctx, int) {
        size = paint_menu_text_run(face.get(), run, ctx.layer_painter(ui::LayerId::base(ui::Id::make("r"))), kInk, {});
    });
    meshes = shapes_of<ui::Shape::Mesh>(out);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(meshes[0]->mesh->vertices.empty());
    EXPECT_EQ(size, (ui::Vec2{30, 20}));
}

// A fitted size is kept, and measured again whenever the text, its kind of
// face, the start, the room, the fonts, the title face or the pixel density
// differ from what it was measured with (the default fonts advance 0.6 × the
// size a character; the face draws "AB" 10 pixels wide).
TEST(MenuText, FittedSizesFollowEverythingTheyAreMeasuredWith) {
    ui::testing::FrameHarness h;
    const ui::Context& ctx = h.ctx;
    const auto display = MenuTextStyle::display(kInk);
    const auto fit = [&](std::string_view text, MenuTextStyle style, float start, float room) {
        return fit_menu_text_size(ctx, text, style, start, room);
    };
    EXPECT_EQ(fit("Hello", display, 20, 50), 16);
    EXPECT_EQ(fit("Hello", display, 20, 50), 16);
    EXPECT_EQ(fit("Hello", display, 20, 60), 20);
    EXPECT_EQ(fit("Hello", display, 15, 50), 15);
    EXPECT_EQ(fit("Hello!", display, 20, 50), 13);
    EXPECT_EQ(fit("AB", display, 40, 15), 12);
    store_face(ctx, small_face());
    EXPECT_EQ(fit("AB", display, 40, 15), 32);  // one face pixel a point up to 32
    EXPECT_EQ(fit("AB", MenuTextStyle::body(kInk), 40, 15), 12);  // the body never takes the face
    ctx.set_native_pixels_per_point(2);
    ASSERT_EQ(ctx.pixels_per_point(), 2);
    EXPECT_EQ(fit("AB", display, 40, 15), 37);  // half a point a device pixel up to 37
    store_face(ctx, nullptr);
    EXPECT_EQ(fit("AB", display, 40, 15), 12);
    ctx.set_fonts(std::make_shared<const ui::FixedFonts>(ui::FixedFonts::Metrics{0.5f}));
    EXPECT_EQ(fit("Hello", display, 20, 50), 20);
}

TEST(MenuText, OriginalFontMapping) {
    const auto face = small_face();
    auto run = map_font_glyphs(face->font, std::string("A B\0A", 5));
    ASSERT_TRUE(run);
    ASSERT_EQ(run->quads.size(), 2u);
    EXPECT_EQ(run->quads[1].x, 8);  // 5 for "A", 3 for the space
    EXPECT_EQ(run->width, 13);
    EXPECT_EQ(run->height, 10);
    EXPECT_EQ(map_font_glyphs(face->font, std::string(513, 'A')).error(), "Font text exceeds its bounded byte length.");
    OriginalFont broken = face->font;
    broken.char_map['Z'] = 3;
    EXPECT_EQ(map_font_glyphs(broken, "Z").error(), "Font character map refers beyond its glyph table.");
}

TEST(MenuText, Paragraphs) {
    ui::testing::FrameHarness h;
    EXPECT_EQ(measure_menu_paragraph(h.ctx, "", 10, 100), 0.0f);
    // 36 characters of 6 points wrap at 100 points onto three rows.
    const std::string text = "aaaa aaaa aaaa aaaa aaaa aaaa aaaa a";
    float painted = 0;
    const auto out = h.run({}, [&](const ui::Context& ctx, int) {
        painted = paint_menu_paragraph(ctx.layer_painter(ui::LayerId::base(ui::Id::make("r"))), text, kLabelBrown, 5, 6,
                                       100, 10);
    });
    EXPECT_EQ(painted, measure_menu_paragraph(h.ctx, text, 10, 100));
    EXPECT_EQ(painted, 30.0f);
    ASSERT_EQ(texts_of(out).size(), 1u);
    EXPECT_EQ(texts_of(out)[0].color, kLabelBrown);
}

}  // namespace
}  // namespace kx::client::menu
