// Glyph runs, their bounds, the boxed glyph text with its checks and texture
// cache, and the faded label's palette and limits.
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "glyph_fixture.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

TEST(GlyphRun, MapsBytesWithThePenRules) {
    const auto font = testing::glyph_font();
    // Space advances 10 / 5 + 1 = 3; the empty box advances 0 + 1; NUL ends it.
    auto run = map_label_glyphs(*font, std::string("A BEA\0B", 7), 4096);
    ASSERT_TRUE(run) << run.error();
    ASSERT_EQ(run->placements.size(), 3u);
    EXPECT_EQ(run->placements[0].x, 0);
    EXPECT_EQ(run->placements[0].y, 1u);
    EXPECT_EQ(run->placements[1].x, 7);  // 0 + 4 + 3
    EXPECT_EQ(run->placements[1].glyph, 1u);
    EXPECT_EQ(run->placements[2].x, 11);  // 7 + 3 + 1
    EXPECT_EQ(run->extent_width, 15);
    EXPECT_EQ(run->extent_height, 10);

    EXPECT_EQ(map_label_glyphs(*font, "   ", 4096).error(), kNoDrawableGlyphText);
    EXPECT_EQ(map_label_glyphs(*font, "AZ", 4096).error(), kCharMapBeyondText);
    EXPECT_EQ(map_label_glyphs(*font, std::string(513, 'A'), 4096).error(), kFontTextTooLongText);
    EXPECT_EQ(map_label_glyphs(*font, "B", 2).error(), kGlyphDeviceText);

    auto wide = testing::glyph_font();
    wide->glyphs[0] = {0, 0, 4097, 1, std::vector<std::uint8_t>(4097, 1)};
    EXPECT_EQ(map_label_glyphs(*wide, "A", 2).error(), kGlyphTextureBoundText);  // checked before the device
}

TEST(GlyphRun, CentredBoundsCoverExtentAndBoxes) {
    GlyphRun run;
    run.extent_width = 10;
    run.extent_height = 4;
    run.placements.push_back({0, 8, 3, 5, 6});
    const ui::Rect r = centered_points_bounds(run, {100, 50});
    EXPECT_EQ(r.min, (ui::Pos2{95, 48}));
    EXPECT_EQ(r.max, (ui::Pos2{108, 57}));
    run.extent_width = -6;  // a negative extent adds nothing past the origin
    run.placements.clear();
    const ui::Rect n = centered_points_bounds(run, {0, 0});
    EXPECT_EQ(n.min, (ui::Pos2{3, -2}));
    EXPECT_EQ(n.max, (ui::Pos2{3, 2}));
}

