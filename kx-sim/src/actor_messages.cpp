// Posting into the controller's message queue.
#include "kx/sim/actor_messages.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// The posting functions below end up here. The slot is checked first, then post_message appends
// the entry, and a full queue is reported again with the slot number so the caller knows which
// actor's queue refused.
[[nodiscard]] std::expected<void, MovementSessionError> post_to_slot(ActorTable& table, std::size_t slot,
                                                                     std::uint32_t kind, std::uint32_t a,
                                                                     std::uint32_t b, std::uint32_t c) {
    // The range test has to come first, because its short circuit keeps table.slots from being
    // indexed past its end.
    if (slot >= kActorSlots || table.slots[slot].empty())
        return std::unexpected(MovementSessionError::bounds("match actor slot"));
    if (!post_message(table.slots[slot], kind, a, b, c)) return std::unexpected(requests_full_at(slot));
    return {};
}

// Callers evaluate this as an argument before post_to_slot has checked the slot, so it guards the
// index itself and gives 0 out of range. The refusal then comes from post_to_slot.
std::uint32_t identity_1(const ActorTable& table, std::size_t slot) {
    return slot < kActorSlots ? table.slots[slot].movement.words[W::kIdentity1] : 0;
}

}  // namespace

MovementSessionError requests_full_at(std::size_t slot) {
    return MovementSessionError{MovementSessionError::Actor{
        slot, PreparedControlError{PreparedControlError::Movement{MovementError{
                  MovementError::Service{MovementPreparedError{MovementPreparedError::RequestsFull{}}}}}}}};
}

// The count doubles as the index of the next free entry: with 3 messages held, the new one goes to
// index 3 and the count becomes 4. A full queue is refused before anything is written.
[[nodiscard]] std::expected<void, MovementPreparedError> post_message(PreparedControl& control, std::uint32_t kind,
                                                                      std::uint32_t a, std::uint32_t b,
                                                                      std::uint32_t c) {
    const std::uint64_t count = control.message_count();
    if (count >= kMessageCapacity) return std::unexpected(MovementPreparedError{MovementPreparedError::RequestsFull{}});
    control.messages[count] = MessageEntry{1, kind, {a, b, c}};
    control.set_message_count(count + 1);
    return {};
}

[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_9(ActorTable& table, std::size_t slot,
                                                                             std::uint32_t value) {
    return post_to_slot(table, slot, message_kind::kVoice, identity_1(table, slot), value, 1);
}

[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_25(ActorTable& table, std::size_t slot,
                                                                              std::uint32_t value) {
    return post_to_slot(table, slot, message_kind::kControlCue, identity_1(table, slot), value, 0);
}

[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_20(ActorTable& table, std::size_t slot,
                                                                              std::uint32_t a, std::uint32_t b,
                                                                              std::uint32_t c) {
    // Only the low byte of the last word is kept, so 0x1FF is posted as 0xFF.
    return post_to_slot(table, slot, message_kind::kControls, a, b, c & 0xFFu);
}

[[nodiscard]] std::expected<void, MovementSessionError> post_actor_message_12(ActorTable& table, std::size_t slot) {
    return post_effect_sound(table, slot, 36);
}

[[nodiscard]] std::expected<void, MovementSessionError> post_effect_sound(ActorTable& table, std::size_t slot,
                                                                          std::uint32_t sound) {
    return post_to_slot(table, slot, message_kind::kEffectSound, identity_1(table, slot), sound, 3);
}

// Team and kelbo count from 1, with eight slots to a team: team 2, kelbo 3 is slot 1 * 8 + 2 = 10.
// Failures come back as text, unlike in the other posts.
[[nodiscard]] std::expected<void, std::string> queue_terrain_tool_event(ActorTable& table, std::size_t team_count,
                                                                        std::size_t team, std::size_t kelbo,
                                                                        bool tool_flag, std::uint32_t value) {
    // The tests for 0 stand before the subtraction, which would wrap on unsigned values.
    if (team < 1 || team > team_count || kelbo < 1 || kelbo > 8 || (team - 1) * 8 + (kelbo - 1) >= kActorSlots)
        return std::unexpected(std::string("The digging roster identity is outside the physical match."));
    const std::size_t slot = (team - 1) * 8 + (kelbo - 1);
    // This reads the slot before post_to_slot tests it for emptiness; the index itself was bounded
    // above.
    const auto& words = table.slots[slot].movement.words;
    auto posted = post_to_slot(table, slot, tool_flag ? message_kind::kTerrainToolFlagged : message_kind::kTerrainTool,
                               words[W::kIdentity1], words[W::kIdentity2], value);
    if (!posted) return std::unexpected(to_string(posted.error()));
    return {};
}

}  // namespace kx::sim
