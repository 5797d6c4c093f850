// The control that started some work, to hand focus and a status back to.
#pragma once

#include <cstdint>

#include "kx/ui/id.hpp"

namespace kx::client::desktop {

struct ControlOwner {
    ui::Id widget = ui::Id::from_value(1);
    std::uint8_t page = 0;
    bool operator==(const ControlOwner&) const = default;
};

}  // namespace kx::client::desktop
