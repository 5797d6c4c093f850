/*
 * Copies the state of a running match so that it can be held while the match goes on, and writes
 * only what changed where it can tell. copy_state drives this: terrain planes and, on request,
 * controls are handed out as shared copies, while the rest goes into a fresh core or a spare one.
 * ActorCopies keeps the last table and state it saw and notes the differences under a running
 * stamp, from which a stamped spare is brought up to date. Its copy must run before follow,
 * because it advances the stamp that follow writes under.
 */
#include "kx/client/hotseat_match/runtime/state_copy.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <span>
#include <type_traits>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

namespace kx::client::hotseat_match::runtime {

TerrainCopies::TerrainCopies() = default;
TerrainCopies::TerrainCopies(TerrainCopies&&) noexcept = default;
TerrainCopies& TerrainCopies::operator=(TerrainCopies&&) noexcept = default;
TerrainCopies::~TerrainCopies() = default;

std::shared_ptr<const engine::SharedPlanes> TerrainCopies::share(const engine::TerrainPlanes& terrain) {
    std::shared_ptr<const engine::SharedPlanes> shared = terrain.share();
#ifndef NDEBUG
    // Ownership rather than address tells whether these are the planes checked last time. New ones
    // get a full copy of their bytes, and later shares of the same ones are compared with it, so a
    // write into planes already handed out trips the check.
    const bool same = !checked_.owner_before(shared) && !shared.owner_before(checked_);
    if (!same || !whole_) {
        whole_ = std::make_unique<engine::TerrainPlanes>(terrain);
        checked_ = shared;
    }
    const auto holds = [](std::span<const std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
    };
    KX_DCHECK(holds(shared->view.mask_bits, whole_->mask_bits) && holds(shared->view.material, whole_->material) &&
                  holds(shared->view.indexed, whole_->indexed),
              "shared planes keep the bytes they had when first shared");
#endif
    return shared;
}

ControlsCopies::ControlsCopies() = default;
ControlsCopies::ControlsCopies(ControlsCopies&&) noexcept = default;
ControlsCopies& ControlsCopies::operator=(ControlsCopies&&) noexcept = default;
ControlsCopies::~ControlsCopies() = default;

namespace {

// Whether two arrays hold the same bytes, padding included: a difference in
// padding alone takes a fresh copy, which is harmless, and the bytes compare
// far faster than member by member.
template <typename Array>
bool same_bytes(const Array& a, const Array& b) {
    static_assert(std::is_trivially_copyable_v<typename Array::value_type>);
    return std::memcmp(a.data(), b.data(), sizeof(typename Array::value_type) * a.size()) == 0;
}

// A member of MatchControls that changes but isn't compared here would leave readers with an old
// copy, so a new member has to be added to this list.
bool same_controls(const engine::MatchControls& a, const engine::MatchControls& b) {
    return same_bytes(a.slots, b.slots) && same_bytes(a.teams, b.teams) && a.entry_weapons == b.entry_weapons &&
           a.newly_available == b.newly_available && a.turn_marker == b.turn_marker &&
           a.action_flag == b.action_flag && a.selection_stamp == b.selection_stamp;
}

}  // namespace

std::shared_ptr<const engine::MatchControls> ControlsCopies::share(const engine::MatchControls& controls) {
    if (copy_ && same_controls(*copy_, controls)) return copy_;
    // A count of 1 means that no reader holds the copy, so it may be overwritten in place.
    // Otherwise a new copy is made and the readers keep the old one unchanged. use_count gives no
    // ordering by itself, hence the fence.
    if (copy_ && copy_.use_count() == 1) {
        // As for the terrain: the readers' release pairs with this.
        std::atomic_thread_fence(std::memory_order_acquire);
        *copy_ = controls;
    } else {
        copy_ = std::make_shared<engine::MatchControls>(controls);
    }
    return copy_;
}

namespace {

// Each object's stamps start after a first of their own.
std::atomic<std::uint64_t> next_actor_copies{0};
// The first object gives out stamps from 1, the second from 2^40 + 1, so a stamp from another
// object fails the range tests in copy and follow and leads to a full copy. 0 is never given out.
constexpr std::uint64_t kStampsEach = std::uint64_t{1} << 40;

bool same_record(const sim::PreparedControl& a, const sim::PreparedControl& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(sim::PreparedControl)) == 0;
}

// The padding is copied too, which plain assignment doesn't promise. same_record compares it, so a
// copied record could otherwise still look different.
void copy_record(const sim::PreparedControl& from, sim::PreparedControl& to) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(sim::PreparedControl));
}

}  // namespace

