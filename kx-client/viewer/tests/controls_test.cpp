// The control strip through whole frames: Fit and "1× pixels", the mode
// choice, and the logarithmic trackbar's pointer, keys and accessible node.
#include "kx/client/viewer/controls.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "viewer_frame.hpp"

namespace kx::client::viewer::presentation {
namespace {

using ui::Event;
using ui::Key;
using ui::PointerButton;

// The camera is Adaptive, so fractional scales from the trackbar are kept as they are, and it
// stays fitted until a test or a control sets a scale.
struct Strip : testing::ViewerFrame {
    ViewerCamera camera = ViewerCamera::create(1920, 696, *Viewport::create(640, 480, 1), ViewerMode::Adaptive);

    void frame(std::vector<Event> events = {}) {
        run(std::move(events), [&](ui::Ui& ui) { controls(ui, camera, "Fit image", {"Classic", "Adaptive"}); });
    }
    ui::Pos2 centre_of(const ui::AccessNode* node) const {
        return {static_cast<float>((node->bounds->left + node->bounds->right) / 2),
                static_cast<float>((node->bounds->top + node->bounds->bottom) / 2)};
    }
    // Clicks the first node with this label, found in the last frame's tree.
    void click(std::string_view label) {
        // The nodes come from the previous frame, so a test has to draw the strip once before its
        // first click.
        ASSERT_TRUE(last.accessibility_update);
        for (const auto& [id, n] : last.accessibility_update->nodes) {
            // The text may sit in a node's label or in its value, so both are compared.
            if (n.label == label || n.value == label) {
                // The click is sent as an accessibility action and needs no pointer position. The
                // frame it runs produces a new tree, so the search returns at once instead of
                // walking on.
                frame({Event::accessibility(id, ui::action::kClick)});
                return;
            }
        }
        FAIL() << "no " << label;
    }
};

TEST(Controls, TheTrackbarIsLogarithmicAndStepsAHundredthOfItsRange) {
    Strip s;
    s.frame();
    const ui::AccessNode* bar = s.node(ui::Role::Slider);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->description, std::string(kPixelScaleDescription));
    // The step is (16 - 0.25) / 100 = 0.1575.
    EXPECT_EQ(bar->numeric_range, (ui::NumericRange{0.25, 16.0, 0.1575}));
    EXPECT_EQ(bar->labelled_by.size(), 1u);
    EXPECT_FALSE(s.camera.pixel_scale);  // drawing the strip leaves a fitted camera fitted

    const ui::Pos2 middle = s.centre_of(bar);
    s.frame({Event::pointer_moved(middle), Event::button(middle, PointerButton::Primary, true),
             Event::button(middle, PointerButton::Primary, false)});
    ASSERT_TRUE(s.camera.pixel_scale);
    // The middle of a logarithmic track is the geometric mean of its ends, √(0.25 × 16) = 2. A
    // linear track would give 8.125.
    EXPECT_NEAR(*s.camera.pixel_scale, 2.0, 1e-6);

    const double before = *s.camera.pixel_scale;
    // Both keys mean an increase. The step is added to the scale, not applied along the
    // logarithmic track, so 2 becomes 2.1575.
    s.frame({Event::key(Key::ArrowRight, true), Event::key(Key::ArrowUp, true)});  // one step, not two
    EXPECT_NEAR(*s.camera.pixel_scale, before + 0.1575, 1e-9);
    s.frame({Event::key(Key::End, true)});
    EXPECT_EQ(*s.camera.pixel_scale, 16.0);
    s.frame({Event::key(Key::Home, true)});
    EXPECT_EQ(*s.camera.pixel_scale, 0.25);
}

TEST(Controls, ButtonsFitSetOnePixelAndChooseTheMode) {
    Strip s;
    s.frame();
    s.click("1× pixels");
    EXPECT_EQ(s.camera.pixel_scale, 1.0);
    s.click("Fit image");
    // An empty pixel scale is what marks the camera as fitted again.
    EXPECT_FALSE(s.camera.pixel_scale);
    s.click("Classic");
    EXPECT_EQ(s.camera.mode, ViewerMode::Classic);
    s.click("Classic");  // the current mode: nothing changes
    EXPECT_EQ(s.camera.mode, ViewerMode::Classic);
    s.click("Adaptive");
    EXPECT_EQ(s.camera.mode, ViewerMode::Adaptive);
}

TEST(Controls, StatusLineNamesTheDisplayAndPixelScales) {
    Strip s;
    // The camera's viewport was created with one pixel per point, so the 125% expected below has
    // to come from the context.
    s.ctx.set_native_pixels_per_point(1.25f);
    s.camera.set_pixel_scale(2.5);
    s.frame();
    bool found = false;
    // The status line is matched as a node's value, and the whole text must agree, including the
    // two decimals of 2.50.
    for (const auto& [id, n] : s.last.accessibility_update->nodes)
        found |= n.value == "Display scale: 125% · Pixel scale: 2.50×";
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kx::client::viewer::presentation
