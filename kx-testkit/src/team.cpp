// Writer of team records and team pools.
#include "kx/testkit/team.hpp"

#include <algorithm>
#include <stdexcept>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

namespace {

// Zeroes the whole field first, because the record starts out full of filler. A name as long as
// its field is accepted and leaves no terminating zero.
void put_name(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t size, const std::string& name) {
    if (name.size() > size) throw std::invalid_argument("team name longer than its field");
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(offset), size, std::uint8_t{0});
    std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::vector<std::uint8_t> write_team_record(const TeamRecordFields& fields) {
    // Bytes outside the named fields keep the filler: 0 to 1, 264 to 383 and 388 to 411.
    std::vector<std::uint8_t> out(412, fields.filler);
    put_name(out, 2, 66, fields.team_name);
    put_name(out, 68, 36, fields.speech_bank);
    for (std::size_t k = 0; k < 8; ++k) put_name(out, 104 + 20 * k, 20, fields.kelbo_names[k]);
    kx::base::store_u32le(out.data() + 384, fields.cpu_word);
    return out;
}

// Records follow each other without header or padding, so record n starts at 412 * n.
std::vector<std::uint8_t> write_team_pool(const std::vector<TeamRecordFields>& records) {
    std::vector<std::uint8_t> out;
    for (const TeamRecordFields& r : records) kx::base::put_bytes(out, write_team_record(r));
    return out;
}

}  // namespace kx::testkit
