// Structural forms of the shared error payloads and the searches for the zero
// byte that ends a stored name.
#include "kx/formats/reader.hpp"

#include <algorithm>

#include "kx/base/check.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::formats {

std::string debug_form(const Truncated& t) {
    return base::DebugForm::record("Truncated")
        .field("offset", t.offset)
        .field("requested", t.requested)
        .field("remaining", t.remaining)
        .finish();
}

std::string debug_form(const UnsupportedLength& v) {
    return base::DebugForm::record("UnsupportedLength").field("actual", v.actual).finish();
}

std::string debug_form(const LengthMismatch& v) {
    return base::DebugForm::record("LengthMismatch")
        .field("declared", v.declared)
        .field("expected", v.expected)
        .finish();
}

std::optional<Bytes> before_first_zero(Bytes field) {
    const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (zero == field.end()) return std::nullopt;
    return field.first(static_cast<std::size_t>(zero - field.begin()));
}

std::optional<std::size_t> name_terminator(Bytes record, std::size_t maximum) {
    KX_CHECK(record.size() >= 8, "the caller read the 8-byte header");
    constexpr std::size_t kHeader = 8;
    if (record.size() <= kHeader) return std::nullopt;
    // maximum + 1 bytes at most; written so that a huge maximum cannot wrap.
    const std::size_t window = std::min(record.size() - kHeader, maximum < record.size() ? maximum + 1 : record.size());
    const auto begin = record.begin() + kHeader;
    const auto end = begin + static_cast<std::ptrdiff_t>(window);
    const auto zero = std::find(begin, end, std::uint8_t{0});
    if (zero == end) return std::nullopt;
    return static_cast<std::size_t>(zero - begin);
}

}  // namespace kx::formats
