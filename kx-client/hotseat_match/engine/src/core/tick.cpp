// The tick in its fixed order of steps. The actor table is worked on as a
// copy that the commit swaps in; the match state and the player controls are
// worked on in place, with their tick-start copies (taken only when a step
// may change them) kept to put back when a step fails. The commit cannot
// fail.
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KX_TICK_AVX2 1
#endif

#include "kx/base/check.hpp"
#include "kx/sim/constraint_reach.hpp"
#include "kx/sim/roster.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr std::array<std::uint8_t, 7> kCheatOrder{1, 4, 2, 3, 5, 6, 7};

std::uint8_t apply_pending_cheats(sim::ActorTable& actors, MatchState& state) {
    const std::uint8_t pending = state.lead.pending_cheats;
    std::uint8_t applied = 0;
    for (std::uint8_t cheat : kCheatOrder) {
        const auto bit = static_cast<std::uint8_t>(1u << cheat);
        if ((pending & bit) == 0) continue;
        queue_text_announcement(state.root_hud, kCheatAnnouncement, kCheatAnnouncementStyle);
        switch (cheat) {
            case 2:
                // The pair is the owed special crates and their countdown; the
                // turn controller's crate rain pays them off.
                state.cheats.words = {8, 0};
                state.crates.special_owed = state.cheats.words[0];
                break;
            case 3: state.cheats.flag = 1; break;
            case 4:
                for (auto& slot : actors.slots)
                    if (!slot.empty() && slot.binding_present == 1) slot.binding.puff_variant = 1;
                break;
            case 5:
                for (auto& slot : actors.slots)
                    if (!slot.empty()) slot.jump_flag = 1;
                break;
            case 7:
                for (auto& slot : actors.slots) {
                    if (slot.empty() || (slot.binding_present & 1u) == 0) continue;
                    slot.binding_present = 1;
                    slot.binding.no_fall_damage = 1;
                }
                break;
            default: break;  // 1 and 6 act through the applied-cheat byte
        }
        if (cheat != 2) {
            state.lead.applied_cheats |= bit;
            applied |= bit;
        }
    }
    return applied;
}

std::uint64_t slots_in_use(const sim::ActorTable& actors) {
    std::uint64_t in_use = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (!actors.slots[s].empty()) in_use |= std::uint64_t{1} << s;
    return in_use;
}

// `in_use` has one bit for each slot in use in `actors`, slot 0 lowest.
[[nodiscard]] std::expected<void, std::string> mark_active_kelbo(const MatchCore& core, sim::ActorTable& actors,
                                                                 std::uint64_t in_use, const TurnState& turn) {
    bool any_kelbo = false;
    for (auto count : core.team_kelbo_counts) any_kelbo = any_kelbo || count != 0;
    if (!any_kelbo) return {};

    // The reach is worked out (and may fail) before any slot is written.
    std::optional<std::uint32_t> reach;
    const bool rope_reach = std::any_of(core.weapons.begin(), core.weapons.end(), [](const auto& weapon) {
        return weapon.kind != PreparedWeaponRecord::kRopeOnlyKind;
    });
    if (rope_reach) {
        const auto force = static_cast<std::int32_t>(actors.shared[sim::shared_word::kRegistryForce]);
        const auto worked = sim::triangular_constraint_reach(force);
        if (!worked) return std::unexpected(to_string(worked.error()));
        reach = static_cast<std::uint32_t>(*worked);
    }

    const bool turn_running = (turn.phase == 1 || turn.phase == 2) && turn.active_owner == 1;
    const bool has_active = turn.active_team >= 1 && turn.active_kelbo >= 1;
    const std::size_t active = has_active ? (turn.active_team - 1u) * 8u + (turn.active_kelbo - 1u) : sim::kActorSlots;
    KX_DCHECK(in_use == slots_in_use(actors), "the slots known in use are those in use");
    for (std::uint64_t left = in_use; left != 0; left &= left - 1) {
        const auto s = static_cast<std::size_t>(std::countr_zero(left));
        auto& slot = actors.slots[s];
        if (reach) {
            auto& cache = slot.rope_reach_cache();
            if (cache.flag == 0) {
                cache.flag = 1;
                cache.value = *reach;
            }
        }
        slot.movement.words[sim::KelboMovementWords::kContinuationLock] = (turn_running && s == active) ? 1u : 0u;
    }
    return {};
}

