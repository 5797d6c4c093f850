// Utility modes, their per-tick sequences and the small actor actions.
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// The range 104..113 leaves out 112, so 113 still counts and 112 does not. enter_on uses this to
// tell whether the actor is on its way out of a utility.
bool in_utility(std::uint32_t mode) { return mode >= 104 && mode <= 113 && mode != 112; }

[[nodiscard]] StepResult session_text(const sim::MovementSessionError& e) { return std::unexpected(sim::to_string(e)); }

// Whatever error post_message returns, the caller gets the "requests full" text for this slot; the
// original error is dropped.
[[nodiscard]] StepResult post(sim::ActorTable& table, std::uint32_t slot, std::uint32_t kind, std::uint32_t a,
                              std::uint32_t b, std::uint32_t c) {
    if (auto r = sim::post_message(table.slots[slot], kind, a, b, c); !r)
        return session_text(sim::requests_full_at(slot));
    return {};
}

// The entry of one utility mode on `table`; `forced` picks the poses of a
// utility regardless of the selected profile.
[[nodiscard]] StepResult enter_on(TurnFlow& flow, sim::ActorTable& table, const MatchPoses& poses, std::uint32_t slot,
                                  std::uint32_t action, bool& weapon_used, const UtilityPoses* forced = nullptr) {
    RequestJournal& journal = flow.work.journal;
    // Requests already waiting on the table go to the journal ahead of those this entry causes, so
    // the journal keeps them in order. The second drain at the end collects the new ones.
    KX_TRY(drain_actor_requests_checked(journal, table));
    KX_CHECK(slot < sim::kActorSlots && !table.slots[slot].empty(), "current utility actor");
    // This is the mode before the entry. actor_enter_match_pose changes the table, and the default
    // branch further down still has to know where the actor came from.
    const std::uint32_t mode = table.slots[slot].movement.words[W::kMode];
    UtilityPoses which = kSecondUtilityPoses;
    if (forced != nullptr) {
        which = *forced;
    } else {
        auto profile = utility_action_profile(flow, slot);
        if (!profile) return std::unexpected(std::move(profile.error()));
        // Profile 14 alone takes the first pose set; any other profile value takes the second.
        which = profile->value == 14 ? kFirstUtilityPoses : kSecondUtilityPoses;
    }
    SlotControls& s = flow.work.controls.slots[slot];
    // A copy of the pose as it was before the entry, used to decide whether the hold pose was
    // already showing.
    const sim::PoseRecord before = sim::current_pose(table.slots[slot].movement);

    std::vector<sim::PoseRecord> list;
    std::optional<std::uint32_t> hold_provider;
    // The hold pose is looked up for action 105 and for action 103, except when 103 is reached
    // from 107. Other actions leave the list empty and hold_provider unset.
    if ((action == 103 && mode != 107) || action == 105) {
        auto hold = poses.pose(which.hold);
        if (!hold) return std::unexpected(std::move(hold.error()));
        hold_provider = hold->provider;
        if (action == 103) {
            // From 101 the list becomes the entry pose followed by the hold pose; from 102, for
            // instance, it is the hold pose alone.
            if (mode == 101) {
                auto entry = poses.pose(which.entry);
                if (!entry) return std::unexpected(std::move(entry.error()));
                list.push_back(*entry);
            }
            list.push_back(*hold);
        } else if (before.provider != hold->provider) {
            // The hold pose picks up at the saved phase instead of starting over. It is queued
            // only if the actor was not already showing it.
            hold->phase = s.saved_pose;
            list.push_back(*hold);
        }
    }
    // The pose entry comes before the utility words are written, so a failure here returns with
    // utility_state and utility_word unchanged.
    if (auto r = actor_enter_match_pose(table, slot, MatchPoseRequest{action, false, list}); !r)
        return session_text(r.error());

    // For modes 105, 106 and 107 the state written is the mode less 103, that is 2, 3 and 4.
    // run_utility_modes relies on this relation to notice that an actor has left its sequence, so
    // the two must change together.
    switch (action) {
        case 107:
            s.utility_state = 4;
            s.utility_word = 0;
            break;
        case 106:
            s.utility_state = 3;
            s.utility_word = 0;
            break;
        case 105: {
            s.utility_state = 2;
            s.utility_word = 1;
            auto& words = table.slots[slot].movement;
            sim::PoseRecord current = sim::current_pose(words);
            // When the hold pose was already showing, nothing was queued for it above. A pose with
            // rate 0 does not advance, so its phase is set directly; a moving pose is left to play
            // on.
            if (hold_provider && before.provider == *hold_provider && current.rate == 0) {
                current.phase = s.saved_pose;
                sim::set_current_pose(words, current);
            }
            break;
        }
        default: {
            s.utility_state = 0;
            s.utility_word = 0;
            const auto& c = table.slots[slot];
            // Going from a utility to a mode below 104, for example 107 to 101, finishes the
            // weapon hold once the two hold words are equal. The entry flag is read after the pose
            // entry, while `mode` is the one from before it. Only this path hands weapon_used on
            // to be set.
            if (in_utility(mode) && action < 104 && s.hold_words[0] == s.hold_words[1] &&
                c.movement.words[W::kEntryFlag] == 0)
                KX_TRY(finish_weapon_hold(flow, table, slot, weapon_used));
            break;
        }
    }
    return drain_actor_requests_checked(journal, table);
}

