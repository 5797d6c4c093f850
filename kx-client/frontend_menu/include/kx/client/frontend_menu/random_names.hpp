// The original frontend's list of random names (17-byte slots of
// Windows-1252 names) and its menu bundle section, copied unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/pe.hpp"

namespace kx::client::frontend_menu {

inline constexpr std::uint16_t kRandomNamesTag = 0x7FFA;
inline constexpr std::size_t kRandomNamesBound = 65'536;

// The names in slot order, as their Windows-1252 bytes.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> parse_random_names(Bytes body);
// Appends the random-name section when the executable has the resource.
[[nodiscard]] std::expected<void, std::string> write_random_names(const pe::PeImage& image,
                                                                  std::vector<std::uint8_t>& bundle);

}  // namespace kx::client::frontend_menu
