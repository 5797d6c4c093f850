// The menu's cut-outs derived from the bitmaps of the frontend executable.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "kx/client/menu_art/rgba.hpp"

namespace kx::client::menu_art::frontend {

// Bitmaps larger than this on either side are refused before decoding.
inline constexpr std::int64_t kDibMaxSide = 4096;

using DerivedArt = std::map<std::string, Rgba, std::less<>>;

// A device-independent bitmap without file header, leniently read: 1, 4, 8,
// 24 or 32 bits, uncompressed, either row order. Nothing on any fault.
std::optional<Rgba> decode_dib(std::span<const std::uint8_t> bytes);
// The menu's art by name; fails only when the executable cannot be opened.
[[nodiscard]] std::expected<DerivedArt, std::string> derive(std::span<const std::uint8_t> executable);

}  // namespace kx::client::menu_art::frontend