[[nodiscard]] StepResult second_enter_on(TurnFlow& flow, sim::ActorTable& table, const MatchPoses& poses,
                                         UtilityHost& host, std::uint32_t slot, std::uint32_t mode, bool& weapon_used) {
    KX_TRY(check_actor_slot(table, slot));
    // An attached rope is released before the mode changes, because the entry itself does nothing
    // about the rope.
    if (table.slots[slot].movement.words[W::kRopeAttached] != 0)
        KX_TRY(host.release_constraint(flow.work, table, slot));
    // Passing the second pose set explicitly means the selected profile is not looked up at all.
    return enter_on(flow, table, poses, slot, mode, weapon_used, &kSecondUtilityPoses);
}

[[nodiscard]] StepResult hold_on(TurnFlow& flow, sim::ActorTable& table, const MatchPoses& poses, UtilityHost& host,
                                 std::uint32_t slot) {
    KX_TRY(check_actor_slot(table, slot));
    SlotControls& s = flow.work.controls.slots[slot];
    // Both words are set before the step, and the countdown of 1 is renewed on every call. The
    // sequence in run_utility_modes can therefore move on in the same tick in which it sees the
    // pose finished.
    s.utility_state = 2;
    s.utility_word = 1;
    KX_TRY(host.step_kelbo(flow.work, table, slot));
    // The host's step works on the same table, so the slot is checked again before a reference
    // into it is taken.
    KX_TRY(check_actor_slot(table, slot));
    auto hold = poses.pose(kHoldPose);
    if (!hold) return std::unexpected(std::move(hold.error()));
    auto& control = table.slots[slot];
    sim::PoseRecord current = sim::current_pose(control.movement);
    if (current.provider == hold->provider) {
        // If the hold pose is already current, only a standing pose (rate 0) has its phase
        // rewritten; nothing is added to the queue.
        if (current.rate == 0) {
            current.phase = s.saved_pose;
            sim::set_current_pose(control.movement, current);
        }
    } else {
        // The queue is cleared first so that the hold pose and its follow-up are not placed behind
        // older poses. The hold pose must be enqueued before the follow pose.
        KX_TRY(post(table, slot, sim::message_kind::kPoseQueueCleared, 0, 0, 0));
        hold->phase = s.saved_pose;
        if (auto r = sim::enqueue_match_pose(control, *hold); !r) return session_text(sim::requests_full_at(slot));
        auto follow = poses.pose(kHoldFollowPose);
        if (!follow) return std::unexpected(std::move(follow.error()));
        if (auto r = sim::enqueue_match_pose(control, *follow); !r) return session_text(sim::requests_full_at(slot));
    }
    // One number is drawn on every call that gets this far, whether or not the pose changed. The
    // draw advances the random state shared by the match, so making it conditional would shift all
    // later draws.
    const std::uint32_t d = draw_match_random(table);
    // The coin only chooses between two control messages, (42, 3, 1) and (24, 5, 1); exactly one
    // of them is posted per call.
    if (sim::draw::coin(d))
        KX_TRY(post(table, slot, sim::message_kind::kControls, 42, 3, 1));
    else
        KX_TRY(post(table, slot, sim::message_kind::kControls, 24, 5, 1));
    return drain_actor_requests_checked(flow.work.journal, table);
}

