// Writer of GAME records for the configuration tests.
#include "kx/testkit/game.hpp"

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> game_record(const GameRecord& record) {
    std::vector<std::uint8_t> out(3284, 0);
    out[0] = 'G';
    out[1] = 'A';
    out[2] = 'M';
    out[3] = 'E';
    base::store_u32le(&out[4], record.size_field);
    base::store_u32le(&out[8], record.layout);
    for (const auto& [offset, value] : record.bytes)
        if (offset < out.size()) out[offset] = value;
    return out;
}

}  // namespace kx::testkit
