// The startup labels and the readout units.
#include "kx/client/frontend_menu/startup.hpp"

#include <algorithm>

#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_menu/languages.hpp"

namespace kx::client::frontend_menu {
namespace {

// Validates two resources of the program, the readout units and the startup labels, and appends
// each to the bundle as raw bytes. The writers share one pattern: an absent resource succeeds
// without a record, a present one must decode, and the size bound is tested before anything is
// appended. The decoders also serve to read the stored bytes back into text.
constexpr std::string_view kUnitEncoding = "Unsupported frontend readout unit encoding.";

using kx::fail;

// A unit is 1 to 3 characters in a field padded with zeros: 6B 6D 00 00 gives "km", while 6B 00 6D
// 00 is refused because a byte follows the terminator.
[[nodiscard]] std::expected<std::string, std::string> decode_unit(Bytes unit) {
    if (std::ranges::none_of(unit, [](std::uint8_t b) { return b == 0; }))
        return fail("Unterminated frontend readout unit.");
    const auto end = std::ranges::find(unit, std::uint8_t{0});
    if (end == unit.begin() || std::any_of(end, unit.end(), [](std::uint8_t b) { return b != 0; }))
        return fail(kUnitEncoding);
    std::string text;
    for (auto it = unit.begin(); it != end; ++it) {
        // Bytes 0x80 to 0x9F are left out because the two encodings differ there; for the accepted
        // ones the byte value is the code point.
        const bool printable = (*it >= 0x20 && *it <= 0x7E) || *it >= 0xA0;
        if (!printable) return fail(kUnitEncoding);
        base::utf8_append(text, *it);  // Windows-1252 and ISO 8859-1 agree here
    }
    return text;
}

}  // namespace

[[nodiscard]] std::expected<ReadoutUnits, std::string> decode_readout_units(Bytes body) {
    // The buffer is two 4-byte fields, so the fixed size makes both slices below valid.
    if (body.size() != 8) return fail("Unsupported frontend unit-buffer extent.");
    KX_FRONTEND_TAKE(first, decode_unit(body.first(4)));
    KX_FRONTEND_TAKE(second, decode_unit(body.subspan(4, 4)));
    return ReadoutUnits{std::move(*first), std::move(*second)};
}

[[nodiscard]] std::expected<void, std::string> write_readout_units(const pe::PeImage& image,
                                                                   std::vector<std::uint8_t>& bundle) {
    KX_FRONTEND_TAKE(units, image.unit_buffer_extent());
    if (!*units) return {};
    KX_TRY(decode_readout_units(**units));
    if (bundle.size() + 6 + 8 > kBundleBound) return fail("Original frontend resources exceed the bounded import.");
    append_record(bundle, kReadoutUnitsTag, **units);
    return {};
}

[[nodiscard]] std::expected<std::string, std::string> reserved_landscape_code(Bytes body) {
    KX_FRONTEND_TAKE(label, startup::decode_label(body, 48));
    // An empty label passes this test, so it needs its own check below.
    if (std::ranges::any_of(*label, [](std::uint8_t c) { return c < 0x20 || c > 0x7E; }))
        return fail("Original landscape reserved code is outside its ASCII profile.");
    if (label->empty()) return fail("Original landscape reserved code is empty.");
    return std::string(label->begin(), label->end());
}

[[nodiscard]] std::expected<void, std::string> write_startup_labels(const pe::PeImage& image,
                                                                    std::vector<std::uint8_t>& bundle) {
    const std::vector<std::uint8_t> type = pe::type_name_bytes("DAT");
    KX_FRONTEND_TAKE(body, pe::read_named_type_resource(image, type, 298));
    if (!*body) return {};
    // This checks the body's size and label 48 only; the other labels are stored unexamined.
    KX_TRY(reserved_landscape_code(**body));
    if (bundle.size() + 6 + (*body)->size() > kBundleBound)
        return fail("Original frontend startup labels exceed the bounded import.");
    append_record(bundle, kStartupLabelsTag, **body);
    return {};
}

}  // namespace kx::client::frontend_menu

namespace kx::client::frontend_menu::startup {

// Labels are 40-byte fields of twenty byte pairs behind a 4-byte prefix, so label 48 starts at 4 +
// 40 * 48 = 1924. The highest index, 49, reads up to byte 2003.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decode_label(Bytes body, std::size_t index) {
    if (body.size() != kStartupLabelsBytes) return fail("Original frontend startup labels have an unsupported size.");
    if (index > 49) return fail("Original frontend startup label index is outside its 2000-byte body.");
    std::vector<std::uint8_t> label;
    for (std::size_t k = 0; k < 20; ++k) {
        const std::size_t at = 4 + 40 * index + 2 * k;
        // A character is the sum of its two bytes modulo 256: 0x21 and 0x20 give 0x41, "A". FF and
        // 01 sum to zero and so end the label, just as two zeros do. A label that fills all twenty
        // pairs needs no terminator.
        const auto c = static_cast<std::uint8_t>(body[at] + body[at + 1]);
        if (c == 0) break;
        label.push_back(c);
    }
    return label;
}

}  // namespace kx::client::frontend_menu::startup