// Counts the utility's countdown down by one; true once it has run out (0
// or below). The hold step sets the countdown to 1 every tick, so a finished
// hold pose runs it out at once, and a mode entered with 0 moves on at its
// next tick.
bool count_down(SlotControls& s) {
    // The subtraction is done in 64 bits because INT32_MIN - 1 would overflow the stored word. A
    // word of 1 becomes 0 and returns true, 2 becomes 1 and returns false, and INT32_MIN stays
    // where it is.
    const std::int64_t next = static_cast<std::int64_t>(s.utility_word) - 1;
    s.utility_word = static_cast<std::int32_t>(std::max<std::int64_t>(next, INT32_MIN));
    return next <= 0;
}

// Used when a strike or a step has emptied the slot. Clearing the state keeps the mode check in
// run_utility_modes from acting on a sequence whose actor is gone.
void finish_emptied(SlotControls& s) {
    s.utility_state = 0;
    s.utility_word = 0;
}

}  // namespace

bool active_kelbo_is_selected(const MatchControls& controls, const TurnState& turn) {
    // Teams count from 1, so the range check must come before the index active_team - 1. With no
    // active owner, or a team outside 1..6, the answer is false.
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6) return false;
    return controls.teams[turn.active_team - 1].selected_kelbo == turn.active_kelbo;
}

[[nodiscard]] StepResult enter_utility_mode(TurnFlow& flow, const MatchPoses& poses, std::uint32_t slot,
                                            std::uint32_t action, bool& weapon_used) {
    return run_step(flow,
                    [&](sim::ActorTable& table) { return enter_on(flow, table, poses, slot, action, weapon_used); });
}

[[nodiscard]] StepResult enter_second_utility_mode(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                                   std::uint32_t slot, std::uint32_t mode, bool& weapon_used) {
    return run_step(flow, [&](sim::ActorTable& table) {
        return second_enter_on(flow, table, poses, host, slot, mode, weapon_used);
    });
}

// Runs a single hold tick on its own, without the countdown, the strike or the move to mode 106
// that run_utility_modes adds.
[[nodiscard]] StepResult use_utility_hold(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                          std::uint32_t slot) {
    return run_step(flow, [&](sim::ActorTable& table) { return hold_on(flow, table, poses, host, slot); });
}

[[nodiscard]] StepResult run_utility_modes(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                           std::uint32_t slot, bool& weapon_used) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        KX_TRY(check_actor_slot(table, slot));
        SlotControls& s = flow.work.controls.slots[slot];
        const std::uint32_t mode = table.slots[slot].movement.words[W::kMode];
        // States 2, 3 and 4 belong to modes 105, 106 and 107. With state 3 the expected mode is
        // 106; finding 101 instead means something else moved the actor, and the utility is left.
        // States 0 and 1 skip the test.
        if (s.utility_state > 1 && mode != s.utility_state + 103u)
            return leave_utility_mode(flow, table, slot, weapon_used);
        switch (mode) {
            case 105: {
                KX_TRY(hold_on(flow, table, poses, host, slot));
                // The hold repeats on each tick until the pose's phase reaches 65536, its end.
                if (sim::current_pose(table.slots[slot].movement).phase < 65536) return {};
                s.utility_state = 2;
                if (!count_down(s)) return {};
                // Settings below 5 become whole thousands: 0 gives 1000 and 4 gives 5000. From 5
                // upward the fuse is 0.
                const std::int32_t fuse = s.fuse < 5 ? (s.fuse + 1) * 1000 : 0;
                // A bounce of 0 gives 30 and 1 gives 60; any other value gives 0.
                const std::int32_t second = s.bounce == 0 ? 30 : s.bounce == 1 ? 60 : 0;
                KX_TRY(host.launch_strike(flow.work, table, slot, fuse, second));
                // The launch may empty the slot, and so may the step after it. Both are tested at
                // once, because the code below reads the actor's mode and enters a new one. An
                // emptied slot ends the sequence without an error.
                if (table.slots[slot].empty()) {
                    finish_emptied(s);
                    return {};
                }
                KX_TRY(host.step_kelbo(flow.work, table, slot));
                if (table.slots[slot].empty()) {
                    finish_emptied(s);
                    return {};
                }
                // The step may already have moved the actor to another mode; forcing 106 on it
                // would undo that change.
                if (table.slots[slot].movement.words[W::kMode] != 105) return {};
                s.utility_state = 3;
                s.utility_word = 0;
                return enter_on(flow, table, poses, slot, 106, weapon_used);
            }
            // enter_on leaves utility_word at 0 for this mode, so the countdown is spent on the
            // first tick and 107 follows. A larger word set elsewhere would hold the actor here
            // longer.
            case 106:
                s.utility_state = 3;
                if (!count_down(s)) return {};
                s.utility_state = 4;
                return enter_on(flow, table, poses, slot, 107, weapon_used);
            // Mode 107 has no countdown: the next tick that finds it leaves the utility.
            case 107: return leave_utility_mode(flow, table, slot, weapon_used);
            default: return {};
        }
    });
}

