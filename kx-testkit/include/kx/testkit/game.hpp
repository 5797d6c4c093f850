// Writer of GAME match configuration records: "GAME", the record size and the
// layout number, then zero bytes up to 3,284 with chosen bytes set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kx::testkit {

struct GameRecord {
    std::uint32_t size_field = 3284;
    std::uint32_t layout = 1280;
    // (offset in the record, value); offsets past the record are ignored.
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
};

std::vector<std::uint8_t> game_record(const GameRecord& record = {});

}  // namespace kx::testkit
