// Draining the actor message queues into the tick's request journal. After
// every engine action the messages the revivo posted become committed
// requests (with their receipts), and the queues start empty again.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::size_t kMaxHealthReceipts = 0x40000;

// Stops at the first failure: the earlier slots' requests and receipts are in
// the journal (and marked in `drained`), and the table is left as it was; its
// queues are cleared only when every slot was taken.
[[nodiscard]] std::expected<void, sim::MovementSessionError> drain_actor_requests(
    RequestJournal& journal, sim::ActorTable& actors, std::array<std::uint8_t, sim::kActorSlots>& drained);

}  // namespace kx::client::hotseat_match::engine
