// The checks of the commands the HUD, the tool panel and world clicks send:
// the weapon choices, targets, strike directions, Girder variants and
// bounce, the fire check every fire path shares, surrender and the manual
// kelbo selection.
#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

using reads::busy;
using reads::refuse;

namespace {

// Decides whether a player's command may enter the match, by reading the current core state and
// the queue of commands already accepted. NormalHotseatRuntime::action picks the checks by the
// command's type, answers a failed one with a refusal text, and otherwise hands the command to
// submit_classic_command. Firing, targeting and manual selection have their own const methods, so
// asking them changes nothing. Choices still waiting in the queue count too: a queued target can
// satisfy the fire check before it has been applied.
constexpr std::uint8_t kManualSelectionMode = 2;
constexpr std::uint32_t kTeleporting = 2;

// Strikes and the Girder are not listed here; both callers test for those separately, so a new
// weapon of that sort needs no entry.
bool always_targeted(std::uint8_t weapon) {
    return weapon == 2 || weapon == 4 || weapon == 8 || weapon == 32 || weapon == 48;
}

}  // namespace

// Here `team` counts from 0 while `current` and the result count from 1. The search starts after
// `current`, wraps, and tries `current` last: with current 3 and count 4 the order is 4, 1, 2, 3.
// A lone living kelbo therefore gets itself back, and nullopt means that none of the team is
// alive. Arguments out of range are an error, not an empty result.
std::expected<std::optional<std::uint8_t>, std::string> next_selectable_kelbo(const engine::MatchCore& core,
                                                                              std::size_t team, std::uint8_t current,
                                                                              std::uint8_t count) {
    if (count < 1 || count > 8 || current < 1 || current > count || team > 5)
        return refuse("manual selection physical kelbo");
    for (std::uint8_t n = 1; n <= count; ++n) {
        const auto kelbo = static_cast<std::uint8_t>((current - 1u + n) % count + 1u);
        if (reads::alive(core, team * 8 + kelbo - 1u)) return kelbo;
    }
    return std::nullopt;
}

// Holds only for a living human-controlled owner in the active phase, with the match in manual
// selection mode. A local match must also be live; a network-controlled one skips that test.
bool NormalHotseatRuntime::manual_kelbo_selection_available() const {
    const engine::MatchCore& c = core();
    if ((!network_controlled_ && !live()) || reads::active_team_computer(c) || failure_) return false;
    const auto owner = reads::active(c);
    if (!owner || !reads::valid_owner(*owner) || reads::phase(c) != sim::turn_phase::kActive) return false;
    const std::size_t slot = reads::slot_of(*owner);
    if (!reads::alive(c, slot) || c.state.kelbo_selection_mode != kManualSelectionMode) return false;
    if (c.controls.action_flag) return false;  // the kelbo moved or acted
    // The owner's team counts from 1, the search's from 0. An error from the search reads as
    // unavailable below.
    auto next = next_selectable_kelbo(c, owner->team - 1u, owner->kelbo, c.team_kelbo_counts[owner->team - 1u]);
    return next && next->has_value();
}

