// The Windows-1252 codec: the only way text goes into or comes out of the
// original formats. Limits on such texts count encoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"

namespace kx::formats {

// Largest text the codec handles, in encoded bytes.
inline constexpr std::size_t kLegacyTextMaxBytes = 65536;

struct LegacyTextError {
    enum class Kind : std::uint8_t { TooLong, UndefinedByte, Unrepresentable };

    Kind kind = Kind::TooLong;
    std::uint8_t byte = 0;   // UndefinedByte: the byte Windows-1252 leaves undefined
    std::size_t offset = 0;  // UndefinedByte: its index in the input
    char32_t character = 0;  // Unrepresentable: the character with no Windows-1252 byte
    std::size_t index = 0;   // Unrepresentable: bytes encoded before it

    static LegacyTextError too_long() { return {}; }
    static LegacyTextError undefined_byte(std::uint8_t byte, std::size_t offset) {
        return {Kind::UndefinedByte, byte, offset, 0, 0};
    }
    static LegacyTextError unrepresentable(char32_t character, std::size_t index) {
        return {Kind::Unrepresentable, 0, 0, character, index};
    }

    friend bool operator==(const LegacyTextError&, const LegacyTextError&) = default;
};

// The fixed user-facing text.
std::string to_string(const LegacyTextError& error);
// The structural form: TooLong, UndefinedByte { byte: 129, offset: 4 },
// Unrepresentable { character: '\u{81}', index: 0 }.
std::string debug_form(const LegacyTextError& error);

// Bytes to UTF-8. Fails on input over 64 KiB and on the five undefined bytes.
[[nodiscard]] std::expected<std::string, LegacyTextError> decode_windows1252(std::span<const std::uint8_t> bytes);

// UTF-8 to bytes. Fails past 64 KiB of output and on characters outside the
// character set. A malformed UTF-8 sequence counts as U+FFFD, which is not
// representable.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, LegacyTextError> encode_windows1252(std::string_view text);

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::LegacyTextError> = true;
