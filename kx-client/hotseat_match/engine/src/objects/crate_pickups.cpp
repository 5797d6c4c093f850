// The pickup host over the tick's working copies and the collection rule.
#include "kx/client/hotseat_match/engine/objects/crate_pickups.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace ow = object_word;
// A reach of 32 pixels along each axis, in 16.16 fixed point.
constexpr std::int32_t kReach = 32 * 0x10000;
// Serves both as the clamp in set_health and as the level at which a health crate is left lying.
constexpr std::uint32_t kMaxHealth = 9999;
constexpr std::uint32_t kCollectedRequest = 1007;
constexpr std::uint32_t kPickupCueRequest = 9;

std::string invalid_slot() { return sim::to_string(sim::MovementSessionError::bounds("match actor slot")); }

// `normal_pickup::Pickup`: the host operations of one collection.
class Pickup {
public:
    // Keeps references only, so the collector passed in must live as long as the host. collect
    // builds one per call.
    Pickup(TickWork& work, sim::ActorTable& table, const Collector& collector)
        : work_(work), table_(table), collector_(collector) {}

    // Turns the collector's one-based team and member numbers into an actor slot, with eight slots
    // per team. Team 3, member 5 gives 2 * 8 + 4 = 20. The operations that touch the actor call
    // this afresh, so a collector whose slot has emptied yields an error.
    [[nodiscard]] std::expected<std::size_t, std::string> resolve_collector() {
        const auto& counts = work_.core.team_kelbo_counts;
        // The range test on the team comes first because the count lookup uses team - 1 as its
        // index.
        if (collector_.team < 1 || collector_.team > 6 || counts[collector_.team - 1] == 0 || collector_.kelbo < 1 ||
            collector_.kelbo > 8)
            return std::unexpected(std::string("The crate collector has no admitted roster identity."));
        const std::size_t slot = (collector_.team - 1) * 8 + (collector_.kelbo - 1);
        // The member number is checked only against 8, so this catches a member that the team does
        // not have.
        if (table_.slots[slot].empty()) return std::unexpected(invalid_slot());
        return slot;
    }

    // Pending requests are drained before the cue is pushed, so the cue is queued behind nothing
    // that was left waiting. The collector is resolved first, and an invalid one leaves the queue
    // untouched.
    [[nodiscard]] std::expected<void, std::string> pickup_cue(std::uint32_t team) {
        auto slot = resolve_collector();
        if (!slot) return std::unexpected(std::move(slot.error()));
        KX_TRY(drain_requests(work_, table_));
        return push_request(*slot, {kPickupCueRequest, team, 7, 1});
    }

    // Stores the value straight into the actor's binding, capped at 9999. An actor without a
    // binding is an error rather than a silent skip.
    [[nodiscard]] std::expected<void, std::string> set_health(std::uint32_t value) {
        auto slot = resolve_collector();
        if (!slot) return std::unexpected(std::move(slot.error()));
        sim::PreparedControl& c = table_.slots[*slot];
        if (c.binding_present != 1) return std::unexpected(std::string("The collector has no health binding."));
        c.binding.health = std::min(value, kMaxHealth);
        return {};
    }

    [[nodiscard]] std::expected<std::uint32_t, std::string> health() {
        auto slot = resolve_collector();
        if (!slot) return std::unexpected(std::move(slot.error()));
        const sim::PreparedControl& c = table_.slots[*slot];
        if (c.binding_present != 1) return std::unexpected(std::string("The collector has no health binding."));
        return c.binding.health;
    }

    // Returns a pointer into the tick's world state, so the caller's change takes effect at once.
    // Only the team number is checked here, not whether the team has members.
    [[nodiscard]] std::expected<std::uint32_t*, std::string> team_flags(std::uint32_t team) {
        if (team < 1 || team > 6) return std::unexpected(std::string("The sentinel has no admitted team."));
        return &work_.state.world.team_crate_flags[team - 1];
    }

    // Arms the crate instead of destroying it. Setting its mode to break-up makes the next
    // visit_crate run the blast, unless the crate is wet by then, in which case that visit
    // switches it to the wet mode.
    [[nodiscard]] std::expected<void, std::string> booby_event_432(std::size_t index, std::uint64_t key) {
        KX_TRY(check_record(index, key));
        MatchProjectile& crate = work_.state.projectiles[index];
        if (crate.kind() != world_kind::kCrate)
            return std::unexpected(std::string("The booby event has no retained crate receiver."));
        crate.set(ow::kMotionFactor, 0x10000);
        // State words 4 and 8 are the mode and clock of CrateBlock in crate_lifecycle.cpp, so the
        // two layouts have to change together.
        crate.set(ow::kState + 4, crate_mode::kBreakUp);
        crate.set(ow::kState + 8, 0);
        return {};
    }

