// The original frontend's list of random names (17-byte slots of
// Windows-1252 names) and its menu bundle section, copied unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/pe.hpp"

namespace kx::client::team_library {
struct TeamFields;
}

namespace kx::client::frontend_menu {

inline constexpr std::uint16_t kRandomNamesTag = 0x7FFA;
inline constexpr std::size_t kRandomNamesBound = 65'536;

// The names in slot order, as their Windows-1252 bytes.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> parse_random_names(Bytes body);
// Appends the random-name section when the executable has the resource.
[[nodiscard]] std::expected<void, std::string> write_random_names(const pe::PeImage& image,
                                                                  std::vector<std::uint8_t>& bundle);

// Names the team and its eight kelbo (or, for a single name, the kelbo in
// `slot`, 0 through 7) from `names`, one step of the frontend stream each.
// Without names the fields and the stream stay as they were.
[[nodiscard]] std::expected<void, std::string> draw_random_names(const std::vector<std::string>* names,
                                                                 std::uint32_t& stream,
                                                                 team_library::TeamFields& fields, bool single,
                                                                 std::size_t slot);

}  // namespace kx::client::frontend_menu
