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
        auto it = fs.parents.find(old);
        if (it != fs.parents.end() && it->second == id) fs.parents.erase(it);
    }
    const std::vector<Id> listed = after;
    for (Id child : listed) {
        auto it = fs.parents.find(child);
        if (it != fs.parents.end() && it->second != id) {
            if (auto p = fs.nodes.find(it->second); p != fs.nodes.end()) std::erase(p->second.children, child);
        }
        fs.parents.insert_or_assign(child, id);
    }
}

// The node of `id`, created empty when it has none; `at` holds where it was
// found last and is updated.
AccessNode& node_at(IdTable<AccessNode>& nodes, Id id, std::size_t& at) {
    if (at < nodes.size() && (nodes.begin() + static_cast<std::ptrdiff_t>(at))->first == id)
        return (nodes.begin() + static_cast<std::ptrdiff_t>(at))->second;
    const auto it = nodes.try_emplace(id).first;
    at = static_cast<std::size_t>(it - nodes.begin());
    return it->second;
}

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
    auto [it, fresh] = fs.widget_infos.try_emplace(id);
    if (!fresh) it->second = WidgetInfo();
    return it->second;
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
        node.bounds = AccessBounds{rect.min.x, rect.min.y, rect.max.x, rect.max.y};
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
        node.offscreen = offscreen;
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
    // The parent map names exactly the node whose children list an id, so an
    // id recorded under this parent is listed already and any other is not.
    auto [it, fresh] = fs.parents.try_emplace(id, parent);
    if (!fresh && it->second == parent) {
        node_at(fs.nodes, parent, fs.parent_node_at);
        return;
    }
    if (!fresh) {
        if (auto old = fs.nodes.find(it->second); old != fs.nodes.end()) std::erase(old->second.children, id);
        it->second = parent;
    }
    node_at(fs.nodes, parent, fs.parent_node_at).children.push_back(id);
}

void Context::set_accessibility_parent(Id id, Id parent) const {
    if (id == parent) return;
    auto fs = lock_frame(*state_);
    if (fs->record_tree) place_accessible_node(*fs, id, parent);
}

void Context::edit_accessible_node(Id id, const std::function<void(AccessNode&)>& edit) const {
    auto fs = lock_frame(*state_);
    if (!fs->record_tree) return;
    auto it = fs->nodes.find(id);
    const std::vector<Id> before = it == fs->nodes.end() ? std::vector<Id>{} : it->second.children;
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

    // Keep only children that have a node this pass; whatever no node lists
    // hangs directly under the window, in ascending id order. The nodes are
    // visited through a sorted list of their ids, so none of them moves
    // before it goes into the update.
    auto& nodes = fs->nodes;
    std::vector<Id>& ids = fs->tree_ids;
    const bool same_ids = ids.size() == nodes.size() && std::equal(nodes.begin(), nodes.end(), ids.begin(),
                                                                   [](const auto& n, Id id) { return n.first == id; });
    if (!same_ids) {
        ids.clear();
        for (const auto& n : nodes) ids.push_back(n.first);
        fs->tree_order.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) fs->tree_order.emplace_back(ids[i], i);
        std::sort(fs->tree_order.begin(), fs->tree_order.end());
    }
    const std::vector<std::pair<Id, std::size_t>>& order = fs->tree_order;
    std::vector<std::uint8_t> listed(nodes.size(), 0);
    for (const auto& [id, index] : order) {
        std::vector<Id>& children = (nodes.begin() + static_cast<std::ptrdiff_t>(index))->second.children;
        // Children placed one after another were mostly added to the table
        // one after another too: each is looked for first right after the last.
        std::size_t next_at = 0;
        std::erase_if(children, [&](Id c) {
            auto child = nodes.find_at(c, next_at);
            if (child == nodes.end()) return true;
            next_at = static_cast<std::size_t>(child - nodes.begin());
            listed[next_at++] = 1;
            return false;
        });
    }
    for (const auto& [id, index] : order) {
        if (listed[index] == 0) window.children.push_back(id);
    }
    const std::optional<Id> focus = mem->focus;
    const std::optional<Id> page_focus = fs->page_focus;
    if (focus && nodes.contains(*focus)) {
        update.focus = *focus;
    } else if (page_focus && nodes.contains(*page_focus)) {
        update.focus = *page_focus;
    } else {
        update.focus = window_id;
    }

    // The update takes the nodes in its order (window first, then ascending
    // ids), each moved once into a list an earlier update handed back; the
    // table keeps its own array for the next pass.
    update.nodes = std::exchange(fs->spare_nodes, {});
    update.nodes.clear();
    update.nodes.reserve(nodes.size() + 1);
    update.nodes.emplace_back(window_id, std::move(window));
    for (const auto& [id, index] : order)
        update.nodes.push_back(std::move(*(nodes.begin() + static_cast<std::ptrdiff_t>(index))));
    nodes.clear();
    fs->parents.clear();
    update.tree = TreeInfo{window_id, kToolkitName, std::nullopt};
    return update;
}

}  // namespace kx::ui