[[nodiscard]] StepResult run_second_utility_modes(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                                  std::uint32_t slot, bool& weapon_used) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        KX_TRY(check_actor_slot(table, slot));
        SlotControls& s = flow.work.controls.slots[slot];
        // This is a reference into the table, not a copy, so the entry flag tested under 106 is
        // the current one.
        const auto& words = table.slots[slot].movement.words;
        const auto enter = [&](std::uint32_t m) {
            return second_enter_on(flow, table, poses, host, slot, m, weapon_used);
        };
        switch (words[W::kMode]) {
            case 105:
                // Entering 105 sets the word to 1, so the use happens on the first tick spent in
                // that mode.
                if (!count_down(s)) return {};
                KX_TRY(host.use_second_utility(flow.work, table, slot));
                KX_TRY(check_actor_slot(table, slot));
                // The use may have changed the mode itself; the sequence goes on to 106 only if
                // the actor is still in 105.
                if (table.slots[slot].movement.words[W::kMode] != 105) return {};
                s.utility_word = 0;
                return enter(106);
            // A raised entry flag skips 107 and returns straight to 101.
            case 106:
                if (!count_down(s)) return {};
                return enter(words[W::kEntryFlag] != 0 ? 101 : 107);
            // With a use counted and hold words of, say, 1 and 3, the actor goes back to 103 for
            // another use. With 3 and 3 it goes to 101, and there enter_on finishes the weapon
            // hold, provided the entry flag is 0.
            case 107: return enter(s.use_counter != 0 && s.hold_words[0] < s.hold_words[1] ? 103 : 101);
            case 115:
                // Mode 115 lasts as long as the host's context word is non-zero. The actor is
                // moved to 101 first and the tool closed after that, so a failed entry leaves the
                // tool open.
                if (host.tool_context_word(flow.work, slot) != 0) return {};
                KX_TRY(enter(101));
                return host.close_tool(flow.work, slot);
            default: return {};
        }
    });
}

[[nodiscard]] std::expected<void, sim::MovementSessionError> actor_enter_fall(sim::ActorTable& actors,
                                                                              std::uint64_t slot,
                                                                              std::uint32_t target) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(sim::MovementSessionError::bounds("match actor slot"));
    // The fall is worked out on a copy of the actor and of the shared random word. Both are stored
    // only on success, so a failed entry neither changes the actor nor uses up a draw.
    sim::PreparedControl copy = actors.slots[slot];
    std::uint32_t random = actors.shared[sim::shared_word::kMatchRandom];
    if (auto r = sim::enter_fall(copy, target, &random); !r) {
        using sim::MovementError;
        using sim::PreparedControlError;
        return std::unexpected(sim::MovementSessionError{sim::MovementSessionError::Actor{
            static_cast<std::size_t>(slot),
            PreparedControlError{PreparedControlError::Movement{MovementError{MovementError::Service{r.error()}}}}}});
    }
    actors.slots[slot] = copy;
    actors.shared[sim::shared_word::kMatchRandom] = random;
    return {};
}

