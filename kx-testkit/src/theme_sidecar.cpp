// Writers of theme sidecar texts.
#include "kx/testkit/theme_sidecar.hpp"

#include <string>

namespace kx::testkit {
namespace {

// Copies the characters without a terminating zero.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<std::uint8_t> friction_txt(std::int32_t friction) { return bytes_of(std::to_string(friction) + "\r\n"); }

// Writes the channels as signed decimal numbers, one per line, without limiting them to 0 to 255,
// so tests can also produce out-of-range colours.
std::vector<std::uint8_t> colour_txt(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return bytes_of(std::to_string(red) + "\r\n" + std::to_string(green) + "\r\n" + std::to_string(blue) + "\r\n");
}

}  // namespace kx::testkit