TEST(FadedLabel, FadeRuleAndLimits) {
    const std::vector<std::uint8_t> p{255, 100, 0};
    EXPECT_EQ(faded_palette(p, 0), p);
    EXPECT_EQ(faded_palette(p, 32768), (std::vector<std::uint8_t>{127, 50, 0}));
    EXPECT_EQ(faded_palette(p, 65536), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(faded_palette(p, 900000), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(faded_frame_grey(0), 157);
    EXPECT_EQ(faded_frame_grey(-5), 157);
    EXPECT_EQ(faded_frame_grey(32768), 78);
    EXPECT_EQ(faded_frame_grey(65536), 0);

    EXPECT_EQ(faded_label_limits(FadedLabelVariant::NameTag, true, 12).width, 48u);
    EXPECT_EQ(faded_label_limits(FadedLabelVariant::NameTag, false, 12).width, 256u);
    EXPECT_EQ(faded_label_limits(FadedLabelVariant::FixedNarrow, false, 12).height, 12u);
    EXPECT_EQ(faded_label_limits(FadedLabelVariant::CropBox, false, 12, 30, 7).width, 30u);
    TeamFonts fonts;
    EXPECT_EQ(faded_label_line_height(fonts), 1u);
    fonts.entries[6] = TeamFontEntry{testing::glyph_font(11)};
    EXPECT_EQ(faded_label_line_height(fonts), 12u);
}

// A solid quad of the box: its corners and colour.
struct Solid {
    ui::Rect rect;
    ui::Color32 colour;
    friend bool operator==(const Solid&, const Solid&) = default;
};

std::vector<Solid> solids_of(const ui::Mesh& mesh) {
    std::vector<Solid> out;
    for (std::size_t v = 0; v + 3 < mesh.vertices.size(); v += 4)
        out.push_back({{mesh.vertices[v].pos, mesh.vertices[v + 2].pos}, mesh.vertices[v].color});
    return out;
}

struct Painted {
    std::vector<Solid> rects;
    std::vector<ui::Rect> glyphs;
    std::expected<ui::Rect, std::string> result = std::unexpected(std::string());
};

template <class F>
Painted paint(testing::WorldFixture& f, F&& draw) {
    Painted out;
    f.pass([&](ui::Ui& ui) { out.result = draw(ui.painter()); });
    for (const auto& s : f.output.shapes)
        if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == ui::TextureId::white())
            for (const Solid& solid : solids_of(*m->mesh)) out.rects.push_back(solid);
    out.glyphs = f.glyph_rects();
    return out;
}

std::size_t texture_count(const testing::WorldFixture& f) {
    std::size_t n = 0;
    const auto textures = f.ctx.textures()->read();
    for (std::uint64_t id = 0; id < 4096; ++id)
        if (const auto* meta = textures->meta(ui::TextureId::managed(id));
            meta && meta->name.starts_with(kGlyphTextureNamePrefix))
            ++n;
    return n;
}

// A box of the given bounds in the font's own colours, without backdrop or frame.
GlyphBoxStyle plain_style(const formats::BitmapFont& font, std::uint32_t width, std::uint32_t height) {
    GlyphBoxStyle style;
    style.max_width = width;
    style.max_height = height;
    style.palette = font.palette;
    return style;
}

TEST(GlyphText, ChecksInTheirOrder) {
    testing::WorldFixture f;
    const auto font = testing::glyph_font();
    const GlyphBoxStyle style = plain_style(*font, 100, 100);
    struct Case {
        std::uint32_t role;
        float scale;
        std::uint32_t width;
        std::size_t palette;
        std::string_view text;
        std::string_view error;
    };
    const Case cases[] = {
        {9, 1.0f, 100, 5, "A", kGlyphPaletteLengthText}, {9, 0.0f, 100, 6, "A", kGlyphBoundsText},
        {9, NAN, 100, 6, "A", kGlyphBoundsText},         {9, 1.0f, 0, 6, "A", kGlyphBoundsText},
        {9, 1.0f, 4097, 6, "A", kGlyphBoundsText},       {6, 1.0f, 100, 6, "A", kFontSelectorText},
        {28, 1.0f, 100, 6, "A", kFontSelectorText},      {9, 1.0f, 100, 6, "  ", kNoDrawableGlyphText},
    };
    for (const Case& c : cases) {
        GlyphBoxStyle s = style;
        s.max_width = c.width;
        s.palette = std::span(font->palette).first(c.palette);
        const Painted p = paint(f, [&](const ui::Painter& painter) {
            return paint_glyph_text(painter, *font, c.role, c.text, {100, 100}, c.scale, s);
        });
        ASSERT_FALSE(p.result) << c.error;
        EXPECT_EQ(p.result.error(), c.error);
        EXPECT_TRUE(p.rects.empty() && p.glyphs.empty());
    }
    // A pixel naming colour 3 of a two-colour palette.
    auto stray = testing::glyph_font();
    stray->glyphs[1].pixels[0] = 3;
    const Painted p = paint(f, [&](const ui::Painter& painter) {
        return paint_glyph_text(painter, *stray, 9, "B", {100, 100}, 1.0f, style);
    });
    EXPECT_EQ(p.result.error(), kGlyphColourText);
}

TEST(GlyphText, BoxFrameGlyphsAndTextureCache) {
    testing::WorldFixture f;
    const auto font = testing::glyph_font();
    // "AB": extent 4 + 3 = 7; with the frame the box is 7 + 8 + 1 = 16 by 11,
    // at scale 2 centred on (100, 100) with half sizes rounded down.
    auto draw = [&](const ui::Painter& painter) {
        return paint_faded_label(painter, *font, "AB", 9, {100, 100}, 2.0f, {0, 0}, {256, 20});
    };
    const Painted p = paint(f, draw);
    ASSERT_TRUE(p.result) << p.result.error();
    EXPECT_EQ(p.result->min, (ui::Pos2{84, 90}));
    EXPECT_EQ(p.result->max, (ui::Pos2{116, 112}));
    // The backdrop without its corner pixels, then the frame's top, bottom,
    // left and right edges short of the corners and the four pixels inside
    // them, one source pixel (two points) wide.
    const ui::Color32 grey = ui::Color32::from_rgb(157, 157, 157);
    EXPECT_EQ(p.rects, (std::vector<Solid>{{{{86, 90}, {114, 92}}, ui::Color32::kBlack},
                                           {{{84, 92}, {116, 110}}, ui::Color32::kBlack},
                                           {{{86, 110}, {114, 112}}, ui::Color32::kBlack},
                                           {{{86, 90}, {114, 92}}, grey},
                                           {{{86, 110}, {114, 112}}, grey},
                                           {{{84, 92}, {86, 110}}, grey},
                                           {{{114, 92}, {116, 110}}, grey},
                                           {{{86, 92}, {88, 94}}, grey},
                                           {{{112, 92}, {114, 94}}, grey},
                                           {{{86, 108}, {88, 110}}, grey},
                                           {{{112, 108}, {114, 110}}, grey}}));
    // The run is centred 4 units (8 points) right of the centre.
    ASSERT_EQ(p.glyphs.size(), 2u);
    EXPECT_EQ(p.glyphs[0].min, (ui::Pos2{101, 92}));
    EXPECT_EQ(p.glyphs[0].max, (ui::Pos2{107, 96}));
    EXPECT_EQ(p.glyphs[1].min, (ui::Pos2{109, 90}));
    EXPECT_EQ(texture_count(f), 2u);

    // A second frame reuses the glyph textures; a fade in a later frame
    // re-colours them.
    ASSERT_TRUE(paint(f, draw).result);
    EXPECT_EQ(texture_count(f), 2u);
    EXPECT_TRUE(f.output.textures_delta.set.empty());
    const Painted faded = paint(f, [&](const ui::Painter& painter) {
        return paint_faded_label(painter, *font, "AB", 9, {100, 100}, 2.0f, {32768, 0}, {256, 20});
    });
    ASSERT_TRUE(faded.result);
    EXPECT_EQ(faded.rects[3].colour, ui::Color32::from_rgb(78, 78, 78));
    EXPECT_EQ(texture_count(f), 2u);
    EXPECT_EQ(f.output.textures_delta.set.size(), 2u);
    // Fade words (0, 5) keep the palette.
    ASSERT_TRUE(paint(f, [&](const ui::Painter& painter) {
                    return paint_faded_label(painter, *font, "AB", 9, {100, 100}, 2.0f, {0, 5}, {256, 20});
                }).result);
    EXPECT_EQ(texture_count(f), 2u);

    // A narrow box crops: 48 wide at most, line height high.
    const Painted narrow = paint(f, [&](const ui::Painter& painter) {
        return paint_faded_label(painter, *font, std::string(20, 'A'), 9, {100, 100}, 1.0f, {0, 0},
                                 faded_label_limits(FadedLabelVariant::FixedNarrow, false, 11));
    });
    ASSERT_TRUE(narrow.result);
    EXPECT_FLOAT_EQ(narrow.result->width(), 48.0f);
    EXPECT_FLOAT_EQ(narrow.result->height(), 11.0f);
}

// The label box from its top-left corner: the run starts at the corner, 4
// pixels in with a frame; a box cut to one row keeps only its top edges.
TEST(GlyphText, BoxAtItsCornerWithTheRunInside) {
    testing::WorldFixture f;
    const auto font = testing::glyph_font();
    const GlyphBoxStyle plain = plain_style(*font, 256, 20);
    const auto at_corner = [&](const GlyphBoxStyle& style) {
        return paint(f, [&](const ui::Painter& painter) {
            return paint_glyph_text(painter, *font, 9, "AB", {10, 20}, 1.0f, style);
        });
    };
    // "AB": advance 7, so 8 by 11 bare and 16 by 11 framed.
    const Painted bare = at_corner(plain);
    ASSERT_TRUE(bare.result) << bare.result.error();
    EXPECT_EQ(*bare.result, (ui::Rect{{10, 20}, {18, 31}}));
    EXPECT_TRUE(bare.rects.empty());
    EXPECT_EQ(bare.glyphs, (std::vector<ui::Rect>{{{10, 21}, {13, 23}}, {{14, 20}, {16, 23}}}));

    GlyphBoxStyle framed = plain;
    framed.backdrop = true;
    framed.frame = true;
    framed.frame_colour = ui::Color32::kWhite;
    const Painted boxed = at_corner(framed);
    ASSERT_TRUE(boxed.result) << boxed.result.error();
    EXPECT_EQ(*boxed.result, (ui::Rect{{10, 20}, {26, 31}}));
    EXPECT_EQ(boxed.glyphs, (std::vector<ui::Rect>{{{14, 21}, {17, 23}}, {{18, 20}, {20, 23}}}));
    ASSERT_EQ(boxed.rects.size(), 11u);
    EXPECT_EQ(boxed.rects[0], (Solid{{{11, 20}, {25, 21}}, ui::Color32::kBlack}));
    EXPECT_EQ(boxed.rects[1], (Solid{{{10, 21}, {26, 30}}, ui::Color32::kBlack}));
    EXPECT_EQ(boxed.rects[6], (Solid{{{25, 21}, {26, 30}}, ui::Color32::kWhite}));
    EXPECT_EQ(boxed.rects[10], (Solid{{{24, 29}, {25, 30}}, ui::Color32::kWhite}));

    GlyphBoxStyle one_row = framed;
    one_row.max_height = 1;
    const Painted row = at_corner(one_row);
    ASSERT_TRUE(row.result);
    EXPECT_EQ(row.rects, (std::vector<Solid>{{{{11, 20}, {25, 21}}, ui::Color32::kBlack},
                                             {{{11, 20}, {25, 21}}, ui::Color32::kWhite}}));

    // A glyph refused by the texture painter leaves the box painted.
    auto short_glyph = testing::glyph_font();
    short_glyph->glyphs[0].pixels.pop_back();
    const Painted refused = paint(f, [&](const ui::Painter& painter) {
        return paint_glyph_text(painter, *short_glyph, 9, "AB", {10, 20}, 1.0f, framed);
    });
    EXPECT_EQ(refused.result.error(), kGlyphTextureBoundText);
    EXPECT_EQ(refused.rects.size(), 11u);
    EXPECT_TRUE(refused.glyphs.empty());
}

TEST(GlyphRect, SolidRectanglesInSourcePixels) {
    const ui::Color32 red = ui::Color32::from_rgb(200, 0, 0);
    ui::Mesh mesh;
    add_glyph_rect(mesh, {10, 20}, 2.0f, red, -1, 3, 4, 1);
    add_glyph_rect_unsigned(mesh, {10, 20}, 2.0f, red, 3'000'000'000u, 0, 1, 1);
    ASSERT_EQ(solids_of(mesh).size(), 2u);
    EXPECT_EQ(solids_of(mesh)[0], (Solid{{{8, 26}, {16, 28}}, red}));
    // The unsigned x widens as unsigned: far to the right, not to the left.
    EXPECT_FLOAT_EQ(solids_of(mesh)[1].rect.min.x, 10.0f + 6'000'000'000.0f);
    for (const ui::Vertex& v : mesh.vertices) EXPECT_EQ(v.uv, (ui::Pos2{0, 0}));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Empty rectangles add nothing.
    for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 2}, std::pair{2, -1}}) {
        ui::Mesh empty;
        add_glyph_rect(empty, {0, 0}, 1.0f, red, 0, 0, w, h);
        add_glyph_rect_unsigned(empty, {0, 0}, 1.0f, red, 0, 0, w, h);
        EXPECT_TRUE(empty.vertices.empty()) << w << "x" << h;
    }
}

