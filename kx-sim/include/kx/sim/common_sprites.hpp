// Short-lived decorative sprites of a match (trail puffs, the sprites a
// falling kelbo leaves, debris). They are match state, so they advance alike
// on every machine and enter the canonical words, but they never touch the
// world: the presentation only draws them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace kx::sim {

// One record of 12 words, in this order.
struct CommonSpriteRecord {
    static constexpr std::int32_t kTrailKind = 0x60000;
    static constexpr std::int32_t kFallKind = 0xC0000;

    std::int32_t kind = 0;  // 16.16
    std::int32_t x = 0;     // 16.16
    std::int32_t y = 0;
    std::int32_t reserved = 0;
    std::int32_t vx = 0;  // 16.16 per tick
    std::int32_t vy = 0;
    std::int32_t ax = 0;  // 16.16 per tick per tick
    std::int32_t ay = 0;
    std::int32_t age = 0;  // 16.16; the record ends when age >= lifetime
    std::int32_t lifetime = 0;
    std::int32_t age_rate = 0;  // added to the age each tick
    std::int32_t sprite = 0;    // colour, resource or style, given by the emitter

    std::array<std::int32_t, 12> words() const {
        return {kind, x, y, reserved, vx, vy, ax, ay, age, lifetime, age_rate, sprite};
    }
    bool operator==(const CommonSpriteRecord&) const = default;
};

struct SpriteAdvance {
    std::size_t removed = 0;
    std::size_t previous_count = 0;
    bool operator==(const SpriteAdvance&) const = default;
};

// The bounded list of a match's sprite records.
struct CommonSpriteRecords {
    static constexpr std::size_t kCapacity = 64;

    std::array<CommonSpriteRecord, kCapacity> records{};
    std::size_t count = 0;

    bool full() const { return count >= kCapacity; }
    // Appends while there is room; a full list drops the record.
    bool push(const CommonSpriteRecord& record);
    // Moves every record one tick, then removes the expired ones by moving
    // the last record into their place.
    SpriteAdvance advance();
    bool operator==(const CommonSpriteRecords&) const = default;
};

// A trail emitter of one body: sprites accumulate from its rate each tick.
struct SpriteEmitter {
    std::int32_t accumulator = 0;  // 16.16 sprites owed
    std::int32_t value = 0;        // the emission rate
    std::int32_t x = 0;            // 16.16
    std::int32_t y = 0;
    std::int32_t lifetime = 0;
    std::int32_t sprite = 0;
};

inline constexpr std::int32_t kJournalEmitterDivisor = 25;
inline constexpr std::int32_t kRecordEmitterDivisor = 200;

// Adds one tick's share to the accumulator and returns how many sprites are
// due (taking 1.0 off the accumulator for each).
std::int32_t accumulate_emitter(SpriteEmitter& emitter, std::int32_t divisor);

// The record form of the trail emitter for one tick: each due sprite draws
// twice from `random` and is appended while the list has room (a full list
// keeps the draws). On failure neither the emitter, the list nor the random
// state changes.
[[nodiscard]] std::expected<void, std::string> append_trail_records(SpriteEmitter& emitter,
                                                                    CommonSpriteRecords& records,
                                                                    std::uint32_t& random);

}  // namespace kx::sim
