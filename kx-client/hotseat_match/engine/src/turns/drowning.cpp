// Drowning, actor poses and terminal actors.
#include "kx/client/hotseat_match/engine/turns/drowning.hpp"

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
constexpr const char* kNoProvider = "The required Water wdrown.spr provider was not prepared before Start.";

// Returns a value, not a view of the provider. Callers pass it on as a one-element span, so they
// must hold it in a local until the pose call returns.
sim::PoseRecord provider_pose(const DrowningProvider& provider) {
    return sim::PoseRecord{0, provider.values[0], provider.values[1], 0, provider.values[2]};
}

// Turns the typed error of the pose change into text, so that callers can pass it on directly. An
// empty `poses` means that no record is supplied.
[[nodiscard]] std::expected<void, std::string> enter_table_pose(sim::ActorTable& table, std::uint32_t slot,
                                                                std::uint32_t mode,
                                                                std::span<const sim::PoseRecord> poses) {
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{mode, false, poses}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// Kills through the ordinary damage path, with damage equal to the health left. At zero health it
// succeeds without dealing anything, so an actor that is already dead may be passed in.
[[nodiscard]] std::expected<void, std::string> deal_whole_health(sim::PreparedControl& c) {
    const auto health = static_cast<std::int32_t>(c.binding.health);
    if (health == 0) return {};
    if (auto r = sim::apply_match_damage(c, health, true); !r) return std::unexpected(sim::to_string(r.error()));
    return {};
}

// The digging tools close with a pose of their own: 94 goes on with 97, 144
// and 147 with 148.
std::optional<std::uint32_t> closing_pose(std::uint32_t previous) {
    switch (previous) {
        case 94: return 97;
        case 144:
        case 147: return 148;
        default: return std::nullopt;
    }
}

// The sign is tested before the conversion, since -1 would otherwise become a huge index. A
// descriptor beyond the weapon list counts as having no idle animation and is not an error.
bool descriptor_has_idle_animation(const TurnFlow& flow, std::uint32_t slot) {
    const SlotControls& s = flow.work.controls.slots[slot];
    if (!s.current_selection || s.descriptor < 0) return false;
    const auto index = static_cast<std::size_t>(s.descriptor);
    return index < flow.work.core.weapons.size() && flow.work.core.weapons[index].idle_animation;
}

// There are three ways into kMatchPose. Without an idle animation the idle hook runs first; with
// one but no closing pose, the pose is entered directly; after a digging pose, the record of its
// closing pose goes along. Coming from 144, for example, the record of 148 is looked up and handed
// over.
[[nodiscard]] std::expected<void, std::string> enter_match_pose_after_tool(TurnFlow& flow, sim::ActorTable& table,
                                                                           std::uint32_t slot) {
    if (!descriptor_has_idle_animation(flow, slot)) {
        KX_TRY(flow.hooks.enter_idle_pose(flow.work, table, slot));
        return enter_table_pose(table, slot, kMatchPose, {});
    }
    // The earlier pose is read from the word after kCurrentPose, and it is read before the pose
    // change below.
    const std::uint32_t previous = table.slots[slot].movement.words[W::kCurrentPose + 1];
    const auto next = closing_pose(previous);
    if (!next) return enter_table_pose(table, slot, kMatchPose, {});
    // The lookup comes before the provider is prepared, so a missing record ends the call without
    // the hook having run.
    auto record = sim::lookup_pose(table.slots[slot], *next);
    if (!record) return std::unexpected(sim::to_string(record.error()));
    const TerrainPlanes* staged = current_staged_terrain(flow);
    if (staged == nullptr) return std::unexpected("The digging tool pose requires the current staged terrain.");
    KX_TRY(flow.hooks.prepare_digging_provider(flow.work, table, slot, *staged, *next));
    // The span points into the local optional, which stays alive until the pose call returns.
    return enter_table_pose(table, slot, kMatchPose, std::span(&*record, 1));
}

}  // namespace

