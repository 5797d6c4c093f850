// The match sprite catalogue the sample sprite archive is built from.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kx::testkit::sample {

struct PoseStem {
    std::uint32_t pose;
    std::string_view stem;  // the file is "data\spr\" + stem + ".spr"
};

// 589 entries in ascending pose order; two stems occur under several ids.
const std::vector<PoseStem>& pose_catalogue();

}  // namespace kx::testkit::sample
