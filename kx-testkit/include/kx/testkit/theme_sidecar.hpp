// Writers of a theme's sidecar texts, "FRICTION.TXT" and "colour.txt", in the
// form the original data uses (one number per line).
#pragma once

#include <cstdint>
#include <vector>

namespace kx::testkit {

std::vector<std::uint8_t> friction_txt(std::int32_t friction);
std::vector<std::uint8_t> colour_txt(std::int32_t red, std::int32_t green, std::int32_t blue);

}  // namespace kx::testkit
