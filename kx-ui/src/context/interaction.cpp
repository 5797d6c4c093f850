// Interaction: what the pointer and keyboard did to each widget, across
// floating layers and the modal layer, with keyboard focus and its order.
#include <algorithm>

#include "context/state.hpp"

namespace kx::ui {
namespace {

template <class T>
bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// The first present of two or three optional layers.
std::optional<LayerId> first_present(std::initializer_list<std::optional<LayerId>> layers) {
    for (const auto& l : layers) {
        if (l) return l;
    }
    return std::nullopt;
}

// An id that was never put in the inert set counts as activated by Enter and Space.
bool activates_by_key(const FrameState& fs, Id id) { return !fs.key_inert_widgets.contains(id); }

}  // namespace

namespace order_focus_group {
// Permutes the group's ids among the positions they already hold, so ids outside the group stay
// where they are and group ids missing from the list are ignored. With list {A, X, B, C} and group
// {C, A, B} the slots are 0, 2 and 3, and the result is {C, X, A, B}.
void reorder(std::vector<Id>& list, std::span<const Id> group) {
    std::vector<std::size_t> slots;
    std::vector<std::pair<std::size_t, Id>> members;  // (first position in group, id)
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto it = std::find(group.begin(), group.end(), list[i]);
        if (it == group.end()) continue;
        slots.push_back(i);
        members.emplace_back(static_cast<std::size_t>(it - group.begin()), list[i]);
    }
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < slots.size(); ++k) list[slots[k]] = members[k].second;
}
}  // namespace order_focus_group

// Picks the area with the highest order under the point and asks whether it covers the layer. No
// area there means nothing covers it; a different picked area of the same order does cover it,
// since only a lower one lets the layer through.
bool layer_is_topmost_at(const FrameGuard& fs, LayerId layer, Pos2 point) {
    // The previous pass's areas in their order (with this pass's rect where the
    // layer registered again), then this pass's new ones.
    std::optional<std::pair<LayerId, Rect>> pick;
    auto consider = [&](LayerId l, const Rect& r) {
        if (!r.contains(point)) return;
        // The >= lets the later of two areas with equal order win, so the sequence of the two
        // loops below decides ties.
        if (!pick || l.order >= pick->first.order) pick = std::pair{l, r};
    };
    for (const auto& [l, r] : fs->prev_floating_areas) {
        Rect rect = r;
        for (const auto& [cl, cr] : fs->floating_areas) {
            if (cl == l) rect = cr;
        }
        consider(l, rect);
    }
    for (const auto& [l, r] : fs->floating_areas) {
        const bool in_prev = std::any_of(fs->prev_floating_areas.begin(), fs->prev_floating_areas.end(),
                                         [&](const auto& p) { return p.first == l; });
        if (!in_prev) consider(l, r);
    }
    return !pick || pick->first == layer || pick->first.order < layer.order;
}

// Passing the id as its own parent means no parent: interact_under then places no accessibility
// node.
Response Context::interact(Rect rect, Rect clip, Id id, Sense sense, bool enabled, LayerId layer,
                           std::vector<ScrollAncestor> ancestors) const {
    return interact_under(id, rect, clip, id, sense, enabled, layer, ancestors);
}