std::expected<void, std::string> NormalHotseatRuntime::check_fire_admission() const {
    const engine::MatchCore& c = core();
    const auto slot = reads::active_slot(c);
    // Outside the active phase, or with no active slot, the check passes at once and leaves stock
    // and targets unexamined.
    if (reads::phase(c) != sim::turn_phase::kActive || !slot) return {};
    const std::size_t team = *slot / 8;
    // The menu's contents are not used below; building it here lets its error refuse the shot.
    auto menu = build_inventory_menu(c.controls, c.weapons, team);
    if (!menu) return std::unexpected(menu.error().to_string());
    const engine::SlotControls& s = c.controls.slots[*slot];
    std::optional<std::size_t> weapon = reads::held_position(c, *slot);
    // Until a shot is under way, the projected weapon replaces the held one, so the stock and
    // target checks below apply to it. Once the shot has begun or the slot is busy, the held
    // weapon counts.
    if (s.shot_phase == 0 && !busy(s)) {
        auto projected = projected_weapon(std::nullopt);
        if (!projected) return std::unexpected(std::move(projected.error()));
        weapon = *projected;
    }
    if (!weapon) return refuse("Select an available weapon before firing.");
    const engine::PreparedWeaponRecord& w = c.weapons[*weapon];
    // Empty stock doesn't always refuse. A rope weapon may still fire while its kelbo is roped, by
    // pose 120 or by the attached word, and another weapon may when remote fire is available.
    if (reads::stock(c, team, *weapon) == 0) {
        const bool roped = reads::pose_in(c, *slot, 120, 120) ||
                           c.actors->slots[*slot].movement.words[sim::KelboMovementWords::kRopeAttached] != 0;
        const bool allowed = w.rope ? roped : engine::remote_fire_available(c, *slot);
        if (!allowed) return refuse("This weapon has no ammunition for the active team.");
    }
    const bool queued_target = std::any_of(queue_.begin(), queue_.end(), [&](const AcceptedMatchCommand& q) {
        const auto* t = std::get_if<action::Target>(&q.command);
        // Packs the team in the low 32 bits and the kelbo in the high 32, both counted from 1:
        // slot 10 gives team 2, kelbo 3. admit_target_input builds the same key from the owner,
        // and the two must stay alike or queued targets go unseen.
        return t && t->choice.kelbo == (std::uint64_t{*slot / 8 + 1u} | std::uint64_t{*slot % 8 + 1u} << 32);
    });
    const bool wants_target =
        always_targeted(w.weapon_number) || w.weapon_number == reads::kGirder || w.commands.strike.has_value();
    if (wants_target && !s.target.present && !queued_target)
        return refuse("Choose a world target before firing this weapon.");
    // Direction 0 means none is chosen yet. A queued target or a pending direction also satisfies
    // this check.
    if (w.commands.strike && s.strike_direction == 0 && !queued_target && !direction_pending())
        return refuse("Choose the strike's flight direction before firing.");
    return {};
}

// Returns the admitted point in 16.16 world units. The choice has to carry the present tick, input
// owner and kelbo, so one made before a step or a change of turn is refused.
std::expected<std::pair<std::int32_t, std::int32_t>, std::string> NormalHotseatRuntime::admit_target_input(
    const TargetChoice& target, bool from_pointer) const {
    const engine::MatchCore& c = core();
    const auto owner = reads::active(c);
    if (!owner || !reads::valid_owner(*owner)) return refuse("There is no active target owner.");
    const std::uint64_t kelbo = std::uint64_t{owner->team} | std::uint64_t{owner->kelbo} << 32;
    if (target.tick != reads::tick(c) || target.owner != input_owner_ || target.kelbo != kelbo)
        return refuse("The target belongs to an earlier tick or kelbo.");
    const std::size_t slot = reads::slot_of(*owner);
    const engine::SlotControls& s = c.controls.slots[slot];
    if ((!network_controlled_ && !live()) || reads::phase(c) != sim::turn_phase::kActive || s.shot_phase != 0 ||
        busy(s) || !reads::alive(c, slot))
        return refuse("Choose a target during the active kelbo's aiming phase.");
    const auto position = reads::held_position(c, slot);
    if (!position) return refuse("Select an available weapon before choosing a target.");
    const engine::PreparedWeaponRecord& w = c.weapons[*position];
    bool takes = always_targeted(w.weapon_number) || w.commands.strike.has_value();
    // The Girder takes a target until its placement begins; after that a new target would move a
    // piece already committed.
    if (w.weapon_number == reads::kGirder) {
        if (s.terrain_tool.phase != 0 || s.terrain_tool.girder.present)
            return refuse("The Girder placement is already committed for this use.");
        takes = true;
    }
    if (!takes || reads::stock(c, slot / 8, *position) == 0)
        return refuse("Select an available targeted weapon before choosing its target.");
    // A pending change could replace the weapon this target was just checked against.
    if (change_pending()) return refuse("Wait for the pending weapon or action change before choosing a target.");
    constexpr std::string_view kOutside = "Choose a target inside the landscape.";
    // Pointer input returns the point cursor_target finds, which need not be the clicked one;
    // other input is kept as given and merely bounds-checked.
    if (from_pointer) {
        const auto cell = match_->cursor_target(engine::WorldPoint{target.x, target.y});
        if (!cell) return refuse(kOutside);
        return std::pair{cell->x, cell->y};
    }
    // Widened to 64 bits before the shift, since 32768 cells already overflow a signed 32-bit
    // value. The upper edge is excluded: a width of 1920 admits x up to 125829119.
    const std::int64_t width = std::int64_t{c.terrain.width} << 16;
    const std::int64_t height = std::int64_t{c.terrain.height} << 16;
    if (c.terrain.mask_bits.empty() || target.x < 0 || target.y < 0 || target.x >= width || target.y >= height)
        return refuse(kOutside);
    return std::pair{target.x, target.y};
}