    // The request is only queued. Nothing in the collection drains it, so it is still in the
    // journal when the pickup ends.
    [[nodiscard]] std::expected<void, std::string> queue_collected_3ef() {
        auto slot = resolve_collector();
        if (!slot) return std::unexpected(std::move(slot.error()));
        return push_request(*slot, {kCollectedRequest, 0, 0, 0});
    }

    // The stock entry of the GAME weapon slot's prepared row for the team.
    [[nodiscard]] std::expected<std::int32_t*, std::string> stock(std::uint32_t team, std::int32_t weapon) {
        const auto& counts = work_.core.team_kelbo_counts;
        if (team < 1 || team > 6 || counts[team - 1] == 0)
            return std::unexpected(std::string("The crate grant has no admitted team."));
        // The upper bound matches the message: 48 is the last accepted number.
        if (weapon < 0 || weapon >= 49)
            return std::unexpected(fmt::format("GAME weapon selector {} is outside 0..=48", weapon));
        const auto& weapons = work_.core.weapons;
        // Stock is indexed by the row in the prepared weapon list, not by weapon number. If weapon
        // 4 sits in row 2, its count is stock[2]. The first matching row wins.
        for (std::size_t row = 0; row < weapons.size() && row < kWeaponEntries; ++row)
            if (weapons[row].weapon_number == weapon) return &work_.controls.teams[team - 1].stock[row];
        // A crate holding a weapon that was not prepared fails the pickup instead of being
        // ignored.
        return std::unexpected(fmt::format("Crate weapon {} was not prepared before Start.", weapon));
    }

    // Fills in the collector's identity and appends the notice. When the list is full the notice
    // is dropped and the call still succeeds, so a full list does not block the pickup.
    [[nodiscard]] std::expected<void, std::string> notify(std::uint32_t team, PickupNotice notice) {
        if (team != collector_.team)
            return std::unexpected(std::string("The committed crate notice identity is invalid."));
        notice.team = collector_.team;
        notice.kelbo = collector_.kelbo;
        auto& list = work_.state.world.pickup_notices;
        if (list.size() < kMaxNotices) list.push_back(notice);
        return {};
    }

    // Frees the crate's slot in one go, unlike the crate visit, which marks the record first and
    // has its slot cleared later.
    [[nodiscard]] std::expected<void, std::string> remove(std::size_t index, std::uint64_t key) {
        KX_TRY(check_record(index, key));
        if (index >= kMaxTaskSlots)
            return std::unexpected(std::string("The removed task slot is outside its registry."));
        KX_TRY(remove_task_slot(work_.journal, index, key));
        auto& objects = work_.state.projectiles;
        // The rank has to be saved before the record is reset on the next line, since
        // lower_ranks_above needs it afterwards.
        const std::uint32_t rank = objects[index].words[ow::kRank];
        objects[index] = MatchProjectile{};
        lower_ranks_above(objects, rank, index);
        if (work_.state.crates.count > 0) --work_.state.crates.count;
        return {};
    }

    // Requires the key as well as the index, because a freed slot can hold another object. A
    // matching index alone could change or remove the wrong one.
    [[nodiscard]] std::expected<void, std::string> check_record(std::size_t index, std::uint64_t key) {
        const auto& objects = work_.state.projectiles;
        if (index >= objects.size() || !objects[index].live() || objects[index].key() != key)
            return std::unexpected(std::string("The collected crate appearance is no longer registered."));
        return {};
    }

private:
    [[nodiscard]] std::expected<void, std::string> push_request(std::size_t slot,
                                                                const std::array<std::uint32_t, 4>& payload) {
        // The budget is tested before the push, so a refused request leaves the list unchanged.
        if (!work_.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
            return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("match detached request budget")));
        work_.journal.requests.push_back(JournalRequest{slot, payload});
        return {};
    }

    TickWork& work_;
    sim::ActorTable& table_;
    const Collector& collector_;
};

using PickupResult = std::expected<PickupOutcome, CratePickupError>;

