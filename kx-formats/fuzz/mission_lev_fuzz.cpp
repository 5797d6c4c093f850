// Fuzz target: mission LEV files (gzip wrapper and the terrain record inside).
#include "kx/formats/mission_lev.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Parses the input under both values of the policy flag, then reads the terrain record inside and
// decodes its thumbnail if it has one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    for (bool allow : {true, false}) {
        auto lev = MissionLev::parse_with_policy(input, allow);
        if (!lev) {
            sink = sink + static_cast<unsigned>(to_string(lev.error()).size());
            // Goes on instead of returning, so a refusal under the first policy doesn't skip the
            // second.
            continue;
        }
        const LegacyTerrainRecord record = lev->record();
        for (const Bytes& name : record.names) sink = sink + static_cast<unsigned>(name.size());
        if (const auto* seeded = std::get_if<SeededThumbnail>(&record.graphic)) {
            for (std::uint8_t b : seeded->thumbnail.decode()) sink = sink + b;
        }
    }
    return 0;
}
