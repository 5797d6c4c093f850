// Dialog units, control rectangles with their fallbacks, and the Tab order a
// dialog template gives the controls of a page.
#include "kx/client/frontend_kit/dialog_geometry.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::frontend {
namespace {

frontend_menu::DialogTemplate dialog_of(std::vector<std::uint32_t> controls) {
    frontend_menu::DialogTemplate t;
    t.rect = {0, 0, 100, 40};
    for (std::uint32_t id : controls) {
        frontend_menu::DialogControl c;
        c.id = id;
        c.rect = {1, 3, 1, 8};
        t.controls.push_back(c);
        t.control_rects[id] = c.rect;
    }
    return t;
}

TEST(DialogUnits, RoundHalfAwayFromZeroOnEachAxis) {
    const std::vector<std::pair<std::int32_t, std::int32_t>> across{{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 6},
                                                                     {-1, -2}, {-3, -5}, {-4, -6}};
    for (auto [v, points] : across) EXPECT_EQ(dialog_units_to_points_x(v), points) << v;
    const std::vector<std::pair<std::int32_t, std::int32_t>> down{{1, 2}, {3, 5}, {8, 13}, {12, 20}, {-1, -2}, {-8, -13}};
    for (auto [v, points] : down) EXPECT_EQ(dialog_units_to_points_y(v), points) << v;
    EXPECT_EQ(dialog_units_to_points_x(-32768), -49152);
}

// One page with a layout built over the template; the page's drawing runs in `draw`.
std::vector<ui::Id> page(const std::optional<frontend_menu::DialogTemplate>& t,
                         const std::function<void(const Layout&, ui::Ui&)>& draw) {
    ui::Context ctx;
    std::vector<ui::Id> order;
    ctx.run_ui({}, [&](ui::Ui& u) {
        Layout layout(t, 50, 20, u);
        draw(layout, u);
        layout.finish(u);
        order = u.ctx().declared_focus_ids();
    });
    return order;
}

ui::Response button(ui::Ui& u, std::string_view id, bool enabled = true) {
    u.set_enabled(enabled);
    ui::Button b{ui::WidgetText(std::string(id))};
    b.id = ui::Id::from_text(id);
    const ui::Response r = std::move(b).ui(u);
    u.set_enabled(true);
    return r;
}

TEST(DialogLayout, ControlRectanglesComeFromTheTemplateOrTheFallback) {
    const auto rect_of = [](const std::optional<frontend_menu::DialogTemplate>& t, std::uint32_t control) {
        ui::Rect rect;
        ui::Pos2 origin;
        page(t, [&](const Layout& layout, ui::Ui&) {
            origin = layout.origin();
            rect = dialog_control_rect(layout, control, {10, 10, 4, 8});
        });
        return std::pair{rect, origin};
    };
    // x = 1, width = 1: each converted alone, 2 + 2, not the difference of two edges.
    auto [known, origin] = rect_of(dialog_of({7}), 7);
    EXPECT_EQ(known, (ui::Rect{origin + ui::Vec2{2, 5}, origin + ui::Vec2{4, 18}}));
    auto [missing, o2] = rect_of(dialog_of({7}), 8);
    EXPECT_EQ(missing, (ui::Rect{o2 + ui::Vec2{15, 16}, o2 + ui::Vec2{21, 29}}));
    auto [none, o3] = rect_of(std::nullopt, 7);
    EXPECT_EQ(none, (ui::Rect{o3 + ui::Vec2{15, 16}, o3 + ui::Vec2{21, 29}}));
}

TEST(DialogLayout, TabFollowsTheTemplateWithUnknownControlsLast) {
    const auto a = ui::Id::from_text("a");
    const auto b = ui::Id::from_text("b");
    const auto c = ui::Id::from_text("c");
    const auto d = ui::Id::from_text("d");
    const auto draw = [&](const Layout& layout, ui::Ui& u) {
        layout.register_control(2, button(u, "b"));
        layout.register_control(1, button(u, "a"));
        layout.register_control(4, button(u, "off", false));  // disabled: outside the order
        layout.register_control(9, button(u, "d"));            // not in the template
        layout.register_control(3, button(u, "c"));
    };
    EXPECT_EQ(page(dialog_of({1, 2, 3, 4}), draw), (std::vector<ui::Id>{a, b, c, d}));
    // Without a template the declaration order stays.
    EXPECT_EQ(page(std::nullopt, draw), (std::vector<ui::Id>{b, a, d, c}));
}

TEST(DialogLayout, AControlOfSeveralWidgetsRegistersEveryFocusableOneItDeclared) {
    std::vector<std::pair<std::uint32_t, ui::Id>> pairs;
    const auto order = page(dialog_of({1, 2}), [&](const Layout& layout, ui::Ui& u) {
        layout.register_control(2, button(u, "b"));
        const std::vector<ui::Id> before = u.ctx().declared_focus_ids();
        button(u, "text");
        button(u, "scroll");
        layout.register_declared(1, before, u);
        pairs = layout.pairs();
    });
    EXPECT_EQ(pairs.size(), 3u);
    EXPECT_EQ(order, (std::vector<ui::Id>{ui::Id::from_text("text"), ui::Id::from_text("scroll"),
                                          ui::Id::from_text("b")}));
}

}  // namespace
}  // namespace kx::client::frontend
