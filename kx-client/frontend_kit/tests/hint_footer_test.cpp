// The hint footer and context help: hover beats focus in either drawing
// order, empty and disabled help, the ellipsis, and help written before the
// footer; and the accessible tab list that shares the child-link rule.
#include "kx/client/frontend_kit/hint_footer.hpp"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/tab_list.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using menu::testing::page_region;
using menu::testing::texts_of;

// The rig's fonts are 0.6 × size wide per character: 6 points at size 10.
const ui::FontId kFont = ui::FontId::proportional(10);
const ui::Rect kA{{0, 0}, {50, 20}};
const ui::Rect kB{{0, 30}, {50, 50}};
const ui::Rect kFooter{{0, 400}, {305, 420}};
const ui::Id kIdA = ui::Id::make("a");
const ui::Id kIdB = ui::Id::make("b");

struct FooterRig {
    ui::testing::FrameHarness h;
    ui::Response footer;
    ui::FrameOutput out;
    FooterRig() { h.ctx.set_accessibility_active(true); }

    // Draws the footer first (or last), then the controls in the given order.
    std::string frame(std::vector<std::function<void(ui::Ui&)>> controls, std::vector<ui::Event> events = {},
                      bool footer_last = false, ui::Rect rect = kFooter) {
        out = h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            if (!footer_last) footer = frontend_ui::hint_footer(ui, rect, "footer", "Default text", kFont);
            for (auto& c : controls) c(ui);
            if (footer_last) footer = frontend_ui::hint_footer(ui, rect, "footer", "Default text", kFont);
        });
        const ui::AccessNode* node = out.accessibility_update->find(footer.id);
        EXPECT_NE(node, nullptr);
        if (node == nullptr) return "(no node)";
        EXPECT_EQ(node->live, ui::Live::Polite);
        EXPECT_TRUE(node->live_atomic);
        EXPECT_EQ(node->label, "Default text");
        // The painted text is the announced one.
        const auto texts = texts_of(out);
        const bool painted =
            std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == *node->value; });
        EXPECT_TRUE(painted || node->value->empty()) << *node->value;
        return node->value.value_or("(no value)");
    }
};

std::function<void(ui::Ui&)> widget(ui::Id id, ui::Rect rect, std::optional<std::string> help, bool enabled = true) {
    return [=](ui::Ui& ui) {
        if (!enabled) ui.set_enabled(false);
        const ui::Response r = ui.interact(rect, id, ui::Sense::clickable());
        set_context_help(ui, r, help);
        ui.set_enabled(true);
    };
}

TEST(HintFooter, HoverBeatsFocusWhateverTheDrawingOrder) {
    FooterRig rig;
    rig.h.ctx.set_focus(kIdB);
    const auto a = widget(kIdA, kA, "Help of A");
    const auto b = widget(kIdB, kB, "Help of B");
    const std::vector<ui::Event> over_a{ui::testing::move_to({10, 10})};
    EXPECT_EQ(rig.frame({a, b}, over_a), "Help of A");
    EXPECT_EQ(rig.frame({b, a}, over_a), "Help of A");
    // Pointer over nothing: the focused control's help.
    EXPECT_EQ(rig.frame({a, b}, {ui::testing::move_to({200, 200})}), "Help of B");
    // A hovered control with empty help shows the default, even after focused help.
    EXPECT_EQ(rig.frame({b, widget(kIdA, kA, "")}, over_a), "Default text");
    // A disabled control under the pointer sets nothing.
    EXPECT_EQ(rig.frame({widget(kIdA, kA, "Help of A", false), b}, over_a), "Help of B");
    // Help of an earlier frame is not shown.
    EXPECT_EQ(rig.frame({}, over_a), "Default text");
}

TEST(HintFooter, HelpWrittenBeforeTheFooterIsShownOnceItIsPlaced) {
    FooterRig rig;
    EXPECT_EQ(rig.frame({widget(kIdA, kA, "Early help")}, {ui::testing::move_to({10, 10})}, true), "Early help");
}

