// The tool stage of the command dispatch: a command of a kelbo with a
// selection goes to what it holds or hangs from (a weapon dropped while
// hanging, the rope, the Bungee, the Parachute, the Teleport) before the
// weapon stage sees it.
#include "kx/client/hotseat_match/engine/core/tool_commands.hpp"

#include <algorithm>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/tools/attached_tools.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/roster.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace kind = command_kind;

// Compared with the first payload word of journalled requests in use_ended_since().
constexpr std::uint32_t kWeaponUseEnd = 1061;
// This is a weapon_number, not a tool_kind. The tool kind that installed_tool_kind() gives for
// mode 111 is also 32, but the two are read from different fields of the record.
constexpr std::uint8_t kTeleportWeapon = 32;
constexpr std::uint32_t kTeleportAimPose = 309;
// An alias, so the tool stage and precheck_teleport_target() refuse a target with the same text.
constexpr std::string_view kTeleportRefused = kTeleportTargetRefused;

namespace subject {
constexpr std::string_view kPlacedInput = "placed attached input";
constexpr std::string_view kRopeInput = "rope normal input";
constexpr std::string_view kMobilityInput = "mobility normal input";
}  // namespace subject

// The tool a kelbo's state installs (the Bungee, the Parachute, the
// Teleport), else the selected one's; none when a state's tool has no
// capability in the match.
std::optional<std::int32_t> installed_tool_kind(std::uint32_t mode, const PreparedWeaponRecord& selected,
                                                std::span<const PreparedWeaponRecord> weapons) {
    // The mode wins over the selection: in mode 121 with a tool_kind 29 weapon selected the result
    // is 30, provided some record in `weapons` has tool_kind 30. In other modes the selected kind
    // is returned as it is, which may be negative, so callers test for that.
    std::int32_t tool = selected.tool_kind;
    if (mode == 121)
        tool = 30;
    else if (mode == 122)
        tool = 31;
    else if (mode == 111)
        tool = 32;
    // The search is needed only when the mode changed the kind; otherwise the selected record
    // already provides it.
    if (tool != selected.tool_kind && std::none_of(weapons.begin(), weapons.end(),
                                                   [&](const PreparedWeaponRecord& r) { return r.tool_kind == tool; }))
        return std::nullopt;
    return tool;
}

// Whether the slot may take (x, y) as its Teleport target: the active turn,
// no shot under way, stock left and a point the world check keeps.
bool teleport_target_admitted(const MatchState& state, const MatchControls& controls, const TerrainPlanes& terrain,
                              std::size_t slot, std::int32_t x, std::int32_t y) {
    // The slot is used as an index without a check here, so both callers test it against
    // kActorSlots first.
    const SlotControls& s = controls.slots[slot];
    const auto& stock = controls.teams[slot / 8].stock;
    // Only a stock entry of zero refuses. A negative descriptor, or one past the end of the stock,
    // counts as stocked; the sign test comes first so that the cast never sees a negative number.
    const bool stocked = s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= stock.size() ||
                         stock[static_cast<std::size_t>(s.descriptor)] != 0;
    // A point that comes back changed in either coordinate is refused, so a stored target is
    // exactly the one the command named.
    const auto admitted = admit_target_position(x, y, terrain);
    return state.turn.phase == sim::turn_phase::kActive && s.shot_phase == 0 && stocked && admitted &&
           admitted->x == x && admitted->y == y;
}

// Handles one command of one slot. A result of false passes the command on, true takes it even
// when nothing happened, and an error fails it. run() must come first, since it sets the selected
// record and the mode that the other methods read.
class ToolStage {
public:
    // Only references and pointers are kept, so the stage, the flow and the poses must outlive
    // this object.
    ToolStage(StageCommand& stage, TurnFlow& flow, const MatchPoses& poses, AttachedLaunchServices* launch,
              const ProjectileServices* projectiles)
        : stage_(stage),
          work_(stage.work),
          flow_(flow),
          poses_(poses),
          launch_(launch),
          slot_(static_cast<std::size_t>(stage.command.slot)),
          projectiles_(projectiles) {}

