// Original narrow (Windows-1252) names as display text. The form is
// reversible: a backslash shows as two, and a byte with no printable
// character as "\x" and two upper-case hexadecimal digits, so every byte of a
// name can be seen and typed back unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx::client::team_library {

std::string display_narrow(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::team_library
