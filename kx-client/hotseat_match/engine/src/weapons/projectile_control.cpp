// The team's projectiles under control: launch into flight, steering,
// release and the trigger of a second stage.
#include "kx/client/hotseat_match/engine/weapons/projectile_control.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace kind = command_kind;

// Offers one command to the live projectiles of the commanding team and reports whether one of
// them consumed it. The control phase of each projectile decides what the command does: a fire
// press moves phase 0 to 1 (held and steerable) and phase 1 to 2 (released), while aim and input
// commands turn the heading in phase 1 only. From phase 2 on, or when the weapon has no stage
// control, a fire press goes to the trigger instead. The offers run in (key, index) order, which
// matters because a trigger may draw from the match random state.
constexpr std::uint32_t kDetachedRequestKind = 16;
constexpr std::uint32_t kEntityEffectKind = 21;
constexpr std::size_t kInsertionSortLimit = 21;
constexpr std::string_view kOwnerInput = "animal owner input";

// The team's projectiles that take part, by (key, index).
std::vector<std::pair<std::uint64_t, std::size_t>> team_projectiles(const std::vector<MatchProjectile>& records,
                                                                    std::uint32_t team) {
    std::vector<std::pair<std::uint64_t, std::size_t>> out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MatchProjectile& r = records[i];
        if (r.live() && r.owner_team == team) out.emplace_back(r.key(), i);
    }
    // Small sets by insertion, larger ones by the general sort: one order.
    if (out.size() < kInsertionSortLimit) {
        for (std::size_t i = 1; i < out.size(); ++i)
            for (std::size_t j = i; j > 0 && out[j] < out[j - 1]; --j) std::swap(out[j], out[j - 1]);
    } else {
        // No two pairs are equal, since the indices differ, so a sort that is not stable still
        // gives exactly the order of the insertion branch. Records with equal keys fall back to
        // their table position.
        std::sort(out.begin(), out.end());
    }
    return out;
}

// Lives for one command and keeps references to the stage and its tick work, so it must not
// outlast either.
class ControlPass {
public:
    ControlPass(StageCommand& stage, std::uint32_t team) : stage_(stage), work_(stage.work), team_(team) {}

    // One projectile; answers whether it consumed the command.
    [[nodiscard]] std::expected<bool, std::string> offer(std::size_t index) {
        // This reference points into the record table and is used to the end of the call, so
        // nothing reached from here may grow that table.
        MatchProjectile& p = work_.state.projectiles[index];
        if (p.owner_team != team_) return false;
        const ProjectileControlWords words = control_words(p);
        const MatchCommand& c = stage_.command;
        switch (c.kind) {
            case kind::kFirePressed: {
                // Tested before the phase: a wet projectile ignores the fire press even while it
                // is being steered, though it can still be turned.
                if (p.body().wet != 0) return false;
                if (words.stage_control == 0 || p.control.phase >= 2) return trigger(p);
                if (p.control.phase == 0) return launch_into_control(index, p, words);
                return release(p, words);
            }
            case kind::kAim: {
                if (p.control.phase != 1) return false;
                // Up and down together cancel out. The command still counts as consumed, as it
                // does when neither is pressed.
                const bool up = c.payload[0] != 0, down = c.payload[1] != 0;
                if (up && !down) turn(p, -kSteeringTurn);
                if (down && !up) turn(p, kSteeringTurn);
                return true;
            }
            case kind::kInput: {
                if (p.control.phase != 1) return false;
                // These two values turn by the same steps as up and down. In phase 1 any other
                // value is consumed without a turn.
                if (c.payload[0] == 1023) turn(p, -kSteeringTurn);
                if (c.payload[0] == 1024) turn(p, kSteeringTurn);
                return true;
            }
            default: return false;
        }
    }

private:
    ProjectileControlWords control_words(const MatchProjectile& p) const {
        const auto& weapons = work_.core.weapons;
        // The sign is tested before the cast, since a negative weapon would become a huge index. A
        // weapon outside the table gets value-initialised words.
        if (p.weapon < 0 || static_cast<std::size_t>(p.weapon) >= weapons.size()) return {};
        return weapons[static_cast<std::size_t>(p.weapon)].control;
    }

