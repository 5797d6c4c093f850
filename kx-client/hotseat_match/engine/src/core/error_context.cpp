// The tick's error slot and the conversion of a failed actor step to text.
#include "kx/client/hotseat_match/engine/core/error_context.hpp"

#include <cstdio>
#include <cstdlib>

namespace kx::client::hotseat_match::engine {

// Guards one optional error text with a borrow flag that aborts the process on nested use, and
// lets convert_step_error prefer a parked text, which it consumes, over the step's own error.
void ErrorSlot::borrow() {
    if (borrowed_) {
        std::fputs("tick error slot borrowed twice\n", stderr);
        std::abort();
    }
    borrowed_ = true;
}

void ErrorSlot::park(std::string text) {
    borrow();
    text_ = std::move(text);
    release();
}

std::optional<std::string> ErrorSlot::take() {
    borrow();
    std::optional<std::string> text = std::move(text_);
    // Moving from an optional leaves it engaged, so without this reset the next take would return
    // a moved-from string as an error.
    text_.reset();
    release();
    return text;
}

std::string convert_step_error(ErrorSlot& slot, const sim::MovementSessionError& error) {
    if (auto parked = slot.take()) return std::move(*parked);
    return to_string(error);
}

std::string kill_caption_index_error() {
    return "The wrapped kill-caption count reaches an undefined native table index.";
}

}  // namespace kx::client::hotseat_match::engine