// Works in two stages. The first writes to the table, because its helpers take the table, and puts
// the slot back on each failure; the second works on a copy that is stored only at the end. The
// outcome is Drowning when the drowning pose was entered or the actor is in state 131,
// BelowWaterline when the position is not above the line, and Dry otherwise.
[[nodiscard]] std::expected<DrowningOutcome, std::string> check_actor_drowning(TurnFlow& flow, sim::ActorTable& table,
                                                                               std::uint32_t slot,
                                                                               std::int32_t waterline) {
    KX_TRY(check_actor_slot(table, slot));
    const DrowningProvider& provider = flow.work.core.drowning;
    // A reference into the table, so it changes as soon as the slot is assigned. The state and the
    // flags below are therefore taken out as values first.
    const sim::PreparedControl& actor = table.slots[slot];
    const std::uint32_t state = actor.movement.words[W::kMode];
    // The upper 16 bits of the position are whole units. The cast to signed keeps negative
    // positions negative through the shift. A word of 0x012C0000 gives 300, which is not above a
    // waterline of 300, while 0x012BFFFF gives 299 and is.
    const bool above = (static_cast<std::int32_t>(actor.movement.words[W::kY]) >> 16) < waterline;
    const bool falling = actor.movement.words[W::kGravityActing] != 0;
    const bool in_water = actor.movement.words[W::kInWater] != 0;
    const sim::PoseRecord pose = provider_pose(provider);

    // 1. Entering the water on a tool or as a moving body. A kelbo held by a
    // rope or constraint takes no water test in its motion, so it meets the
    // water here, once it reaches the waterline, and drowns through its tool
    // rather than leaving the match unseen.
    const bool held = actor.movement.words[W::kRopeAttached] != 0;
    const bool held_in_water = held && !above;
    bool provider_found = false;
    if (state != 129 && state != 130 && state != 131 && ((above && falling) || held_in_water)) {
        if (!provider.prepared) return std::unexpected(kNoProvider);
        // Remembered for the second stage, whose in_water branch refuses to enter the pose without
        // it.
        provider_found = true;
        // State 113, a held kelbo or a set tool marker ends the check here. Any other actor goes
        // on to the second stage.
        if (state == 113 || held_in_water || flow.work.controls.slots[slot].tool_marker != 0) {
            // The damage is dealt to a copy, so an error up to this point leaves the table's slot
            // as it was.
            sim::PreparedControl copy = actor;
            if ((copy.binding_present & 1u) == 0) return std::unexpected("The drowning actor has no roster health.");
            KX_TRY(deal_whole_health(copy));
            // The helpers below read the slot from the table, so the damaged copy has to be stored
            // before they run. `before` holds the living actor, and each failure path must assign
            // it back.
            const sim::PreparedControl before = table.slots[slot];
            table.slots[slot] = copy;
            if (held) {
                if (auto r = release_constraint(table, slot); !r) {
                    table.slots[slot] = before;
                    return std::unexpected(r.error());
                }
            }
            if (auto r = exit_torch_over_current_mask(flow.hooks, flow.work, table, slot); !r) {
                table.slots[slot] = before;
                return std::unexpected(r.error());
            }
            if (auto r = enter_table_pose(table, slot, kDrowningPose, std::span(&pose, 1)); !r) {
                table.slots[slot] = before;
                return std::unexpected(r.error());
            }
            return DrowningOutcome::Drowning;
        }
    }

    // 2, 3. On a copy of the slot and the random source.
    sim::PreparedControl copy = actor;
    // Starts as the present value, so storing it at the end changes nothing unless it was advanced
    // below.
    std::uint32_t random = table.shared[sim::shared_word::kMatchRandom];
    DrowningOutcome outcome = DrowningOutcome::Dry;
    if (!above) {
        // The outcome does not depend on the new value, yet the sequence moves one step for each
        // check that ends here. Dropping or adding a step would change what later users of the
        // shared random word receive.
        random = sim::lcg_advance(random);
        outcome = DrowningOutcome::BelowWaterline;
    } else if (state != 129 && state != 130) {
        if (state != 131 && in_water) {
            if ((copy.binding_present & 1u) == 0) return std::unexpected(slot_bounds_error("drowning health binding"));
            KX_TRY(deal_whole_health(copy));
            if (!provider_found) return std::unexpected(slot_bounds_error("prepared drowning provider"));
            // Uses the entry that takes a single actor rather than the table, so that the change
            // lands on the copy and a failure leaves both the slot and the random word unwritten.
            if (auto r = sim::enter_match_pose_inner(copy, kDrowningPose, false, std::span(&pose, 1), std::nullopt); !r)
                return std::unexpected(sim::to_string(r.error()));
            outcome = DrowningOutcome::Drowning;
        } else if (state == 131) {
            // State 131 is reported as drowning without damage or a new pose. States 129 and 130
            // above the line reach neither branch and stay Dry.
            outcome = DrowningOutcome::Drowning;
        }
    }
    // 4. Written back together.
    table.slots[slot] = copy;
    table.shared[sim::shared_word::kMatchRandom] = random;
    return outcome;
}

