// Entity events, common cues and entity effects, each checked before it
// changes the journal.
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"

#include "kx/base/expected.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Appends task events, detached requests, common cues and entity effects to a RequestJournal,
// testing ids, rosters and the byte budget ahead of the first append, so a refused call adds no
// event or request. The task functions update the journal's registry where needed and then finish
// in record_pair, which writes matching entries to two lists. Cues and effects instead add a
// request that carries the index of a record in a side list. When that side list is full the call
// still succeeds but stores nothing, so success does not prove that the record was kept.
constexpr std::size_t kEventPairBytes = 2 * RequestJournal::kEventBytes;                                     // 96
constexpr std::size_t kRequestAndRecordBytes = RequestJournal::kRequestBytes + RequestJournal::kEventBytes;  // 72
constexpr const char* kTaskBudget = "The match task event budget is exhausted.";

bool events_allowed(const RequestJournal& journal) {
    return journal.budget_allows(kEventPairBytes, RequestJournal::List::TaskEvents);
}

// Checks nothing itself: callers must first get a yes from events_allowed, which asks for the 96
// bytes of both entries at once, so the two lists grow together. The registry event keeps the low
// 32 bits of op.kind, while the task event keeps the whole operation.
void record_pair(RequestJournal& journal, const TaskOperation& op) {
    journal.registry_events.push_back(RegistryEvent{static_cast<std::uint32_t>(op.kind), op.entity, 0});
    journal.task_events.push_back(op);
}

