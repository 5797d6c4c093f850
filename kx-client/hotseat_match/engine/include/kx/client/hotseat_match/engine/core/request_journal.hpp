// The per-tick journal of everything the steps of a tick want to change
// outside the actor table: registry and task events, actor requests, health
// receipts, fire effects, sound cues and entity effects. Registrations made
// during the tick go to the journal's own copy of the registry, taken at the
// first change, so later steps see them without MatchCore being touched
// before the commit, and a tick that changes no registration copies nothing.
// One
// byte budget bounds the whole journal, so a runaway tick ends with an error
// instead of exhausting memory.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/common_registry.hpp"
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/sim/common_sprites.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

// Who became the active kelbo by a manual selection in this tick.
struct SelectionRecord {
    bool present = false;
    std::uint8_t team = 0;
    std::uint8_t kelbo = 0;
    std::uint8_t random = 0;  // low byte of the match random state
    bool operator==(const SelectionRecord&) const = default;
};

struct SelectionHistoryEntry {
    std::uint64_t marker = 0;  // task events recorded before the selection
    std::uint8_t team = 0;
    std::uint8_t kelbo = 0;
    bool operator==(const SelectionHistoryEntry&) const = default;
};

struct CameraFocus {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    bool operator==(const CameraFocus&) const = default;
};

struct RegistryEvent {
    std::uint32_t kind = 0;  // set by the entity events that record it
    RegistryEntity entity{};
    std::uint32_t rank = 0;
};

struct JournalRequest {
    static constexpr std::uint64_t kJournalOwner = ~0ULL;
    std::uint64_t owner = 0;                 // an actor slot, an entity id, or all ones
    std::array<std::uint32_t, 4> payload{};  // for actor requests: kind, then three values
};

// A ready-made sprite record, tagged with the journal position (the number of
// requests) at which it was queued, so it enters the sprite list in journal
// order with the fall sprites.
struct QueuedSpriteRecord {
    std::size_t position = 0;
    sim::CommonSpriteRecord record;
};

struct HealthReceipt {
    std::array<std::uint32_t, 8> words{};
};

struct FireEffect {
    std::uint32_t slot = 0;
    std::uint32_t request_kind = 0;
    std::int32_t value = 0;
    std::array<std::uint32_t, 2> words{};
};

struct CommonCue {
    std::int32_t target_kind = 0;  // 0 actor, 1 team, 2 entity, 3+ environment
    std::uint32_t team = 0;
    std::uint64_t kelbo_or_entity = 0;
    std::array<std::uint32_t, 4> sound{};
    bool via_actor_handle = false;
    bool via_speech_bank = false;
};

// A particle of a contact burst, with the word of its owner.
struct OwnedParticle {
    std::uint32_t owner = 0;
    sim::CommonSpriteRecord record;
    bool operator==(const OwnedParticle&) const = default;
};

struct EntityEffect {
    std::uint64_t entity = 0;
    std::uint64_t word_a = 0;
    std::uint64_t word_b = 0;
    std::array<std::uint32_t, 5> payload{};
};

// The request indices journalled for each actor slot, one list a slot. A
// slot's list is made the first time the slot is named, so a tick in which
// no actor posts a request makes and clears none of the 48.
class ActorReceiptLists {
public:
    using List = std::vector<std::uint32_t>;

    ActorReceiptLists() noexcept {}  // NOLINT(modernize-use-equals-default): the lists stay unmade
    ActorReceiptLists(const ActorReceiptLists&) = delete;
    ActorReceiptLists& operator=(const ActorReceiptLists&) = delete;
    ~ActorReceiptLists() { clear(); }

    // The list of actor slot 0..47, made empty when the slot has none yet.
    List& operator[](std::size_t slot) {
        KX_DCHECK(slot < sim::kActorSlots, "an actor slot names a receipt list");
        const std::uint64_t bit = std::uint64_t{1} << slot;
        if ((made_ & bit) == 0) {
            std::construct_at(&lists_[slot]);
            made_ |= bit;
        }
        return lists_[slot];
    }
    // The list of actor slot 0..47; an empty one when the slot has none.
    const List& operator[](std::size_t slot) const;

private:
    void clear() noexcept;

    static_assert(sim::kActorSlots <= 64, "one bit a slot");
    std::uint64_t made_ = 0;  // the slots whose list is made, slot 0 lowest
    union {
        List lists_[sim::kActorSlots];
    };
};

// The registry as the steps of a tick see it: the match's own until the
// first change, then the journal's copy of it, which the commit takes over.
// Raising the entry that already has rank 0 changes nothing and takes no
// copy.
class JournalRegistry {
public:
    // Reads `committed`, which must outlive the journal and stay unchanged.
    explicit JournalRegistry(const CommonRegistry& committed) : committed_(&committed) {}
    // Owns `registry` from the start.
    explicit JournalRegistry(CommonRegistry&& registry) : own_(std::move(registry)) {}