// A terrain-tool event's payload is (identity_1, identity_2, value) after its
// kind; the sums add the value.
void sum_tool_requests(const RequestJournal& journal, TickOutcome& outcome) {
    for (const auto& request : journal.requests) {
        if (request.owner >= sim::kActorSlots) continue;
        const std::uint32_t kind = request.payload[0];
        auto* sums = kind == 27 ? &outcome.tool_sums_27 : kind == 28 ? &outcome.tool_sums_28 : nullptr;
        if (sums == nullptr) continue;
        auto& sum = (*sums)[request.owner];
        sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + request.payload[3]);
    }
}

// The tick's hits and the position of the settlement's first acknowledgement
// among them, from the journalled health receipts: a damage receipt (kind 0)
// is a hit, an acknowledgement (kind 2) the turn's settlement of it.
void report_hits(const RequestJournal& journal, TickOutcome& outcome) {
    constexpr std::uint32_t kDamageReceipt = 0;
    constexpr std::uint32_t kAcknowledgement = 2;
    std::array<bool, sim::kActorSlots> hit{};
    for (const HealthReceipt& receipt : journal.health_receipts) {
        const auto& w = receipt.words;
        if (w[1] == kAcknowledgement) {
            if (!outcome.completion) outcome.completion = outcome.hits.size();
            continue;
        }
        if (w[1] != kDamageReceipt || w[0] >= sim::kActorSlots) continue;
        outcome.hits.push_back(TickHit{w[0], static_cast<std::int32_t>(w[5]), w[6] != 0, hit[w[0]]});
        hit[w[0]] = true;
    }
}

std::uint8_t action_kind_of(const MatchCore& core, std::optional<sim::TurnOwner> owner) {
    if (!owner || owner->team < 1 || owner->team > 6 || owner->kelbo < 1 || owner->kelbo > 8)
        return action_kind::kUnarmed;
    const SlotControls& s = core.controls.slots[sim::actor_slot(owner->team, owner->kelbo)];
    if (!s.current_selection || s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= core.weapons.size())
        return action_kind::kUnarmed;
    const PreparedWeaponRecord& w = core.weapons[static_cast<std::size_t>(s.descriptor)];
    if (w.strike_payload >= 0 || w.strike_contact) return action_kind::kStrike;
    if (w.projectile) return action_kind::kProjectile;
    return action_kind::kOther;
}

// Until the tick commits, puts the match state and the player controls back
// as the tick found them: a failed tick leaves the match as it was. The
// copies are taken before the first step that may change either, so a tick
// in which nothing can change them copies neither.
class TickStartCopies {
public:
    explicit TickStartCopies(MatchCore& core) : core_(core) {}
    TickStartCopies(const TickStartCopies&) = delete;
    TickStartCopies& operator=(const TickStartCopies&) = delete;
    ~TickStartCopies() {
        if (committed_ || !taken_) return;
        std::swap(core_.state, core_.working_state);
        std::swap(core_.controls, core_.working_controls);
    }
    // Called before a step that may change the state or the controls.
    void before_change() {
        if (taken_) return;
        core_.working_state = core_.state;
        core_.working_controls = core_.controls;
        taken_ = true;
    }
    void commit() { committed_ = true; }

private:
    MatchCore& core_;
    bool taken_ = false;
    bool committed_ = false;
};

// The environment event's waiting cues first, then the tick's own.
void commit_tick_cues(MatchCore& core, const RequestJournal& journal) {
    // Only the fire effects' cues name their kelbo's team.
    static constexpr std::array<std::uint32_t, 48> kNoTeams{};
    if (journal.fire_effects.empty()) {
        flush_environment_cues(core);
        commit_journal_cues(journal, kNoTeams, core.committed_cues);
        return;
    }
    const auto team_of = actor_teams(core);
    flush_environment_cues(core);
    commit_journal_cues(journal, team_of, core.committed_cues);
}

}  // namespace

