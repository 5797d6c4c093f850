// Windows-1252 <-> UTF-8 with the code page's own 256-entry tables. The five
// bytes the code page leaves undefined are refused rather than mapped to C1
// controls, so that every byte that decodes encodes back to itself.
#include "kx/formats/legacy_text.hpp"

#include <algorithm>
#include <array>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/utf8.hpp"

namespace kx::formats {

namespace {

// Code points of bytes 0x80..0x9F; 0 marks the undefined bytes.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Byte for a character, or -1 when the code page has none.
int byte_for(char32_t c) {
    // These two ranges have the same number as byte and as code point, so 'A' (0x41) and U+00E9
    // (0xE9) pass through unchanged and need no table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    if (c < 0x100) return -1;  // C1 controls have no byte
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        // The table index is the distance from 0x80: U+20AC is found at index 0 and gives 0x80,
        // U+0178 at index 31 gives 0x9F.
        if (kHighTable[i] != 0 && kHighTable[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

}  // namespace

std::string to_string(const LegacyTextError& e) {
    switch (e.kind) {
        case LegacyTextError::Kind::TooLong: return "Legacy text exceeds the 64 KiB encoded-byte limit.";
        case LegacyTextError::Kind::UndefinedByte:
            return fmt::format("Original byte 0x{:02X} at {} is undefined in Windows-1252; original bytes retained.",
                               e.byte, e.offset);
        case LegacyTextError::Kind::Unrepresentable:
            return fmt::format("Character {} at {} cannot be represented in Windows-1252; previous text retained.",
                               base::debug_char(e.character), e.index);
    }
    return {};
}

std::string debug_form(const LegacyTextError& e) {
    switch (e.kind) {
        case LegacyTextError::Kind::TooLong: return "TooLong";
        case LegacyTextError::Kind::UndefinedByte:
            return base::DebugForm::record("UndefinedByte").field("byte", e.byte).field("offset", e.offset).finish();
        case LegacyTextError::Kind::Unrepresentable:
            return base::DebugForm::record("Unrepresentable")
                .field("character", base::debug_char(e.character))
                .field("index", e.index)
                .finish();
    }
    return {};
}

// Decodes all of the input or none of it: the first undefined byte ends the call with its value
// and offset, and the text built so far is dropped.
[[nodiscard]] std::expected<std::string, LegacyTextError> decode_windows1252(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kLegacyTextMaxBytes) return std::unexpected(LegacyTextError::too_long());
    std::string out;
    // Exact for plain ASCII only. Other characters take two or three bytes in UTF-8, as 0x80 does
    // with its three, so the string may still grow.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        char32_t c = b;
        if (b >= 0x80 && b <= 0x9F) {
            c = kHighTable[b - 0x80];
            // A zero can only mean a gap in the table here. The input byte 0x00 lies outside this
            // range and decodes to U+0000 as usual.
            if (c == 0) return std::unexpected(LegacyTextError::undefined_byte(b, i));
        }
        base::utf8_append(out, c);
    }
    return out;
}

// The limit applies to the encoded bytes, so the size of the UTF-8 text cannot be tested up front:
// a text of euro signs is three times as long as its encoding.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, LegacyTextError> encode_windows1252(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(std::min(text.size(), kLegacyTextMaxBytes));
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Runs only while characters remain, so an output of exactly the maximum size is accepted.
        // One character more gives TooLong, even if that character has no byte either.
        if (out.size() >= kLegacyTextMaxBytes) return std::unexpected(LegacyTextError::too_long());
        // Moves pos past the character it returns, which is what carries the loop forward.
        const char32_t c = base::utf8_next(text, pos);
        const int b = byte_for(c);
        // Each character so far has produced one byte, so the output size is also the index of
        // this character. It counts characters, not UTF-8 bytes: in a euro sign followed by U+03A9
        // the failing index is 1.
        if (b < 0) return std::unexpected(LegacyTextError::unrepresentable(c, out.size()));
        out.push_back(static_cast<std::uint8_t>(b));
    }
    return out;
}

}  // namespace kx::formats
