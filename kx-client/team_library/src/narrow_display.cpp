// The display form of narrow names, one byte at a time.
#include "kx/client/team_library/narrow_display.hpp"

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::team_library {

namespace {

bool control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string display_narrow(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t& byte : bytes) {
        if (byte == '\\') {
            out += "\\\\";
            continue;
        }
        // One Windows-1252 byte decodes to at most one character.
        auto decoded = formats::decode_windows1252(std::span(&byte, 1));
        std::size_t pos = 0;
        if (!decoded || decoded->empty() || control_character(base::utf8_next(*decoded, pos))) {
            out += fmt::format("\\x{:02X}", byte);
            continue;
        }
        out += *decoded;
    }
    return out;
}

}  // namespace kx::client::team_library
