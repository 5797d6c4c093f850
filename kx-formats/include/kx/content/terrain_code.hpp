// Landscape codes: the four forms in which a user can type the code of a
// generated landscape (original text, Windows-1252 text, canonical twelve
// hexadecimal digits, decimal shape code), each turned into the same shape
// value and roughness pair.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace kx::content {

struct ParsedTerrainCode {
    std::uint32_t shape = 0;
    std::uint8_t roughness_first = 0;   // 0 to 100
    std::uint8_t roughness_second = 0;  // 0 to 100

    friend bool operator==(const ParsedTerrainCode&, const ParsedTerrainCode&) = default;
};

enum class CanonicalCodeError : std::uint8_t { WrongLength, NotHexadecimal };
enum class NumericCodeError : std::uint8_t { NotDecimal, OutOfRange };
enum class TextCodeError : std::uint8_t { Empty, ContainsNul, UnprovedNonAsciiHex };

// Variant names.
std::string_view debug_form(CanonicalCodeError error);
std::string_view debug_form(NumericCodeError error);
std::string_view debug_form(TextCodeError error);

namespace terrain_code {

// Exactly twelve hexadecimal digits: eight of shape, two per roughness value.
[[nodiscard]] std::expected<ParsedTerrainCode, CanonicalCodeError> parse_canonical_terrain_code(
    std::span<const std::uint8_t> bytes);

// A decimal shape, optionally negative (taken as its 32-bit pattern). No roughness.
[[nodiscard]] std::expected<std::uint32_t, NumericCodeError> parse_numeric_terrain_code(std::string_view text);

// The original game's rule for a typed code: a canonical code when it is one,
// else a hash of the bytes. Refuses twelve bytes that the original would have
// read one way or the other depending on its locale.
[[nodiscard]] std::expected<ParsedTerrainCode, TextCodeError> parse_text_terrain_code(
    std::span<const std::uint8_t> bytes);

// The same rule as the original read it in the C locale, where no byte of
// 0x80 or above is a hexadecimal digit. Never UnprovedNonAsciiHex.
[[nodiscard]] std::expected<ParsedTerrainCode, TextCodeError> parse_c_locale_terrain_code(
    std::span<const std::uint8_t> bytes);

}  // namespace terrain_code

}  // namespace kx::content
