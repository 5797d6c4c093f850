// Static text placed in a region.
#pragma once

#include "kx/ui/response.hpp"
#include "kx/ui/widgets/widget_text.hpp"

#include <cstdint>
#include <optional>

namespace kx::ui {

class Ui;

struct Label {
    WidgetText text;
    std::optional<std::uint8_t> wrap_mode;

    explicit Label(WidgetText t) : text(std::move(t)) {}
    Response ui(Ui& ui) &&;
};

}  // namespace kx::ui