[[nodiscard]] StepResult recover_actor_terrain_contact(RecoveryAction& action, const TerrainPlanes* staged,
                                                       const TerrainPlanes& current, std::uint64_t slot,
                                                       sim::ActorTable& actors) {
    if (action.mark_only) {
        // A mark-only action sets both flags and touches no actor; the test below then stops it
        // from running later.
        action.handled = {true, true};
        return {};
    }
    // The recovery runs at most once per action, and only if the two revisions differ.
    if (action.handled[0] || action.handled[1] || action.revision[0] == action.revision[1]) return {};
    // The flag is raised before the remaining checks, so an action whose actor is missing or has
    // no rope counts as handled too.
    action.handled[0] = true;
    if (staged != nullptr) {
        expect_settled_terrain_layout(*staged);
        expect_settled_terrain_layout(current);
    }
    // Staged and current terrain must agree in width, height and mask size. This is tested before
    // the slot is looked at, so a mismatch fails even if no actor needs recovering.
    if (staged != nullptr && (staged->width != current.width || staged->height != current.height ||
                              staged->mask_bits.size() != current.mask_bits.size()))
        return std::unexpected(to_string(sim::MaskError{sim::MaskError::Kind::WrongStorageLength,
                                                        current.mask_bits.size(), staged->mask_bits.size()}));
    if (slot >= sim::kActorSlots) return std::unexpected(slot_bounds_error("match actor slot"));
    const auto& kelbo = actors.slots[slot];
    // Only an actor on a rope is recovered. That is why missing staged terrain becomes an error
    // only after this test.
    if (kelbo.empty() || kelbo.movement.words[W::kRopeAttached] == 0) return {};
    if (staged == nullptr)
        return std::unexpected(
            "Actor414 virtualEC recovery requires the current staged terrain; the complete action is rolled back.");
    // The copy takes the recovery mark and the fast fall together; if the fall is refused, the
    // table shows neither.
    sim::PreparedControl copy = kelbo;
    copy.aux[0] = 1;  // slot word 1112: a recovery ran
    if (auto r = sim::enter(copy, sim::mode::kFastFall); !r) {
        using sim::MovementError;
        using sim::PreparedControlError;
        return std::unexpected(sim::to_string(sim::MovementSessionError{sim::MovementSessionError::Actor{
            static_cast<std::size_t>(slot),
            PreparedControlError{PreparedControlError::Movement{MovementError{MovementError::Service{r.error()}}}}}}));
    }
    actors.slots[slot] = copy;
    return {};
}

[[nodiscard]] std::expected<void, std::string> enter_tool_pose(sim::ActorTable& actors, const MatchPoses& poses,
                                                               std::uint64_t slot, std::uint32_t tool,
                                                               std::uint32_t aim) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(slot_bounds_error("match actor slot"));
    const std::uint32_t mode = actors.slots[slot].movement.words[W::kMode];
    std::vector<sim::PoseRecord> list;
    const auto add = [&](std::uint32_t number, std::uint32_t progress) -> StepResult {
        auto pose = poses.pose(number);
        if (!pose) return std::unexpected(std::move(pose.error()));
        pose->phase = progress;
        list.push_back(*pose);
        return {};
    };
    // For tool 25 the aim is the phase of pose 112, and from mode 101 pose 106 is played ahead of
    // it. The other tools show one pose from phase 0: 144 for tool 26, 94 for the rest.
    if (tool == 25) {
        if (mode == 101) KX_TRY(add(106, 0));
        KX_TRY(add(112, aim));
    } else {
        KX_TRY(add(tool == 26 ? 144 : 94, 0));
    }
    // The table is changed only here, after all poses have been found, so a missing pose leaves
    // the actor as it was.
    if (auto r = actor_enter_match_pose(actors, slot, MatchPoseRequest{103, true, list}); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

[[nodiscard]] std::expected<ActorToolView, sim::MovementSessionError> actor_tool_view(const sim::ActorTable& actors,
                                                                                      const MatchControls& controls,
                                                                                      std::uint64_t slot) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(sim::MovementSessionError::bounds("match actor slot"));
    const auto& kelbo = actors.slots[slot];
    // The first value, aux[0], is the word that recover_actor_terrain_contact sets to 1.
    return ActorToolView{kelbo.aux[0], controls.slots[slot].tool_word, kelbo.movement.words[W::kRotationPhase]};
}

std::optional<std::size_t> next_dying_kelbo(const sim::ActorTable& actors) {
    std::optional<std::size_t> chosen;
    std::int32_t best = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const auto& kelbo = actors.slots[s];
        // Only a bound actor whose health is exactly 0 qualifies, and one in mode 132 is passed
        // over.
        if (kelbo.empty() || kelbo.binding_present == 0 || kelbo.binding.health != 0) continue;
        if (kelbo.movement.words[W::kMode] == 132) continue;
        // The stored word is unsigned but stands for a signed position: 0xFFFFFFFF is -1 and lies
        // left of 0.
        const auto x = static_cast<std::int32_t>(kelbo.movement.words[W::kX]);
        // The smallest x wins. The comparison is strict, so of two actors at the same x the one in
        // the lower slot is chosen.
        if (!chosen || x < best) {
            chosen = s;
            best = x;
        }
    }
    return chosen;
}

}  // namespace kx::client::hotseat_match::engine
