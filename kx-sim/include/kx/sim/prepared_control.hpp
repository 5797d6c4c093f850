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

// Lays out the movement state of all actor slots as one flat run of 32-bit words, reachable by
// member name and by number. Record s starts at word s * 1130 and the shared words at 48 * 1130 =
// 54240. KelboMovementWords indices count from the movement block, control_word numbers from the
// record and shared_word numbers from the shared block, so kX is movement word 14 but record word
// 432. The asserts hold names and numbers together at build time. A new table needs
// ActorTable::clear, because a record of zeros does not count as empty.
inline constexpr std::size_t kActorSlots = 48;
inline constexpr std::size_t kControlWords = 1130;
inline constexpr std::size_t kSharedWords = 16;
// A slot whose first word holds this value is empty.
inline constexpr std::uint32_t kEmptySlotWord = 2;

// Five words, so the 64 entries fill record words 0 to 319. The present word of entry 0 doubles as
// the empty mark of the whole slot.
struct MessageEntry {
    std::uint32_t present;  // bit 0: a message; 2 ends the list
    std::uint32_t kind;
    std::array<std::uint32_t, 3> values;
};

// Five words, the same size as an entry of the pose ring inside the movement words, which is
// addressed by index and not through this type.
struct PoseEntry {
    std::uint32_t present;
    std::uint32_t provider;
    std::uint32_t rate;
    std::uint32_t loop;
    std::uint32_t period;
};

// The 138 movement words; names of single words are indices into `words`.
struct KelboMovementWords {
    // Words 13, 33, 34 and 47 have no name here but still belong to the block and are copied with
    // it.
    static constexpr std::size_t kCount = 138;
    static constexpr std::size_t kMotionScale = 0;
    static constexpr std::size_t kContinuationLock = 1;
    static constexpr std::size_t kJumpStrengthLock = 2;
    static constexpr std::size_t kEntryScratch = 3;  // cleared on entries while word 1 is 0
    static constexpr std::size_t kInput1023 = 4;
    static constexpr std::size_t kWalkFrame = 5;
    static constexpr std::size_t kWalkCyclePhase = 6;
    static constexpr std::size_t kWalkStartX = 7;
    static constexpr std::size_t kMaxAirVx = 8;
    static constexpr std::size_t kMaxAirVy = 9;
    static constexpr std::size_t kJumpKind = 10;
    static constexpr std::size_t kJumpBoost = 11;
    // First word of the dry range, which runs to kLastDryWord with both ends included: 50 - 12 + 1
    // = 39 words.
    static constexpr std::size_t kFirstDryWord = 12;
    static constexpr std::size_t kX = 14;
    static constexpr std::size_t kY = 15;
    static constexpr std::size_t kFootprintClass = 16;
    static constexpr std::size_t kMode = 17;
    static constexpr std::size_t kVelocityRetention = 18;
    static constexpr std::size_t kRopeAttached = 19;
    static constexpr std::size_t kPendingValue = 20;
    static constexpr std::size_t kIdentity1 = 21;
    static constexpr std::size_t kIdentity2 = 22;
    static constexpr std::size_t kAirFallDamage = 23;
    static constexpr std::size_t kGroundAnglePending = 24;
    static constexpr std::size_t kSpeechPending = 25;
    static constexpr std::size_t kEntryTail = 26;
    static constexpr std::size_t kEntryFlag = 27;
    static constexpr std::size_t kVy = 28;
    static constexpr std::size_t kVx = 29;
    static constexpr std::size_t kRotationPhase = 30;
    static constexpr std::size_t kSpin = 31;
    static constexpr std::size_t kSettled = 32;
    static constexpr std::size_t kSideRestitution = 35;
    static constexpr std::size_t kFloorRestitution = 36;
    static constexpr std::size_t kContactRetention = 37;
    static constexpr std::size_t kNotAirborne = 38;
    static constexpr std::size_t kFacingTick = 39;
    static constexpr std::size_t kFacing = 40;
    static constexpr std::size_t kPhysicsOn = 41;
    static constexpr std::size_t kPhysicsSuspended = 42;
    static constexpr std::size_t kSpinRadius = 43;
    static constexpr std::size_t kWindShare = 44;
    static constexpr std::size_t kGravityShare = 45;
    static constexpr std::size_t kMotionFlags = 46;
    static constexpr std::size_t kInWater = 48;
    static constexpr std::size_t kFurtherMotion = 49;
    static constexpr std::size_t kGravityActing = 50;
    // Shares its value with kGravityActing on purpose of the range: that word is the last one
    // inside it.
    static constexpr std::size_t kLastDryWord = 50;
    // Entry i starts at 51 + 5 * i, so entry 15 fills words 126 to 130, right below kCurrentPose.
    static constexpr std::size_t kPoseRing = 51;  // 16 entries of 5 words
    static constexpr std::size_t kCurrentPose = 131;
    static constexpr std::size_t kWriteIndex = 136;
    static constexpr std::size_t kReadIndex = 137;