// Works out from the modal layers whether the widget may act, runs the frame's events against it
// and stores the response for later readers in the pass. Besides the response it can move the
// focus, take the pointer and consume a key, so the order in which widgets interact matters. A
// second call with the same id replaces the stored response.
Response Context::interact_under(Id parent, Rect rect, Rect clip, Id id, Sense sense, bool enabled, LayerId layer,
                                 const std::vector<ScrollAncestor>& ancestors) const {
    // Memory, frame, input is the ascending order of the ranks named in lock.cpp;
    // lock_check::acquire throws when a lower rank is taken under a higher one.
    auto mem = lock_memory(*state_);
    auto fs = lock_frame(*state_);
    auto in = lock_input(*state_);

    if (parent != id && fs->record_tree) place_accessible_node(*fs, id, parent);
    if (ancestors.empty()) {
        // Drops what an earlier interaction of this pass recorded, so that a widget now outside
        // every scroll area does not keep its old ancestors.
        if (!fs->scroll_ancestors.empty()) fs->scroll_ancestors.erase(id);
    } else {
        fs->scroll_ancestors.insert_or_assign(id, ancestors);
    }
    // An id joins the pass's focus lists only once it has a response of this
    // pass, so a widget's first interaction in the pass appends to them
    // without asking whether they hold it.
    const bool first_in_pass = !fs->responses.contains(id);
    const auto add_focusable = [&](IdList& list) {
        if (first_in_pass) {
            list.push_absent(id);
        } else {
            list.push_unique(id);
        }
    };
    if (enabled && sense.focusable) add_focusable(fs->declared_focus_ids);

    const std::optional<LayerId> pass_modal = mem->modal_layer;
    const std::optional<LayerId> prev_modal = fs->prev_modal_layer;
    const std::optional<LayerId> closed = fs->closed_modal_layer;
    const bool no_modal = !pass_modal && !prev_modal && !closed;
    // A notice layer stands above every modal layer.
    const bool notice = layer.order == Order::Notice;
    // The two flags rank the layers differently. Allowed decides who gets this frame's events and
    // prefers the layer just closed, then the previous modal; interactive describes the state to
    // show and prefers this pass's modal. If P opens over M, with M previous and P current,
    // widgets of M still receive the events while those of P are already marked interactive. After
    // P closes with no other modal, only P is allowed, yet the page is interactive again.
    bool allowed = notice || no_modal || layer == first_present({closed, prev_modal, pass_modal});
    bool interactive = notice || (!pass_modal && !prev_modal) || layer == first_present({pass_modal, prev_modal});
    if (!enabled) allowed = interactive = false;

    // Filled where it is returned: the interaction rectangle below is the
    // response's own, not a copy of one built beside it.
    Response r;
    r.layer = layer;
    r.id = id;
    r.rect = rect;
    // A rectangle wholly outside the clip can come out with its max below its min. The clamp makes
    // that a zero size, so min 20 and max 10 become 20 and 20, and the non-empty test fails.
    const Rect clipped = rect.intersect(clip);
    r.interact_rect =
        Rect{clipped.min, {std::max(clipped.max.x, clipped.min.x), std::max(clipped.max.y, clipped.min.y)}};
    const Rect& irect = r.interact_rect;
    const bool irect_non_empty = irect.width() > 0.0f && irect.height() > 0.0f;
    // Areas are compared only while a modal layer is open or has just closed; otherwise any point
    // passes and the rectangle alone decides.
    auto passes_hit_test = [&](Pos2 p) { return !no_modal || layer_is_topmost_at(fs, layer, p); };
    r.sense = sense;
    r.interactive = interactive;
    r.pointer_pos = in->pointer;
    r.hovered = irect_non_empty && in->pointer && irect.contains(*in->pointer) && passes_hit_test(*in->pointer);

    // Only widgets that can act now enter the focus order, while declared_focus_ids above also
    // takes those blocked by a modal layer, so that closing it can rebuild the order.
    if (sense.focusable && interactive) add_focusable(mem->focus_order);

    bool enter_activated = false;
    bool space_activated = false;
    // The pointer buttons of a notice layer's widgets are the presses taken
    // for the notice layers; every other event is the frame's input.
    const auto handle = [&](const Event& ev) {
        if (const auto* a = ev.get_if<Event::AccessibilityAction>()) {
            // These requests name their target, so neither the pointer position nor the clip is
            // tested.
            if (!allowed || a->request.target != id) return;
            if (a->request.action == action::kFocus) mem->focus = id;
            if (a->request.action == action::kClick && sense.click) r.clicked = true;
        } else if (const auto* b = ev.get_if<Event::PointerButton>()) {
            if (b->button == PointerButton::Primary && b->pressed) {
                // Both the current pointer, through hovered, and the position of the press must be
                // on the widget. A later widget that accepts the same press replaces the owner, so
                // the last one to interact keeps the pointer.
                if (allowed && r.hovered && rect.contains(b->pos) && passes_hit_test(b->pos) &&
                    (sense.click || sense.drag)) {
                    fs->pointer_owner = PointerOwner{id, b->pos};
                    if (sense.focusable) mem->focus = id;
                }
            } else if (b->button == PointerButton::Primary) {
                // Only the widget that took the press can be clicked by the release, and only if
                // the release is on it too. A drag ends wherever the button goes up. The owner is
                // left set here, because the block after the events still reads it.
                if (fs->pointer_owner && fs->pointer_owner->id == id) {
                    r.clicked =
                        allowed && irect_non_empty && sense.click && irect.contains(b->pos) && passes_hit_test(b->pos);
                    r.drag_released = sense.drag;
                }
            } else if (b->button == PointerButton::Secondary && !b->pressed) {
                // The secondary button has no owner: its release on the widget is enough, whatever
                // the widget's sense.
                if (allowed && irect_non_empty && irect.contains(b->pos) && passes_hit_test(b->pos)) {
                    r.secondary_clicked = true;
                }
            }
        } else if (const auto* k = ev.get_if<Event::KeyEvent>()) {
            // Repeats are ignored so that a held key activates once, and any modifier leaves the
            // key for other uses.
            if (!k->pressed || k->repeat || (k->key != Key::Enter && k->key != Key::Space) || k->modifiers.any()) {
                return;
            }
            // The widget's type is looked up only for a key that could activate it.
            if (mem->focus == id && allowed && sense.click && !sense.drag && activates_by_key(*fs, id)) {
                r.clicked = true;
                (k->key == Key::Enter ? enter_activated : space_activated) = true;
            }
        }
    };
    for (const Event& ev : in->events) {
        // A notice widget skips the input's button events and takes them from
        // notice_pointer_events below, where take_notice_pointer_events put them.
        if (!notice || !ev.get_if<Event::PointerButton>()) handle(ev);
    }
    if (notice) {
        for (const Event& ev : fs->notice_pointer_events) handle(ev);
    }
    // Consumed after the loops, as they walk the events of this same input. Each key has its own
    // flag, so a key that activated nothing stays for others.
    if (enter_activated) in->count_and_consume_key(Modifiers::none(), Key::Enter);
    if (space_activated) in->count_and_consume_key(Modifiers::none(), Key::Space);

    if (fs->pointer_owner && fs->pointer_owner->id == id) {
        const bool down = in->button_down(PointerButton::Primary);
        r.pointer_down = down;
        if (sense.drag && down) {
            // Holding the button still is not dragging: the pointer must have moved since its
            // previous position. A move from (10, 10) to (14, 9) gives a delta of (4, -1).
            r.dragged = in->pointer && in->prev_pointer && *in->pointer != *in->prev_pointer;
            r.drag_started = r.dragged && in->button_pressed(PointerButton::Primary);
            if (in->pointer && in->prev_pointer) r.drag_delta = *in->pointer - *in->prev_pointer;
        }
    }
    in.unlock();
    // Measured against the start of the frame, not the last pass, so a repeated pass still reports
    // the gain.
    r.gained_focus = mem->focus == id && mem->focus_at_frame_start != id;

    // Stored with the placeholder context.
    if (auto [it, fresh] = fs->responses.try_emplace(id, r, enabled); !fresh) it->second = PassResponse(r, enabled);
    r.ctx = *this;
    return r;
}