LandscapeRef landscape_of(const MatchCore& core) {
    static const StampResources kNoStampResources;
    return LandscapeRef{core.terrain, core.landscape_revision,
                        core.stamp_resources ? *core.stamp_resources : kNoStampResources, core.girders};
}

void copy_actor_table(const sim::ActorTable& from, sim::ActorTable& to) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(sim::ActorTable));
}

namespace {

constexpr std::size_t kQueueBytes = sizeof(sim::PreparedControl::messages);
static_assert(offsetof(sim::PreparedControl, messages) == 0 && kQueueBytes == 64 * 20);
static_assert(sizeof(sim::MessageEntry) == 20 && offsetof(sim::MessageEntry, present) == 0);

void copy_actor_record(const sim::PreparedControl& from, sim::PreparedControl& to) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(sim::PreparedControl));
}

// The plain form: the record copied whole, then its queue cleared.
void copy_actor_with_clear_queue(const sim::PreparedControl& from, sim::PreparedControl& to) {
    copy_actor_record(from, to);
    for (auto& message : to.messages) message.present = 0;
    to.set_message_count(0);
    to.receipt_a[sim::receipt_word::kTag] = 0;
    to.receipt_b[sim::receipt_word::kTag] = 0;
}

[[maybe_unused]] bool queue_cleared(const sim::PreparedControl& c) {
    for (const auto& message : c.messages)
        if (message.present != 0) return false;
    return c.message_count() == 0 && c.receipt_a[sim::receipt_word::kTag] == 0 &&
           c.receipt_b[sim::receipt_word::kTag] == 0;
}

#if defined(KX_TICK_AVX2)
// The queue is copied 32 bytes at a time with its presence words masked out
// on the way, so clearing it costs no stores beyond the copy's: eight
// entries of 20 bytes are five vectors, with the presence words at words 0,
// 5, 10, ..., 35 of each run of 40. The five vectors of a run are written
// out with their masks in registers, and the function starts on a 64-byte
// line: left as a loop, the five-vector body straddled a line or not as the
// link placed it, which moved the whole tick by about 5 %.
[[gnu::target("avx2"), gnu::aligned(64)]] void copy_actor_with_clear_queue_avx2(const sim::PreparedControl& from,
                                                                                sim::PreparedControl& to) {
    const __m256i keep[5] = {
        _mm256_setr_epi32(0, -1, -1, -1, -1, 0, -1, -1),  _mm256_setr_epi32(-1, -1, 0, -1, -1, -1, -1, 0),
        _mm256_setr_epi32(-1, -1, -1, -1, 0, -1, -1, -1), _mm256_setr_epi32(-1, 0, -1, -1, -1, -1, 0, -1),
        _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, -1),
    };
    const auto* src = reinterpret_cast<const unsigned char*>(&from);
    auto* dst = reinterpret_cast<unsigned char*>(&to);
    // A queue the last tick left clear (every idle tick's) needs no masking:
    // the record is copied whole, as one string move, which on processors
    // with fast string moves writes its lines without reading them first.
    __m256i present = _mm256_setzero_si256();
    for (std::size_t run = 0; run < kQueueBytes; run += 160) {
#pragma GCC unroll 5
        for (std::size_t v = 0; v < 5; ++v) {
            const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + run + 32 * v));
            present = _mm256_or_si256(present, _mm256_andnot_si256(keep[v], words));
        }
    }
    if (_mm256_testz_si256(present, present) && from.message_count() == 0 &&
        from.receipt_a[sim::receipt_word::kTag] == 0 && from.receipt_b[sim::receipt_word::kTag] == 0) {
        copy_actor_record(from, to);
        return;
    }
    for (std::size_t run = 0; run < kQueueBytes; run += 160) {
#pragma GCC unroll 5
        for (std::size_t v = 0; v < 5; ++v) {
            const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + run + 32 * v));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + run + 32 * v), _mm256_and_si256(words, keep[v]));
        }
    }
    std::memcpy(dst + kQueueBytes, src + kQueueBytes, sizeof(sim::PreparedControl) - kQueueBytes);
    to.set_message_count(0);
    to.receipt_a[sim::receipt_word::kTag] = 0;
    to.receipt_b[sim::receipt_word::kTag] = 0;
}

