// Writer of WEPFILE weapon schemes: 16 leading bytes, "WEPFILE" and a zero
// byte, then 38 rows of 35 signed little-endian words (5,344 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kx::testkit {

struct WepFile {
    std::array<std::uint8_t, 16> leading{};
    std::array<std::array<std::int32_t, 35>, 38> rows{};
};

std::vector<std::uint8_t> wepfile(const WepFile& scheme);

}  // namespace kx::testkit
