/*
 * Opens a child Ui and, with `clip` set, limits its clip to the given rect, or its own area,
 * within the parent's.
 */
#include "kx/ui/child_region.hpp"

namespace kx::ui {

Ui child_region(Ui& parent, std::optional<Id> id, std::optional<Rect> rect, const ChildRegionOptions& options) {
    UiOptions o;
    o.id = id;
    o.max_rect = rect;
    o.layout = options.layout;
    o.disabled = options.disabled;
    Ui child = parent.new_child(o);
    if (options.clip) child.set_clip_rect(rect.value_or(child.max_rect()).intersect(parent.clip_rect()));
    return child;
}

}  // namespace kx::ui
