// The accessibility tree of a pass: nodes built from widget registrations,
// placed under their regions, edited by pages, and moved out as one update.
#include <algorithm>

#include "context/state.hpp"

namespace kx::ui {
namespace {

Role role_for(WidgetType type) {
    switch (type) {
        case WidgetType::Label: return Role::StaticText;
        case WidgetType::Button:
        case WidgetType::SectionHeader: return Role::Button;
        case WidgetType::Checkbox: return Role::CheckBox;
        case WidgetType::RadioButton: return Role::RadioButton;
        case WidgetType::TextEdit: return Role::TextField;
        case WidgetType::Trackbar:
        case WidgetType::NumericField: return Role::Slider;
        case WidgetType::ChoiceDropdown: return Role::PopupButton;
        case WidgetType::Image: return Role::Image;
    }
    return Role::StaticText;  // unknown widget types read as static text
}

// Re-homes children after a node's list changed: former children it no longer
// lists lose their parent entry (when it names this node); listed children are
// recorded under it and leave any other parent's list.
void reconcile_children(FrameState& fs, Id id, const std::vector<Id>& before) {
    const std::vector<Id>& after = fs.nodes[id].children;
    for (Id old : before) {
        if (std::find(after.begin(), after.end(), old) != after.end()) continue;
        if (fs.nodes.parent_of(old) == id) fs.nodes.drop_parent(old);
    }
    const std::vector<Id> listed = after;
    for (Id child : listed) {
        const std::optional<Id> parent = fs.nodes.parent_of(child);
        if (parent && *parent != id) {
            if (AccessNode* p = fs.nodes.find(*parent)) std::erase(p->children, child);
        }
        fs.nodes.set_parent(child, id);
    }
}

// The node of `id`, created empty when it has none; `at` holds where it was
// found last and is updated.
AccessNode& node_at(AccessNodeTable& nodes, Id id, std::size_t& at) { return nodes.get(id, at); }

}  // namespace

Id accessible_window_id() {
    static const Id id = Id::make("kx-ui-accessible-window");
    return id;
}

void Context::register_widget(Id id, Rect rect, WidgetInfo info) const {
    auto fs = lock_frame(*state_);
    WidgetInfo& stored = registered_info(*fs, id);
    stored = std::move(info);
    register_widget_in(*fs, fs->response(id), id, rect, stored);
}

WidgetInfo& registered_info(FrameState& fs, Id id) {
    return fs.widget_infos.emplace_back(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple())
        .second;
}

void register_widget_in(FrameState& frame, const Response* now, Id id, const Rect& rect, WidgetInfo& info) {
    FrameState* const fs = &frame;
    // This pass's response, else the previous frame's: a widget that is not
    // interactive (disabled or blocked by a modal layer) registers disabled.
    const Response* r = now;
    if (r == nullptr) {
        auto it = fs->prev_responses.find(id);
        if (it != fs->prev_responses.end()) r = &it->second.response;
    }
    if (r != nullptr && !r->interactive) info.enabled = false;
    const bool clicked = now != nullptr && now->clicked;
    // This pass's clip leaves nothing of it on screen.
    const bool offscreen = now != nullptr && !(now->interact_rect.width() > 0.0f && now->interact_rect.height() > 0.0f);

    if (fs->record_tree) {
        // Built in place over the node of this pass, so its children and
        // relations stay.
        AccessNode& node = node_at(fs->nodes, id, fs->placed_node_at);
        node.role = role_for(info.widget_type);
        // Inside scrolling areas only the part in their views is on screen:
        // a row scrolled half under a view's edge is read (and pointed at) by
        // what shows of it, not by what lies under the page around the view.
        Rect shown = rect;
        if (auto it = fs->scroll_ancestors.find(id); it != fs->scroll_ancestors.end())
            for (const ScrollAncestor& a : it->second) shown = shown.intersect(a.view);
        const bool scrolled_out = !(shown.width() > 0.0f && shown.height() > 0.0f);
        if (scrolled_out) shown = rect;
        node.bounds.emplace(AccessBounds{shown.min.x, shown.min.y, shown.max.x, shown.max.y});
        if (info.label) {
            if (info.widget_type == WidgetType::Label) {
                node.value = *info.label;
            } else {
                node.label = *info.label;
            }
        }
        if (info.current_text) node.value = *info.current_text;
        if (info.value) node.numeric_value = *info.value;
        if (info.selected) node.toggled = *info.selected;
        node.disabled = !info.enabled;
        node.offscreen = offscreen || scrolled_out;
        if (info.widget_type != WidgetType::Label) {
            node.add_action(AccessAction::Focus);
            if (info.widget_type != WidgetType::TextEdit) node.add_action(AccessAction::Click);
        }
    }

    if (clicked) fs->output_events.push_back({OutputEvent::Kind::Clicked, info});
    if (info.previous_text && info.current_text != info.previous_text) {
        fs->output_events.push_back({OutputEvent::Kind::TextChanged, info});
    }
    const WidgetType type = info.widget_type;
    if (type == WidgetType::TextEdit || type == WidgetType::Trackbar || type == WidgetType::NumericField) {
        fs->key_inert_widgets.insert(id);
    } else if (fs->key_inert_widgets.size() != 0) {
        fs->key_inert_widgets.erase(id);
    }
}

void place_accessible_node(FrameState& fs, Id id, Id parent) {
    node_at(fs.nodes, id, fs.placed_node_at);
    const std::size_t at = fs.placed_node_at;
    // The recorded parent is exactly the node whose children list an id, so
    // an id recorded under this parent is listed already and any other is not.
    if (const Id* current = fs.nodes.parent_at(at)) {
        const Id old_parent = *current;
        if (old_parent == parent) {
            node_at(fs.nodes, parent, fs.parent_node_at);
            return;
        }
        fs.nodes.set_parent_at(at, parent);
        if (AccessNode* old = fs.nodes.find(old_parent)) std::erase(old->children, id);
    } else {
        fs.nodes.set_parent_at(at, parent);
    }
    node_at(fs.nodes, parent, fs.parent_node_at);
    fs.nodes.children_at(fs.parent_node_at).push_back(id);
}

void Context::set_accessibility_parent(Id id, Id parent) const {
    if (id == parent) return;
    auto fs = lock_frame(*state_);
    if (fs->record_tree) place_accessible_node(*fs, id, parent);
}

void Context::edit_accessible_node(Id id, const std::function<void(AccessNode&)>& edit) const {
    auto fs = lock_frame(*state_);
    if (!fs->record_tree) return;
    const AccessNode* found = fs->nodes.find(id);
    const std::vector<Id> before = found == nullptr ? std::vector<Id>{} : found->children;
    AccessNode& node = fs->nodes[id];
    edit(node);
    if (node.children != before) reconcile_children(*fs, id, before);
}

void Context::set_page_focus(Id id) const { lock_frame(*state_)->page_focus = id; }

Response Response::labelled_by(Id label) const {
    ctx.edit_accessible_node(id, [&](AccessNode& n) { n.labelled_by = {label}; });
    return *this;
}

TreeUpdate Context::accessibility_update() const {
    auto mem = lock_memory(*state_);
    auto fs = lock_frame(*state_);
    return build_accessibility_update(mem, fs);
}

TreeUpdate build_accessibility_update(const MemoryGuard& mem, const FrameGuard& fs) {
    TreeUpdate update;
    const Id window_id = accessible_window_id();
    AccessNode window;
    window.role = Role::WindowRoot;

    auto& nodes = fs->nodes;
    const std::optional<Id> focus = mem->focus;
    const std::optional<Id> page_focus = fs->page_focus;
    if (focus && nodes.contains(*focus)) {
        update.focus = *focus;
    } else if (page_focus && nodes.contains(*page_focus)) {
        update.focus = *page_focus;
    } else {
        update.focus = window_id;
    }

    // The window first, then ascending ids; the list is the one the last
    // update handed back where it can be.
    update.nodes = nodes.take_update(window_id, std::move(window), std::exchange(fs->spare_nodes, {}));
    update.tree = TreeInfo{window_id, kToolkitName, std::nullopt};
    return update;
}

}  // namespace kx::ui
