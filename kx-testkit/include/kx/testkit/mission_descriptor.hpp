// Writer of mission descriptor texts: the sixteen keys with their values, in
// field order, one line each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::testkit {

struct MissionDescriptorFields {
    std::array<std::uint32_t, 16> values = {120, 30, 4, 1, 0, 1, 2, 3, 100, 80, 0, 0, 1, 0, 5, 2};
    std::string_view line_end = "\n";
};

// Lines "key=value" in field order.
std::string write_mission_descriptor(const MissionDescriptorFields& fields = {});

}  // namespace kx::testkit
