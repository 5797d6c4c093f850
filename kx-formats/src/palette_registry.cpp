// Palette slot registry.
#include "kx/formats/palette_registry.hpp"

#include <vector>

#include <fmt/format.h>

namespace kx::formats {

// Hands out palette slots from an inclusive range. create fills the free list, register_color
// shares a slot between equal colours or takes a free one, and take claims a given slot. A slot
// leaves free_ when it is marked used and is then added to order_.
std::string PaletteRangeError::to_string() const {
    return fmt::format("Palette range {} through {} is reversed; the first slot must not exceed the last slot.", first,
                       last);
}

std::expected<PaletteRegistry, PaletteRangeError> PaletteRegistry::create(std::uint8_t first, std::uint8_t last) {
    if (last < first) return std::unexpected(PaletteRangeError{first, last});
    PaletteRegistry r;
    r.first_ = first;
    r.last_ = last;
    r.free_.reserve(static_cast<std::size_t>(last - first) + 1);
    // The counter is wider than a byte because last may be 255, where a byte counter would wrap to
    // 0 and never end.
    for (unsigned s = first; s <= last; ++s) r.free_.push_back(static_cast<std::uint8_t>(s));
    r.order_.reserve(r.free_.size());
    return r;
}

std::optional<std::uint8_t> PaletteRegistry::register_color(PaletteColor color) {
    for (std::uint8_t s : order_) {
        if (slots_[s].used && slots_[s].color == color) return s;
    }
    if (free_.empty()) return std::nullopt;
    // Slots are taken from the back, so a fresh range 10 to 12 gives 12 first.
    const std::uint8_t s = free_.back();
    free_.pop_back();
    slots_[s] = Slot{true, color};
    order_.push_back(s);
    changed_ = true;
    return s;
}

bool PaletteRegistry::take(std::uint8_t slot, PaletteColor color) {
    if (slot < first_ || slot > last_ || slots_[slot].used) return false;
    std::erase(free_, slot);
    slots_[slot] = Slot{true, color};
    order_.push_back(slot);
    return true;
}

}  // namespace kx::formats