    const CommonRegistry& view() const { return own_ ? *own_ : *committed_; }
    operator const CommonRegistry&() const { return view(); }  // NOLINT(google-explicit-constructor)
    // Whether the journal holds a registry of its own (a change was made).
    bool changed() const { return own_.has_value(); }
    // The commit: the journal's registry replaces `registry` when the tick
    // changed it.
    void commit_to(CommonRegistry& registry) && {
        if (own_) registry = std::move(*own_);
    }
    // The same commit, handing back the registry it replaced (none when the
    // journal changed nothing): a caller that may still have to put the
    // match back keeps it instead of copying the registry beforehand.
    [[nodiscard]] std::optional<CommonRegistry> commit_replacing(CommonRegistry& registry) && {
        if (!own_) return std::nullopt;
        std::optional<CommonRegistry> replaced(std::move(registry));
        registry = std::move(*own_);
        return replaced;
    }

    [[nodiscard]] std::expected<std::uint16_t, std::string> append(const RegistryEntity& key);
    void raise(std::uint16_t slot);
    [[nodiscard]] std::expected<void, std::string> remove(const RegistryEntity& key);

    std::optional<std::uint32_t> rank(const RegistryEntity& key) const { return view().rank(key); }
    std::optional<std::uint16_t> slot_of(const RegistryEntity& key) const { return view().slot_of(key); }
    std::vector<std::uint32_t> canonical_words() const { return view().canonical_words(); }
    std::optional<RegistryEntity> find_actor_entry(std::uint8_t actor_slot) const {
        return view().find_actor_entry(actor_slot);
    }
    std::uint32_t live() const { return view().live(); }
    std::uint32_t free_count() const { return view().free_count(); }
    std::size_t slot_count() const { return view().slot_count(); }
    const std::optional<RegistryEntry>& entry(std::uint16_t slot) const { return view().entry(slot); }

private:
    CommonRegistry& own();

    const CommonRegistry* committed_ = nullptr;
    std::optional<CommonRegistry> own_;
};

class RequestJournal {
public:
    static constexpr std::size_t kByteBudget = 33'554'432;
    static constexpr std::size_t kMaxTaskEvents = 127'720;
    static constexpr std::size_t kMaxRequests = 262'144;
    static constexpr std::size_t kMaxEffects = 8'192;
    static constexpr std::size_t kMaxParticles = 8'192;
    static constexpr std::size_t kEventBytes = 48;  // registry event, task event, cue, entity effect
    static constexpr std::size_t kRequestBytes = 24;
    static constexpr std::size_t kReceiptBytes = 32;
    static constexpr std::size_t kFireEffectBytes = 20;

    enum class List : std::uint8_t {
        RegistryEvents,
        TaskEvents,
        Requests,
        HealthReceipts,
        FireEffects,
        CommonCues,
        EntityEffects,
    };

    // The journal reads `registry` until its first registry change; the
    // registry must outlive the journal and stay unchanged while it lives.
    explicit RequestJournal(const CommonRegistry& registry) : registry(registry) {}
    explicit RequestJournal(CommonRegistry&& registry) : registry(std::move(registry)) {}

    std::size_t journal_bytes() const;
    // True when the journal is open, the added bytes fit the budget and the
    // list's own count bound (task events, requests) is not yet reached.
    bool budget_allows(std::size_t added_bytes, List list) const;

    JournalRegistry registry;
    std::vector<RegistryEvent> registry_events;
    std::vector<TaskOperation> task_events;
    std::vector<JournalRequest> requests;
    std::vector<HealthReceipt> health_receipts;
    std::vector<FireEffect> fire_effects;
    std::vector<CommonCue> common_cues;
    std::vector<EntityEffect> entity_effects;
    ActorReceiptLists actor_receipts;
    std::vector<QueuedSpriteRecord> sprite_records;
    // How far the fall sprites were converted: a request index and an index
    // into `sprite_records`.
    std::size_t fall_sprite_cursor = 0;
    std::size_t sprite_record_cursor = 0;
    std::optional<std::string> stored_error;  // used by the request draining
    bool reply_flag = false;                  // controller replies
    std::array<std::uint32_t, 2> reply_words{};
    bool exhausted = false;
    // The contact particles of the tick, at most kMaxParticles.
    std::vector<OwnedParticle> particles;
    // Set when a kelbo entered the Nuclear action in this tick.
    bool nuclear = false;
    // Set when a command of the tick changed the selected capability or
    // handed the turn to another kelbo.
    bool input_flag = false;
    std::optional<CameraFocus> camera_focus;
    SelectionRecord selection;
    std::vector<SelectionHistoryEntry> selection_history;
    // The first failed hand-over of actor messages; the step goes on.
    std::optional<std::string> fault_label;
};

// Moves the posted messages (bit 0 of `present` set) of actor slot 0..47 into
// the journal's requests, each with its receipt index. A refused append sets
// `exhausted` and stops; the caller that drains reports it.
void take_actor_requests(RequestJournal& journal, std::size_t slot, std::span<const sim::MessageEntry> messages);

// Stages the pending terrain edits when there are any; nothing staged
// otherwise. `stage` is the staging operation of the weapons' terrain edits.
template <class Edits, class Stage>
auto stage_pending_terrain_edits(const Edits& edits, Stage&& stage)
    -> std::expected<std::optional<typename decltype(stage(edits))::value_type>, std::string> {
    if (edits.stamps.empty() && edits.changes.empty()) return std::nullopt;
    auto staged = stage(edits);
    if (!staged) return std::unexpected(std::move(staged.error()));
    return std::optional(std::move(*staged));
}

}  // namespace kx::client::hotseat_match::engine
