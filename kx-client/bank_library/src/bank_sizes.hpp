// Helpers the bank library's sources share: a refusal from a fixed message,
// and the size sums, which saturate rather than wrap so an oversized library
// always reads as oversized.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

namespace kx::client::bank_library::detail {

inline std::unexpected<std::string> refuse(std::string_view message) { return std::unexpected(std::string(message)); }

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace kx::client::bank_library::detail