// With 64-byte vectors the queue's presence words are looked at in a quarter
// of the instructions: one load and one three-way logic operation a vector,
// sixteen entries every five vectors. The record is copied whole first, and
// the queue looked at after: the string move has brought its lines close by
// then, where looking first waited on each line in turn. A queue with
// anything left in it is then copied again by the masked copy above.
[[gnu::target("avx512f"), gnu::aligned(64)]] void copy_actor_with_clear_queue_avx512(const sim::PreparedControl& from,
                                                                                     sim::PreparedControl& to) {
    constexpr auto presence = [](int v) {
        std::uint16_t bits = 0;
        for (int d = 0; d < 16; ++d)
            if ((16 * v + d) % 5 == 0) bits = static_cast<std::uint16_t>(bits | 1u << d);
        return bits;
    };
    const __m512i words_of[5] = {
        _mm512_maskz_set1_epi32(presence(0), -1), _mm512_maskz_set1_epi32(presence(1), -1),
        _mm512_maskz_set1_epi32(presence(2), -1), _mm512_maskz_set1_epi32(presence(3), -1),
        _mm512_maskz_set1_epi32(presence(4), -1),
    };
    const auto* src = reinterpret_cast<const unsigned char*>(&from);
    copy_actor_record(from, to);
    __m512i present = _mm512_setzero_si512();
    for (std::size_t run = 0; run < kQueueBytes; run += 320) {
#pragma GCC unroll 5
        for (std::size_t v = 0; v < 5; ++v) {
            const __m512i words = _mm512_loadu_si512(src + run + 64 * v);
            present = _mm512_ternarylogic_epi32(present, words, words_of[v], 0xF8);  // present | (words & mask)
        }
    }
    if (_mm512_test_epi32_mask(present, present) == 0 && from.message_count() == 0 &&
        from.receipt_a[sim::receipt_word::kTag] == 0 && from.receipt_b[sim::receipt_word::kTag] == 0)
        return;
    copy_actor_with_clear_queue_avx2(from, to);
}
#endif

using CopyWithClearQueue = void (*)(const sim::PreparedControl&, sim::PreparedControl&);
CopyWithClearQueue pick_copy_with_clear_queue() {
#if defined(KX_TICK_AVX2)
    if (__builtin_cpu_supports("avx512f")) return copy_actor_with_clear_queue_avx512;
    if (__builtin_cpu_supports("avx2")) return copy_actor_with_clear_queue_avx2;
#endif
    return copy_actor_with_clear_queue;
}

const CopyWithClearQueue copy_in_use_with_clear_queue = pick_copy_with_clear_queue();

static_assert(sim::kActorSlots <= 64, "one bit a slot");

template <bool ClearQueues>
std::uint64_t copy_slots_in_use(const sim::ActorTable& from, sim::ActorTable& to) {
    // A match uses a few of its 48 slots: copying only those is most of what
    // a tick's working copies cost.
    std::uint64_t in_use = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& a = from.slots[s];
        sim::PreparedControl& b = to.slots[s];
        if (!a.empty()) in_use |= std::uint64_t{1} << s;
        if (ClearQueues && !a.empty())
            copy_in_use_with_clear_queue(a, b);
        else if (!a.empty() || !b.empty())
            copy_actor_record(a, b);
        else
            KX_DCHECK(std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b),
                                  sizeof(sim::PreparedControl)) == 0,
                      "a slot empty in both tables holds the same record in both");
    }
    to.shared = from.shared;
    return in_use;
}

}  // namespace

void copy_actor_slots_in_use(const sim::ActorTable& from, sim::ActorTable& to) { copy_slots_in_use<false>(from, to); }

void copy_actor_slots_into_far_table(const sim::ActorTable& from, sim::ActorTable& to) {
    std::uint64_t either = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        either |= std::uint64_t{!from.slots[s].empty() || !to.slots[s].empty()} << s;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        KX_DCHECK((either >> s & 1) != 0 ||
                      std::memcmp(static_cast<const void*>(&from.slots[s]), static_cast<const void*>(&to.slots[s]),
                                  sizeof(sim::PreparedControl)) == 0,
                  "a slot empty in both tables holds the same record in both");
    for (; either != 0; either &= either - 1) {
        const auto s = static_cast<std::size_t>(std::countr_zero(either));
        copy_actor_record(from.slots[s], to.slots[s]);
    }
    to.shared = from.shared;
}

