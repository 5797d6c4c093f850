// Lookups and comparisons of the verified weapon record.
#include "kx/client/hotseat_match/configuration/match_weapon.hpp"

#include <algorithm>

namespace kx::client::hotseat_match::configuration {

// The first entry with the offset wins. An absent offset gives nullopt, which callers can tell
// apart from a stored zero.
std::optional<std::int32_t> SettingWords::at(std::uint16_t offset) const {
    const auto it = std::find_if(words.begin(), words.end(), [&](const GameWord& w) { return w.offset == offset; });
    if (it == words.end()) return std::nullopt;
    return it->value;
}

// Compares the descriptors field by field, so a field added to the descriptor is ignored until it
// is listed here.
bool operator==(const AttachedToolPart& a, const AttachedToolPart& b) {
    const auto& x = a.descriptor;
    const auto& y = b.descriptor;
    return x.slot == y.slot && x.rope == y.rope && x.retreat == y.retreat && x.field_72 == y.field_72 &&
           x.initial_delay == y.initial_delay && x.flag == y.flag && x.stock == y.stock;
}

}  // namespace kx::client::hotseat_match::configuration
