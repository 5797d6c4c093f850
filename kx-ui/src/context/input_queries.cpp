/*
 * Answers whether the input's events include the window gaining focus; a loss of focus in the same
 * list does not cancel it, whatever their order.
 */
#include "kx/ui/context/input_queries.hpp"

#include <algorithm>

#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"

namespace kx::ui {

bool window_focus_gained(const Context& ctx) {
    bool gained = false;
    ctx.with_input([&](InputState& input) {
        gained = std::ranges::any_of(input.events, [](const Event& e) {
            const auto* focus = e.get_if<Event::WindowFocused>();
            return focus != nullptr && focus->focused;
        });
    });
    return gained;
}

}  // namespace kx::ui
