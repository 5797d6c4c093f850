// Budget accounting and actor request intake of the request journal.
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace kx::client::hotseat_match::engine {

CommonRegistry& JournalRegistry::own() {
    // The private registry is built from the committed one on the first change and reused
    // afterwards, so changes go to own_.
    if (!own_) own_.emplace(*committed_);
    return *own_;
}

std::expected<std::uint16_t, std::string> JournalRegistry::append(const RegistryEntity& key) {
    return own().append(key);
}

void JournalRegistry::raise(std::uint16_t slot) {
    // Raising the entry of rank 0 changes nothing (the registry checks that
    // the slot is live either way).
    const auto& target = view().entry(slot);
    // Returning here avoids building the private registry for a raise with no effect. A failed
    // lookup goes on, so that the registry itself handles the bad slot.
    if (target && target->rank == 0) return;
    own().raise(slot);
}

std::expected<void, std::string> JournalRegistry::remove(const RegistryEntity& key) { return own().remove(key); }

const ActorReceiptLists::List& ActorReceiptLists::operator[](std::size_t slot) const {
    KX_DCHECK(slot < sim::kActorSlots, "an actor slot names a receipt list");
    static const List kNone;
    // Only lists whose bit is set in made_ have been constructed. Other slots share one empty
    // list.
    return (made_ >> slot & 1u) != 0 ? lists_[slot] : kNone;
}

void ActorReceiptLists::clear() noexcept {
    // Each step clears the lowest set bit: 0b1010 destroys list 1, then list 3, and never touches
    // storage that was not constructed.
    for (std::uint64_t left = made_; left != 0; left &= left - 1)
        std::destroy_at(&lists_[static_cast<std::size_t>(std::countr_zero(left))]);
    // Without this reset the destroyed lists could be read or destroyed again.
    made_ = 0;
}

std::size_t RequestJournal::journal_bytes() const {
    return kEventBytes * (registry_events.size() + task_events.size() + common_cues.size() + entity_effects.size()) +
           kRequestBytes * requests.size() + kReceiptBytes * health_receipts.size() +
           kFireEffectBytes * fire_effects.size();
}

bool RequestJournal::budget_allows(std::size_t added_bytes, List list) const {
    if (exhausted) return false;
    if (list == List::TaskEvents && task_events.size() >= kMaxTaskEvents) return false;
    if (list == List::Requests && requests.size() >= kMaxRequests) return false;
    const std::size_t used = journal_bytes();
    // Subtracting from the budget, after checking that the addition fits, avoids the wrap that
    // used + added_bytes could suffer.
    return added_bytes <= kByteBudget && used <= kByteBudget - added_bytes;
}

void take_actor_requests(RequestJournal& journal, std::size_t slot, std::span<const sim::MessageEntry> messages) {
    if (slot >= sim::kActorSlots) {
        std::fputs("actor request slot\n", stderr);
        std::abort();
    }
    for (const auto& message : messages) {
        if ((message.present & 1u) == 0) continue;
        if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests)) {
            // Messages already taken stay in the journal. The flag makes every later budget check
            // fail.
            journal.exhausted = true;
            return;
        }
        // The receipt is the request's index, so it must be read before the request is appended.
        journal.actor_receipts[slot].push_back(static_cast<std::uint32_t>(journal.requests.size()));
        journal.requests.push_back(
            JournalRequest{slot, {message.kind, message.values[0], message.values[1], message.values[2]}});
    }
}

}  // namespace kx::client::hotseat_match::engine
