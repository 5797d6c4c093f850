// The theme row's colour lookup by the folder's key, its label and what a
// screen reader hears for it, and the swatch it draws.
#include "kx/client/terrain_work/theme_choice_row.hpp"

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {
namespace {

// The label is the last part of the folder path, in its own case. The colour is found under a
// lower-case key, so the two spellings differ on purpose.
TEST(ThemeChoiceRow, ColourLabelAndAccessibleLabelByTheme) {
    const WaterColourMap colours{{"data/level/hell", {200, 16, 8}}};
    struct Case {
        std::string theme;
        std::string label;
        std::string accessible;
    };
    // An empty last part gives an empty label, and the accessible text then starts with a space.
    // The literals are split before "A" because A is a hex digit and would be read into the
    // escape.
    const std::vector<Case> cases = {
        {"Data/LEVEL/HELL", "HELL", "HELL colour: 200, 16, 8"},  // found by the case-folded key
        {"Data/LEVEL/CHEESE", "CHEESE", "CHEESE colour unavailable"},
        {"Data/LEVEL/", "", " colour unavailable"},
        {"Data/LEVEL/\xff"
         "A",
         "\xef\xbf\xbd"
         "A",
         "\xef\xbf\xbd"
         "A colour unavailable"},  // lossy UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        EXPECT_EQ(theme_row_label(c.theme), c.label);
        EXPECT_EQ(theme_row_accessible_label(c.theme, colours), c.accessible);
    }
}

TEST(ThemeChoiceRow, TheSwatchIsFilledOnlyWithAKnownColour) {
    const WaterColourMap colours{{"data/level/hell", {200, 16, 8}}};
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        ui::Context ctx;
        // Set before the frame runs, since the checks below need the accessibility tree that this
        // frame puts out.
        ctx.set_accessibility_active(true);
        // Kept outside the lambda because its id is needed after the frame, to find the row's
        // node.
        ui::Response row;
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {320, 200}};
        const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            row = theme_choice_row(root, true, known ? "Data/LEVEL/HELL" : "Data/LEVEL/CHEESE", colours);
        });
        // ASSERT stops the test here, as the next line dereferences the update.
        ASSERT_TRUE(out.accessibility_update);
        const ui::AccessNode* node = out.accessibility_update->find(row.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->label, known ? "HELL colour: 200, 16, 8" : "CHEESE colour unavailable");
        EXPECT_TRUE(node->selected);
        bool filled = false;
        bool outlined = false;
        // Scans all the shapes, so the test does not depend on paint order. Known expects fill
        // without the grey outline, unknown the reverse.
        for (const auto& s : out.shapes) {
            if (const auto* r = s.shape.get_if<ui::Shape::Rect>()) {
                if (r->fill == ui::Color32::from_rgb(200, 16, 8)) filled = true;
                if (r->stroke.color == ui::Color32::from_rgb(128, 128, 128) && r->stroke.width == 1.0f) outlined = true;
            }
        }
        EXPECT_EQ(filled, known);
        EXPECT_EQ(outlined, !known);
    }
}

}  // namespace
}  // namespace kx::client::desktop