// The glyph textures of a selector keep one generation per palette used in
// a frame, at most four, and a palette change between frames re-colours the
// current one in place.
TEST(PreparedGlyphs, GenerationsFollowThePalettesOfAFrame) {
    testing::WorldFixture f;
    const auto font = testing::glyph_font();
    auto run = map_font_glyphs(*font, "AB");
    ASSERT_TRUE(run);
    const auto palette = [](std::uint8_t v) { return std::vector<std::uint8_t>{v, 0, 0, 0, 0, v}; };
    const auto paint_in = [&](std::vector<std::uint8_t> colours) {
        f.pass([&](ui::Ui& ui) {
            for (std::size_t k = 0; k < colours.size(); ++k)
                ASSERT_TRUE(paint_prepared_glyphs(ui.painter(), *font, 9, *run, palette(colours[k]), {50, 50}, 1.0f));
        });
    };
    const auto generations = [&] {
        const auto r = prepared_font_textures(f.ctx, 9);
        return r ? 1 + r->earlier.size() : 0;
    };
    EXPECT_EQ(prepared_font_textures(f.ctx, 9), std::nullopt);
    EXPECT_EQ(new_prepared_font_textures(palette(1), 7).current.last_used, 7u);

    paint_in({1});
    EXPECT_EQ(texture_count(f), 2u);
    EXPECT_EQ(f.glyph_rects().size(), 2u);
    paint_in({1});  // the same palette, another frame: nothing new
    EXPECT_TRUE(f.output.textures_delta.set.empty());
    paint_in({1, 2});  // two palettes in one frame: a generation each
    EXPECT_EQ(texture_count(f), 4u);
    EXPECT_EQ(generations(), 2u);
    paint_in({2, 1});  // both found again
    EXPECT_TRUE(f.output.textures_delta.set.empty());
    paint_in({1, 2, 3, 4, 5});  // five in a frame: the least recently used of the earlier three goes
    EXPECT_EQ(generations(), 4u);
    EXPECT_EQ(texture_count(f), 8u);
    EXPECT_EQ(prepared_font_textures(f.ctx, 9)->current.palette, palette(5));
    // A new palette in a later frame takes the current generation over.
    paint_in({6});
    EXPECT_EQ(texture_count(f), 8u);
    EXPECT_EQ(f.output.textures_delta.set.size(), 2u);
    EXPECT_EQ(generations(), 4u);
    // Another selector has a record of its own.
    EXPECT_EQ(prepared_font_textures(f.ctx, 10), std::nullopt);
}

