// Closing the pop-up: the modal bookkeeping of the pass is undone for its
// layer, interactivity and focus order are recomputed, and the rest of the
// frame's input is dropped. One context lock at a time.
#include "kx/ui/containers/popup.hpp"

#include <algorithm>

#include "context/state.hpp"

namespace kx::ui {

bool Popup::is_any_open(const Context& ctx) { return anchor(ctx).has_value(); }

std::optional<Id> Popup::anchor(const Context& ctx) {
    return ctx.state().typed_values.lock()->get_value<Id>(state_key());
}

void Popup::open(const Context& ctx, Id anchor) {
    ctx.state().typed_values.lock()->insert_value<Id>(state_key(), anchor);
}

void Popup::close_all(const Context& ctx) {
    Context::State& st = ctx.state();
    const std::optional<Id> open = anchor(ctx);
    if (open) {
        const Id a = *open;
        const LayerId closed = layer(a);
        std::optional<LayerId> top;
        std::vector<Id> focus_order;
        {
            auto fs = lock_frame(st);
            // What remains decides the state: the last layer left becomes the modal one, and with
            // none left the pass counts as having no modal layer.
            std::erase(fs->modal_layers, closed);
            if (!fs->modal_layers.empty()) top = fs->modal_layers.back();
            fs->modal_active = top.has_value();
            // The first layer closed in the pass is kept, and interact_under gives it precedence
            // for the events.
            if (!fs->closed_modal_layer) fs->closed_modal_layer = closed;
            fs->another_pass = true;
            fs->repaint_delay = Duration::zero();
            for (auto& [id, stored] : fs->responses) {
                Response& r = stored.response;
                // With a modal layer left, only its widgets and the notices can act; with none,
                // all enabled widgets outside the closed layer can.
                const bool interactive =
                    stored.enabled && (r.layer.order == Order::Notice || (top ? r.layer == *top : r.layer != closed));
                r.interactive = interactive;
                if (!interactive) {
                    r.clicked = false;
                    r.secondary_clicked = false;
                }
                if (AccessNode* node = fs->nodes.find(id)) node->disabled = !interactive;
            }
            // Built from the declared ids because set_modal_layer has trimmed focus_order. The
            // result is collected in a local list, as memory cannot be locked under the frame.
            for (Id id : fs->declared_focus_ids) {
                if (const Response* r = fs->response(id); r != nullptr && r->interactive) focus_order.push_back(id);
            }
        }
        {
            auto mem = lock_memory(st);
            mem->modal_layer = top;
            mem->focus_order.clear();
            for (Id id : focus_order) mem->focus_order.push_unique(id);
        }
        ctx.clear_transient_input();
        // The focus returns to the widget the pop-up was opened from.
        lock_memory(st)->focus = a;
        if (auto fs = lock_frame(st); fs->record_tree) fs->nodes[a].expanded = false;
    }
    // Runs even when nothing was open; until here anchor still reports the pop-up.
    st.typed_values.lock()->take_value<Id>(state_key());
}

}  // namespace kx::ui
