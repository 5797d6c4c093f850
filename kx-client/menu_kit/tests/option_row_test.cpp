// Option rows in their looks, the menu text field, title cards and the
// right-aligned capitals caption.
#include "kx/client/menu_kit/option_row.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_shapes.hpp"

#include "menu_rig.hpp"

namespace kx::client::menu {
namespace {

using testing::click_at;
using testing::MenuRig;
using testing::shapes_of;
using testing::texts_of;

const ui::Id kRow = ui::Id::make("row");
const ui::Rect kRowRect{{100, 100}, {300, 140}};

ui::FrameOutput row(MenuRig& rig, std::uint8_t look, bool enabled, MenuInteraction* result = nullptr,
                    std::vector<ui::Event> events = {}, std::string_view label = "Play") {
    return rig.run(
        [&](MenuFrame& f) {
            const MenuInteraction in = menu_option_row(f, kRow, kRowRect, label, look, enabled);
            if (result) *result = in;
        },
        std::move(events));
}

// What a frame painted, as comparable text: shape kinds, clip and text.
std::vector<std::string> signature(const ui::FrameOutput& out) {
    std::vector<std::string> v;
    for (const auto& s : out.shapes) v.push_back(std::to_string(s.shape.value().index()));
    for (const auto& t : texts_of(out)) v.push_back(t.text + std::to_string(t.size));
    return v;
}

TEST(OptionRow, LooksOutsideTheTableDrawAsLookZero) {
    MenuRig a, b;
    EXPECT_EQ(signature(row(a, 0, true)), signature(row(b, 9, true)));
    // The looks differ from one another in what they paint.
    std::vector<std::vector<std::string>> seen;
    for (std::uint8_t look = 0; look < kOptionLooks; ++look) {
        MenuRig rig;
        auto sig = signature(row(rig, look, true));
        for (const auto& s : seen) EXPECT_NE(sig, s) << int(look);
        seen.push_back(std::move(sig));
    }
}

TEST(OptionRow, DisabledRaisedButtonTakesFocusButNeverActivates) {
    MenuRig on, off;
    const auto enabled = row(on, 6, true);
    MenuInteraction in;
    const auto disabled = row(off, 6, false, &in, click_at({200, 120}));
    // No shadow and no glow: two feathered meshes fewer.
    EXPECT_EQ(shapes_of<ui::Shape::Mesh>(enabled).size(), shapes_of<ui::Shape::Mesh>(disabled).size() + 2);
    EXPECT_TRUE(in.focused);
    EXPECT_FALSE(in.activated);
    EXPECT_TRUE(off.cues.empty());
    // The face's gradient and the label at 45 % alpha.
    const ui::Mesh& face = *shapes_of<ui::Shape::Mesh>(disabled)[1]->mesh;
    EXPECT_EQ(face.vertices[1].color.a, 115);
    EXPECT_EQ(texts_of(disabled).back().color.a, 115);

    // Enabled, the same click activates once and queues cue 1; so does the
    // activate input on the focused row.
    row(on, 6, true, &in, click_at({200, 120}));
    EXPECT_TRUE(in.activated && in.focused);
    EXPECT_EQ(on.cues, (std::vector<std::uint8_t>{kCueActivate}));
    on.activate = true;
    row(on, 0, true, &in);
    EXPECT_TRUE(in.activated);
    EXPECT_EQ(in.pointer, 0u);
}

TEST(OptionRow, LabelsShrinkInWholePoints) {
    struct Case {
        float u;
        std::string label;
        float size;
    };
    // Look 2 starts at u and fits the rectangle minus u (190 points wide).
    const std::vector<Case> cases = {
        {9.5f, std::string(40, 'x'), 7.5f},  // 9.5 → 8.5 → 7.5, still too wide, drawn anyway
        {8.0f, std::string(60, 'x'), 8.0f},  // a start of 8 is kept
        {12.0f, std::string(25, 'x'), 12.0f},
        {12.0f, std::string(30, 'x'), 10.0f},
    };
    for (const Case& c : cases) {
        MenuRig rig;
        rig.u = c.u;
        const auto t = texts_of(row(rig, 2, true, nullptr, {}, c.label));
        ASSERT_EQ(t.size(), 1u);
        EXPECT_FLOAT_EQ(t[0].size, c.size) << c.label.size();
    }
}

TEST(OptionRow, FocusAnimationLiftsAndGrowsTheRaisedButton) {
    MenuRig rig;
    rig.animations.frame_time = 0.1f;
    rig.focus.current = kRow;
    row(rig, 0, true);  // the focus value starts at its target
    const auto out = row(rig, 0, true);
    // Fully focused: scale 1.04 about the centre, lifted by 1.5 points; the focus ring adds an outline.
    const auto paths = shapes_of<ui::Shape::Path>(out);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_NEAR(paths[0]->points[0].x, 200 - 104 - 3, 1e-3);
    const auto t = texts_of(out);
    EXPECT_NEAR(t.back().pos.y + t.back().size / 2, 120 - 1.5f, 1e-3);
}

TEST(MenuTextEdit, KeepsItsLimitAndTakesFocusOnActivation) {
    MenuRig rig;
    std::string seed = "12345678";
    const ui::Id id = ui::Id::make("seed");
    rig.focus.current = id;
    rig.activate = true;  // the activate input on the field that holds the menu focus
    ui::Response r;
    rig.run([&](MenuFrame& f) { r = menu_text_edit(f, id, {{0, 0}, {200, 28}}, seed, "Seed", 10, false); });
    EXPECT_TRUE(rig.h.ctx.has_focus(r.id));
    rig.activate = false;
    rig.run(
        [&](MenuFrame& f) {
            menu_text_edit(f, id, {{0, 0}, {200, 28}}, seed, "Seed", 10, false);
        },
        {ui::Event{ui::Event::Text{"9012"}}});
    EXPECT_EQ(seed, "1234567890");
}

TEST(TitleCard, ReducedMotionAndThePageLimits) {
    MenuRig rig;
    rig.animations.reduced_motion = true;
    rig.animations.clock = 5.0;
    ui::Rect content;
    const auto out = rig.run([&](MenuFrame& f) {
        content = paint_menu_title_card(f, ui::testing::kScreen, {2000, 300}, "", std::nullopt, 5.0);
    });
    // Full size from the first frame: 90 % of 640 wide, centred, and no repaint asked for.
    EXPECT_NEAR(content.min.x, 32 + 18, 1e-3);
    EXPECT_NEAR(content.max.x, 608 - 18, 1e-3);
    EXPECT_NEAR(content.min.y, 90 + 16, 1e-3);
    EXPECT_NE(out.viewport_outputs.at(0).repaint_delay, ui::Duration::zero());
    EXPECT_EQ(shapes_of<ui::Shape::Rect>(out).at(0)->fill, (ui::Color32{10, 4, 0, 140}));

    // Opening, with motion: a faint backdrop, a smaller card, and a repaint at once.
    MenuRig moving;
    moving.animations.clock = 5.0;
    const auto first = moving.run([&](MenuFrame& f) {
        content = paint_menu_title_card(f, ui::testing::kScreen, {400, 300}, "Rules", std::nullopt, 5.0);
    });
    EXPECT_EQ(shapes_of<ui::Shape::Rect>(first).at(0)->fill.a, 0);
    EXPECT_EQ(first.viewport_outputs.at(0).repaint_delay, ui::Duration::zero());
}

TEST(CapsCaption, AlignsRight) {
    MenuRig rig;
    float x = 0;
    rig.run([&](MenuFrame& f) { x = align_menu_caps_right(f, "Wins", 300); });
    // Eight characters (four letters, four hair spaces) in the body face at 7.2.
    EXPECT_NEAR(x, 300 - 8 * 0.6f * 7.2f - 4, 1e-3);
}

}  // namespace
}  // namespace kx::client::menu
