// Word layout of one kelbo's movement record (`PreparedControl`, 1130 words)
// and of the actor table (48 records and 16 shared words). Engine code and
// other rules address records by absolute word numbers, so the layout is
// fixed and checked below; the table is plain words so that a tick copies and
// commits it with a single block copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kx::sim {

inline constexpr std::size_t kActorSlots = 48;
inline constexpr std::size_t kControlWords = 1130;
inline constexpr std::size_t kSharedWords = 16;
// A slot whose first word holds this value is empty.
inline constexpr std::uint32_t kEmptySlotWord = 2;

struct MessageEntry {
    std::uint32_t present;  // bit 0: a message; 2 ends the list
    std::uint32_t kind;
    std::array<std::uint32_t, 3> values;
};

struct PoseEntry {
    std::uint32_t present;
    std::uint32_t provider;
    std::uint32_t rate;
    std::uint32_t loop;
    std::uint32_t period;
};

// The 138 movement words; names of single words are indices into `words`.
struct KelboMovementWords {
    static constexpr std::size_t kCount = 138;
    static constexpr std::size_t kMotionScale = 0;
    static constexpr std::size_t kContinuationLock = 1;
    static constexpr std::size_t kJumpStrengthLock = 2;
    static constexpr std::size_t kFirstDryWord = 12;
    static constexpr std::size_t kX = 14;
    static constexpr std::size_t kY = 15;
    static constexpr std::size_t kFootprintClass = 16;
    static constexpr std::size_t kMode = 17;
    static constexpr std::size_t kIdentity1 = 21;
    static constexpr std::size_t kIdentity2 = 22;
    static constexpr std::size_t kEntryTail = 26;
    static constexpr std::size_t kVy = 28;
    static constexpr std::size_t kVx = 29;
    static constexpr std::size_t kFacing = 40;
    static constexpr std::size_t kMotionFlags = 46;
    static constexpr std::size_t kLastDryWord = 50;
    static constexpr std::size_t kPoseRing = 51;  // 16 entries of 5 words
    static constexpr std::size_t kCurrentPose = 131;
    static constexpr std::size_t kWriteIndex = 136;
    static constexpr std::size_t kReadIndex = 137;

    std::array<std::uint32_t, kCount> words;
};

struct HealthBinding {
    std::uint32_t health;
    std::uint32_t damage_total;
    std::uint32_t reset_a;
    std::uint32_t reset_b;
    std::uint32_t trail_countdown;
    std::uint32_t trail_accumulator;
    std::uint32_t trail_speed;
    std::uint32_t no_fall_damage;
    std::uint32_t puff_variant;
};

// A flag word followed by a value word; the value counts only when bit 0 of
// the flag is set.
struct OptionalWord {
    std::uint32_t flag;
    std::uint32_t value;
};

struct PreparedControl {
    std::array<MessageEntry, 64> messages;
    std::uint32_t resource_count_low;  // 64-bit count, 0..19
    std::uint32_t resource_count_high;
    std::array<PoseEntry, 19> resources;
    std::uint32_t reserved_417;
    KelboMovementWords movement;
    std::uint32_t jump_flag;
    std::uint32_t walk_lock;
    std::uint32_t message_count_low;  // 64-bit count
    std::uint32_t message_count_high;
    std::uint32_t entry_word;
    std::uint32_t provider_word;
    std::uint32_t fall_damage_factor;
    std::uint32_t reserved_563;
    std::uint32_t binding_present;
    HealthBinding binding;
    std::array<std::uint32_t, 7> receipt_a;  // tag word first
    std::array<std::uint32_t, 7> receipt_b;
    std::uint32_t ground_slope;
    std::uint32_t lean;
    std::array<std::uint32_t, 512> rope_segments;
    std::array<std::uint32_t, 4> rope_words;
    // The third is the rope-reach cache (the fall distance of a free fall).
    std::array<OptionalWord, 3> optional_words;
    std::array<std::uint32_t, 5> aux;
    std::uint32_t hold_counter_1025;
    std::uint32_t hold_counter_1026;
    std::uint32_t input_1025;
    std::uint32_t input_1026;
    std::uint32_t input_1024;
    std::array<std::uint32_t, 7> further;
    std::uint32_t reserved_1129;

    bool empty() const { return messages[0].present == kEmptySlotWord; }
    std::uint64_t message_count() const {
        return static_cast<std::uint64_t>(message_count_high) << 32 | message_count_low;
    }
    void set_message_count(std::uint64_t count) {
        message_count_low = static_cast<std::uint32_t>(count);
        message_count_high = static_cast<std::uint32_t>(count >> 32);
    }
    OptionalWord& rope_reach_cache() { return optional_words[2]; }
    const OptionalWord& rope_reach_cache() const { return optional_words[2]; }
};

static_assert(sizeof(PreparedControl) == kControlWords * 4);
static_assert(std::is_trivially_copyable_v<PreparedControl>);
static_assert(offsetof(PreparedControl, resource_count_low) / 4 == 320);
static_assert(offsetof(PreparedControl, movement) / 4 == 418);
static_assert(offsetof(PreparedControl, movement) / 4 + KelboMovementWords::kX == 432);
static_assert(offsetof(PreparedControl, walk_lock) / 4 == 557);
static_assert(offsetof(PreparedControl, binding_present) / 4 == 564);
static_assert(offsetof(PreparedControl, binding) / 4 == 565);
static_assert(offsetof(PreparedControl, rope_words) / 4 == 1102);
static_assert(offsetof(PreparedControl, optional_words) / 4 + 4 == 1110);
static_assert(offsetof(PreparedControl, aux) / 4 == 1112);
static_assert(offsetof(PreparedControl, input_1025) / 4 == 1119);
static_assert(offsetof(PreparedControl, input_1024) / 4 == 1121);

// Names of the shared words after the 48 records.
namespace shared_word {
inline constexpr std::size_t kTickLow = 0;
inline constexpr std::size_t kTickHigh = 1;
inline constexpr std::size_t kWaterline = 6;
inline constexpr std::size_t kWind = 7;
inline constexpr std::size_t kRegistryForce = 8;
inline constexpr std::size_t kMatchFlags = 9;
inline constexpr std::size_t kRandomCarryA = 10;
inline constexpr std::size_t kEffectsRandom = 11;
inline constexpr std::size_t kMatchRandom = 12;
inline constexpr std::size_t kActorPasses = 13;
inline constexpr std::size_t kDryMotionPasses = 14;
}  // namespace shared_word

struct ActorTable {
    std::array<PreparedControl, kActorSlots> slots;
    std::array<std::uint32_t, kSharedWords> shared;

    std::uint64_t tick_counter() const {
        return static_cast<std::uint64_t>(shared[shared_word::kTickHigh]) << 32 | shared[shared_word::kTickLow];
    }
    void set_tick_counter(std::uint64_t tick) {
        shared[shared_word::kTickLow] = static_cast<std::uint32_t>(tick);
        shared[shared_word::kTickHigh] = static_cast<std::uint32_t>(tick >> 32);
    }
    // A table with every slot empty and every shared word 0.
    static void clear(ActorTable& table);
};

inline constexpr std::size_t kActorTableBytes = 217'024;
static_assert(sizeof(ActorTable) == kActorTableBytes);

inline void ActorTable::clear(ActorTable& table) {
    table = ActorTable{};
    for (auto& slot : table.slots) slot.messages[0].present = kEmptySlotWord;
}

}  // namespace kx::sim
