// Paint and input layers: an order class and an Id. A higher class paints later
// and wins hit tests. A notice layer stands above every modal layer: a modal
// does not block it, and the pointer presses that land on it (where the last
// frame placed it) are its own, so no page or modal below sees them.
#pragma once

#include <cstdint>

#include "kx/ui/id.hpp"

namespace kx::ui {

enum class Order : std::uint8_t { Base = 1, Floating = 2, Overlay = 3, Notice = 4 };

struct LayerId {
    Order order = Order::Base;
    Id id = Id::from_value(1);

    friend constexpr bool operator==(const LayerId&, const LayerId&) = default;
    static constexpr LayerId base(Id id) { return {Order::Base, id}; }
    static constexpr LayerId floating(Id id) { return {Order::Floating, id}; }
    static constexpr LayerId notice(Id id) { return {Order::Notice, id}; }
};

}  // namespace kx::ui