    std::array<std::uint32_t, kCount> words;
};

// Nine words, record words 565 to 573. A tenth would push receipt_a off word 574 and fail its
// assert.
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

// Members stand in word order, and none can be added, removed or resized alone without shifting
// all that follow. Every member is built from 32-bit words, so there is no padding and a byte
// offset divided by 4 is a word number.
struct PreparedControl {
    std::array<MessageEntry, 64> messages;
    std::uint32_t resource_count_low;  // 64-bit count, 0..19
    std::uint32_t resource_count_high;
    std::array<PoseEntry, 19> resources;
    // Fills word 417 so that the movement block starts at 418.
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
    // Both receipts are indexed with the receipt_word constants.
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
    // The held inputs are not stored together: 1025, 1026 and 1024 follow each other here in that
    // order, while input 1023 is movement word 4, record word 422.
    std::uint32_t input_1025;
    std::uint32_t input_1026;
    std::uint32_t input_1024;
    std::array<std::uint32_t, 7> further;
    std::uint32_t reserved_1129;

    // Looks only at the first message's present word. Storing any other value there, even 0, makes
    // the slot count as occupied.
    bool empty() const { return messages[0].present == kEmptySlotWord; }
    std::uint64_t message_count() const {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 0x100000005.
        return static_cast<std::uint64_t>(message_count_high) << 32 | message_count_low;
    }
    // Writes both halves, so no old high word survives a smaller count. The count is not compared
    // with the 64 message entries here.
    void set_message_count(std::uint64_t count) {
        message_count_low = static_cast<std::uint32_t>(count);
        message_count_high = static_cast<std::uint32_t>(count >> 32);
    }
    // Refers to record words 1110 (flag) and 1111 (value) in place, so writes through it change
    // the record. Readers have to test bit 0 of the flag before using the value.
    OptionalWord& rope_reach_cache() { return optional_words[2]; }
    const OptionalWord& rope_reach_cache() const { return optional_words[2]; }
};

// 1130 words are 4520 bytes; this catches a change of total size, while the offset asserts catch
// members that trade places.
static_assert(sizeof(PreparedControl) == kControlWords * 4);
// Copying a record as a plain block is valid only while this holds; a member that owns memory,
// such as a string or vector, would break it.
static_assert(std::is_trivially_copyable_v<PreparedControl>);
static_assert(offsetof(PreparedControl, resource_count_low) / 4 == 320);
static_assert(offsetof(PreparedControl, movement) / 4 == 418);
static_assert(offsetof(PreparedControl, movement) / 4 + KelboMovementWords::kX == 432);
static_assert(offsetof(PreparedControl, walk_lock) / 4 == 557);
static_assert(offsetof(PreparedControl, binding_present) / 4 == 564);
static_assert(offsetof(PreparedControl, binding) / 4 == 565);
static_assert(offsetof(PreparedControl, rope_words) / 4 == 1102);
// Each OptionalWord takes two words, so adding 4 skips the first two and lands on the flag of the
// third.
static_assert(offsetof(PreparedControl, optional_words) / 4 + 4 == 1110);
static_assert(offsetof(PreparedControl, aux) / 4 == 1112);
static_assert(offsetof(PreparedControl, input_1025) / 4 == 1119);
static_assert(offsetof(PreparedControl, input_1024) / 4 == 1121);

