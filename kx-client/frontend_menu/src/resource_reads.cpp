// UTF-16 decoding and the record appenders shared by the frontend readers.
#include "kx/client/frontend_menu/resource_reads.hpp"

#include "kx/base/utf8.hpp"

namespace kx::client::frontend_menu {

// Decodes little-endian UTF-16 to UTF-8, counts the UTF-16 units a UTF-8 text would take, and
// appends little-endian numbers and tagged records to a byte vector. Decoding fails as a whole on
// an unpaired surrogate, while an odd last byte is ignored.
std::optional<std::string> decode_utf16le(Bytes units) {
    std::string out;
    out.reserve(units.size() / 2);
    const std::size_t count = units.size() / 2;
    for (std::size_t k = 0; k < count; ++k) {
        const char32_t unit = static_cast<char32_t>(units[2 * k] | (units[2 * k + 1] << 8));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (k + 1 >= count) return std::nullopt;
            const char32_t low = static_cast<char32_t>(units[2 * k + 2] | (units[2 * k + 3] << 8));
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of k then
            // skips the low half.
            base::utf8_append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++k;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            base::utf8_append(out, unit);
        }
    }
    return out;
}

std::size_t utf16_units(std::string_view utf8) {
    std::size_t units = 0;
    // The decoder moves pos forward itself; code points from 0x10000 up need a surrogate pair,
    // hence two units.
    for (std::size_t pos = 0; pos < utf8.size();) units += base::utf8_next(utf8, pos) >= 0x10000 ? 2 : 1;
    return units;
}

void append_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// The length counts the body alone, so a record takes body size + 6 bytes.
void append_record(std::vector<std::uint8_t>& out, std::uint16_t tag, Bytes body) {
    append_u16(out, tag);
    append_u32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace kx::client::frontend_menu
