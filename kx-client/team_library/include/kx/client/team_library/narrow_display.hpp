// Original narrow (Windows-1252) names as display text. The form is
// reversible: a backslash shows as two, and a byte with no printable
// character as "\x" and two upper-case hexadecimal digits, so every byte of a
// name can be seen and typed back unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::team_library {

// The largest team field, in bytes after its escapes are resolved.
inline constexpr std::size_t kTeamFieldBytes = 32;
// The longest text a team field accepts before it is converted.
inline constexpr std::size_t kTeamFieldTextBytes = 128;

std::string display_narrow(std::span<const std::uint8_t> bytes);

// The inverse of display_narrow for a typed team field: the text converted
// to Windows-1252, then "\\" read as one backslash and "\xHH" as the byte of
// that value. Refuses a text over 128 bytes and a result over 32 bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> narrow_from_display(std::string_view text);

}  // namespace kx::client::team_library
