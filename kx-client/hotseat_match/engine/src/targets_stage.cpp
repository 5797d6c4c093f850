// The targets and controls stage of the command dispatch.
#include "kx/client/hotseat_match/engine/targets_stage.hpp"

#include "kx/client/hotseat_match/engine/tick.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace kind = command_kind;

// This and the next constant index movement.words, which begins at actor word 418: 419 - 418 = 1
// and 445 - 418 = 27.
constexpr std::size_t kToolEnableWord = 1;  // actor word 419
constexpr std::size_t kHoldGuard = 27;      // actor word 445
constexpr std::uint8_t kNuclearBomb = 47;

std::unexpected<MovementSessionError> invalid(std::string_view subject) {
    return std::unexpected(MovementSessionError::bounds(subject));
}

// The slot must be occupied, its binding marked present in the lowest bit, and its health above
// zero.
bool alive(const sim::PreparedControl& c) {
    return !c.empty() && (c.binding_present & 1u) != 0 && c.binding.health > 0;
}

// Team and kelbo numbers count from 1. They are range-checked before actor_slot turns them into a
// slot, so a turn without a valid active kelbo matches no slot.
bool is_active_kelbo(const TurnState& turn, std::size_t slot) {
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6 || turn.active_kelbo < 1 ||
        turn.active_kelbo > 8)
        return false;
    return sim::actor_slot(turn.active_team, turn.active_kelbo) == slot;
}

// Widens the activity box to take in the actor's current position.
void extend_activity(TickWork& work, const sim::PreparedControl& actor) {
    work.state.activity.box.extend(static_cast<std::int32_t>(actor.movement.words[W::kX]),
                                   static_cast<std::int32_t>(actor.movement.words[W::kY]));
}

// Step 2: the notice of the controls, to the ring while it has room and to
// the tick's list always.
void post_notice(TickWork& work, std::size_t slot, const ControlsNotice& notice) {
    RootHud& hud = work.state.root_hud;
    // Each team owns eight slots, so slot 10 gives team index 1. The caption stores the team
    // counted from 1, here 2, while the tick's list keeps the index counted from 0.
    const auto team_index = static_cast<std::uint32_t>(slot / 8);
    if (!hud.ring_full()) {
        RootCaption& caption = hud.captions[hud.write_index];
        // The ring entry is reused, so it is cleared before the new fields are set.
        caption = RootCaption{};
        caption.tag = RootCaption::kAnnouncement;
        caption.team = team_index + 1;
        caption.words[0] = notice.value;
        // Word 0 holds the notice value, so the data starts at word 1.
        for (std::size_t i = 0; i < notice.data.size(); ++i) caption.words[1 + i] = notice.data[i];
        caption.style = kControlsNoticeStyle;
        hud.write_index = (hud.write_index + 1) % RootHud::kRing;
    }
    work.context.notices.push_back(ControlsNoticeEntry{team_index, notice.value, notice.data});
}

// Step 3: a computer player's target for its active kelbo.
std::expected<void, MovementSessionError> computer_target(StageCommand& stage) {
    TickWork& work = stage.work;
    const MatchCommand& c = stage.command;
    const auto a = static_cast<std::size_t>(c.slot);
    if (a >= sim::kActorSlots || work.actors.slots[a].empty()) return invalid("match actor slot");
    const TurnState& turn = work.state.turn;
    const bool running = turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat;
    if (!running || !is_active_kelbo(turn, a) || !alive(work.actors.slots[a])) return {};
    if (!stage.computer) return invalid("CPU target input origin");
    const sim::PreparedControl& actor = work.actors.slots[a];
    // Recorded before the identity and guard checks, so the action is noted even when the target
    // is then ignored.
    note_match_action(work.controls, actor, c, a);
    const auto& words = actor.movement.words;
    // Both identity words must match the actor now in the slot, so a command meant for another
    // kelbo changes nothing. The hold guard must be clear and the tool enabled as well.
    if (c.payload[0] != words[W::kIdentity1] || c.payload[1] != words[W::kIdentity2] || words[kHoldGuard] != 0 ||
        words[kToolEnableWord] == 0)
        return {};
    // Reached only by commands that passed the checks above; for ignored ones this word is not
    // looked at.
    if (c.payload[4] != 0) return invalid("unrecovered CPU411 fourth word");
    SlotControls& controls = work.controls.slots[a];
    const auto [x, y] = unpack_target_point(c.payload[2]);
    controls.target = TargetChoice{true, x, y};
    controls.strike_direction = static_cast<std::int32_t>(c.payload[3]);
    if (work.actors.slots[a].empty()) return invalid("match actor slot");
    extend_activity(work, work.actors.slots[a]);
    return {};
}

