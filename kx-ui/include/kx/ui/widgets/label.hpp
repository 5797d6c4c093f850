// Static text placed in a region.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/ui/response.hpp"
#include "kx/ui/widgets/widget_text.hpp"

namespace kx::ui {

class Ui;

struct Label {
    WidgetText text;
    std::optional<std::uint8_t> wrap_mode;

    explicit Label(WidgetText t) : text(std::move(t)) {}
    Response ui(Ui& ui) &&;
};

// A label that takes exactly `rect`, placed in a child region of its own so
// the region's cursor does not move.
Response label_in_rect(Ui& ui, Rect rect, WidgetText label);

}  // namespace kx::ui