    HandledResult run() {
        const auto descriptor = work_.controls.slots[slot_].descriptor;
        // No valid selection means no tool can act, and the command is passed on. Later methods
        // rely on this check when they dereference selected_ or cast the descriptor.
        if (descriptor < 0 || static_cast<std::size_t>(descriptor) >= work_.core.weapons.size()) return false;
        selected_ = &work_.core.weapons[static_cast<std::size_t>(descriptor)];
        // The mode is taken from the stage's snapshot and not read again, so changes made while
        // the command runs do not move it to another branch. Code that needs the present mode
        // calls working_mode().
        mode_ = stage_.snapshot.movement.words[W::kMode];
        const std::uint8_t k = stage_.command.kind;
        // This takes fire presses in modes 120 to 122 before the rope and the installed tools, so
        // by_kind() sees a press in mode 121 or 122 only when placed_state is 2.
        if (k == kind::kFirePressed && hanging(mode_) && selected_->commands.placed_state != 2) return hanging_drop();
        if (stage_.active && (mode_ == kRopeReleasedMode || mode_ == kRopeHangMode || selected_->rope)) {
            auto handled = rope();
            // Both an error and a taken command end here; only a command the rope declined goes on
            // to the installed tool.
            if (!handled || *handled) return handled;
        }
        return installed_tool();
    }

private:
    static bool hanging(std::uint32_t m) { return m >= 120 && m <= 122; }
    std::uint32_t working_mode() const { return work_.actors.slots[slot_].movement.words[W::kMode]; }
    bool phase_one() const { return work_.state.turn.phase == sim::turn_phase::kActive; }
    // Needs a descriptor that is not negative, which run() has already made sure of.
    bool stocked() const {
        const auto& stock = work_.controls.teams[slot_ / 8].stock;
        const std::int32_t d = work_.controls.slots[slot_].descriptor;
        return static_cast<std::size_t>(d) >= stock.size() || stock[static_cast<std::size_t>(d)] != 0;
    }
    RopeWork rope_work() { return RopeWork{flow_, poses_, nullptr, launch_, nullptr, projectiles_}; }

    // The full text is parked in the tick context's error slot, because the returned error carries
    // only the bounds name. tick_match() hands the slot to convert_step_error() together with the
    // step's error.
    HandledResult fail(std::string text, std::string_view name) {
        work_.context.error_slot.park(std::move(text));
        return std::unexpected(MovementSessionError::bounds(name));
    }

    // Whether a request 1061 for the slot was appended from `from` on, and
    // with which last word.
    std::optional<std::uint32_t> use_ended_since(std::size_t from) const {
        // Callers pass the request count from before their own work, so an ending the same slot
        // journalled earlier in the tick is not counted again. The first match decides the
        // returned word.
        const auto& requests = work_.journal.requests;
        for (std::size_t i = from; i < requests.size(); ++i)
            if (requests[i].owner == slot_ && requests[i].payload[0] == kWeaponUseEnd) return requests[i].payload[3];
        return std::nullopt;
    }

    // 1. A weapon used while hanging: the rope's drop of a placed weapon.
    HandledResult hanging_drop() {
        // A press that may not act is still taken, so the weapon stage does not fire the weapon
        // instead.
        if (!stage_.active || !phase_one() || !stocked()) return true;
        const std::size_t before = work_.journal.requests.size();
        RopeWork rope = rope_work();
        if (auto r = drop_attached_weapon(rope, slot_); !r) return fail(std::move(r.error()), subject::kPlacedInput);
        if (use_ended_since(before)) work_.context.action_complete = true;
        return true;
    }

