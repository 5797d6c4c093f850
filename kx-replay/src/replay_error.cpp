/*
 * Renders a replay error as text, choosing by kind how the two generic numbers `first` and
 * `second` are labelled. `to_string` puts a fixed sentence in front of that debug form.
 */
#include "kx/replay/replay_error.hpp"

#include "kx/base/debug_form.hpp"

namespace kx::replay {

std::string ReplayError::debug_form() const {
    using base::debug_record;
    using base::debug_tuple;
    using base::debug_value;
    // The numbers mean something only through the kind: 10 and 8 read as actual and maximum for
    // Limit, but as previous and actual for ReceiptOrder. Code that fills an error must keep this
    // order. Kinds returned as a bare name ignore both numbers.
    switch (kind) {
        case Kind::Magic: return "Magic";
        case Kind::Version: return debug_tuple("Version", debug_value(first));
        case Kind::TickRate: return debug_tuple("TickRate", debug_value(first));
        case Kind::IncompatibleHeader: return "IncompatibleHeader";
        case Kind::Truncated:
            return debug_record("Truncated", {{"offset", debug_value(first)}, {"requested", debug_value(second)}});
        case Kind::Limit:
            return debug_record("Limit", {{"actual", debug_value(first)}, {"maximum", debug_value(second)}});
        case Kind::Overflow: return "Overflow";
        case Kind::Allocation: return "Allocation";
        case Kind::TrailingData: return "TrailingData";
        case Kind::CountLength: return "CountLength";
        case Kind::InvalidTag: return debug_tuple("InvalidTag", debug_value(first));
        case Kind::InvalidBoolean: return debug_tuple("InvalidBoolean", debug_value(first));
        case Kind::ReceiptOrder:
            return debug_record("ReceiptOrder", {{"previous", debug_value(first)}, {"actual", debug_value(second)}});
        case Kind::TickOrder:
            return debug_record("TickOrder", {{"previous", debug_value(first)}, {"actual", debug_value(second)}});
    }
    // Reached only when no case above matches the kind.
    return "Magic";
}

std::string ReplayError::to_string() const { return "invalid or incompatible KXREPLAY replay: " + debug_form(); }

}  // namespace kx::replay
