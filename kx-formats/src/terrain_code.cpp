// Landscape-code parsers. The hash reproduces the original game's: rotate
// left by four, add the byte as a signed char, wrapping in 32 bits.
#include "kx/content/terrain_code.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace kx::content {

namespace {

constexpr std::size_t kCanonicalLength = 12;
constexpr std::size_t kNumericMaxBytes = 11;
constexpr std::uint8_t kHashedRoughness = 50;

// Returns 0 to 15, or -1 for a byte that is no ASCII hex digit. The plain range tests keep the
// answer independent of the C locale.
int hex_value(std::uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    return -1;
}

bool is_hex(std::uint8_t b) { return hex_value(b) >= 0; }

// Callers must have checked every digit: a -1 from hex_value would set all bits of the result.
// Eight digits fill the 32 bits, and more would push the first ones out.
std::uint32_t hex_number(std::span<const std::uint8_t> digits) {
    std::uint32_t value = 0;
    for (std::uint8_t d : digits) value = (value << 4) | static_cast<std::uint32_t>(hex_value(d));
    return value;
}

// Values up to 100 are kept, larger ones are reduced modulo 100. So "64" stays 100, "65" becomes
// 1, "C8" becomes 0 and "FF" becomes 55.
std::uint8_t roughness(std::span<const std::uint8_t> digits) {
    const std::uint32_t value = hex_number(digits);
    return static_cast<std::uint8_t>(value > 100 ? value % 100 : value);
}

// Fallback for text that is not a canonical code; both roughness values are then fixed at 50. For
// "AB" the value goes from 0x41 to 0x410 + 0x42 = 0x452.
ParsedTerrainCode hashed(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::uint8_t b : bytes) {
        // The byte as a signed char, sign-extended, added modulo 2^32.
        const auto addend = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b)));
        value = std::rotl(value, 4) + addend;
    }
    // Bit 0 is cleared, so hashed values are always even: "A" alone hashes to 0x41 and yields
    // 0x40. Canonical codes keep their lowest bit.
    return ParsedTerrainCode{value & ~std::uint32_t{1}, kHashedRoughness, kHashedRoughness};
}

// Byte sequences of the characters with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Strips one listed character per pass, first from the front and then from the back, until a pass
// finds none. Sequences are matched whole, so a stray part of a multi-byte character stays in the
// text. The result points into the caller's storage.
std::string_view trim_white_space(std::string_view text) {
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::string_view ws : kWhiteSpace) {
            if (text.starts_with(ws)) {
                text.remove_prefix(ws.size());
                trimmed = true;
                break;
            }
        }
    }
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::string_view ws : kWhiteSpace) {
            if (text.ends_with(ws)) {
                text.remove_suffix(ws.size());
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

// Decides between the canonical reading and the hash. Only 12-byte text can be canonical; eleven
// hex digits, or twelve bytes with one other character, are hashed without an error.
[[nodiscard]] std::expected<ParsedTerrainCode, TextCodeError> text_rule(std::span<const std::uint8_t> bytes,
                                                                        bool locale_dependent) {
    if (bytes.empty()) return std::unexpected(TextCodeError::Empty);
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) {
        return std::unexpected(TextCodeError::ContainsNul);
    }
    if (bytes.size() == kCanonicalLength) {
        const bool any_high = std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80; });
        const bool low_all_hex =
            std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80 || is_hex(b); });
        // Whether a byte from 0x80 up counts as a hex digit can depend on the locale. If all the
        // other bytes are hex digits, that alone would decide between the two readings, so no
        // answer is given. If some ASCII byte is not a hex digit, the text is hashed either way.
        if (locale_dependent && any_high && low_all_hex) return std::unexpected(TextCodeError::UnprovedNonAsciiHex);
        // Length and digits have just been verified, the same two conditions the canonical parser
        // tests, so the result can be dereferenced without a check.
        if (std::all_of(bytes.begin(), bytes.end(), is_hex)) return *terrain_code::parse_canonical_terrain_code(bytes);
    }
    return hashed(bytes);
}

}  // namespace

std::string_view debug_form(CanonicalCodeError error) {
    return error == CanonicalCodeError::WrongLength ? "WrongLength" : "NotHexadecimal";
}

std::string_view debug_form(NumericCodeError error) {
    return error == NumericCodeError::NotDecimal ? "NotDecimal" : "OutOfRange";
}

std::string_view debug_form(TextCodeError error) {
    switch (error) {
        case TextCodeError::Empty: return "Empty";
        case TextCodeError::ContainsNul: return "ContainsNul";
        case TextCodeError::UnprovedNonAsciiHex: return "UnprovedNonAsciiHex";
    }
    return {};
}

namespace terrain_code {

// Eight digits give the 32-bit value and two pairs give the roughness values. In "0000002A3265"
// these are 42, 50 and, from 0x65 = 101, 1.
[[nodiscard]] std::expected<ParsedTerrainCode, CanonicalCodeError> parse_canonical_terrain_code(
    std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kCanonicalLength) return std::unexpected(CanonicalCodeError::WrongLength);
    if (!std::all_of(bytes.begin(), bytes.end(), is_hex)) return std::unexpected(CanonicalCodeError::NotHexadecimal);
    return ParsedTerrainCode{hex_number(bytes.first(8)), roughness(bytes.subspan(8, 2)),
                             roughness(bytes.subspan(10, 2))};
}

// Accepts the signed and the unsigned 32-bit range and returns both as the same 32 bits: "-1" and
// "4294967295" give the same result. A leading plus sign is not accepted.
[[nodiscard]] std::expected<std::uint32_t, NumericCodeError> parse_numeric_terrain_code(std::string_view text) {
    const std::string_view code = trim_white_space(text);
    // Eleven bytes are just enough for "-2147483648". Longer text is refused as NotDecimal even
    // when it is all digits, and this bound also keeps the sum below within 64 bits.
    if (code.empty() || code.size() > kNumericMaxBytes) return std::unexpected(NumericCodeError::NotDecimal);
    const bool negative = code.front() == '-';
    const std::string_view digits = negative ? code.substr(1) : code;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::unexpected(NumericCodeError::NotDecimal);
    }
    // Only a lone "-" gets here without digits, since all_of is true for an empty range. It is
    // reported as OutOfRange, not NotDecimal.
    if (digits.empty()) return std::unexpected(NumericCodeError::OutOfRange);
    // At most eleven digits: fits comfortably in 64 bits.
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative) {
        if (value > 2147483648ull) return std::unexpected(NumericCodeError::OutOfRange);
        // Negates in unsigned arithmetic, which is defined for the lowest value too: 2147483648
        // stays 0x80000000.
        return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value));
    }
    if (value > 4294967295ull) return std::unexpected(NumericCodeError::OutOfRange);
    return static_cast<std::uint32_t>(value);
}

// Refuses 12-byte text whose reading hinges on non-ASCII bytes.
[[nodiscard]] std::expected<ParsedTerrainCode, TextCodeError> parse_text_terrain_code(
    std::span<const std::uint8_t> bytes) {
    return text_rule(bytes, true);
}

// Here a byte from 0x80 up is never a hex digit, so eleven hex digits followed by 0xE9 are hashed
// where the function above returns an error.
[[nodiscard]] std::expected<ParsedTerrainCode, TextCodeError> parse_c_locale_terrain_code(
    std::span<const std::uint8_t> bytes) {
    return text_rule(bytes, false);
}

}  // namespace terrain_code

}  // namespace kx::content