CratePickupError host_failure(std::string text) {
    return CratePickupError{CratePickupError::HostFailure{std::move(text)}};
}

// Runs a host call once and, on failure, returns from collect with its text wrapped as a
// HostFailure. The do-while form makes the macro behave as a single statement.
#define KX_PICKUP_TRY(expr)                                                       \
    do {                                                                          \
        if (auto kx_pickup_r = (expr); !kx_pickup_r)                              \
            return std::unexpected(host_failure(std::move(kx_pickup_r.error()))); \
    } while (false)

// Handles at most one crate per call. It walks the live objects in order, passes over those it
// cannot take, and returns at the first crate that is collected or springs a trap. If none
// qualifies, it returns a default outcome.
[[nodiscard]] PickupResult collect(TickWork& work, sim::ActorTable& table, const Collector& collector,
                                   std::uint8_t health_value) {
    Pickup host(work, table, collector);
    // The last object examined. The next search accepts only larger pairs, so the walk moves
    // strictly forward and must end.
    std::optional<std::pair<std::uint64_t, std::size_t>> last;
    for (;;) {
        // The next live crate by (key, index).
        std::optional<std::pair<std::uint64_t, std::size_t>> next;
        const auto& objects = work.state.projectiles;
        // Finds the smallest pair above the last one without building a sorted list. Objects
        // (7,2), (5,4) and (5,1) are examined as (5,1), (5,4), (7,2).
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i].live()) continue;
            const std::pair<std::uint64_t, std::size_t> at{objects[i].key(), i};
            if (last && at <= *last) continue;
            if (!next || at < *next) next = at;
        }
        if (!next) return PickupOutcome{};
        last = next;
        const auto [key, index] = *next;
        const MatchProjectile& record = objects[index];
        if (collision_class_of_kind(record.kind()) != 14) continue;
        // Both index and key must match, so a new object in the same slot is not excluded by
        // mistake.
        if (collector.excluded && collector.excluded->index == index && collector.excluded->key == key) continue;
        // The subtraction is done in 64 bits, as the difference of two 32-bit positions may not
        // fit in 32.
        const std::int64_t dx = static_cast<std::int64_t>(record.word(ow::kX)) - collector.x;
        const std::int64_t dy = static_cast<std::int64_t>(record.word(ow::kY)) - collector.y;
        // The reach is a square and its edge is outside: a crate exactly 32 pixels away on either
        // axis is not taken.
        if (dx <= -kReach || dx >= kReach || dy <= -kReach || dy >= kReach) continue;
        if (record.kind() != world_kind::kCrate) continue;
        // State word 2 is what CrateBlock calls content. Zero means health, a negative value sets
        // a team flag, and a positive one is a weapon number.
        const std::int32_t content = record.word(ow::kState + 2);
        const std::int32_t amount = record.word(ow::kState + 3);

        PickupNotice notice;
        if (content == 0) {
            auto health = host.health();
            if (!health) return std::unexpected(host_failure(std::move(health.error())));
            // A collector at the cap leaves the crate where it is, and the search goes on to the
            // next one.
            if (*health >= kMaxHealth) continue;
            // The clamp in set_health can make the real gain smaller than the value in the notice.
            // At 9990 with a value of 25, health becomes 9999 and the notice still says 25.
            KX_PICKUP_TRY(host.set_health(*health + health_value));
            notice.kind = 0;
            notice.health = health_value;
        } else {
            auto& random = table.shared[sim::shared_word::kMatchRandom];
            // Advances once for a crate that does not hold health, even if the deck turns out to
            // be empty. Health crates use no random number and cannot be trapped.
            random = sim::lcg_advance(random);
            CrateState& crates = work.state.crates;
            // A missing deck is an error, whereas a deck that is present but empty just means no
            // trap.
            if (!crates.booby_deck_present)
                return std::unexpected(CratePickupError{CratePickupError::UndefinedEmptyBoobyBag{}});
            // A deck built empty (a percentage above 150) traps nothing.
            if (!crates.rules.booby_deck.empty()) {
                // Only the low 16 bits of the new random value go into the draw.
                auto card = sim::shuffle_bag_draw(crates.rules.booby_deck, random & 0xFFFFu);
                if (!card) return std::unexpected(CratePickupError{CratePickupError::UndefinedEmptyBoobyBag{}});
                // A nonzero card springs the trap. The collector gets nothing, no notice is made,
                // and the crate stays live until its own visit breaks it up.
                if (*card != 0) {
                    KX_PICKUP_TRY(host.booby_event_432(index, key));
                    return PickupOutcome{PickupOutcome::Kind::BoobyTrap, {index, key}};
                }
            }
            // This kind of crate sets bit 0 of the team's flags and adds no stock. Collecting a
            // second one leaves the flag as it was.
            if (content < 0) {
                auto flags = host.team_flags(collector.team);
                if (!flags) return std::unexpected(host_failure(std::move(flags.error())));
                **flags |= 1u;
                notice.kind = 2;
            } else {
                auto stock = host.stock(collector.team, content);
                if (!stock) return std::unexpected(host_failure(std::move(stock.error())));
                // A negative count is left alone, while 2 with an amount of 3 becomes 5. The
                // notice reports the amount in both cases.
                if (**stock >= 0) **stock += amount;
                notice.kind = 1;
                notice.content = content;
                notice.amount = amount;
            }
        }
        // By now the health, flag or stock has already been changed, so a failure in the steps
        // below returns an error without undoing the grant.
        KX_PICKUP_TRY(host.notify(collector.team, notice));
        KX_PICKUP_TRY(host.pickup_cue(collector.team));
        KX_PICKUP_TRY(host.queue_collected_3ef());
        // Removal comes last and checks the key again, so it returns an error if the crate went
        // away while pickup_cue drained the requests.
        KX_PICKUP_TRY(host.remove(index, key));
        return PickupOutcome{PickupOutcome::Kind::Collected, {index, key}};
    }
}

