// The display form of narrow names, one byte at a time, and its inverse for
// what is typed into a team field.
#include "kx/client/team_library/narrow_display.hpp"

#include <optional>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::team_library {

namespace {

constexpr std::string_view kFieldTooLong = "A team field exceeds 32 Windows-1252 bytes.";

// Covers the control codes below 0x20, and 0x7F to 0x9F.
bool control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::optional<std::uint8_t> hex_digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

}  // namespace

// Each byte becomes itself, a doubled backslash or a \xHH escape, so narrow_from_display can
// restore the exact bytes.
std::string display_narrow(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t& byte : bytes) {
        // Without the doubling, a name holding a literal \x41 would read back as the single byte
        // "A".
        if (byte == '\\') {
            out += "\\\\";
            continue;
        }
        // One Windows-1252 byte decodes to at most one character.
        auto decoded = formats::decode_windows1252(std::span(&byte, 1));
        std::size_t pos = 0;
        // The tests run in this order because utf8_next needs a decoded, non-empty text. A line
        // feed, for example, shows as \x0A.
        if (!decoded || decoded->empty() || control_character(base::utf8_next(*decoded, pos))) {
            out += fmt::format("\\x{:02X}", byte);
            continue;
        }
        out += *decoded;
    }
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> narrow_from_display(std::string_view text) {
    // This bounds the typed text with its escapes still in it; the field's own limit is checked on
    // the resulting bytes below.
    if (text.size() > kTeamFieldTextBytes) return std::unexpected(std::string(kFieldTooLong));
    // Encoding comes before the escapes are read, so an escape can name a byte that no typed
    // character encodes to.
    auto encoded = formats::encode_windows1252(text);
    if (!encoded)
        return std::unexpected("Team fields use Windows-1252 or \\xHH: " + formats::to_string(encoded.error()));
    const std::vector<std::uint8_t>& in = *encoded;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint8_t byte = in[i];
        if (byte == '\\') {
            // A backslash at the very end sees 0 here and falls through to the refusal.
            const std::uint8_t next = i + 1 < in.size() ? in[i + 1] : 0;
            if (next == '\\') {
                ++i;
            } else if (next == 'x') {
                const auto high = i + 2 < in.size() ? hex_digit(in[i + 2]) : std::nullopt;
                const auto low = i + 3 < in.size() ? hex_digit(in[i + 3]) : std::nullopt;
                if (!high || !low) return std::unexpected(std::string("Use \\xHH for an original narrow byte."));
                byte = static_cast<std::uint8_t>(*high << 4 | *low);
                // Skips x and both digits; the loop's own step passes the backslash. Thus \x4B
                // yields 4 * 16 + 11 = 0x4B, one "K".
                i += 3;
            } else {
                return std::unexpected(std::string("Use \\\\ for a backslash or \\xHH for a narrow byte."));
            }
        }
        out.push_back(byte);
        // Counted after unescaping, so a four-character escape uses one byte of the field.
        if (out.size() > kTeamFieldBytes) return std::unexpected(std::string(kFieldTooLong));
    }
    return out;
}

}  // namespace kx::client::team_library
