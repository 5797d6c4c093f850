// A child region of a parent in one call: its id, its rectangle, and whether
// it keeps its painting inside that rectangle.
#pragma once

#include <optional>

#include "kx/ui/ui.hpp"

namespace kx::ui {

struct ChildRegionOptions {
    // The child's clip becomes its rectangle within the parent's clip; without
    // it the child clips where the parent does.
    bool clip = false;
    bool disabled = false;
    std::optional<UiLayout> layout = std::nullopt;
};

// A child of `parent` with `id` as its id (none: the automatic one) over `rect`
// (none: the rest of the parent, as Ui::new_child places it).
Ui child_region(Ui& parent, std::optional<Id> id, std::optional<Rect> rect = std::nullopt,
                const ChildRegionOptions& options = {});

}  // namespace kx::ui