// Step 4: the active kelbo's own target and what a new selection shows.
std::expected<void, MovementSessionError> own_target_and_selection(StageCommand& stage) {
    TickWork& work = stage.work;
    const MatchCommand& c = stage.command;
    const auto a = static_cast<std::size_t>(c.slot);
    if (c.kind == kind::kTarget && (a >= sim::kActorSlots || work.actors.slots[a].empty()))
        return invalid("match actor slot");
    if (!stage.active || a >= sim::kActorSlots) return {};
    SlotControls& controls = work.controls.slots[a];
    const auto& weapons = work.core.weapons;
    // Proves that the descriptor is a valid index into weapons. The sign is tested first because a
    // negative value would become huge in the cast.
    const bool selected = controls.current_selection && controls.descriptor >= 0 &&
                          static_cast<std::size_t>(controls.descriptor) < weapons.size();
    if (c.kind == kind::kTarget && selected && controls.target.present) {
        const auto& words = work.actors.slots[a].movement.words;
        // Activity grows only when the stored target equals the point in this command, so a target
        // that was not taken over leaves the box alone.
        const bool point = controls.target.x == static_cast<std::int32_t>(c.payload[0]) &&
                           controls.target.y == static_cast<std::int32_t>(c.payload[1]);
        if (point && words[kHoldGuard] == 0 && words[kToolEnableWord] != 0 && words[W::kIdentity2] == a % 8 + 1)
            extend_activity(work, work.actors.slots[a]);
    }
    // From here on, only an actor with mobility in this tick can change what it shows.
    if (!work.context.actor_steps.mobility[a]) return {};
    if ((c.kind != kind::kSelectCapability && c.kind != kind::kInventoryChange) || !selected) return {};
    const auto capability = static_cast<std::size_t>(controls.descriptor);
    const PreparedWeaponRecord& weapon = weapons[capability];
    // Weapons with a terrain tool, and the one numbered kNuclearBomb, leave the shown animal as it
    // was.
    if (weapon.commands.terrain_tool < 0 && weapon.weapon_number != kNuclearBomb) {
        const auto& stock = work.controls.teams[a / 8].stock;
        // A capability beyond the end of the stock list counts as in stock. A listed stock of zero
        // shows 0 instead of the weapon number.
        const bool in_stock = capability >= stock.size() || stock[capability] != 0;
        controls.animal[0] = in_stock ? weapon.weapon_number : 0;
    }
    return {};
}

}  // namespace

// The low half is x and the high half is y, both whole pixels moved into 16.16. For 0x00640032, x
// is 50 pixels (0x320000) and y is 100 pixels (0x640000). A half of 0x8000 or more comes out
// negative, so 0xFFFF means -1.
std::pair<std::int32_t, std::int32_t> unpack_target_point(std::uint32_t packed) {
    return {static_cast<std::int32_t>((packed & 0xFFFFu) << 16), static_cast<std::int32_t>(packed & 0xFFFF0000u)};
}

// Acts on input commands alone; other kinds change nothing here and get a default notice. A failed
// input step is returned with the slot it belongs to.
std::expected<ControlsNotice, MovementSessionError> PlayerControls::apply_match_controls(StageCommand& stage) {
    const MatchCommand& c = stage.command;
    if (c.kind == kind::kInput) {
        auto& control = stage.work.actors.slots[c.slot];
        if (auto r = sim::apply_input(control, c.payload[0]); !r)
            return std::unexpected(
                MovementSessionError{MovementSessionError::Actor{static_cast<std::size_t>(c.slot), r.error()}});
    }
    return ControlsNotice{};
}

// A computer target bypasses the player controls and posts no notice; other commands go through
// them first. Both paths end in own_target_and_selection, which must come last because it reads
// the controls these steps may change. An error in the first part skips it.
std::expected<void, MovementSessionError> apply_targets_and_controls(StageCommand& stage, PlayerControls& controls) {
    const MatchCommand& c = stage.command;
    if (c.kind == kind::kCpuTarget) {
        if (auto r = computer_target(stage); !r) return r;
    } else {
        auto notice = controls.apply_match_controls(stage);
        if (!notice) return std::unexpected(notice.error());
        if (notice->value != ControlsNotice::kNone) post_notice(stage.work, static_cast<std::size_t>(c.slot), *notice);
    }
    return own_target_and_selection(stage);
}

}  // namespace kx::client::hotseat_match::engine
