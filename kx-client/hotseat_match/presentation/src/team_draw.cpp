/*
 * Queues the world sprites that belong to one team: its cursor, the aiming mark of its acting
 * kelbo, and a target point already set. The cursor depends only on this frame's request, while
 * the rest needs the team to hold the active turn and reads that kelbo's control slot. Match state
 * is only read here, and the queue is the only thing written.
 */
#include "kx/client/hotseat_match/presentation/team_draw.hpp"

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/turn_state.hpp"

namespace kx::client::hotseat_match::presentation::team_draw {
namespace {

using Words = sim::KelboMovementWords;

void effect(WorldQueue& queue, std::uint32_t sprite, std::int32_t phase, WorldPoint at, std::int32_t rank) {
    push_entry(queue, {DrawIdentity{}, packet::EffectSprite{sprite, phase, at.x, at.y}, rank});
}
void girder(WorldQueue& queue, std::uint8_t cell, WorldPoint at) {
    push_entry(queue, {DrawIdentity{}, packet::GirderPreview{cell, at.x, at.y}, kTeamSpriteRank});
}

}  // namespace

void team_target_packets(const MatchPresentation& p, const engine::MatchCore& core, std::uint32_t team,
                         WorldQueue& queue) {
    // Teams count from 1, so the cursor sprites run from 622 to 627 and the target-point sprites
    // from 616 to 621 without overlapping.
    if (team < 1 || team > 6) return;
    const FrameState& frame = p.frame;
    const TargetingState& targeting = p.targeting;
    // The team's cursor shows where this frame's cursor request put it.
    const bool shown = frame.team_cursor && frame.team_cursor->team == team && frame.cursor_request.kind == 1;
    const std::int32_t phase = frame.team_cursor ? frame.team_cursor->phase : 0;
    if (shown) effect(queue, 621 + team, phase, frame.cursor_request.point, kTeamSpriteRank);

    const auto owner = core.state.turn.active();
    if (!owner || owner->team != team || owner->kelbo < 1 || !core.actors) return;
    // Eight slots a team: team 2 with kelbo 3 gives 1 * 8 + 2 = slot 10. The tests for team and
    // kelbo below 1 come first so neither subtraction wraps.
    const std::size_t slot = (team - 1u) * 8u + (owner->kelbo - 1u);
    if (slot >= sim::kActorSlots) return;
    const engine::SlotControls& s = core.controls.slots[slot];
    const std::uint8_t mode = targeting.weapon_kind;
    const bool girder_mode = mode == kGirderKind;

    const sim::PreparedControl& actor = core.actors->slots[slot];
    // Null without a current selection or with a descriptor outside the weapon list; the aiming
    // condition tests for that before it reads the record.
    const engine::PreparedWeaponRecord* record =
        s.current_selection && s.descriptor >= 0 && static_cast<std::size_t>(s.descriptor) < core.weapons.size()
            ? &core.weapons[static_cast<std::size_t>(s.descriptor)]
            : nullptr;
    // An empty actor gives 0, which lies outside the 101 to 103 range that aiming accepts.
    const std::uint32_t pose = actor.empty() ? 0 : actor.movement.words[Words::kMode];
    // Requiring !shown keeps a second cursor of the same team out of the frame.
    const bool aiming = !shown && targeting.targeting_weapon && (girder_mode || mode == kTeleportKind || mode == 44) &&
                        s.target_cursor && s.target.present && !actor.empty() && record != nullptr &&
                        (takes_target(record->weapon_number) || record->strike_payload != -1) &&
                        core.state.turn.phase == sim::turn_phase::kActive && pose >= 101 && pose <= 103 &&
                        s.hold_state == 0;
    if (aiming) {
        if (girder_mode) {
            girder(queue, s.girder_choice, WorldPoint{s.target.x, s.target.y});
        } else {
            effect(queue, 621 + team, phase, WorldPoint{s.target.x, s.target.y}, kTeamSpriteRank);
        }
    }
    if (targeting.target_set && targeting.targeting_weapon) {
        // Whole units become 16.16 fixed point: a target_x of 100 is 6553600. The point sprite
        // then sits 10 whole units further along both axes.
        const WorldPoint at{std::int32_t{targeting.target_x} * 65536, std::int32_t{targeting.target_y} * 65536};
        if (girder_mode) girder(queue, s.girder_choice, at);
        effect(queue, 615 + team, 0, WorldPoint{at.x + 10 * 65536, at.y + 10 * 65536}, kTargetPointRank);
    }
}

}  // namespace kx::client::hotseat_match::presentation::team_draw