// A label painted again where it stood reuses its quads; one that moved
// gets its own.
TEST(PreparedGlyphs, QuadsKeptForARunThatStaysPut) {
    testing::WorldFixture f;
    const auto font = testing::glyph_font();
    auto run = map_font_glyphs(*font, "ABA");
    ASSERT_TRUE(run);
    const auto meshes_at = [&](ui::Pos2 origin) {
        f.pass([&](ui::Ui& ui) {
            ASSERT_TRUE(paint_prepared_glyphs(ui.painter(), *font, 9, *run, font->palette, origin, 1.0f));
        });
        std::vector<const ui::Mesh*> out;
        for (const auto& s : f.output.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>()) out.push_back(m->mesh.get());
        return out;
    };
    const auto first = meshes_at({50, 50});
    ASSERT_EQ(first.size(), 2u);
    const auto rects = f.glyph_rects();
    EXPECT_EQ(rects.size(), 3u);
    EXPECT_EQ(meshes_at({50, 50}), first);
    EXPECT_EQ(f.glyph_rects(), rects);
    const auto moved = meshes_at({60, 50});
    EXPECT_NE(moved, first);
    ASSERT_EQ(f.glyph_rects().size(), 3u);
    EXPECT_EQ(f.glyph_rects()[0].min.x, rects[0].min.x + 10.0f);
}

