// The only way the steps of a tick create, remove or raise physical
// identities, queue sound cues and record effects of entities. Each operation
// checks its arguments and the journal's budget before it changes anything,
// so a refused call leaves the journal exactly as it was. Registry changes go
// to the journal's working registry and are recorded twice (registry event
// and task event), so the commit replays them on the draw-task tree in order.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

namespace kx::client::hotseat_match::engine {

// Request kind of a queued cue's receipt.
inline constexpr std::uint32_t kCommonCueRequestKind = 19;
inline constexpr std::size_t kMaxCommonCues = 8'192;
inline constexpr std::size_t kMaxEntityEffects = 8'192;

using EventResult = std::expected<void, std::string>;

// Unregisters the identity (when registered) and records its removal.
[[nodiscard]] EventResult remove_physical_task(RequestJournal& journal, const RegistryEntity& entity);
// Raises a registered identity to rank 0 and records the raise.
[[nodiscard]] EventResult push_entity_event(RequestJournal& journal, const RegistryEntity& entity);
// remove_physical_task of the projectile identity (index, serial).
[[nodiscard]] EventResult remove_task_slot(RequestJournal& journal, std::uint64_t index, std::uint64_t serial);
// Registers a new identity (registration 0 append, 1 append and raise, other
// values leave the registry alone) and records its construction.
[[nodiscard]] EventResult construct_child_task(RequestJournal& journal, const RegistryEntity& entity,
                                               std::uint8_t registration, std::uint64_t kind, std::uint64_t source,
                                               const std::optional<ParentAddress>& parent);
[[nodiscard]] EventResult push_detached_request(RequestJournal& journal, std::uint64_t owner,
                                                const std::array<std::uint32_t, 4>& payload);
// `team_sizes[t]` is the number of revivo of team t + 1. The 8,193rd cue of a
// tick is dropped and the call succeeds.
[[nodiscard]] EventResult queue_common_cue(RequestJournal& journal, const CommonCue& cue,
                                           const std::array<std::uint8_t, 6>& team_sizes, std::uint32_t team_count);
[[nodiscard]] EventResult push_unowned_entity_effect(RequestJournal& journal, std::uint64_t entity,
                                                     std::uint64_t word_a, std::uint64_t word_b,
                                                     const std::array<std::uint32_t, 5>& payload,
                                                     std::uint32_t extra_word);

}  // namespace kx::client::hotseat_match::engine
