// The request drain of every actor slot.
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using sim::MovementSessionError;

// Stores one health receipt with its message index resolved through the slot's receipt list, so
// the record holds the entry found there and not the queue position. Each refusal returns before
// the push and leaves the journal as it was.
[[nodiscard]] std::expected<void, MovementSessionError> journal_receipt(RequestJournal& journal, std::size_t slot,
                                                                        const std::array<std::uint32_t, 7>& receipt) {
    namespace rw = sim::receipt_word;
    // The count must still be below its limit, while a record that fills the byte budget exactly
    // is accepted.
    if (journal.health_receipts.size() >= kMaxHealthReceipts ||
        journal.journal_bytes() + RequestJournal::kReceiptBytes > RequestJournal::kByteBudget)
        return std::unexpected(MovementSessionError::bounds("match health receipt budget"));
    const auto& list = journal.actor_receipts[slot];
    if (receipt[rw::kMessageIndex] >= list.size())
        return std::unexpected(MovementSessionError::bounds("match health receipt index"));
    HealthReceipt record;
    record.words = {static_cast<std::uint32_t>(slot), 0,
                    list[receipt[rw::kMessageIndex]], receipt[rw::kIdentity1],
                    receipt[rw::kIdentity2],          receipt[rw::kDamage],
                    receipt[rw::kLivingMode],         receipt[rw::kHealthAfter]};
    journal.health_receipts.push_back(record);
    return {};
}

}  // namespace

[[nodiscard]] std::expected<void, MovementSessionError> drain_actor_requests(
    RequestJournal& journal, sim::ActorTable& actors, std::array<std::uint8_t, sim::kActorSlots>& drained) {
    // The stored text lives as long as the journal, which outlives the error.
    if (journal.stored_error) return std::unexpected(MovementSessionError::bounds(*journal.stored_error));
    if (journal.exhausted) return std::unexpected(MovementSessionError::bounds("match committed request budget"));
    // Everything that can fail reads the table only, so the queues are
    // cleared after every slot was taken: a failed drain leaves the table as
    // it was.
    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const auto& control = actors.slots[slot];
        if (control.empty()) continue;
        const std::uint64_t count = control.message_count();
        const std::size_t cursor = journal.actor_receipts[slot].size();
        // The list size says how many messages were handed over before: with 5 messages and a
        // cursor of 3, the last 2 are taken. A cursor beyond the count would make the unsigned
        // subtraction wrap.
        if (count < cursor || count > control.messages.size())
            return std::unexpected(MovementSessionError::bounds("match request receipt cursor"));
        take_actor_requests(journal, slot,
                            std::span<const sim::MessageEntry>(control.messages).subspan(cursor, count - cursor));
        if (journal.exhausted) return std::unexpected(MovementSessionError::bounds("match committed request budget"));
        // The receipts come after the messages, because their index may name an entry that was
        // only just added to the list. A tag other than 1 means there is nothing to record.
        for (const auto* receipt : {&control.receipt_a, &control.receipt_b}) {
            if ((*receipt)[sim::receipt_word::kTag] != 1) continue;
            if (auto r = journal_receipt(journal, slot, *receipt); !r) return r;
        }
        journal.actor_receipts[slot].clear();
        drained[slot] = 1;
    }
    for (auto& control : actors.slots) {
        // The present word of the first message also marks an empty slot, so zeroing it there
        // would make the slot read as occupied.
        if (control.empty()) continue;
        for (auto& message : control.messages) message.present = 0;
        control.set_message_count(0);
        control.receipt_a[sim::receipt_word::kTag] = 0;
        control.receipt_b[sim::receipt_word::kTag] = 0;
    }
    return {};
}

}  // namespace kx::client::hotseat_match::engine