void Context::register_floating_area(LayerId layer, Rect rect) const {
    auto fs = lock_frame(*state_);
    for (auto& [l, r] : fs->floating_areas) {
        if (l == layer) {
            // Updated in place so that the layer keeps its position, which settles ties in
            // layer_is_topmost_at.
            r = rect;
            return;
        }
    }
    fs->floating_areas.emplace_back(layer, rect);
}

void Context::set_modal_layer(LayerId layer) const {
    // The focus is copied out first because memory ranks below the frame state and cannot be
    // locked while the frame is held; the focus order is trimmed below under a second memory lock
    // for the same reason.
    const std::optional<Id> focus = lock_memory(*state_)->focus;
    std::vector<Id> on_layer;
    {
        auto fs = lock_frame(*state_);
        // Only the first modal layer saves the focus, so nested ones do not overwrite it. The flag
        // is separate because the saved focus may itself be empty.
        if (!fs->focus_saved) {
            fs->saved_focus = focus;
            fs->focus_saved = true;
        }
        fs->modal_active = true;
        if (!contains(fs->modal_layers, layer)) fs->modal_layers.push_back(layer);
        for (const auto& [id, stored] : fs->responses) {
            const Response& r = stored.response;
            if (r.layer == layer || r.layer.order == Order::Notice) on_layer.push_back(id);
        }
    }
    auto mem = lock_memory(*state_);
    mem->modal_layer = layer;
    // Drops page widgets that interacted before the modal layer was declared in this pass; those
    // that interact later are kept out by interact_under.
    mem->focus_order.retain_if([&](Id id) { return contains(on_layer, id); });
}

