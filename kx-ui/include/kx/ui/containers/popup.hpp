// The one pop-up of the window: a list or panel a widget (its anchor) opens
// over the page. The open state is nothing but the anchor's Id in typed
// memory; the owner draws its pop-up on a floating layer it declares modal
// while the anchor is its own, and closes it through Popup::close_all.
#pragma once

#include <optional>

#include "kx/ui/id.hpp"
#include "kx/ui/layer.hpp"

namespace kx::ui {

class Context;

struct Popup {
    static Id state_key() { return Id::from_text("kx-ui-popup"); }
    // The pop-up's layer, region and row list of an anchor.
    static LayerId layer(Id anchor) { return LayerId::floating(Id::child_str(anchor, "popup-layer")); }
    static Id region_id(Id anchor) { return Id::child_str(anchor, "popup"); }
    static Id rows_key(Id anchor) { return Id::child_str(anchor, "popup-rows"); }

    static bool is_any_open(const Context& ctx);
    static std::optional<Id> anchor(const Context& ctx);
    // Makes `anchor` the open pop-up's owner, replacing any other.
    static void open(const Context& ctx, Id anchor);
    // Closes whichever pop-up is open: its layer stops being modal for the rest
    // of the pass, the input that closed it reaches nothing placed later, and
    // the anchor gets the focus back, collapsed. Nothing when none is open.
    static void close_all(const Context& ctx);
};

}  // namespace kx::ui
