// The wind bar: the box, the strip's extent and scroll, the artwork's
// texture cache and the failures.
#include <gtest/gtest.h>

#include "hud_fixture.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

using testing::HudFixture;

// One textured quad of the wind strip as painted: its place on screen, the part of the artwork it
// samples (0 to 1 on each axis) and its texture, whose id the cache test compares between paints.
struct StripShape {
    ui::Rect rect;
    ui::Rect uv;
    ui::TextureId texture;
};

// Collects the wind strips from the fixture's latest output, so anything needed after the next
// paint must be copied out first. A mesh counts when it has four vertices and its texture's name
// has the wind prefix; vertices 0 and 2 are taken as opposite corners of the quad. The list is
// empty when no strip was painted.
std::vector<StripShape> strips(const HudFixture& f) {
    std::vector<StripShape> out;
    const auto textures = f.world.ctx.textures()->read();
    for (const auto& s : f.world.output.shapes) {
        const auto* m = s.shape.get_if<ui::Shape::Mesh>();
        if (!m || m->mesh->vertices.size() != 4) continue;
        const auto* meta = textures->meta(m->mesh->texture_id);
        if (meta && meta->name.starts_with("original-wind-"))
            out.push_back({{m->mesh->vertices[0].pos, m->mesh->vertices[2].pos},
                           {m->mesh->vertices[0].uv, m->mesh->vertices[2].uv},
                           m->mesh->texture_id});
    }
    return out;
}

// The box's top-left corner at full visibility: (480, 460).
constexpr float kBoxX = 480.0f, kBoxY = 460.0f;

// The strip grows outwards from the middle of the box: a left one ends at column 74 whatever its
// length (2 + 72, 73 + 1), a right one begins at column 77. Winds of 21846 and 90000 both give 72
// columns, so the length is capped, while a wind of 300 is too weak for a strip but still names
// its direction.
TEST(WindBar, BoxLabelsAndStripExtents) {
    struct Case {
        std::int32_t wind;
        std::uint8_t sign;
        std::string_view label;
        int first_column, columns;  // columns 0: calm
    };
    const Case cases[] = {
        {0, 1, "Wind: Calm", 0, 0},      {300, 2, "Wind: Right", 0, 0},  // k = 2: no strip
        {-300, 0, "Wind: Left", 0, 0},   {21846, 2, "Wind: Right", 77, 72},
        {-21846, 0, "Wind: Left", 2, 72}, {90000, 2, "Wind: Right", 77, 72},
        {-500, 0, "Wind: Left", 73, 1},  // k = −4
        {1000, 2, "Wind: Right", 77, 2},  // k = 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wind);
        HudFixture f;
        f.wind.wind = c.wind;
        HudBaselineModel m;
        m.wind_sign_class = c.sign;
        const testing::Painted p = f.paint(m);
        const ui::AccessNode* node = p.node(p.id("wind"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->label, c.label);
        const auto s = strips(f);
        // 77 box runs, and the two black cells rounding the strip's end.
        EXPECT_EQ(p.rects.size(), c.columns ? 79u : 77u);
        // The top run starts one column in from the box's left edge, which leaves the corner cell
        // unpainted.
        EXPECT_EQ(p.rects[0].rect, (ui::Rect{{kBoxX + 1, kBoxY}, {kBoxX + 150, kBoxY + 1}}));
        if (c.columns == 0) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].rect, (ui::Rect{{kBoxX + c.first_column, kBoxY + 2},
                                       {kBoxX + c.first_column + c.columns, kBoxY + 15}}));
        // The rounding cells sit at the tip, away from the middle: x = 480 + 77 + 72 - 1 = 628 for
        // wind 21846, and 480 + 2 = 482 for -21846. They follow the 77 box runs in paint order,
        // hence indices 77 and 78, and cover the first and last of the strip's 13 rows.
        const float outer = c.wind > 0 ? kBoxX + c.first_column + c.columns - 1 : kBoxX + c.first_column;
        EXPECT_EQ(p.rects[77].rect, ui::Rect::from_min_size({outer, kBoxY + 2}, {1, 1}));
        EXPECT_EQ(p.rects[78].rect, ui::Rect::from_min_size({outer, kBoxY + 14}, {1, 1}));
        EXPECT_EQ(node->description,
                  fmt::format("Observed scene wind: {}; phase 0; visibility 65536. Original source stripes, recovered "
                              "RGB roles and saved receiver-prefix placement; later native bitmap flags and clipping "
                              "remain unproved.",
                              c.wind));
    }
}

