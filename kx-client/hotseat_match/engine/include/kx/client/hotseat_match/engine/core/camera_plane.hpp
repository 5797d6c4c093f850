// The match camera as a plane: its position and its near and far depths,
// all 16.16. The camera regions project points through it and the weapon
// services fit it around a target box, so both read this one type.
#pragma once

#include <cstdint>

namespace kx::client::hotseat_match::engine {

struct CameraPlane {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t near = 0;
    std::int32_t far = 0;
    bool operator==(const CameraPlane&) const = default;
};

}  // namespace kx::client::hotseat_match::engine