TEST(HintFooter, TakenHelpIsThisPassesOnlyAndIsTakenOnce) {
    FooterRig rig;
    const std::vector<ui::Event> over_a{ui::testing::move_to({10, 10})};
    std::vector<std::optional<std::string>> taken;
    const auto take = [&](ui::Ui& ui) { taken.push_back(take_context_help(ui.ctx())); };
    rig.frame({widget(kIdA, kA, "Help of A"), take, take}, over_a);
    EXPECT_EQ(taken, (std::vector<std::optional<std::string>>{"Help of A", std::nullopt}));
    // Written in the previous frame and left there: dropped, not shown.
    taken.clear();
    rig.frame({widget(kIdA, kA, "Help of A")}, over_a);
    rig.frame({take}, over_a);
    EXPECT_EQ(taken, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST(HintFooter, LongHelpEndsInAnEllipsisAndTheDefaultIsNeverCut) {
    FooterRig rig;
    const std::vector<ui::Event> over_a{ui::testing::move_to({10, 10})};
    // Room 300 points: 50 characters fit; 47 and "..." fit a longer text.
    const std::string fits(50, 'x');
    EXPECT_EQ(rig.frame({widget(kIdA, kA, fits)}, over_a), fits);
    EXPECT_EQ(rig.frame({widget(kIdA, kA, std::string(60, 'y'))}, over_a), std::string(47, 'y') + "...");
    // A prefix never ends inside a character.
    std::string wide = std::string(46, 'z') + "éééééééééé";
    EXPECT_EQ(rig.frame({widget(kIdA, kA, wide)}, over_a), std::string(46, 'z') + "é...");
    // Help with a line break is used as it stands.
    const std::string lines = std::string(60, 'l') + "\nmore";
    EXPECT_EQ(rig.frame({widget(kIdA, kA, lines)}, over_a), lines);
    // Narrower than the three dots: nothing.
    EXPECT_EQ(rig.frame({widget(kIdA, kA, "Help")}, over_a, false, {{0, 400}, {20, 420}}), "");
    // The default text is never shortened.
    EXPECT_EQ(rig.frame({}, {}, false, {{0, 400}, {20, 420}}), "Default text");
}

TEST(HintFooter, TheStatusHelpLineTakesTheRestOfTheRegion) {
    ui::testing::FrameHarness h;
    h.ctx.set_accessibility_active(true);
    ui::Response line;
    const auto out = h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        ui.reserve({100, 300});
        line = frontend_ui::status_help_line(ui, "Choose a page");
    });
    EXPECT_EQ(line.id, ui::Id::child_str(ui::Id::make("page"), "original-status-help"));
    EXPECT_EQ(line.rect.min.y, 300 + ui::Style().item_spacing.y);
    EXPECT_EQ(line.rect.max, (ui::Pos2{640, 480}));
    EXPECT_EQ(out.accessibility_update->find(line.id)->value, "Choose a page");
    // The style's second text style when there is no override font.
    EXPECT_EQ(texts_of(out).at(0).size, 14.0f);
}

TEST(TabList, SizesPositionsAndSelection) {
    struct Case {
        std::size_t tabs;
        std::size_t selected;
    };
    for (const Case c : {Case{3, 1}, Case{3, 7}, Case{0, 0}}) {
        ui::testing::FrameHarness h;
        h.ctx.set_accessibility_active(true);
        std::vector<ui::Response> tabs;
        ui::Id list = ui::Id::from_value(1);
        ui::Id other = ui::Id::from_value(1);
        const auto out = h.run({}, [&](const ui::Context& ctx, int) {
            ui::Ui page = page_region(ctx);
            ui::UiOptions o;
            o.id = ui::Id::make("other-group");
            ui::Ui group = page.new_child(o);
            other = group.id();
            o.id = ui::Id::make("tabs");
            o.max_rect = ui::Rect{{0, 0}, {300, 20}};
            ui::Ui row = page.new_child(o);
            list = row.id();
            for (std::size_t i = 0; i < c.tabs; ++i) {
                const ui::Rect r{{60.0f * i, 0}, {60.0f * i + 50, 20}};
                tabs.push_back(row.interact(r, ui::Id::make("tab", i), ui::Sense::clickable()));
                ctx.register_widget(tabs.back().id, r, ui::WidgetInfo::labelled(ui::WidgetType::Button, true, "Tab"));
            }
            // A page had attached the first tab to another group in this pass.
            if (c.tabs > 0)
                ctx.edit_accessible_node(other, [&](ui::AccessNode& n) { n.children.push_back(tabs[0].id); });
            frontend_ui::accessible_group(row, "Settings pages", tabs, c.selected);
        });
        const ui::AccessNode* node = out.accessibility_update->find(list);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role, ui::Role::TabList);
        EXPECT_EQ(node->label, "Settings pages");
        EXPECT_EQ(node->orientation, ui::Orientation::Horizontal);
        EXPECT_EQ(node->size_of_set, c.tabs);
        ASSERT_EQ(node->children.size(), c.tabs);
        for (std::size_t i = 0; i < c.tabs; ++i) {
            EXPECT_EQ(node->children[i], tabs[i].id);
            const ui::AccessNode* tab = out.accessibility_update->find(tabs[i].id);
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->selected, i == c.selected) << i;
            EXPECT_EQ(tab->position_in_set, i + 1);
            EXPECT_EQ(tab->size_of_set, c.tabs);
        }
        if (const ui::AccessNode* g = out.accessibility_update->find(other); g && c.tabs > 0) {
            EXPECT_EQ(std::count(g->children.begin(), g->children.end(), tabs[0].id), 0);
        }
    }
}

}  // namespace
}  // namespace kx::client::frontend
