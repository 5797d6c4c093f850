// Hands out slots of one shared 256-entry palette to the colours of the
// images and sprites drawn through it, reusing the slot of an equal colour,
// within a range of slot numbers the caller reserves.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/base/display.hpp"

namespace kx::formats {

// Three channel values; callers store 8-bit values in them.
struct PaletteColor {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

struct PaletteRangeError {
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    friend bool operator==(const PaletteRangeError&, const PaletteRangeError&) = default;
    std::string to_string() const;
};

class PaletteRegistry {
public:
    struct Slot {
        bool used = false;
        PaletteColor color{};
    };

    [[nodiscard]] static std::expected<PaletteRegistry, PaletteRangeError> create(std::uint8_t first,
                                                                                  std::uint8_t last);

    // The slot of an equal colour already handed out, else a fresh slot from
    // the top of the range downwards; none once the range is exhausted.
    std::optional<std::uint8_t> register_color(PaletteColor color);
    // Marks `slot` as already holding `color`, as when the registry starts
    // from a palette that is in use; false when the slot lies outside the
    // range or is taken.
    bool take(std::uint8_t slot, PaletteColor color);

    const std::array<Slot, 256>& slots() const { return slots_; }
    const std::vector<std::uint8_t>& order() const { return order_; }
    bool changed() const { return changed_; }
    std::uint8_t first() const { return first_; }
    std::uint8_t last() const { return last_; }

private:
    std::array<Slot, 256> slots_{};
    std::vector<std::uint8_t> free_;  // top of the stack at the back
    std::vector<std::uint8_t> order_;
    bool changed_ = false;
    std::uint8_t first_ = 0;
    std::uint8_t last_ = 0;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::PaletteRangeError> = true;