ActorCopies::ActorCopies() : first_(next_actor_copies.fetch_add(kStampsEach, std::memory_order_relaxed)) {
    stamp_ = first_;
}
ActorCopies::~ActorCopies() = default;

// Brings last_ up to the live table, notes the changed slots under a new stamp, then updates `to`
// and returns that stamp to be kept with it. `to` must be as it was when `stamp` was given: a slot
// altered in it since then isn't noted and could stay wrong.
std::uint64_t ActorCopies::copy(const sim::ActorTable& from, std::unique_ptr<sim::ActorTable>& to,
                                std::uint64_t stamp) {
    static_assert(sim::kActorSlots <= 64, "one bit a slot");
    std::uint64_t in_use = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) in_use |= std::uint64_t{!from.slots[s].empty()} << s;

    // The kept table follows the live one: the slots in use in either are
    // compared, and those that differ noted and copied. Slots empty in both
    // hold the one empty record.
    std::uint64_t changed = 0;
    if (!last_) {
        last_ = std::make_unique<sim::ActorTable>();
        engine::copy_actor_table(from, *last_);
        changed = (std::uint64_t{1} << sim::kActorSlots) - 1;
    } else {
        // A slot emptied since the last copy is in use only in the kept table, so the live mask
        // alone would miss it. If slot 3 held an actor then and is empty now, last_in_use_ brings
        // it in, the empty record is copied and bit 3 is noted.
        const std::uint64_t either = in_use | last_in_use_;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s)
            KX_DCHECK((either >> s & 1) != 0 || same_record(from.slots[s], last_->slots[s]),
                      "a slot empty in both tables holds the same record in both");
        for (std::uint64_t left = either; left != 0; left &= left - 1) {
            const auto s = static_cast<std::size_t>(std::countr_zero(left));
            if (same_record(from.slots[s], last_->slots[s])) continue;
            copy_record(from.slots[s], last_->slots[s]);
            changed |= std::uint64_t{1} << s;
        }
        last_->shared = from.shared;
    }
    last_in_use_ = in_use;
    ++stamp_;
    changed_[stamp_ % kNoted] = changed;
    // Until the state is followed under this stamp, any of its members may
    // have changed at it.
    state_changed_[stamp_ % kNoted] = engine::StateParts::every();
    state_followed_ = false;

    if (!to) {
        to = std::make_unique<sim::ActorTable>();
        engine::copy_actor_table(from, *to);
    } else if (stamp > first_ && stamp < stamp_ && stamp_ - stamp < kNoted) {
        // `to` holds the kept table as it stood at `stamp`: the slots that
        // changed after it are written, and only those.
        std::uint64_t since = 0;
        // For a spare three stamps back, with changes noted in slots {2}, {} and {2, 5}, slots 2
        // and 5 are written once each from the live table, as only the latest contents matter. The
        // distance test above keeps this within the entries the ring still holds.
        for (std::uint64_t at = stamp + 1; at <= stamp_; ++at) since |= changed_[at % kNoted];
        for (; since != 0; since &= since - 1) {
            const auto s = static_cast<std::size_t>(std::countr_zero(since));
            copy_record(from.slots[s], to->slots[s]);
        }
        to->shared = from.shared;
    } else {
        engine::copy_actor_slots_into_far_table(from, *to);
    }
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        KX_DCHECK(same_record(from.slots[s], to->slots[s]), "a tick's copy of the actor table is whole");
    return stamp_;
}

