// The host's option scheme as readable lines: one line per option word with
// the option's name, its value in words where the game gives the word a
// meaning, and a mark when it differs from the host's previously shared
// scheme. Pure functions of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/host_setup_list.hpp"

namespace kx::client::multiplayer_pages::joiner_view {

using SchemeBytes = std::optional<std::span<const std::uint8_t>>;

// What the joiner saw before: no previous Setup, a previous Setup without a
// usable scheme (`bytes` none), or its scheme bytes.
struct PreviousScheme {
    bool has_previous_setup = false;
    SchemeBytes bytes{};
};

inline constexpr std::size_t kOptionWords = 32;

// The option's display text for word `word`; none without a scheme or when
// the word does not lie wholly inside the bytes.
std::optional<std::string> option_value_text(SchemeBytes scheme, std::size_t word);

// A usable option scheme: "OPTFILE" first, 131 or 135 bytes; else none.
SchemeBytes usable_option_scheme(const std::optional<std::vector<std::uint8_t>>& bytes);

// The rows one at a time, in word order, skipping words the scheme lacks.
class HostOptionRows {
public:
    HostOptionRows(SchemeBytes current, PreviousScheme previous) : current_(current), previous_(previous) {}
    std::optional<frontend::SetupRow> next();

private:
    SchemeBytes current_;
    PreviousScheme previous_;
    std::size_t word_ = 0;
};
HostOptionRows host_option_rows(SchemeBytes current, PreviousScheme previous);

}  // namespace kx::client::multiplayer_pages::joiner_view