// Closes the tool and enters the asked pose, and for kDrowningPose also takes all the health.
// Unlike check_actor_drowning, it writes straight to the table and restores nothing, so after an
// error the caller must expect a partly changed slot.
[[nodiscard]] std::expected<void, std::string> drown_actor(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot,
                                                           std::uint32_t pose) {
    KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
    KX_TRY(check_actor_slot(table, slot));
    sim::PreparedControl& c = table.slots[slot];
    if (pose == kDrowningPose) {
        if ((c.binding_present & 1u) == 0) return std::unexpected("The drowning actor has no roster health.");
        KX_TRY(deal_whole_health(c));
        KX_TRY(exit_torch_over_current_mask(flow.hooks, flow.work, table, slot));
        const DrowningProvider& provider = flow.work.core.drowning;
        if (!provider.prepared) return std::unexpected(kNoProvider);
        const sim::PoseRecord record = provider_pose(provider);
        return enter_table_pose(table, slot, kDrowningPose, std::span(&record, 1));
    }
    // The tool is closed before the pose is looked at, so this holds for kMatchPose as well as for
    // the remaining poses, which are entered without any record.
    KX_TRY(exit_torch_over_current_mask(flow.hooks, flow.work, table, slot));
    if (pose == kMatchPose) return enter_match_pose_after_tool(flow, table, slot);
    if (auto r = sim::enter_match_pose_inner(table.slots[slot], pose, false, {}, std::nullopt); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

// Takes an actor out of the match for good. The order matters: the health, pose and request steps
// need the occupied slot, so the slot is cleared only after them, and the controls and the turn
// are settled last.
[[nodiscard]] std::expected<void, std::string> remove_terminal_actor(TurnFlow& flow, sim::ActorTable& table,
                                                                     std::uint32_t slot) {
    KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
    // The tests run from left to right, so the slot is indexed only once it is known to be in
    // range.
    if (slot >= sim::kActorSlots || table.slots[slot].empty() || (table.slots[slot].binding_present & 1u) == 0)
        return std::unexpected("The terminal actor has no admitted roster health.");
    KX_TRY(deal_whole_health(table.slots[slot]));
    draw_match_random(table);
    KX_TRY(drown_actor(flow, table, slot, kTerminalPose));
    // Drained again after the pose change, while the actor still has its registration and its
    // slot.
    KX_TRY(drain_actor_requests_checked(flow.work.journal, table));
    if (auto r = remove_physical_task(flow.work.journal, RegistryEntity::actor(static_cast<std::uint8_t>(slot))); !r)
        return r;
    table.slots[slot] = sim::PreparedControl{};
    // A fresh record also needs this word set, so the two assignments belong together.
    table.slots[slot].messages[0].present = sim::kEmptySlotWord;
    flow.work.state.actor_steps.forget_death(slot);

    MatchControls& controls = flow.work.controls;
    // Called before the tools and the marker are reset, while they still hold what the kelbo left
    // behind.
    settle_pending_ammunition(controls, slot);
    SlotControls& s = controls.slots[slot];
    // The starting mode depends on the tool's index, and the middle one differs from its
    // neighbours, so the three cannot be filled with a single value.
    const std::uint8_t modes[3] = {5, 4, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        s.tools[i].mode = modes[i];
        s.tools[i].progress = 0;
        s.tools[i].extra = {};
    }
    s.tool_marker = 0;

    TurnState& turn = flow.work.state.turn;
    // The turn ends only when the removed actor is the one playing it, and only in the active or
    // retreat phase. The death of a bystander leaves the turn running. Without an active owner,
    // the team and kelbo numbers are not turned into a slot.
    if (turn.active_owner != 0 && sim::actor_slot(turn.active_team, turn.active_kelbo) == slot &&
        (turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat)) {
        // The progress fields are cleared together with the phase change, so nothing from the
        // interrupted turn is carried into kTurnOver.
        turn.phase = sim::turn_phase::kTurnOver;
        turn.shooting_acknowledgement = 0;
        turn.controls_ended = 0;
        turn.retirement_ready = 0;
        turn.retreat = 0;
    }
    return {};
}

}  // namespace kx::client::hotseat_match::engine