#undef KX_PICKUP_TRY

}  // namespace

std::string debug_form(const CratePickupError& error, bool pretty) {
    return std::visit(
        base::Overloaded{
            [&](const CratePickupError::HostFailure& e) {
                return base::debug_tuple("HostFailure", base::debug_quoted(e.text), pretty);
            },
            [](const CratePickupError::UndefinedEmptyBoobyBag&) { return base::debug_unit("UndefinedEmptyBoobyBag"); },
        },
        error.value);
}

// Runs collect and flattens its typed error into a message. Callers can tell a trap from a pickup
// by the outcome, but see failures only as text.
[[nodiscard]] std::expected<PickupOutcome, std::string> collect_crates_near(TickWork& work, sim::ActorTable& table,
                                                                            const Collector& collector,
                                                                            std::uint8_t health_value) {
    auto outcome = collect(work, table, collector, health_value);
    if (!outcome) return std::unexpected("Automatic crate collection failed: " + debug_form(outcome.error()));
    return *outcome;
}

// Tries one pickup for an actor whose kEntryScratch word is set, then decides whether the word
// stays set. While it does, later calls try again, so an actor can gather several crates over
// several calls.
[[nodiscard]] std::expected<void, std::string> collect_crates_for_actor(TickWork& work, sim::ActorTable& table,
                                                                        std::size_t slot) {
    if (slot >= sim::kActorSlots || table.slots[slot].empty()) return std::unexpected(invalid_slot());
    auto& words = table.slots[slot].movement.words;
    if (words[W::kEntryScratch] != 0) {
        // The reverse of resolve_collector: slot 20 gives team 20 / 8 + 1 = 3 and member 20 % 8 +
        // 1 = 5. No crate is excluded on this path.
        Collector collector{static_cast<std::uint32_t>(slot / 8 + 1), static_cast<std::uint32_t>(slot % 8 + 1),
                            static_cast<std::int32_t>(words[W::kX]), static_cast<std::int32_t>(words[W::kY]),
                            std::nullopt};
        auto outcome = collect_crates_near(work, table, collector, work.state.crates.health_value);
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        // A sprung trap does not add to the actor's tally.
        if (outcome->kind == PickupOutcome::Kind::Collected) ++work.state.crates.collected[slot];
    }
    // The slot is read after the pickup attempt, so the tests below see the actor's state as the
    // collection left it.
    const sim::PreparedControl& c = table.slots[slot];
    const bool standing = c.movement.words[W::kMode] == 101 && c.movement.words[W::kContinuationLock] == 0;
    const bool hurt = c.binding_present == 1 && c.binding.damage_total != 0;
    // Clearing comes after the attempt, so an actor that has just come to stand or been hurt still
    // gets one last try in this call.
    if (standing || hurt) table.slots[slot].movement.words[W::kEntryScratch] = 0;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