// Narrower than entity_effect_id: 560 to 607 are refused here but accepted for effects. Both
// refuse 608, anything below 48 and anything above 63860.
bool entity_cue_id(std::uint64_t id) { return (id >= 48 && id <= 559) || (id >= 609 && id <= 63'860); }
bool entity_effect_id(std::uint64_t id) { return (id >= 48 && id <= 607) || (id >= 609 && id <= 63'860); }

bool roster_admitted(const std::array<std::uint8_t, 6>& sizes, std::uint32_t team_count) {
    // The upper limit of 6 also keeps the loop, and later the lookup in check_cue_target, inside
    // the six-element array.
    if (team_count < 2 || team_count > 6) return false;
    std::uint32_t total = 0;
    for (std::uint32_t t = 0; t < team_count; ++t) {
        if (sizes[t] < 1 || sizes[t] > 8) return false;
        total += sizes[t];
    }
    // Teams of 8, 8 and 2 give 18 and pass; 8, 8 and 3 give 19 and fail although each size is
    // allowed alone. Sizes past team_count are ignored.
    return total <= 18;
}

[[nodiscard]] EventResult check_cue_target(const CommonCue& cue, const std::array<std::uint8_t, 6>& sizes,
                                           std::uint32_t team_count) {
    switch (cue.target_kind) {
        case 0:
            // Teams and actors count from 1, so team 2 reads sizes[1], and with a size of 3 there
            // it accepts actors 1 to 3. The range tests on team must stay ahead of the lookup,
            // since team 0 would index out of bounds.
            if (cue.team < 1 || cue.team > team_count || cue.kelbo_or_entity < 1 ||
                cue.kelbo_or_entity > sizes[cue.team - 1])
                return std::unexpected("The common cue actor identity is outside the roster.");
            return {};
        case 1:
            if (cue.team < 1 || cue.team > team_count || cue.via_actor_handle)
                return std::unexpected("The common cue team has no direct actor handle.");
            return {};
        case 2:
            if (!entity_cue_id(cue.kelbo_or_entity) || cue.via_speech_bank || cue.via_actor_handle)
                return std::unexpected("The common entity cue has no speech bank or direct actor handle.");
            return {};
        default:
            // Reached by kinds of 3 and above as well as negative ones; only the former can pass.
            if (cue.target_kind < 0 || cue.via_speech_bank || cue.via_actor_handle)
                return std::unexpected("The common environment cue has no speech bank or actor handle.");
            return {};
    }
}

}  // namespace

[[nodiscard]] EventResult remove_physical_task(RequestJournal& journal, const RegistryEntity& entity) {
    if (!events_allowed(journal)) return std::unexpected(kTaskBudget);
    // An entity that is not registered is no error here: the registry step is skipped and the
    // removal is still recorded. push_entity_event refuses the same case.
    if (journal.registry.slot_of(entity)) {
        KX_TRY(journal.registry.remove(entity));
    }
    record_pair(journal, TaskOperation::remove(entity));
    return {};
}

[[nodiscard]] EventResult push_entity_event(RequestJournal& journal, const RegistryEntity& entity) {
    if (!events_allowed(journal)) return std::unexpected(kTaskBudget);
    const auto slot = journal.registry.slot_of(entity);
    if (!slot) return std::unexpected("The physical identity is not registered.");
    journal.registry.raise(*slot);
    TaskOperation op;
    op.kind = 3;
    op.entity = entity;
    record_pair(journal, op);
    return {};
}

[[nodiscard]] EventResult remove_task_slot(RequestJournal& journal, std::uint64_t index, std::uint64_t serial) {
    // The limit also keeps the cast to 16 bits below lossless, so a large index cannot wrap round
    // and remove another slot.
    if (index > 63'763) return std::unexpected("The removed task slot is outside its registry.");
    return remove_physical_task(journal, RegistryEntity::projectile(static_cast<std::uint16_t>(index), serial));
}

[[nodiscard]] EventResult construct_child_task(RequestJournal& journal, const RegistryEntity& entity,
                                               std::uint8_t registration, std::uint64_t kind, std::uint64_t source,
                                               const std::optional<ParentAddress>& parent) {
    if (kind == 1 && source > 47) return std::unexpected("The constructed task source is outside its normal registry.");
    if (!events_allowed(journal)) return std::unexpected(kTaskBudget);
    // Registration 0 appends the entity, 1 appends and raises it, and any other value leaves the
    // registry alone while the operation is still recorded with that value. The budget was tested
    // above because an append followed by a refusal would leave an entity registered without its
    // events.
    if (registration == 0 || registration == 1) {
        auto slot = journal.registry.append(entity);
        if (!slot) return std::unexpected(std::move(slot.error()));
        if (registration == 1) journal.registry.raise(*slot);
    }
    TaskOperation op;
    op.kind = kind;
    op.source = source;
    op.entity = entity;
    op.parent = parent;
    op.registration = registration;
    record_pair(journal, op);
    return {};
}

[[nodiscard]] EventResult push_detached_request(RequestJournal& journal, std::uint64_t owner,
                                                const std::array<std::uint32_t, 4>& payload) {
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected("match detached request budget");
    journal.requests.push_back(JournalRequest{owner, payload});
    return {};
}

[[nodiscard]] EventResult queue_common_cue(RequestJournal& journal, const CommonCue& cue,
                                           const std::array<std::uint8_t, 6>& team_sizes, std::uint32_t team_count) {
    // Must come before check_cue_target, which trusts team_count to be at most 6 when it indexes
    // the sizes.
    if (!roster_admitted(team_sizes, team_count)) return std::unexpected("The common cue has no admitted roster.");
    KX_TRY(check_cue_target(cue, team_sizes, team_count));
    // A full list drops the cue and reports success. Because this follows the target check, an
    // invalid cue is still an error when the list is full.
    if (journal.common_cues.size() >= kMaxCommonCues) return {};
    if (!journal.budget_allows(kRequestAndRecordBytes, RequestJournal::List::Requests))
        return std::unexpected("match common cue receipt budget");
    // The request takes the list size as the cue's index, so it has to be built before the cue is
    // pushed: with 3 cues stored it carries 3, and the cue then lands at index 3.
    journal.requests.push_back(
        JournalRequest{JournalRequest::kJournalOwner,
                       {kCommonCueRequestKind, static_cast<std::uint32_t>(journal.common_cues.size()), 0, 0}});
    journal.common_cues.push_back(cue);
    return {};
}

[[nodiscard]] EventResult push_unowned_entity_effect(RequestJournal& journal, std::uint64_t entity,
                                                     std::uint64_t word_a, std::uint64_t word_b,
                                                     const std::array<std::uint32_t, 5>& payload,
                                                     std::uint32_t extra_word) {
    constexpr const char* kBudget = "match unowned entity effect budget";
    if (!entity_effect_id(entity)) return std::unexpected(kBudget);
    if (journal.entity_effects.size() >= kMaxEntityEffects) return {};
    if (!journal.budget_allows(kRequestAndRecordBytes, RequestJournal::List::Requests)) return std::unexpected(kBudget);
    // The second payload word is the index the effect gets in the push below, so the order of the
    // two pushes matters. The request carries only the low 32 bits of word_a; the full word_a,
    // word_b and the five-word payload are kept in the EntityEffect.
    journal.requests.push_back(JournalRequest{entity,
                                              {extra_word, static_cast<std::uint32_t>(journal.entity_effects.size()),
                                               static_cast<std::uint32_t>(word_a), 0}});
    journal.entity_effects.push_back(EntityEffect{entity, word_a, word_b, payload});
    return {};
}

}  // namespace kx::client::hotseat_match::engine