void Context::set_closed_modal_layer(LayerId layer) const { lock_frame(*state_)->closed_modal_layer = layer; }

void Context::clear_transient_input() const { lock_input(*state_)->clear_transient(); }

// Prefers this pass's response and falls back to the previous one, so a widget can be asked about
// before it interacts. Empty if neither has it.
std::optional<Response> Context::read_response(Id id) const {
    auto fs = lock_frame(*state_);
    const Response* r = fs->response(id);
    if (r == nullptr) {
        auto it = fs->prev_responses.find(id);
        if (it == fs->prev_responses.end()) return std::nullopt;
        r = &it->second.response;
    }
    Response out = *r;
    out.ctx = *this;
    return out;
}

std::vector<ScrollAncestor> Context::scroll_ancestors(Id id) const {
    auto fs = lock_frame(*state_);
    if (auto it = fs->scroll_ancestors.find(id); it != fs->scroll_ancestors.end()) return it->second;
    if (fs->responses.contains(id)) return {};  // interacted this pass without ancestors
    if (auto it = fs->prev_scroll_ancestors.find(id); it != fs->prev_scroll_ancestors.end()) return it->second;
    return {};
}

bool Context::is_using_pointer() const { return lock_frame(*state_)->pointer_owner.has_value(); }

void Context::register_text_edit(Id id) const { lock_frame(*state_)->text_edit_id = id; }

bool Context::text_edit_focused() const {
    // The frame lock ends with this statement, before memory, which ranks lower, is locked.
    const std::optional<Id> editor = lock_frame(*state_)->text_edit_id;
    if (!editor) return false;
    return lock_memory(*state_)->focus == editor;
}

std::vector<Id> Context::declared_focus_ids() const { return lock_frame(*state_)->declared_focus_ids.ids(); }

// Both lists are reordered because Popup::close_all rebuilds focus_order from declared_focus_ids;
// changing only one would lose the group's order when a pop-up closes.
void Context::order_focus_group(std::span<const Id> group) const {
    lock_frame(*state_)->declared_focus_ids.reorder(group);
    lock_memory(*state_)->focus_order.reorder(group);
}

std::optional<Id> Context::focused() const { return lock_memory(*state_)->focus; }
void Context::set_focus(std::optional<Id> id) const { lock_memory(*state_)->focus = id; }
bool Context::has_focus(Id id) const { return lock_memory(*state_)->focus == id; }

