// The accessible tab list.
#include "kx/client/frontend_kit/tab_list.hpp"

#include <string>
#include <vector>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend::frontend_ui {

// Turns a row of tabs that are already laid out into one accessible tab list. It marks each tab
// with its place and selection, collects the ids, then gives the group its role, label and
// children. The tabs must have been added in this frame, since their responses supply the ids.
void accessible_group(ui::Ui& ui, std::string_view label, std::span<const ui::Response> tabs, std::size_t selected) {
    const ui::Context& ctx = ui.ctx();
    const ui::Response group = ui.interact(ui.max_rect(), ui.id(), ui::Sense::hover());
    const auto count = static_cast<std::uint32_t>(tabs.size());
    std::vector<ui::Id> members;
    members.reserve(tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        ctx.edit_accessible_node(tabs[i].id, [&](ui::AccessNode& node) {
            // An index past the end leaves every tab unselected.
            node.selected = i == selected;
            // Places count from one, so the first of three tabs is 1 of 3.
            node.position_in_set = static_cast<std::uint32_t>(i + 1);
            node.size_of_set = count;
        });
        members.push_back(tabs[i].id);
    }
    // Listing the members re-homes them: each leaves any other parent's list.
    ctx.edit_accessible_node(group.id, [&](ui::AccessNode& node) {
        node.role = ui::Role::TabList;
        node.label = std::string(label);
        node.orientation = ui::Orientation::Horizontal;
        node.size_of_set = count;
        node.children = std::move(members);
    });
}

}  // namespace kx::client::frontend::frontend_ui
