// Two small steps of the mobility tools: the journal of a tool's launch
// (request 1060 and its receipt) and the mark that turns a kelbo's physics
// on.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

// What a mobility tool's launch leaves: the descriptor it was made with and
// where it was made (16.16).
struct MobilityLaunchReceipt {
    std::int32_t descriptor = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const MobilityLaunchReceipt&) const = default;
};

// Refused for a receipt of another descriptor than the slot's selected one;
// the posted messages are drained before request 1060 (within the journal's
// budget) and the receipt is kept.
[[nodiscard]] std::expected<void, std::string> journal_mobility_launch(TickWork& work, std::size_t slot,
                                                                       const MobilityLaunchReceipt& receipt,
                                                                       std::vector<MobilityLaunchReceipt>& receipts);

// An occupied slot's physics-on word (movement word 41) becomes 1.
[[nodiscard]] std::expected<void, std::string> mark_actor_slot(sim::ActorTable& actors, std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