// Absolute word numbers of the record that other rules and the engine use.
namespace control_word {
inline constexpr std::size_t kMessages = 0;
inline constexpr std::size_t kResourceCount = 320;
inline constexpr std::size_t kResources = 322;
// Add a KelboMovementWords index to reach a single movement word: the mode is record word 418 + 17
// = 435.
inline constexpr std::size_t kMovement = 418;
inline constexpr std::size_t kJumpFlag = 556;
inline constexpr std::size_t kWalkLock = 557;
inline constexpr std::size_t kMessageCount = 558;
inline constexpr std::size_t kEntryWord = 560;
inline constexpr std::size_t kProviderWord = 561;
inline constexpr std::size_t kFallDamageFactor = 562;
inline constexpr std::size_t kBindingPresent = 564;
inline constexpr std::size_t kBinding = 565;
inline constexpr std::size_t kReceiptA = 574;
inline constexpr std::size_t kReceiptB = 581;
inline constexpr std::size_t kGroundSlope = 588;
inline constexpr std::size_t kLean = 589;
inline constexpr std::size_t kRopeSegments = 590;
inline constexpr std::size_t kRopeWords = 1102;
// Flags are at 1106, 1108 and 1110, each with its value in the next word.
inline constexpr std::size_t kOptionalWords = 1106;
inline constexpr std::size_t kAux = 1112;
inline constexpr std::size_t kHoldCounter1025 = 1117;
inline constexpr std::size_t kHoldCounter1026 = 1118;
inline constexpr std::size_t kInput1025 = 1119;
inline constexpr std::size_t kInput1026 = 1120;
inline constexpr std::size_t kInput1024 = 1121;
inline constexpr std::size_t kFurther = 1122;
}  // namespace control_word

// Compares a member's real offset with its published number, so code that uses the number and code
// that uses the member cannot drift apart unnoticed. A new control_word constant needs its own
// line below.
#define KX_PIN_CONTROL_WORD(member, index) static_assert(offsetof(PreparedControl, member) / 4 == (index))
KX_PIN_CONTROL_WORD(messages, control_word::kMessages);
KX_PIN_CONTROL_WORD(resource_count_low, control_word::kResourceCount);
KX_PIN_CONTROL_WORD(resources, control_word::kResources);
KX_PIN_CONTROL_WORD(movement, control_word::kMovement);
KX_PIN_CONTROL_WORD(jump_flag, control_word::kJumpFlag);
KX_PIN_CONTROL_WORD(walk_lock, control_word::kWalkLock);
KX_PIN_CONTROL_WORD(message_count_low, control_word::kMessageCount);
KX_PIN_CONTROL_WORD(entry_word, control_word::kEntryWord);
KX_PIN_CONTROL_WORD(provider_word, control_word::kProviderWord);
KX_PIN_CONTROL_WORD(fall_damage_factor, control_word::kFallDamageFactor);
KX_PIN_CONTROL_WORD(binding_present, control_word::kBindingPresent);
KX_PIN_CONTROL_WORD(binding, control_word::kBinding);
KX_PIN_CONTROL_WORD(receipt_a, control_word::kReceiptA);
KX_PIN_CONTROL_WORD(receipt_b, control_word::kReceiptB);
KX_PIN_CONTROL_WORD(ground_slope, control_word::kGroundSlope);
KX_PIN_CONTROL_WORD(lean, control_word::kLean);
KX_PIN_CONTROL_WORD(rope_segments, control_word::kRopeSegments);
KX_PIN_CONTROL_WORD(rope_words, control_word::kRopeWords);
KX_PIN_CONTROL_WORD(optional_words, control_word::kOptionalWords);
KX_PIN_CONTROL_WORD(aux, control_word::kAux);
KX_PIN_CONTROL_WORD(hold_counter_1025, control_word::kHoldCounter1025);
KX_PIN_CONTROL_WORD(hold_counter_1026, control_word::kHoldCounter1026);
KX_PIN_CONTROL_WORD(input_1025, control_word::kInput1025);
KX_PIN_CONTROL_WORD(input_1026, control_word::kInput1026);
KX_PIN_CONTROL_WORD(input_1024, control_word::kInput1024);
KX_PIN_CONTROL_WORD(further, control_word::kFurther);
#undef KX_PIN_CONTROL_WORD
// The ring, the current pose and the two indices have to follow each other without a gap up to the
// end of the block.
static_assert(KelboMovementWords::kPoseRing + 16 * 5 == KelboMovementWords::kCurrentPose);
static_assert(KelboMovementWords::kCurrentPose + 5 == KelboMovementWords::kWriteIndex);
static_assert(KelboMovementWords::kReadIndex + 1 == KelboMovementWords::kCount);
static_assert(KelboMovementWords::kLastDryWord - KelboMovementWords::kFirstDryWord + 1 == 39);

