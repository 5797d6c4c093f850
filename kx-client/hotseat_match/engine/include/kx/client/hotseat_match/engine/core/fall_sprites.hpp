// How sprite records enter the match's sprite list during a tick: the fall
// sprites the revivo journal as request pairs, the ready-made records queued
// in the journal, and the journal form of the trail emitter, which emits
// scene children instead of records.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/sim/common_sprites.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint32_t kFallSpriteRequest = 23;
inline constexpr std::uint32_t kFallSpriteParameters = 24;

// Queues a ready-made record at the journal's current position.
void journal_sprite_record(RequestJournal& journal, const sim::CommonSpriteRecord& record);

// Turns the journalled fall-sprite pairs from the journal's cursor on into
// records, in journal order with the ready-made ones; returns how many were
// appended. A pair whose second half is not journalled yet waits for a later
// call unless `final` is set. On failure the list and the cursors stay.
[[nodiscard]] std::expected<std::size_t, sim::MovementSessionError> journal_fall_sprites(
    RequestJournal& journal, sim::CommonSpriteRecords& records, bool final);

// Drains the actor requests, converts the journalled fall sprites (final) and
// appends the record while the list has room; returns whether it was stored.
[[nodiscard]] std::expected<bool, sim::MovementSessionError> queue_common_sprite(RequestJournal& journal,
                                                                                 sim::ActorTable& actors,
                                                                                 sim::CommonSpriteRecords& records,
                                                                                 const sim::CommonSpriteRecord& record);

// The journal form of the trail emitter for one tick: each due sprite draws
// once from the match random source and emits a scene child of variant
// (state >> 16) mod 3 + 1 at the emitter. On failure nothing changes.
[[nodiscard]] std::expected<void, std::string> emit_trail_scene_children(sim::SpriteEmitter& emitter, SceneTasks& scene,
                                                                         sim::ActorTable& actors,
                                                                         RequestJournal& journal);

}  // namespace kx::client::hotseat_match::engine
