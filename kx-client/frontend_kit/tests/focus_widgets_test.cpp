// The shared field and buttons: typing sets the dirty flag and stops at the
// limit, the field is named by its caption, the flag is never cleared, and
// the enabled button is disabled by its flag or by its region.
#include "kx/client/frontend_kit/focus_widgets.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

const ui::Id kField = ui::Id::from_text("focus-widgets-field");

struct WidgetRig {
    ui::Context ctx;
    ui::FrameOutput last;
    WidgetRig() { ctx.set_accessibility_active(true); }
    template <class Draw>
    void frame(Draw&& draw, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {600, 400}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& root) { draw(root); });
    }
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
};

TEST(FocusWidgets, TheFieldMarksItsBufferDirtyKeepsTheLimitAndIsNamedByItsCaption) {
    WidgetRig r;
    std::string text = "ab";
    bool dirty = false;
    const auto draw = [&](ui::Ui& u) { (void)labelled_text_field(u, "Scheme name:", kField, text, 4, dirty); };
    r.frame(draw);
    EXPECT_FALSE(dirty);  // drawing alone changes nothing
    r.ctx.set_focus(kField);
    r.frame(draw, {ui::Event{ui::Event::Text{"cdef"}}});
    EXPECT_EQ(text, "abcd");
    EXPECT_TRUE(dirty);
    r.frame(draw);
    EXPECT_TRUE(dirty);  // never cleared here
    const auto& nodes = r.last.accessibility_update->nodes;
    const auto by_id = [&](ui::Id id) {
        return std::ranges::find(nodes, id, &std::pair<ui::Id, ui::AccessNode>::first);
    };
    const auto field = by_id(kField);
    ASSERT_NE(field, nodes.end());
    ASSERT_EQ(field->second.labelled_by.size(), 1u);
    const auto label = by_id(field->second.labelled_by[0]);
    ASSERT_NE(label, nodes.end());
    EXPECT_EQ(label->second.label.value_or(label->second.value.value_or("")), "Scheme name:");
}

TEST(FocusWidgets, TheButtonIsEnabledOnlyByItsFlagInsideAnEnabledRegion) {
    struct Case {
        bool flag, region, enabled;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        WidgetRig r;
        r.frame([&](ui::Ui& u) {
            u.set_enabled(c.region);
            (void)focus_visible_button_enabled(u, "Create scheme", c.flag);
            u.set_enabled(true);
            (void)focus_visible_button(u, "Cancel new scheme");
        });
        const ui::AccessNode* made = r.node("Create scheme");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(!made->disabled, c.enabled) << c.flag << c.region;
        ASSERT_NE(r.node("Cancel new scheme"), nullptr);
        EXPECT_FALSE(r.node("Cancel new scheme")->disabled);  // the region's flag is put back
    }
}

}  // namespace
}  // namespace kx::client::frontend
