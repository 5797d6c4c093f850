// The sprite list's tick and the record form of the trail emitter.
#include "kx/sim/common_sprites.hpp"

#include <cstdint>
#include <limits>

#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Moves a fixed-capacity list of sprite records by one tick and feeds it from a trail emitter.
// append_trail_records asks accumulate_emitter how many records are due and pushes them with
// random velocities; advance later ages them and drops the expired ones. The random state and the
// emitter's fraction are updated in place, so repeatable results depend on the order of calls.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

bool CommonSpriteRecords::push(const CommonSpriteRecord& record) {
    if (full()) return false;
    records[count++] = record;
    return true;
}

SpriteAdvance CommonSpriteRecords::advance() {
    SpriteAdvance result{0, count};
    for (std::size_t i = 0; i < count; ++i) {
        auto& r = records[i];
        // Position takes the old velocity before acceleration changes it; swapping these steps
        // would shift every accelerated path.
        r.x = wrapping_add(r.x, r.vx);
        r.y = wrapping_add(r.y, r.vy);
        r.vx = wrapping_add(r.vx, r.ax);
        r.vy = wrapping_add(r.vy, r.ay);
        r.age = wrapping_add(r.age, r.age_rate);
    }
    std::size_t i = 0;
    while (i < count) {
        if (records[i].age >= records[i].lifetime) {
            // The last record fills the gap, so list order is not kept. The index stays put
            // because the moved record has not been tested yet.
            records[i] = records[count - 1];
            records[count - 1] = CommonSpriteRecord{};
            --count;
            ++result.removed;
        } else {
            ++i;
        }
    }
    return result;
}

// Spreads a rate over calls in 16.16 and carries the fraction. Value 3 with divisor 2 adds 98304:
// the first call from zero returns 1 and keeps 32768, the next returns 2 and keeps 0. The divisor
// must not be zero.
std::int32_t accumulate_emitter(SpriteEmitter& emitter, std::int32_t divisor) {
    const std::int64_t share = static_cast<std::int64_t>(emitter.value) * 65536 / divisor;
    std::int64_t accumulator = static_cast<std::int64_t>(emitter.accumulator) + share;
    std::int32_t due = 0;
    while (accumulator >= 0x10000) {
        accumulator -= 0x10000;
        ++due;
    }
    emitter.accumulator = static_cast<std::int32_t>(accumulator);
    return due;
}

[[nodiscard]] std::expected<void, std::string> append_trail_records(SpriteEmitter& emitter,
                                                                    CommonSpriteRecords& records,
                                                                    std::uint32_t& random) {
    // Checked before the emitter or random state changes, so a failure leaves both untouched. A
    // larger lifetime ages records faster: 100 gives a rate of 5242, which takes a record from age
    // 0 past 65536 on its 13th tick.
    const std::int64_t scaled = static_cast<std::int64_t>(emitter.lifetime) * 5242;
    if (scaled < 0 || scaled > std::numeric_limits<std::int32_t>::max())
        return std::unexpected("The animal trail lifetime has no admitted nonnegative bounded packet.");
    const auto age_rate = static_cast<std::int32_t>(scaled / 100);
    const std::int32_t due = accumulate_emitter(emitter, kRecordEmitterDivisor);
    for (std::int32_t n = 0; n < due; ++n) {
        // Two draws are spent per due record even when the list is full and push refuses it. The
        // first draw sets vy and the second vx.
        const std::uint32_t s1 = random = lcg_advance(random);
        const std::uint32_t s2 = random = lcg_advance(random);
        CommonSpriteRecord record;
        record.kind = CommonSpriteRecord::kTrailKind;
        record.x = emitter.x;
        record.y = emitter.y;
        record.vx = draw::centred_offset(s2);
        record.vy = draw::centred_offset(s1);
        record.lifetime = 65536;
        record.age_rate = age_rate;
        record.sprite = emitter.sprite;
        records.push(record);
    }
    return {};
}

}  // namespace kx::sim
