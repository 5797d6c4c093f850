// The launch journal and the slot mark of the mobility tools.
#include "kx/client/hotseat_match/engine/tools/mobility_launch.hpp"

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

namespace {
constexpr std::uint32_t kLaunchReceipt = 1060;
std::string invalid(std::string_view subject) { return sim::to_string(sim::MovementSessionError::bounds(subject)); }
}  // namespace

// The slot and descriptor are checked before the first change, so a receipt for a weapon that is
// not the selected one leaves the journal as it was. An accepted receipt is stored twice: as a
// request in the journal and as a record in receipts.
std::expected<void, std::string> journal_mobility_launch(TickWork& work, std::size_t slot,
                                                         const MobilityLaunchReceipt& receipt,
                                                         std::vector<MobilityLaunchReceipt>& receipts) {
    if (slot >= sim::kActorSlots) return std::unexpected(invalid("match actor slot"));
    if (receipt.descriptor != work.controls.slots[slot].descriptor)
        return std::unexpected(std::string("The mobility launch receipt has a different selected descriptor."));
    // Older requests are drained before the budget test and the push, so the new request is
    // measured against, and queued behind, whatever the drain leaves.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    if (!work.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(invalid("match detached request budget"));
    // The unsigned casts keep the bits of negative coordinates: x = -1 travels as 0xFFFFFFFF.
    work.journal.requests.push_back(
        JournalRequest{slot,
                       {kLaunchReceipt, static_cast<std::uint32_t>(receipt.x), static_cast<std::uint32_t>(receipt.y),
                        static_cast<std::uint32_t>(receipt.descriptor)}});
    receipts.push_back(receipt);
    return {};
}

std::expected<void, std::string> mark_actor_slot(sim::ActorTable& actors, std::size_t slot) {
    // The range test stands first because the emptiness test indexes the table with slot.
    if (slot >= sim::kActorSlots || actors.slots[slot].empty()) return std::unexpected(invalid("match actor slot"));
    actors.slots[slot].movement.words[sim::KelboMovementWords::kPhysicsOn] = 1;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