// Receipt words after the tag (index 0).
namespace receipt_word {
// Added to kReceiptA or kReceiptB to get a record word: the health word of the second receipt is
// 581 + 6 = 587.
inline constexpr std::size_t kTag = 0;
inline constexpr std::size_t kMessageIndex = 1;
inline constexpr std::size_t kIdentity1 = 2;
inline constexpr std::size_t kIdentity2 = 3;
inline constexpr std::size_t kDamage = 4;
inline constexpr std::size_t kLivingMode = 5;
inline constexpr std::size_t kHealthAfter = 6;
}  // namespace receipt_word

// Names of the shared words after the 48 records.
namespace shared_word {
// The tick is split over two words, low half first; tick_counter and set_tick_counter join and
// split it.
inline constexpr std::size_t kTickLow = 0;
inline constexpr std::size_t kTickHigh = 1;
// Words 2 to 5 and word 15 of the shared block have no name here. In the whole table this one is
// word 54240 + 6 = 54246.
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

// The records come first and the shared words directly after them, which the absolute numbering
// relies on. One object is over 200 KB, which matters when placing it or a copy on a stack.
struct ActorTable {
    std::array<PreparedControl, kActorSlots> slots;
    std::array<std::uint32_t, kSharedWords> shared;

    std::uint64_t tick_counter() const {
        return static_cast<std::uint64_t>(shared[shared_word::kTickHigh]) << 32 | shared[shared_word::kTickLow];
    }
    // Both halves are written one after the other, so the counter is consistent only once the call
    // has returned.
    void set_tick_counter(std::uint64_t tick) {
        shared[shared_word::kTickLow] = static_cast<std::uint32_t>(tick);
        shared[shared_word::kTickHigh] = static_cast<std::uint32_t>(tick >> 32);
    }
    // A table with every slot empty and every shared word 0.
    static void clear(ActorTable& table);
};

// (48 * 1130 + 16) * 4 = 217,024. Changing the number of slots, record words or shared words means
// changing this value too.
inline constexpr std::size_t kActorTableBytes = 217'024;
static_assert(sizeof(ActorTable) == kActorTableBytes);

inline void ActorTable::clear(ActorTable& table) {
    // Zeroing has to come before the loop, as it would otherwise wipe the empty marks. Without the
    // marks each slot would hold 0 in its first word and pass for an occupied one.
    table = ActorTable{};
    for (auto& slot : table.slots) slot.messages[0].present = kEmptySlotWord;
}

}  // namespace kx::sim
