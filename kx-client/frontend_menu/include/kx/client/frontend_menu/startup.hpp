// Two small resources of the original frontend executable: the startup
// labels (50 labels stored as byte pairs, label 48 the reserved landscape
// code) and the readout-unit buffer (two units of one to three characters),
// with the menu bundle sections that carry them unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/frontend_menu/pe.hpp"

namespace kx::client::frontend_menu {

inline constexpr std::uint16_t kReadoutUnitsTag = 0x7FFE;
inline constexpr std::uint16_t kStartupLabelsTag = 0x7FFB;
inline constexpr std::size_t kStartupLabelsBytes = 2'004;

// The two readout units as UTF-8 texts, in stored order.
using ReadoutUnits = std::pair<std::string, std::string>;
[[nodiscard]] std::expected<ReadoutUnits, std::string> decode_readout_units(Bytes body);
// Appends the readout-unit section when the executable's image holds the buffer.
[[nodiscard]] std::expected<void, std::string> write_readout_units(const pe::PeImage& image,
                                                                   std::vector<std::uint8_t>& bundle);

[[nodiscard]] std::expected<std::string, std::string> reserved_landscape_code(Bytes body);
// Appends the startup-label section when the executable has the resource.
[[nodiscard]] std::expected<void, std::string> write_startup_labels(const pe::PeImage& image,
                                                                    std::vector<std::uint8_t>& bundle);

}  // namespace kx::client::frontend_menu

namespace kx::client::frontend_menu::startup {

// The bytes of label `index` (0 to 49): each character the sum of its byte
// pair modulo 256, ended early by a sum of 0.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decode_label(Bytes body, std::size_t index);

}  // namespace kx::client::frontend_menu::startup