    // 2. The rope of the active kelbo.
    HandledResult rope() {
        const sim::TurnState& turn = work_.state.turn;
        const auto active = turn.active();
        const sim::PreparedControl& c = work_.actors.slots[slot_];
        // Health is compared as a signed number, so a stored 0xFFFFFFFF reads as -1 and keeps the
        // rope from being tried.
        const bool tried = active && sim::actor_slot(active->team, active->kelbo) == slot_ &&
                           (turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat) &&
                           c.binding_present == 1 && static_cast<std::int32_t>(c.binding.health) > 0;
        if (!tried) return false;
        // Counted ahead of both drains, so an ending appended by either of them or by the dispatch
        // is noticed.
        const std::size_t before = work_.journal.requests.size();
        if (auto r = drain_actor_requests_checked(work_.journal, work_.actors); !r)
            return fail(std::move(r.error()), subject::kRopeInput);
        RopeWork rope = rope_work();
        auto handled = dispatch_rope_command(rope, stage_.command, RopeCommandView{mode_, slot_, phase_one()});
        if (!handled) return fail(std::move(handled.error()), subject::kRopeInput);
        // This drain runs even when the rope declined the command, before it is passed on.
        if (auto r = drain_actor_requests_checked(work_.journal, work_.actors); !r)
            return fail(std::move(r.error()), subject::kRopeInput);
        if (!*handled) return false;
        if (use_ended_since(before)) work_.context.action_complete = true;
        return true;
    }

    // 3. The installed tools: the Bungee, the Parachute and the Teleport.
    HandledResult installed_tool() {
        const auto installed = installed_tool_kind(mode_, *selected_, work_.core.weapons);
        if (!installed) return false;
        const std::int32_t tool = *installed;
        // tool_record_ supplies the retreat time in mobility_context(). It is the selected record
        // unless the mode installs another tool, in which case it is the first record with that
        // kind.
        tool_record_ = selected_;
        if (tool != selected_->tool_kind) {
            const auto& weapons = work_.core.weapons;
            const auto found = std::find_if(weapons.begin(), weapons.end(),
                                            [&](const PreparedWeaponRecord& r) { return r.tool_kind == tool; });
            if (found == weapons.end()) return false;
            tool_record_ = &*found;
        }
        tool_ = tool;
        // Kind 29 is left to rope(). With a kind 29 weapon selected in mode 121, however, the tool
        // is 30 and the command goes on to by_kind().
        if (tool < 0 || !stage_.active || tool == 29) return false;
        // Must precede by_kind(), whose branches index the actor table with this slot.
        if (slot_ >= sim::kActorSlots || work_.actors.slots[slot_].empty())
            return fail(sim::to_string(MovementSessionError::bounds("match actor slot")), subject::kMobilityInput);
        const std::size_t before = work_.journal.requests.size();
        auto handled = by_kind();
        if (!handled) return fail(std::move(handled.error()), subject::kMobilityInput);
        if (!*handled) return false;
        // An ending whose last word is 30 or 31 leaves action_complete alone; a last word of 32,
        // for example, sets it.
        if (auto last = use_ended_since(before); last && *last != 30 && *last != 31)
            work_.context.action_complete = true;
        return true;
    }

    // Errors here are plain text, which installed_tool() parks through fail(). False lets the
    // command go on to the next stage.
    std::expected<bool, std::string> by_kind() {
        const MatchCommand& c = stage_.command;
        // When this is true the mode must be 111, 121 or 122, because in other modes the tool
        // would be 29 and installed_tool() would have returned already.
        const bool rope_selected = selected_->tool_kind == 29;
        switch (c.kind) {
            case kind::kSelectCapability:
            case kind::kInventoryChange: return false;  // no mobility tool is in use
            case kind::kTarget: {
                if (selected_->weapon_number != kTeleportWeapon) return false;
                const auto x = static_cast<std::int32_t>(c.payload[0]);
                const auto y = static_cast<std::int32_t>(c.payload[1]);
                // A bad target is an error, not a declined command, and the slot's earlier target
                // stays as it was.
                if (!teleport_target_admitted(work_.state, work_.controls, work_.core.terrain, slot_, x, y))
                    return std::unexpected(std::string(kTeleportRefused));
                work_.controls.slots[slot_].target = TargetChoice{true, x, y};
                return true;
            }
            case kind::kInput: return release(c.payload[0]);
            case kind::kFirePressed: {
                if (!phase_one() || !stocked()) return true;
                // Mode 120 is left out here and goes on to the checks below. When the hanging fire
                // reports no attached action, the press is passed on.
                if (hanging(mode_) && mode_ != 120) {
                    NormalMobilityContext context = mobility_context();
                    auto code = dispatch_hanging_fire(context, AttachedUseServices{launch_, projectiles_}, tools_);
                    if (!code) return std::unexpected(std::move(code.error()));
                    return *code != kNoAttachedAction;
                }
                if (rope_selected) return false;
                NormalMobilityContext context = mobility_context();
                // Only failure matters here; the value inside the result is not read, and the
                // press is taken either way.
                auto handled = mobility_command(context);
                if (!handled) return std::unexpected(std::move(handled.error()));
                return true;
            }
            case kind::kFireReleased:
                if (rope_selected) return mode_ == 111 || mode_ == 121 || mode_ == 122;
                return true;
            case kind::kAim: return aim_flags(rope_selected);
            default: return false;
        }
    }

