// The one bounded-read rule for everything read out of an original frontend
// executable or a menu bundle: a field or range read at a position either
// lies wholly inside its data or fails with one of two sentences, and strict
// UTF-16LE decoding for the texts those files carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/expected.hpp"

// Binds the value of an expected step to `name`, or ends the calling function
// with the step's error (KX_TRY's form for steps that yield a value).
#define KX_FRONTEND_TAKE(name, expr) \
    auto name = (expr);              \
    if (!name) return std::unexpected(std::move(name).error())

namespace kx::client::frontend_menu {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::string_view kRangeOverflowText = "Menu resource range overflows.";
inline constexpr std::string_view kTruncatedText = "Truncated original menu resource.";

// The `width` bytes at `position` of `data`.
[[nodiscard]] inline std::expected<Bytes, std::string> take_bytes(Bytes data, std::size_t position, std::size_t width) {
    if (position > std::numeric_limits<std::size_t>::max() - width)
        return std::unexpected(std::string(kRangeOverflowText));
    if (position + width > data.size()) return std::unexpected(std::string(kTruncatedText));
    return data.subspan(position, width);
}

[[nodiscard]] inline std::expected<std::uint16_t, std::string> read_u16(Bytes data, std::size_t position) {
    auto field = take_bytes(data, position, 2);
    if (!field) return std::unexpected(std::move(field.error()));
    return static_cast<std::uint16_t>((*field)[0] | ((*field)[1] << 8));
}

[[nodiscard]] inline std::expected<std::uint32_t, std::string> read_u32(Bytes data, std::size_t position) {
    auto field = take_bytes(data, position, 4);
    if (!field) return std::unexpected(std::move(field.error()));
    return static_cast<std::uint32_t>((*field)[0]) | (static_cast<std::uint32_t>((*field)[1]) << 8) |
           (static_cast<std::uint32_t>((*field)[2]) << 16) | (static_cast<std::uint32_t>((*field)[3]) << 24);
}

// UTF-8 of UTF-16LE code units (two bytes each); none for an unpaired
// surrogate. NUL units are decoded like any other.
[[nodiscard]] std::optional<std::string> decode_utf16le(Bytes units);

// The number of UTF-16 code units that a valid UTF-8 text takes.
[[nodiscard]] std::size_t utf16_units(std::string_view utf8);

// The little-endian forms every record writer appends.
void append_u16(std::vector<std::uint8_t>& out, std::uint16_t value);
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value);
// A record: the tag, the body's length and the body.
void append_record(std::vector<std::uint8_t>& out, std::uint16_t tag, Bytes body);

}  // namespace kx::client::frontend_menu
