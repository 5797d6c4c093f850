// The sidecars are decimal text as the original game's C runtime read it:
// leading whitespace, an optional sign, digits, and anything after ignored.
#include "kx/formats/theme_sidecar.hpp"

namespace kx::formats {
namespace {

// The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and carriage return.
bool is_space_byte(std::uint8_t b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }
bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

struct Number {
    std::int32_t value;
    std::size_t end;  // just after the last digit
};

// Reads an optional sign and digits at `pos`. No digits gives an empty result;
// a value outside the signed 32-bit range gives Overflow at `pos`.
[[nodiscard]] std::expected<std::optional<Number>, ThemeSidecarError> read_number(std::span<const std::uint8_t> bytes,
                                                                                  std::size_t pos) {
    std::size_t i = pos;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    // A sign without a digit after it counts as no number, the same as no sign at all. The caller
    // decides whether that is an error.
    if (i >= bytes.size() || !is_digit(bytes[i])) return std::optional<Number>{};
    // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; i < bytes.size() && is_digit(bytes[i]); ++i) {
        magnitude = magnitude * 10 + (bytes[i] - '0');
        // Checked after each digit, so the magnitude never gets more than one digit beyond the
        // limit and the 64-bit value cannot overflow, however long the run of digits.
        if (magnitude > limit) return std::unexpected(ThemeSidecarError{ThemeSidecarError::Overflow{pos}});
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return std::optional<Number>{Number{static_cast<std::int32_t>(value), i}};
}

std::size_t skip_space(std::span<const std::uint8_t> bytes, std::size_t pos) {
    while (pos < bytes.size() && is_space_byte(bytes[pos])) ++pos;
    return pos;
}

// A file of exactly kMaxBytes passes. Both parsers call this before reading any byte.
std::optional<ThemeSidecarError> check_size(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > theme_sidecar::kMaxBytes)
        return ThemeSidecarError{ThemeSidecarError::TooLarge{bytes.size(), theme_sidecar::kMaxBytes}};
    return std::nullopt;
}

}  // namespace

std::string to_string(const ThemeSidecarError& error) {
    // One overload for each alternative of the error; std::visit will not compile if an
    // alternative has no matching overload.
    struct Visitor {
        std::string operator()(const ThemeSidecarError::TooLarge& e) const {
            return fmt::format("theme sidecar has {} bytes; limit is {}", e.bytes, e.limit);
        }
        std::string operator()(const ThemeSidecarError::Overflow& e) const {
            return fmt::format("theme decimal at byte {} exceeds signed 32-bit range", e.at);
        }
        std::string operator()(const ThemeSidecarError::MissingComponent& e) const {
            return fmt::format("water colour component {} has no signed decimal at byte {}", e.component, e.at);
        }
    };
    return std::visit(Visitor{}, error.value);
}

namespace theme_sidecar {

// Empty input, or text that does not start with a number, gives the default friction with the flag
// set to true. A number that is too large is still an error. "  12abc" gives 12, since nothing
// after the digits is looked at.
[[nodiscard]] std::expected<ThemeFriction, ThemeSidecarError> parse_friction(std::span<const std::uint8_t> bytes) {
    if (auto error = check_size(bytes)) return std::unexpected(*error);
    auto number = read_number(bytes, skip_space(bytes, 0));
    if (!number) return std::unexpected(number.error());
    if (!*number) return ThemeFriction{kDefaultFriction, true};
    return ThemeFriction{(*number)->value, false};
}

// Reads three numbers in a row, each starting where the last one ended. Only whitespace is skipped
// between them: "10,20,30" fails at the comma, with component 1 missing at byte 2. A sign can
// separate as well, so "1-2+3" is read as three numbers.
[[nodiscard]] std::expected<std::array<std::uint8_t, 3>, ThemeSidecarError> parse_water_colour(
    std::span<const std::uint8_t> bytes) {
    if (auto error = check_size(bytes)) return std::unexpected(*error);
    std::array<std::uint8_t, 3> colour{};
    std::size_t after_previous = 0;
    for (std::size_t component = 0; component < colour.size(); ++component) {
        auto number = read_number(bytes, skip_space(bytes, after_previous));
        if (!number) return std::unexpected(number.error());
        // The reported position is the end of the previous number, before any whitespace, and 0
        // for the first component.
        if (!*number)
            return std::unexpected(ThemeSidecarError{ThemeSidecarError::MissingComponent{component, after_previous}});
        // Keeps the low eight bits instead of clamping: 300 becomes 44 and -1 becomes 255.
        colour[component] = static_cast<std::uint8_t>(static_cast<std::uint32_t>((*number)->value));
        after_previous = (*number)->end;
    }
    return colour;
}

}  // namespace theme_sidecar
}  // namespace kx::formats