    // The release codes while hanging on the Bungee (1029: state 114) or the
    // Parachute (state 101); 1030 is taken without effect.
    std::expected<bool, std::string> release(std::uint32_t code) {
        if (code != 1029 && code != 1030) return false;
        // Outside modes 121 and 122 the command is declined, but the requests are still drained
        // first.
        if (mode_ != 121 && mode_ != 122) {
            KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
            return false;
        }
        if (code == 1030) {
            KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
            return true;
        }
        sim::PreparedControl& k = work_.actors.slots[slot_];
        // Only the low byte of walk_lock counts: 0x100 does not block the release, while 0x01 does
        // if further[0] is zero. A blocked release is taken without a change of state.
        if ((k.walk_lock & 0xFFu) != 0 && k.further[0] == 0) {
            KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
            return true;
        }
        // Written before the copy is made, so the copy that later replaces the record carries it
        // too.
        k.movement.words[W::kAirFallDamage] = work_.actors.shared[sim::shared_word::kMatchFlags] & 0xFFu;
        const std::uint32_t state = mode_ == 121 ? 114 : 101;
        // The pose is entered on a copy, so a failed entry leaves no half-changed pose in the
        // slot.
        sim::PreparedControl copy = k;
        if (auto r = sim::enter_match_pose_inner(copy, state, false, {}, sim::MatchPoseContext{}); !r)
            return std::unexpected(sim::to_string(r.error()));
        k = copy;
        KX_TRY(drain_actor_requests_checked(work_.journal, work_.actors));
        return true;
    }

    // Only the lowest bit of each payload word is read, so a word of 2 counts as not pressed.
    std::expected<bool, std::string> aim_flags(bool rope_selected) {
        const MatchCommand& c = stage_.command;
        const bool up = (c.payload[0] & 1u) != 0;
        const bool down = (c.payload[1] & 1u) != 0;
        sim::PreparedControl& k = work_.actors.slots[slot_];
        // The working table is read here, not the snapshot, because the inputs are written to the
        // record as it stands now.
        const std::uint32_t m = working_mode();
        if (hanging(m)) {
            // A pressed flag stores 1 and an unpressed one keeps the stored value, so this call
            // does not clear an input. With payload (1, 0), input_1025 becomes 1 and input_1026
            // stays as it was; the other two are written back unchanged.
            KX_TRY(write_rope_inputs(
                work_.actors, slot_,
                {up ? 1u : k.input_1025, down ? 1u : k.input_1026, k.movement.words[W::kInput1023], k.input_1024}));
            return true;
        }
        if (rope_selected) return false;
        // Exactly one direction must be pressed; both or neither decline the command, as does a
        // mode outside 101 to 103.
        if (selected_->weapon_number == kTeleportWeapon && up != down && m >= 101 && m <= 103 && phase_one()) {
            auto pose = poses_.pose(kTeleportAimPose);
            if (!pose) return std::unexpected(std::move(pose.error()));
            sim::PreparedControl copy = k;
            if (auto r = sim::enter_match_pose_inner(copy, 103, true, std::span(&*pose, 1), std::nullopt); !r)
                return std::unexpected(sim::to_string(r.error()));
            k = copy;
            return true;
        }
        return false;
    }