TEST(PreparedGlyphs, BoundsOfTheRunAndItsGlyphs) {
    testing::WorldFixture f;
    auto font = testing::glyph_font();
    // A glyph box whose right edge lies left of its left edge moves the pen not at all.
    font->glyphs.push_back({9, 0, 2, 3, {}});
    font->char_map['R'] = 4;
    auto backwards = map_font_glyphs(*font, "ARA");
    ASSERT_TRUE(backwards);
    EXPECT_EQ(backwards->placements[1].x, 4);
    EXPECT_EQ(map_font_glyphs(*font, std::string(512, 'A'))->placements.size(), 512u);
    EXPECT_EQ(map_font_glyphs(*font, std::string(513, 'A')).error(), kFontTextTooLongText);
    EXPECT_EQ(map_font_glyphs(*font, "E")->placements.size(), 0u);  // an empty box places nothing
    EXPECT_EQ(map_font_glyphs(*font, "E")->extent_width, 1);
    EXPECT_EQ(map_font_glyphs(*font, " ")->extent_width, 3);  // an unmapped byte: 10 / 5 + 1

    // Pixel bytes that do not fill the glyph's box are refused before a copy.
    auto short_glyph = testing::glyph_font();
    short_glyph->glyphs[0].pixels.pop_back();
    auto run = map_font_glyphs(*short_glyph, "A");
    ASSERT_TRUE(run);
    std::expected<ui::Rect, std::string> painted;
    f.pass([&](ui::Ui& ui) {
        painted = paint_prepared_glyphs(ui.painter(), *short_glyph, 9, *run, short_glyph->palette, {0, 0}, 1.0f);
    });
    EXPECT_EQ(painted.error(), kGlyphTextureBoundText);
    EXPECT_EQ(texture_count(f), 0u);
}

TEST(GlyphText, ScalesAndSelectorsAtTheirBounds) {
    testing::WorldFixture f;
    const auto font = testing::glyph_font();
    const GlyphBoxStyle style = plain_style(*font, 100, 100);
    const struct {
        std::uint32_t selector;
        float scale;
        bool passes;
    } cases[] = {
        {9, 0.0f, false}, {9, -1.0f, false}, {9, NAN, false},  {9, INFINITY, false}, {9, 1e-40f, true},
        {6, 1.0f, false}, {7, 1.0f, true},   {27, 1.0f, true}, {28, 1.0f, false},
    };
    for (const auto& c : cases) {
        const Painted p = paint(f, [&](const ui::Painter& painter) {
            return paint_glyph_text(painter, *font, c.selector, "AB", {100, 100}, c.scale, style);
        });
        EXPECT_EQ(p.result.has_value(), c.passes) << c.selector << " " << c.scale;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