    // Adds as unsigned so that a long turn wraps round instead of overflowing a signed integer.
    static void turn(MatchProjectile& p, std::int32_t by) {
        p.control.heading =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p.control.heading) + static_cast<std::uint32_t>(by));
    }

    // Mode 0 leaves the command to the later stages, 1 detonates, any other
    // arms a delay of up to 499 ms drawn from the match random state.
    [[nodiscard]] std::expected<bool, std::string> trigger(MatchProjectile& p) {
        if (p.trigger_word == 0) return false;
        BallisticBody body = p.body();
        if (p.trigger_word == 1) {
            body.detonating = 1;
        } else {
            // Clearing the word makes the delay a one-time choice: the next press returns false
            // above and cannot draw a new fuse.
            p.trigger_word = 0;
            p.control.aux[0] = 0;
            std::uint32_t& random = work_.actors.shared[sim::shared_word::kMatchRandom];
            random = sim::lcg_advance(random);
            // The low 16 bits modulo 500 give 0 to 499. A low word of 1234, for example, gives
            // 234.
            body.fuse1 = static_cast<std::int32_t>((random & 0xFFFFu) % 500u);
        }
        p.set_body(body);
        return true;
    }

    [[nodiscard]] std::expected<bool, std::string> launch_into_control(std::size_t index, MatchProjectile& p,
                                                                       const ProjectileControlWords& words) {
        BallisticBody body = p.body();
        // Stops the body and marks it held; release clears the mark again.
        body.vx = 0;
        body.vy = 0;
        body.held90 = 1;
        p.set_body(body);
        // Team 0 gets no cue, here and in release.
        if (team_ != 0) KX_TRY(cue(kLaunchIntoControlCue));
        const std::uint64_t identity = projectile_entity(index);
        if (words.cue != 0)
            KX_TRY(push_unowned_entity_effect(work_.journal, identity, p.key(), 0,
                                              {static_cast<std::uint32_t>(words.cue), 5, 0x10000, 0x10000, 0},
                                              kEntityEffectKind));
        if (words.effect != 0) {
            // Emptied before the request and filled only once the request has gone through, so the
            // record never names an effect that failed to be queued.
            p.launch_effect.reset();
            KX_TRY(push_unowned_entity_effect(work_.journal, identity, p.key(), 0,
                                              {static_cast<std::uint32_t>(words.effect), 4, 0x10000, 0x10000, 0},
                                              kEntityEffectKind));
            p.launch_effect = words.effect;
        }
        // Steering starts from heading 0 whatever course the projectile was flying. The phase
        // comes last, after the calls that can fail.
        p.control.heading = 0;
        p.control.aux[1] = 0;
        p.control.phase = 1;
        return true;
    }

    [[nodiscard]] std::expected<bool, std::string> release(MatchProjectile& p, const ProjectileControlWords& words) {
        // Bit 15 of the heading picks the side: 0x4000 faces 1, 0xC000 faces -1. It is read once
        // here, as phase 2 accepts no more turns.
        p.control.facing = (p.control.heading & 0x8000) != 0 ? -1 : 1;
        BallisticBody body = p.body();
        // Integer division rounds toward zero, so a speed of 100 becomes 33 and -100 becomes -33.
        body.vx /= 3;
        body.vy /= 3;
        body.held90 = 0;
        p.set_body(body);
        if (team_ != 0) KX_TRY(cue(kReleaseControlCue));
        // Same condition as in launch_into_control, so only an effect set there is taken away.
        if (words.effect != 0) p.launch_effect.reset();
        p.control.phase = 2;
        return true;
    }

    // The cue goes to the commanding kelbo as a detached request.
    [[nodiscard]] std::expected<void, std::string> cue(std::uint32_t code) {
        auto r = push_detached_request(work_.journal, stage_.command.slot, {kDetachedRequestKind, code, team_, 0});
        if (!r) return std::unexpected(slot_bounds_error(r.error()));
        return {};
    }

    StageCommand& stage_;
    TickWork& work_;
    std::uint32_t team_;
};

}  // namespace

HandledResult control_team_projectiles(StageCommand& stage) {
    TickWork& work = stage.work;
    const std::uint32_t team = stage.snapshot.movement.words[W::kIdentity1];
    // The order is fixed before the first offer, so what one projectile does cannot change which
    // others are asked.
    const auto order = team_projectiles(work.state.projectiles, team);
    ControlPass pass(stage, team);
    bool consumed = false;
    for (const auto& [key, index] : order) {
        auto r = pass.offer(index);
        if (!r) {
            // The returned error is built from the owner input label alone, so the full text is
            // parked in the tick's error slot first.
            work.context.error_slot.park(std::move(r.error()));
            return std::unexpected(sim::MovementSessionError::bounds(kOwnerInput));
        }
        // The offer has already been made at this point, so each projectile on the list gets the
        // command even after an earlier one consumed it.
        consumed = consumed || *r;
    }
    return consumed;
}

}  // namespace kx::client::hotseat_match::engine