    // Call only after installed_tool() has set tool_ and tool_record_, since the record pointer is
    // null before that. The retreat time belongs to the installed tool, which may differ from the
    // selected weapon.
    NormalMobilityContext mobility_context() {
        return NormalMobilityContext(flow_, poses_, nullptr, slot_, static_cast<std::uint32_t>(tool_),
                                     tool_record_->retreat_time);
    }

    StageCommand& stage_;
    TickWork& work_;
    TurnFlow& flow_;
    const MatchPoses& poses_;
    AttachedLaunchServices* launch_;
    // Eight slots make a team, so slot 19 is team 3, kelbo 4, and slot_ / 8 gives the team's
    // index, 2.
    std::size_t slot_;
    // Points into the match's weapon list, which must not be resized while this object is in use.
    const PreparedWeaponRecord* selected_ = nullptr;
    const PreparedWeaponRecord* tool_record_ = nullptr;
    std::int32_t tool_ = -1;
    std::uint32_t mode_ = 0;
    const ProjectileServices* projectiles_;
    AttachedToolHosts tools_;
};

}  // namespace

// Follows the tool stage's own conditions for a target command, but on the match's current actor
// table. Where that stage would not get as far as judging the target, this returns success and
// leaves the command to others. A condition changed in one place must be changed in the other.
std::expected<void, std::string> precheck_teleport_target(const MatchCore& core, const MatchCommand& command) {
    // The range check has to come first, since the slot indexes several tables below.
    if (command.kind != kind::kTarget || command.slot >= sim::kActorSlots) return {};
    const std::size_t slot = static_cast<std::size_t>(command.slot);
    const sim::PreparedControl& c = core.actors->slots[slot];
    const SlotControls& s = core.controls.slots[slot];
    // The tool stage sees only a kelbo with a selection.
    if (c.empty() || !s.current_selection || s.descriptor < 0 ||
        static_cast<std::size_t>(s.descriptor) >= core.weapons.size())
        return {};
    const PreparedWeaponRecord& selected = core.weapons[static_cast<std::size_t>(s.descriptor)];
    if (selected.weapon_number != kTeleportWeapon) return {};
    // Only the turn's active, living kelbo reaches the installed tool.
    const auto active = core.state.turn.active();
    if (!active || sim::actor_slot(active->team, active->kelbo) != slot || (c.binding_present & 1u) == 0 ||
        c.binding.health == 0)
        return {};
    const auto installed = installed_tool_kind(c.movement.words[W::kMode], selected, core.weapons);
    if (!installed || *installed < 0 || *installed == 29) return {};
    // The payload words are reinterpreted as signed, so 0xFFFFFFFF is tested as coordinate -1,
    // just as by_kind() reads it.
    if (!teleport_target_admitted(core.state, core.controls, core.terrain, slot,
                                  static_cast<std::int32_t>(command.payload[0]),
                                  static_cast<std::int32_t>(command.payload[1])))
        return std::unexpected(std::string(kTeleportTargetRefused));
    return {};
}

// The flow is a local that ToolStage refers to, which is sound because run() finishes before it
// goes out of scope. poses_ is dereferenced without a test and must be set beforehand.
HandledResult EngineCommandStages::tool_commands(StageCommand& stage) {
    TurnFlow flow{stage.work, captions_, hooks_, buffer_};
    return ToolStage(stage, flow, *poses_, launch_, projectiles_).run();
}

// The target check runs only on a command that passed the general one, and the first error is the
// one returned.
std::expected<void, std::string> precheck_tick_command(const MatchCore& core, const MatchCommand& command) {
    if (auto r = precheck_match_command(command); !r) return r;
    return precheck_teleport_target(core, command);
}

}  // namespace kx::client::hotseat_match::engine