// On its own 64-byte line, so that where the link places it does not move
// the loop over the slots.
[[gnu::aligned(64)]] std::uint64_t copy_actor_slots_clearing_queues(const sim::ActorTable& from, sim::ActorTable& to) {
    return copy_slots_in_use<true>(from, to);
}

bool IdleTickPhases::may_change_match_state() const {
    // Only these phases are known to do nothing; phases built on them may
    // change anything.
    return typeid(*this) != typeid(IdleTickPhases);
}

[[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_idle_actors(
    sim::ActorTable& actors, std::optional<std::uint64_t> in_use) {
    const std::uint64_t tick = actors.tick_counter();
    if (tick == UINT64_MAX)
        return std::unexpected(sim::MovementSessionError{sim::MovementSessionError::TickExhausted{}});
    ActorStepResult result;
    result.tick_before = tick;
    KX_DCHECK(!in_use || *in_use == slots_in_use(actors), "the slots known in use are those in use");
    // The tick's working copy arrived with every queue and receipt cleared.
    for (const auto& slot : actors.slots)
        KX_DCHECK(slot.empty() || queue_cleared(slot),
                  "the tick's copy cleared the queue and receipts of a slot in use");
    result.dry_motion_slots = static_cast<std::uint32_t>(std::popcount(in_use ? *in_use : slots_in_use(actors)));
    auto& shared = actors.shared;
    shared[sim::shared_word::kDryMotionPasses] += 1u;
    shared[sim::shared_word::kActorPasses] += 1u;
    actors.set_tick_counter(tick + 1);
    result.actor_passes = shared[sim::shared_word::kActorPasses];
    result.dry_motion_passes = shared[sim::shared_word::kDryMotionPasses];
    return result;
}

[[nodiscard]] std::expected<TickOutcome, std::string> tick_match(MatchCore& core,
                                                                 std::span<const MatchCommand> commands,
                                                                 std::uint8_t control_byte, TickPhases& phases) {
    // 1. Admission, before anything is read or copied.
    if (auto admitted = admit_human_commands(core, commands); !admitted) return std::unexpected(admitted.error());

    // 2. The working copy of the actor table, its queues and receipts cleared
    // as the actor step starts them (nothing before the step reads them); the
    // match state and the controls are kept as they were, for a failed tick
    // to put back.
    if (!core.working_actors) core.working_actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable& actors = *core.working_actors;
    const std::uint64_t in_use = copy_actor_slots_clearing_queues(*core.actors, actors);
    TickStartCopies tick_start(core);
    MatchState& state = core.state;
    MatchControls& controls = core.controls;

    TickOutcome outcome;
    const std::optional<sim::TurnOwner> owner_before = state.turn.active();
    // 3. Pending cheats, only in a local match outside the missions; anywhere
    // else whatever reached the pending byte is dropped unapplied.
    if (core.cheats_allowed && state.lead.pending_cheats != 0) {
        tick_start.before_change();
        outcome.applied_cheats = apply_pending_cheats(actors, state);
    }

    // 4. Reset request.
    TickContext context;
    context.control_byte = control_byte;
    context.control_words = state.lead.control_words;
    if (state.lead.pending_reset != 0) {
        context.control_words[0] = 0;
        context.control_words[1] = 1;
    }

    // 5. Active-kelbo marking.
    if (auto marked = mark_active_kelbo(core, actors, in_use, state.turn); !marked)
        return std::unexpected(marked.error());

    // The cues of the last tick are gone once a new one starts.
    core.committed_cues.clear();

    // 6. The request journal, over the match's registry until it changes.
    RequestJournal journal(core.common_registry);
    TickWork work{core, controls, actors, state, journal, context};
    if (phases.may_change_match_state())
        tick_start.before_change();
    else
        context.known_slots_in_use = in_use;

    // 7. Computer player; 8. queue merge.
    auto packets = phases.computer_player(work);
    if (!packets) return std::unexpected(std::move(packets.error()));
    std::vector<MatchCommand> cpu_commands;
    if (!packets->empty()) {
        const auto& turn = state.turn;
        const std::uint64_t acting = (turn.active_team >= 1 && turn.active_kelbo >= 1)
                                         ? (turn.active_team - 1u) * 8u + (turn.active_kelbo - 1u)
                                         : sim::kActorSlots;
        auto converted = convert_cpu_packets(*packets, acting, core.weapons);
        if (!converted) return std::unexpected(std::move(converted.error()));
        cpu_commands = std::move(*converted);
    }
    std::vector<MatchCommand> merged;
    if (auto m = merge_command_queues(cpu_commands, commands, merged); !m) return std::unexpected(m.error());
    context.cpu_commands = cpu_commands.size();

    // 9. Collision views and footprint contacts.
    if (auto contacts = phases.footprint_contacts(work); !contacts) return std::unexpected(contacts.error());

    // 10. Actor step.
    auto stepped = phases.step_actors(work, merged);
    if (!stepped) return std::unexpected(convert_step_error(context.error_slot, stepped.error()));

    // 11. Projectiles; 12. turn controller.
    if (auto r = phases.visit_projectiles(work); !r) return std::unexpected(r.error());
    if (auto r = phases.run_turn_controller(work); !r) return std::unexpected(r.error());

    // 13. Tool request sums.
    sum_tool_requests(journal, outcome);

    // 14. Scene tasks of the tick onto the working draw-task tree.
    if (!journal.task_events.empty()) {
        tick_start.before_change();
        if (auto r = attach_scene_task(state.draw_tasks, journal.task_events); !r) return std::unexpected(r.error());
    }

    // 15. Landscape edits. The planes to install end up in the context's
    // slot: the actor step's, or those staged here in their place.
    std::optional<TerrainPlanes>& staged = context.staged_terrain;
    if (!context.terrain_changes.empty() || (!staged && (context.terrain_edits_queued || context.landscape_changed))) {
        // Changes queued after the actor step staged its planes are in the
        // memo too; the phases stage from it.
        auto result = phases.stage_terrain_edits(work);
        if (!result) return std::unexpected(std::move(result.error()));
        staged = std::move(*result);
    }
    KX_CHECK(!(staged && (staged->width != core.terrain.width || staged->height != core.terrain.height)),
             "checked staged collision row extent");

    // 16. Commit. Nothing below can fail.
    state.lead.pending_cheats = 0;
    state.lead.pending_reset = 0;
    std::swap(core.actors, core.working_actors);
    tick_start.commit();
    std::move(journal.registry).commit_to(core.common_registry);
    commit_tick_cues(core, journal);
    if (staged) {
        core.terrain = std::move(*staged);
        ++core.landscape_revision;
        outcome.landscape_replaced = true;
    }

    // 17. The outcome.
    outcome.tick_before = stepped->tick_before;
    outcome.tick = core.actors->tick_counter();
    outcome.dry_motion_slots = stepped->dry_motion_slots;
    outcome.stepped_slots = stepped->stepped_slots;
    outcome.actor_passes = stepped->actor_passes;
    outcome.dry_motion_passes = stepped->dry_motion_passes;
    outcome.action_complete = context.action_complete;
    report_hits(journal, outcome);
    for (const AttachedLaunchEntry& launch : context.root_launches)
        outcome.markers.push_back(static_cast<std::uint32_t>(launch.weapon));
    const std::optional<sim::TurnOwner> owner_after = core.state.turn.active();
    if (owner_after && owner_after != owner_before) {
        outcome.turn_event = 1;
        outcome.turn_team = owner_after->team;
        outcome.turn_kelbo = owner_after->kelbo;
    }
    outcome.kind = action_kind_of(core, owner_after);
    return outcome;
}

[[nodiscard]] std::expected<TickOutcome, std::string> tick_match(MatchCore& core,
                                                                 std::span<const MatchCommand> commands,
                                                                 std::uint8_t control_byte) {
    IdleTickPhases idle;
    return tick_match(core, commands, control_byte, idle);
}

}  // namespace kx::client::hotseat_match::engine
