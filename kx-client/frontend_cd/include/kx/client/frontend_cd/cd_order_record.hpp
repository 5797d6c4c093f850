// The stored CD track order "cd-order-v1.bin": "KXCDORD", the version byte 1,
// then the nine order words little-endian, 44 bytes in all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kx/client/frontend_cd/cd_order.hpp"

namespace kx::client::desktop {

inline constexpr std::uint64_t kCdOrderBytes = frontend_cd::kCdOrderFileBytes;

// None for a file of another length, magic or version.
[[nodiscard]] inline std::optional<frontend_cd::OrderWords> decode_cd_order(std::span<const std::uint8_t> bytes) {
    return frontend_cd::decode_cd_order_file(bytes);
}

}  // namespace kx::client::desktop
