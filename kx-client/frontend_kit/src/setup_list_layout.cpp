// The setup dialog's control table and the context request.
#include "kx/client/frontend_kit/setup_list_layout.hpp"

#include <array>
#include <variant>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"

namespace kx::client::frontend {

namespace {

// Places the setup dialog's controls and detects a request for a context menu. Each control has
// two placements: a fallback in dialog units, used when the dialog template was found, and a fixed
// rectangle in points, used when it was not. setup_dialog_layout records which case holds, and
// setup_list_rect picks by it. The context request is a separate check that a control makes in
// each frame.
struct SetupControl {
    std::int32_t id;
    DialogUnits fallback;
    ui::Rect fixed;  // min = (x, y) from the frame's corner, max = (width, height)
};

// The fixed rectangles are a table of their own, not the fallbacks converted
// (1032 would convert to 523.5 points across; it is 524).
constexpr std::array<SetupControl, 16> kControls{{
    {1032, {9, 125, 349, 72}, {{17, 228}, {524, 117}}},
    {1033, {13, 11, 185, 71}, {{23, 45}, {276, 113}}},
    {1034, {113, 100, 77, 22}, {{175, 191}, {112, 31}}},
    {1037, {314, 103, 93, 185}, {{478, 192}, {133, 23}}},
    {1038, {12, 100, 77, 22}, {{23, 191}, {112, 31}}},
    {1039, {218, 103, 86, 185}, {{330, 192}, {131, 23}}},
    {1065, {9, 2, 194, 85}, {{17, 35}, {289, 131}}},
    {1066, {364, 134, 47, 55}, {{550, 244}, {70, 88}}},
    {1166, {310, 92, 101, 29}, {{473, 181}, {143, 43}}},
    {1167, {214, 92, 94, 29}, {{325, 181}, {141, 43}}},
    {1262, {211, 11, 196, 71}, {{324, 46}, {286, 110}}},
    {1265, {207, 2, 204, 85}, {{315, 35}, {303, 131}}},
    {1296, {14, 89, 77, 8}, {{25, 170}, {111, 17}}},
    {1297, {114, 89, 77, 8}, {{175, 170}, {115, 17}}},
    {1298, {92, 100, 16, 22}, {{142, 191}, {31, 31}}},
    {1299, {193, 100, 16, 22}, {{295, 191}, {23, 31}}},
}};

bool show_context_request(const ui::Event& event, ui::Id target) {
    const auto* a = event.get_if<ui::Event::AccessibilityAction>();
    // The target must match, so a request meant for another control stays in the queue for it.
    return a != nullptr && a->request.action == ui::action::kShowContextMenu && a->request.target == target;
}

}  // namespace

SetupLayout setup_dialog_layout(std::optional<frontend_menu::DialogTemplate> dialog, ui::Pos2 frame_origin) {
    // Read before the move, so the flag does not depend on a moved-from optional.
    const bool found = dialog.has_value();
    // The layout starts inside the frame by the inset, while the bare origin is kept because the
    // fixed rectangles count from the frame's corner.
    return {Layout(std::move(dialog), frame_origin + kSetupDialogInset), frame_origin, found};
}

ui::Rect setup_list_rect(const SetupLayout& layout, std::int32_t control) {
    const auto it = std::ranges::find(kControls, control, &SetupControl::id);
    // An unknown control gets an empty rectangle at the frame's corner, not an error.
    if (it == kControls.end()) return ui::Rect::from_min_size(layout.frame_origin, {0, 0});
    if (layout.template_found) return dialog_control_rect(layout.layout, static_cast<std::uint32_t>(control), it->fallback);
    // The max corner holds a size here, not a position. With the frame at (100, 50), control 1034
    // starts at (275, 241) and measures 112 by 31.
    return ui::Rect::from_min_size(layout.frame_origin + ui::Vec2{it->fixed.min.x, it->fixed.min.y},
                                   {it->fixed.max.x, it->fixed.max.y});
}

bool context_menu_requested(const ui::Context& ctx, const ui::Response& response) {
    // A disabled control neither offers the action nor takes events from the queue.
    if (!response.interactive) return false;
    ctx.edit_accessible_node(response.id, [](ui::AccessNode& node) { node.add_action(ui::AccessAction::ShowContextMenu); });
    bool requested = false;
    const bool focused = response.has_focus();
    ctx.with_input([&](ui::InputState& input) {
        // Matching requests are removed as they are counted, so each is answered once. This runs
        // without focus, unlike the keys below.
        requested = std::erase_if(input.events, [&](const ui::Event& e) { return show_context_request(e, response.id); }) > 0;
        if (!focused) return;
        // F2 is tried first, and when it matches, a Shift+F10 from the same frame is not consumed.
        const bool key = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::F2) > 0 ||
                         input.count_and_consume_key(ui::Modifiers::shift_only(), ui::Key::F10) > 0;
        requested = requested || key;
    });
    return requested || response.secondary_clicked;
}

}  // namespace kx::client::frontend
