// Fuzz target: team records and team pools, with every name they hold.
#include "kx/formats/team.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

namespace {

// Reads the input both as a single team record and as a pool, each tried whatever the other gives,
// and walks the records obtained. The walk folds numbers, name bytes and error text lengths into
// one sum, so failed names are exercised too.
unsigned walk(const TeamRecord& record) {
    unsigned sum = record.cpu_word() + static_cast<unsigned>(record.negated_cpu_low_byte());
    auto add = [&](const std::expected<Bytes, TeamError>& name) {
        if (name) {
            for (std::uint8_t b : *name) sum += b;
        } else {
            sum += static_cast<unsigned>(to_string(name.error()).size());
        }
    };
    add(record.team_name());
    add(record.speech_bank());
    for (std::size_t k = 0; k < 10; ++k) add(record.kelbo_name(k));
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    if (auto one = TeamRecord::parse(input))
        sink = sink + walk(*one);
    else
        sink = sink + static_cast<unsigned>(to_string(one.error()).size());
    if (auto pool = TeamPool::parse(input)) {
        // Goes one index past the end on purpose, so that the lookup is also asked for a record
        // the pool does not have.
        for (std::size_t i = 0; i <= pool->size(); ++i) {
            if (auto record = pool->record(i)) sink = sink + walk(*record);
        }
    }
    return 0;
}