// Refusals come before submission, so a refused command never reaches the queue from here. Pause,
// Draw and SuddenDeath pass while a local match is paused, since a player has to reach them from
// there.
std::expected<void, std::string> NormalHotseatRuntime::action(const HotseatAction& command) {
    const engine::MatchCore& c = core();
    const bool menu = std::holds_alternative<action::Pause>(command) || std::holds_alternative<action::Draw>(command) ||
                      std::holds_alternative<action::SuddenDeath>(command);
    if (!network_controlled_ && !live() && !menu) return refuse("The match is paused.");
    const auto owner = reads::active(c);
    const std::optional<std::size_t> slot = reads::active_slot(c);
    const std::optional<std::size_t> held_position = slot ? reads::held_position(c, *slot) : std::nullopt;
    const bool armed = held_position.has_value();
    // The 0 is a filler that would name a real weapon, so each branch using `held` tests `armed`
    // first.
    const std::size_t held = held_position.value_or(0);  // read only when armed
    const bool phase_one = reads::phase(c) == sim::turn_phase::kActive;

    if (const auto* select = std::get_if<action::SelectWeapon>(&command)) {
        const auto position = weapon_position(c.weapons, select->weapon);
        if (position) {
            const auto& strike = c.weapons[*position].commands.strike;
            // Under a roof, a strike whose exemption is 0 is refused.
            if (strike && c.terrain.has_roof() && strike->exemption == 0)
                return refuse("This strike is unavailable for the selected landscape.");
        }
        if (!position) return refuse("This weapon is unavailable in the current match profile.");
        if (!slot) return refuse("There is no active weapon-menu owner.");
        auto built = build_inventory_menu(c.controls, c.weapons, *slot / 8);
        if (!built) return std::unexpected(built.error().to_string());
        if (!menu_offers(*built, select->weapon))
            return refuse("This weapon is absent from the current stock menu or its delay has not ended.");
        if (c.controls.slots[*slot].mobility.phase == kTeleporting)
            return refuse("Finish the current Teleport before selecting another weapon.");
        KX_TRY(submit_classic_command(command, std::nullopt));
        // Raised after the submission, so the refusals above leave the weapon display as it was.
        presentation_state_.weapon_display_refresh = true;
        return {};
    }
    if (const auto* target = std::get_if<action::Target>(&command)) {
        // The returned point serves as a yes or no here; the command goes on with its own
        // coordinates.
        auto admitted = admit_target_input(target->choice, false);
        if (!admitted) return std::unexpected(std::move(admitted.error()));
        return submit_classic_command(command, std::nullopt);
    }
    if (const auto* direction = std::get_if<action::StrikeDirection>(&command)) {
        if (!slot) return refuse("There is no active strike owner.");
        if (!armed) return refuse("Select an available strike before choosing its direction.");
        const engine::SlotControls& s = c.controls.slots[*slot];
        // 0 is refused as a direction because the fire check reads it as not chosen.
        const bool ok = (direction->direction == -1 || direction->direction == 1) && c.weapons[held].commands.strike &&
                        reads::stock(c, *slot / 8, held) != 0 && phase_one && s.shot_phase == 0;
        if (!ok) return refuse("Choose left or right during an available horizontal strike's aiming phase.");
        return submit_classic_command(command, std::nullopt);
    }
    if (const auto* variant = std::get_if<action::GirderVariant>(&command)) {
        if (!slot) return refuse("There is no active Girder owner.");
        if (!armed) return refuse("Select an available Girder before choosing its variant.");
        const engine::SlotControls& s = c.controls.slots[*slot];
        // Uses the same placement test as admit_target_input, so variant and target lock together.
        // Variants run from 0 to 17.
        const bool ok = c.weapons[held].weapon_number == reads::kGirder && s.terrain_tool.phase == 0 &&
                        !s.terrain_tool.girder.present && reads::stock(c, *slot / 8, held) != 0 &&
                        variant->variant <= 17 && phase_one;
        if (!ok) return refuse("Choose a Girder size and orientation during its aiming phase.");
        return submit_classic_command(command, std::nullopt);
    }
    if (std::holds_alternative<action::Bounce>(command)) {
        if (!slot) return refuse("There is no active bounce-choice owner.");
        if (!armed) return refuse("Select an available weapon before choosing bounce.");
        if (!reads::occupied(c, *slot)) return refuse("The bounce-choice owner is unavailable.");
        const engine::SlotControls& s = c.controls.slots[*slot];
        // Bounce can change only before launch, in poses 101 to 105, while the kelbo is alive and
        // not busy.
        const bool ok = phase_one && controls::offers_bounce(c.weapons[held]) &&
                        reads::stock(c, *slot / 8, held) != 0 && !s.launch_pending &&
                        reads::pose_in(c, *slot, 101, 105) && !busy(s) && reads::alive(c, *slot);
        if (!ok) return refuse("Choose bounce before launch with an available variable-bounce weapon.");
        if (change_pending()) return refuse("Wait for the pending weapon or action change before choosing bounce.");
        return submit_classic_command(command, std::nullopt);
    }
    if (std::holds_alternative<action::Fire>(command)) {
        // A local match between turns submits Fire unchecked; a network-controlled one runs the
        // check in either case.
        if (network_controlled_ || !between_turns()) KX_TRY(check_fire_admission());
        return submit_classic_command(command, std::nullopt);
    }
    if (std::holds_alternative<action::SurrenderTeam>(command)) {
        if (!owner || !slot) return refuse("There is no active team to surrender.");
        const std::uint8_t phase = reads::phase(c);
        // Surrender stays open during the retreat, unlike the aiming choices above, which need the
        // active phase.
        if ((phase != sim::turn_phase::kActive && phase != sim::turn_phase::kRetreat) || !reads::alive(c, *slot))
            return refuse("Only the actual living turn owner can surrender its team.");
        const bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const AcceptedMatchCommand& q) {
            return std::holds_alternative<action::SurrenderTeam>(q.command) && q.owner == input_owner_;
        });
        // A repeated surrender by the same input owner reports success without queueing again, so
        // it takes no further capacity.
        if (queued) return {};
        return submit_classic_command(command, std::nullopt);
    }
    if (std::holds_alternative<action::ManualSelection>(command)) {
        if (!manual_kelbo_selection_available())
            return refuse("Select a kelbo before movement or action, while the manual selection window is open.");
        return submit_classic_command(command, std::nullopt);
    }
    // Other commands, Input and SkipTurn among them, have passed just the pause test by this
    // point.
    return submit_classic_command(command, std::nullopt);
}

}  // namespace kx::client::hotseat_match::runtime