// Returns the parts that a spare stamped `stamp` need not have written again. An empty result is
// the cautious answer, given on the first call, when there is no earlier state to compare, and for
// a stamp out of range.
engine::StateParts ActorCopies::follow(const engine::MatchState& from, std::uint64_t stamp) {
    if (!last_state_) {
        last_state_ = std::make_unique<engine::MatchState>(from);
        return {};
    }
    const engine::StateParts changed = engine::follow_state_parts(from, *last_state_);
    engine::StateParts& noted = state_changed_[stamp_ % kNoted];
    // The first follow under a stamp replaces the `every` that copy put there. A further one must
    // add to the note, as last_state_ has moved on and the new difference no longer contains the
    // earlier one.
    if (state_followed_)
        noted |= changed;
    else
        noted = changed;
    state_followed_ = true;
    if (!(stamp > first_ && stamp < stamp_ && stamp_ - stamp < kNoted)) return {};
    engine::StateParts since;
    for (std::uint64_t at = stamp + 1; at <= stamp_; ++at) since |= state_changed_[at % kNoted];
    return since.others();
}

SpareCopy::SpareCopy(std::unique_ptr<engine::MatchCore> core, std::uint64_t actors_stamp,
                     std::optional<engine::PresentEntries> present)
    : core(std::move(core)), actors_stamp(actors_stamp), present(present) {}
SpareCopy::SpareCopy(SpareCopy&&) noexcept = default;
SpareCopy& SpareCopy::operator=(SpareCopy&&) noexcept = default;
SpareCopy::~SpareCopy() = default;

StateCopy::StateCopy() = default;
StateCopy::StateCopy(StateCopy&&) noexcept = default;
StateCopy& StateCopy::operator=(StateCopy&&) noexcept = default;
StateCopy::~StateCopy() = default;

std::expected<StateCopy, std::string> copy_state(const NormalHotseatRuntime& runtime, replay::ReplayCache& cache,
                                                 TerrainCopies& terrain, SpareCopy reused, ControlsCopies* controls,
                                                 ActorCopies* actors) {
    // Taken first because it is the only step that returns an error, so on failure no stamp has
    // advanced. The spare, passed by value, is used up either way.
    auto admission = runtime.admission_bytes(cache);
    if (!admission) return std::unexpected(std::move(admission.error()));
    const engine::MatchCore& core = runtime.core();
    StateCopy copy;
    copy.start = runtime.match().start_shared();
    // A fresh core's graves, scene tasks and projectiles are all vacant; a
    // spare's present ones are known when it was copied here.
    std::optional<engine::PresentEntries> present = reused.core ? reused.present : engine::PresentEntries{};
    // present has to be worked out before this move, which leaves reused.core null.
    copy.core = reused.core ? std::move(reused.core) : std::make_unique<engine::MatchCore>();
    if (actors) {
        copy.actors_stamp = actors->copy(*core.actors, copy.core->actors, reused.actors_stamp);
        if (present) {
            const engine::StateParts unchanged = actors->follow(core.state, reused.actors_stamp);
            copy.present = engine::copy_tick_state_but_actors_and_controls_into(core, *copy.core, *present, unchanged);
        } else {
            engine::copy_tick_state_but_actors_and_controls_into(core, *copy.core);
            copy.present = engine::PresentEntries::of(copy.core->state);
        }
        KX_DCHECK(copy.present == engine::PresentEntries::of(copy.core->state), "a copy knows its present entries");
        KX_DCHECK(engine::state_part_differences(core.state, copy.core->state) == engine::StateParts{},
                  "a copy holds the seldom changed members and the projectiles as the match does");
        // With shared controls, copy.core->controls isn't brought up to date, so a reader has to
        // go to copy.controls.
        if (controls)
            copy.controls = controls->share(core.controls);
        else
            copy.core->controls = core.controls;
    } else if (controls) {
        engine::copy_tick_state_but_controls_into(core, *copy.core);
        copy.controls = controls->share(core.controls);
    } else {
        engine::copy_tick_state_into(core, *copy.core);
    }
    copy.terrain = terrain.share(core.terrain);
    copy.admission = std::move(*admission);
    return copy;
}

}  // namespace kx::client::hotseat_match::runtime
