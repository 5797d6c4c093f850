// The one error of the replay library: which check a replay log, a command
// packet or a snapshot list failed, with the offending values. Its display
// text is one fixed sentence with the variant's structural form; callers
// that word their own messages match on the kind instead.
#pragma once

#include <cstdint>
#include <string>

#include "kx/base/display.hpp"

namespace kx::replay {

struct ReplayError {
    enum class Kind : std::uint8_t {
        Magic,
        Version,
        TickRate,
        IncompatibleHeader,
        Truncated,
        Limit,
        Overflow,
        Allocation,
        TrailingData,
        CountLength,
        InvalidTag,
        InvalidBoolean,
        ReceiptOrder,
        TickOrder,
    };

    Kind kind = Kind::Magic;
    // The payload: (offset, requested), (actual, maximum), (previous,
    // actual), or the value read in `first` for Version, TickRate,
    // InvalidTag and InvalidBoolean.
    std::uint64_t first = 0;
    std::uint64_t second = 0;

    static ReplayError of(Kind kind) { return {kind, 0, 0}; }
    static ReplayError value(Kind kind, std::uint64_t read) { return {kind, read, 0}; }
    static ReplayError truncated(std::uint64_t offset, std::uint64_t requested) {
        return {Kind::Truncated, offset, requested};
    }
    static ReplayError limit(std::uint64_t actual, std::uint64_t maximum) { return {Kind::Limit, actual, maximum}; }
    static ReplayError receipt_order(std::uint64_t previous, std::uint64_t actual) {
        return {Kind::ReceiptOrder, previous, actual};
    }
    static ReplayError tick_order(std::uint64_t previous, std::uint64_t actual) {
        return {Kind::TickOrder, previous, actual};
    }

    // "Truncated { offset: 96, requested: 4 }", "Version(2)", "Magic".
    std::string debug_form() const;
    // "invalid or incompatible KXREPLAY replay: " and the structural form.
    std::string to_string() const;
    friend bool operator==(const ReplayError&, const ReplayError&) = default;
};

}  // namespace kx::replay

template <>
inline constexpr bool kx::base::enable_display<kx::replay::ReplayError> = true;