// The scroll step is the phase shifted right by 13. A left strip starts its crop at the step
// itself, a right one at the step XOR 7, so the two scroll in opposite directions: step 5 gives
// column 5 on the left and column 2 on the right, where the crop ends at 2 + 72 = 74.
TEST(WindBar, ScrollStepsCropAndMissingArtwork) {
    HudFixture f;
    f.wind.phase = 5 << 13;
    f.wind.wind = 21846;
    f.paint({});
    ASSERT_EQ(strips(f).size(), 1u);
    EXPECT_FLOAT_EQ(strips(f)[0].uv.min.x, 2.0f / 100.0f);  // 5 XOR 7
    EXPECT_FLOAT_EQ(strips(f)[0].uv.max.x, 74.0f / 100.0f);
    EXPECT_FLOAT_EQ(strips(f)[0].uv.max.y, 1.0f);
    f.wind.wind = -21846;
    f.paint({});
    EXPECT_FLOAT_EQ(strips(f)[0].uv.min.x, 5.0f / 100.0f);

    // 78 columns: a 72-column strip fits at step 6, not at step 7.
    f.art->wind[1] = testing::wind_art(78);
    // Back to the right, since entry 1 is the right-hand artwork. Phase step 1 becomes 1 XOR 7 =
    // 6, and 6 + 72 = 78 just fits.
    f.wind.wind = 21846;
    f.wind.phase = 1 << 13;
    f.paint({});
    EXPECT_EQ(strips(f).size(), 1u);
    // Step 0 becomes 7, and 7 + 72 = 79 is past the last column. The whole strip is dropped rather
    // than shortened, and its two rounding cells go with it, leaving the 77 box runs.
    f.wind.phase = 0;
    testing::Painted p = f.paint({});
    EXPECT_TRUE(strips(f).empty());
    EXPECT_EQ(p.rects.size(), 77u);
    EXPECT_TRUE(p.node(p.id("wind"))->description->ends_with(std::string(" ") + std::string(kWindCropText)));

    // The artwork entry can hold an image, an error text or nothing. An error text is appended to
    // the description as it stands; an empty entry gets the general artwork message.
    f.art->wind[1] = std::string("data\\img\\windr.img: missing");
    p = f.paint({});
    EXPECT_TRUE(p.node(p.id("wind"))->description->ends_with("unproved. data\\img\\windr.img: missing"));
    f.art->wind[1] = std::monostate{};
    p = f.paint({});
    EXPECT_TRUE(p.node(p.id("wind"))->description->ends_with(kWindArtworkText));
    f.art->wind[1] = testing::wind_art(100, 1, 12);  // fewer than 13 rows
    p = f.paint({});
    EXPECT_TRUE(p.node(p.id("wind"))->description->ends_with(kWindCropText));
}

// Follows one texture id through repeated paints: unchanged input uploads nothing, a new fade
// uploads into the same id, and new artwork gets another id. The steps build on each other, so
// their order matters.
TEST(WindBar, TextureCacheAndVisibility) {
    HudFixture f;
    f.wind.wind = 21846;
    f.paint({});
    const ui::TextureId first = strips(f).at(0).texture;
    f.paint({});
    EXPECT_EQ(strips(f).at(0).texture, first);
    EXPECT_FALSE(f.world.output.textures_delta.set.contains(first));  // nothing rebuilt
    // New palette levels rebuild the same texture in place, darkened.
    f.shade.fade = 32768;
    f.paint({});
    EXPECT_EQ(strips(f).at(0).texture, first);
    // An unchanged id alone would also fit a stale texture, so the upload itself is looked up and
    // its latest image checked for the darkened pixels.
    const auto set = f.world.output.textures_delta.set.find(first);
    ASSERT_NE(set, f.world.output.textures_delta.set.end());
    ASSERT_FALSE(set->second.empty());
    const auto image = set->second.back().image.as_color();
    ASSERT_TRUE(image && !image->pixels.empty());
    EXPECT_EQ(image->pixels[0], ui::Color32::from_rgba(100, 100, 100, 200));  // 200 halved, alpha kept
    {
        // The block ends this read of the texture store before the next paint.
        const auto textures = f.world.ctx.textures()->read();
        ASSERT_NE(textures->meta(first), nullptr);
        EXPECT_EQ(textures->meta(first)->name, "original-wind-true");
    }
    // Other artwork: a new texture.
    f.art->wind[1] = testing::wind_art(100, 2);
    f.paint({});
    EXPECT_NE(strips(f).at(0).texture, first);
    // The left-hand artwork has its own entry.
    f.wind.wind = -21846;
    f.paint({});
    const ui::TextureId left = strips(f).at(0).texture;
    EXPECT_EQ(f.world.ctx.textures()->read()->meta(left)->name, "original-wind-false");

    // Visibility 0 puts the box 32 points lower: 12 below the HUD.
    f.wind.visibility = 0;
    const testing::Painted p = f.paint({});
    EXPECT_FLOAT_EQ(p.rects[0].rect.min.y, 492.0f);
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
