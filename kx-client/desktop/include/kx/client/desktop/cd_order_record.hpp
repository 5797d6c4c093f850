// The stored CD track order "cd-order-v1.bin": "KXCDORD", the version byte 1,
// then the order's values little-endian, 44 bytes in all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kx/client/desktop/shell_services.hpp"

namespace kx::client::desktop {

inline constexpr std::uint64_t kCdOrderBytes = 44;

// None for a file of another length or version.
[[nodiscard]] std::optional<CdOrder> decode_cd_order(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::desktop