void take_notice_pointer_events(FrameState& fs, InputState& in) {
    fs.notice_pointer_events.clear();
    const auto on_notice = [&](Pos2 p) {
        return std::any_of(fs.prev_floating_areas.begin(), fs.prev_floating_areas.end(), [&](const auto& area) {
            return area.first.order == Order::Notice && area.second.contains(p);
        });
    };
    std::erase_if(in.events, [&](const Event& ev) {
        const auto* b = ev.get_if<Event::PointerButton>();
        if (b == nullptr) return false;
        const std::uint8_t bit = button_bit(b->button);
        // A press is taken by where it lands, a release by who took its press. So a press on a
        // notice released over the page goes wholly to the notice, and a press on the page
        // released over a notice stays with the page.
        if (b->pressed ? !on_notice(b->pos) : (fs.notice_buttons & bit) == 0) return false;
        if (b->pressed) {
            fs.notice_buttons |= bit;
        } else {
            fs.notice_buttons &= static_cast<std::uint8_t>(~bit);
        }
        fs.notice_pointer_events.push_back(ev);
        return true;
    });
    // Nothing was moved, so the input's marks still match its events.
    if (fs.notice_pointer_events.empty()) return;
    // The frame's press and release marks follow the events left to the pages.
    in.buttons_pressed = 0;
    in.buttons_released = 0;
    for (const Event& ev : in.events) {
        if (const auto* b = ev.get_if<Event::PointerButton>())
            (b->pressed ? in.buttons_pressed : in.buttons_released) |= button_bit(b->button);
    }
}

void end_of_frame_focus_and_modal(const MemoryGuard& mem, const FrameGuard& fs) {
    // False for no focus and for an id without a response in this pass.
    auto focusable_and_interactive = [&](std::optional<Id> id) {
        const Response* r = id ? fs->response(*id) : nullptr;
        return r != nullptr && r->interactive && r->sense.focusable;
    };
    // A modal layer has gone: give the focus back to where it was when the
    // first modal layer opened, if that widget can take it.
    if (!fs->modal_active) {
        fs->focus_saved = false;
        mem->modal_layer.reset();
        if (fs->saved_focus) {
            const Id saved = *fs->saved_focus;
            // A focus that is still usable wins over the saved one. Otherwise a saved widget that
            // is shown but cannot take the focus now stays saved for a later frame, and one that
            // is no longer shown is forgotten.
            if (focusable_and_interactive(mem->focus)) {
                fs->saved_focus.reset();
            } else if (const Response* r = fs->response(saved)) {
                if (r->interactive && r->sense.focusable) {
                    mem->focus = saved;
                    fs->saved_focus.reset();
                }
            } else {
                fs->saved_focus.reset();
            }
        }
    }
    if (mem->modal_layer) {
        const LayerId modal = *mem->modal_layer;
        // Widgets that interacted before the layer became modal may have stored clicks and an
        // interactive state; these are withdrawn here.
        for (auto& [id, stored] : fs->responses) {
            Response& r = stored.response;
            if (r.layer == modal || r.layer.order == Order::Notice) continue;
            r.interactive = false;
            r.clicked = false;
            r.secondary_clicked = false;
            if (AccessNode* node = fs->nodes.find(id)) node->disabled = true;
        }
    }
    // Must follow the loop above, which can make the focused widget non-interactive.
    if (!focusable_and_interactive(mem->focus)) mem->focus.reset();
    if (mem->focus && mem->focus != mem->focus_at_frame_start) {
        const Id focus = *mem->focus;
        const auto& infos = fs->widget_infos;
        // Searched from the end so that the latest info registered for the id is reported; without
        // one no event is sent.
        if (auto it = std::find_if(infos.rbegin(), infos.rend(), [&](const auto& e) { return e.first == focus; });
            it != infos.rend()) {
            fs->output_events.push_back({OutputEvent::Kind::FocusGained, it->second});
        }
    }
}

}  // namespace kx::ui
