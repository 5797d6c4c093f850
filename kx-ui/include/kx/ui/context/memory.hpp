// What the toolkit itself keeps between frames under the context's memory
// lock: keyboard focus and its order, the modal layer of the pass and the
// rectangles pages record for their floating dialogs.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/id_list.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {

struct Memory {
    std::optional<Id> focus;
    std::optional<Id> focus_at_frame_start;
    // A page's request that a widget take focus on the next frame; a later
    // request waits until this one has been served.
    std::optional<Id> focus_request;
    IdList focus_order;                    // this pass, as far as a modal layer allows
    std::vector<Id> previous_focus_order;  // what Tab navigation walks
    std::optional<LayerId> modal_layer;
    std::unordered_map<Id, Rect> area_rects;  // never pruned by the toolkit

    void set_area_rect(Id id, Rect rect) { area_rects.insert_or_assign(id, rect); }
    std::optional<Rect> area_rect(Id id) const {
        auto it = area_rects.find(id);
        return it == area_rects.end() ? std::nullopt : std::optional<Rect>(it->second);
    }
};

}  // namespace kx::ui
