// The player controls over the engine's controls state. The engine keeps
// the controls' words under its own names: the held weapon is the slot's
// selection (`current_selection`, `descriptor`), the action record is the
// animal record (word 0 the action code, 1 the quantity, 3 the uses
// started, 4 the actions left, 5 the flag word), the team's current weapon
// is its remembered entry and the busy records are the firearm, melee,
// terrain-tool and mobility records.
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"

#include <algorithm>
#include <array>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/actors/inventory_menu.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_step.hpp"

namespace kx::client::hotseat_match::controls {
namespace {

using engine::bounds_failure;
using engine::MatchCommand;
using engine::SlotControls;
using engine::WeaponControlProfile;
using sim::MovementSessionError;
using W = sim::KelboMovementWords;
namespace kind = engine::command_kind;

constexpr std::size_t kActionCode = 0;
constexpr std::size_t kQuantity = 1;
constexpr std::size_t kUsesStarted = 3;
constexpr std::size_t kActionsLeft = 4;
constexpr std::size_t kFlagWord = 5;
constexpr std::size_t kActiveControlWord = 1;  // actor word 419
// Aim runs from 0 to 0x10000 and kLevel is its midpoint. The aim keys move it in steps of 512, so
// the full range is 128 steps.
constexpr std::uint32_t kMaxAim = 0x10000;
constexpr std::uint32_t kLevel = 0x8000;
constexpr std::uint8_t kGirder = 27;
constexpr std::uint8_t kNuclearBomb = 47;
constexpr std::uint32_t kThrowSprite = 135;
constexpr std::uint32_t kReleaseMessage = 26;
// The phase a finished use leaves in the terrain tool's record.
constexpr std::uint8_t kToolFinished = 5;

// Both ends belong to the range: in(m, 101, 103) accepts 101, 102 and 103.
bool in(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// Health is read as a signed number, so a word such as 0xFFFFFFFF counts as -1 and the kelbo is
// dead, where an unsigned test would call it alive.
bool alive(const sim::PreparedControl& c) {
    return !c.empty() && (c.binding_present & 1u) != 0 && static_cast<std::int32_t>(c.binding.health) >= 1;
}

std::uint32_t movement_mode(const sim::PreparedControl& c) { return c.movement.words[W::kMode]; }

// The busy words of an actor, in the order the controls test them: the
// two speeds, the water word, the further motion and gravity.
bool busy_clear(const sim::PreparedControl& c, std::size_t count) {
    // Callers pass a prefix length, so the order matters: 2 tests the two speeds, 3 adds the water
    // word and 5 tests the whole list. Inserting a word in the middle would silently change what
    // the shorter tests cover.
    constexpr std::array<std::size_t, 5> kWords{W::kVx, W::kVy, W::kInWater, W::kFurtherMotion, W::kGravityActing};
    for (std::size_t i = 0; i < count; ++i)
        if (c.movement.words[kWords[i]] != 0) return false;
    return true;
}

// No weapon, melee, tool or mobility use is under way.
bool records_free(const SlotControls& s) {
    // Three records must be at phase 0, while mobility blocks on phase 2 alone. A tool left at
    // kToolFinished by finish_use_records is therefore not free here until
    // reset_team_turn_controls assigns a fresh record.
    return s.firearm.phase == 0 && s.melee.phase == 0 && s.terrain_tool.phase == 0 && s.mobility.phase != 2;
}

// Team and kelbo are one-based and are checked before they are turned into a slot. Elsewhere the
// slot is split again as slot / 8 for the zero-based team and slot % 8 + 1 for the kelbo, so slot
// 10 is kelbo 3 of team 2.
std::optional<std::size_t> acting_slot(const sim::TurnState& turn) {
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_team > 6 || turn.active_kelbo < 1 ||
        turn.active_kelbo > 8)
        return std::nullopt;
    return sim::actor_slot(turn.active_team, turn.active_kelbo);
}

// Stock belongs to the team, so all eight slots of a team read the same table. A position past its
// end counts as out of stock. The count is signed, and a negative one passes the callers' tests
// for stock != 0.
std::int32_t stock_of(const MatchControls& controls, std::size_t slot, std::size_t position) {
    const auto& stock = controls.teams[slot / 8].stock;
    return position < stock.size() ? stock[position] : 0;
}

// The held weapon's position, when the slot is armed with a listed one.
std::optional<std::size_t> held_position(const TickWork& work, std::size_t slot) {
    // The sign is tested before the cast, because a descriptor of -1 would become a huge index. A
    // selection that points outside the weapon list counts as unarmed here and is not an error.
    const SlotControls& s = work.controls.slots[slot];
    if (!s.current_selection || s.descriptor < 0) return std::nullopt;
    const auto position = static_cast<std::size_t>(s.descriptor);
    if (position >= work.core.weapons.size()) return std::nullopt;
    return position;
}

// fire() refuses these weapons until world_target() has stored a point for the slot.
bool needs_target(std::uint8_t weapon) { return weapon == 2 || weapon == 4 || weapon == 8 || weapon == 48; }

// For these weapons select_weapon lowers the chosen quantity to what the team has left.
bool quantity_from_stock(std::uint8_t weapon) {
    switch (weapon) {
        case 2:
        case 4:
        case 8:
        case 22:
        case 27:
        case 32:
        case 36:
        case 44:
        case 48: return true;
        default: return false;
    }
}

// On release control() gives these weapons the kThrowSprite pose, while the others enter mode 106
// without a sprite of their own.
bool throwing_weapon(std::uint8_t weapon) {
    return (weapon >= 5 && weapon <= 8) || weapon == 33 || weapon == 34 || weapon == 37;
}

// The returned error names just the item, so the detailed text is parked in the error slot
// beforehand. Returning bounds_failure directly would lose that text.
[[nodiscard]] std::unexpected<MovementSessionError> missing(TickWork& work, std::string text, std::string_view item) {
    work.context.error_slot.park(std::move(text));
    return bounds_failure(item);
}

[[nodiscard]] ControlsResult enter_pose(TickWork& work, std::size_t slot, std::uint32_t mode,
                                        std::span<const sim::PoseRecord> poses = {}) {
    return engine::actor_enter_match_pose(work.actors, slot, engine::MatchPoseRequest{mode, false, poses});
}

// The kelbo's idle pose, then pose 101 with it.
[[nodiscard]] ControlsResult enter_idle(TickWork& work, const MatchPoses& poses, std::size_t slot) {
    // The choice of idle pose takes the surrender flags of all six teams, not just the kelbo's
    // own, so they are gathered here in team order.
    std::array<std::uint32_t, 6> flags{};
    for (std::size_t t = 0; t < flags.size(); ++t) flags[t] = work.controls.teams[t].surrendered;
    auto idle = engine::enter_idle_pose(work.actors.slots[slot], flags, poses);
    if (!idle) return std::unexpected(idle.error());
    // At most two records are passed on, however many the idle choice returns, and an empty result
    // gives an empty span.
    const std::size_t n = std::min<std::size_t>(idle->size(), 2);
    return enter_pose(work, slot, 101, std::span(idle->data(), n));
}

// The aim copied into the kelbo's sprite frame unless the frame runs by itself.
void copy_aim_to_frame(sim::PreparedControl& actor, std::uint32_t aim) {
    sim::PoseRecord pose = sim::current_pose(actor.movement);
    if (pose.rate != 0) return;
    // The aim goes in unscaled: the frame's phase uses the same range, so 0x8000 shows the level
    // frame.
    pose.phase = aim;
    sim::set_current_pose(actor.movement, pose);
}

// A negative value means the weapon is no terrain tool. normalize_aim picks its rounding by this
// value first and by the weapon number second.
std::int32_t tool_id(const PreparedWeaponRecord& record) { return record.commands.terrain_tool; }

// The shared road of every command, from the dispatch or from the controls.
class CommandRoad {
public:
    // The road keeps references to everything but the origin and the slot, so the command, poses
    // and starts must outlive it. Both callers build it as a temporary and call run() at once. The
    // stage may be null, in which case fire() starts no firearm or melee use.
    CommandRoad(TickWork& work, const MatchPoses& poses, CloseWeaponStarts& starts, StageCommand* stage,
                const MatchCommand& command, Origin origin)
        : work_(work),
          poses_(poses),
          starts_(starts),
          stage_(stage),
          c_(command),
          origin_(origin),
          slot_(static_cast<std::size_t>(command.slot)) {}

    [[nodiscard]] std::expected<ControlsNotice, MovementSessionError> run() {
        // The range test must stand first, since actor() indexes the slots with the same number. A
        // bad slot is an error, while the refusals further down return an empty notice and change
        // nothing.
        if (c_.slot >= sim::kActorSlots || actor().empty()) return bounds_failure("match actor slot");
        const sim::TurnState& turn = work_.state.turn;
        const bool running = turn.phase == sim::turn_phase::kActive || turn.phase == sim::turn_phase::kRetreat;
        const auto acting = acting_slot(turn);
        // Commands count just for the living kelbo whose turn it is, during the active or the
        // retreat phase. Handlers that need the active phase test phase_one() themselves.
        if (!running || !acting || *acting != slot_ || !alive(actor())) return ControlsNotice{};
        const bool armed = held_position(work_, slot_).has_value();
        // held() and held_stock() dereference the held position without a test, so an unarmed slot
        // must be stopped here. The kinds listed are those whose handlers work without them. A new
        // kind may join the list if its handler does not call either.
        if (!armed && c_.kind != kind::kInput && c_.kind != kind::kSelectCapability &&
            c_.kind != kind::kInventoryChange && c_.kind != kind::kUtilityMarker && c_.kind != kind::kSkip &&
            c_.kind != kind::kSurrender)
            return ControlsNotice{};
        switch (c_.kind) {
            case kind::kInput: return movement_key();
            case kind::kSelectCapability: return select(static_cast<std::size_t>(c_.index));
            case kind::kInventoryChange: return weapon_step();
            case kind::kTarget: return with_nothing(world_target());
            case kind::kStrikeDirection: return with_nothing(strike_direction());
            case kind::kGirderVariant: return with_nothing(girder_variant());
            case kind::kAim:
            case kind::kAnalogueAim: return with_nothing(aim_keys());
            case kind::kFuseStep:
            case kind::kFuseSet:
            case kind::kSecondSetting:
            case kind::kSettingFlag: return setting();
            case kind::kFirePressed: return with_nothing(fire());
            case kind::kFireReleased: return with_nothing(start_prefire());
            case kind::kUtilityMarker: return with_nothing(cancel_aim());
            case kind::kSkip:
            case kind::kSurrender: return with_nothing(finish_action());
            default: return ControlsNotice{};
        }
    }

private:
    using Result = ControlsResult;

    sim::PreparedControl& actor() { return work_.actors.slots[slot_]; }
    SlotControls& controls() { return work_.controls.slots[slot_]; }
    bool phase_one() const { return work_.state.turn.phase == sim::turn_phase::kActive; }
    // Precondition: the slot is armed, which run() has established for the handlers that call
    // this.
    const PreparedWeaponRecord& held() { return work_.core.weapons[*held_position(work_, slot_)]; }
    std::int32_t held_stock() { return stock_of(work_.controls, slot_, *held_position(work_, slot_)); }
    bool shooting() { return controls().shot_phase != 0; }
    bool active_control() { return actor().movement.words[kActiveControlWord] != 0; }

    static std::expected<ControlsNotice, MovementSessionError> with_nothing(Result r) {
        if (!r) return std::unexpected(r.error());
        return ControlsNotice{};
    }

    // The caption is built from the controls as they stand now, so callers must store a new
    // setting before asking for it. With no action recorded the notice is empty.
    std::expected<ControlsNotice, MovementSessionError> caption() {
        auto found = apply_fuse_choice(work_.controls, work_.core.weapons, slot_);
        return found ? found->notice() : ControlsNotice{};
    }

    // Kind 0.
    std::expected<ControlsNotice, MovementSessionError> movement_key() {
        const std::uint32_t code = c_.payload[0];
        const std::uint32_t m = movement_mode(actor());
        // In modes 104 to 110 and in 113 the kelbo answers just to codes 1027 and 1028; other
        // codes are dropped without an error.
        if ((in(m, 104, 110) || m == 113) && code != 1027 && code != 1028) return ControlsNotice{};
        // For these four codes a kelbo in mode 103 is first put back into its idle pose with mode
        // 101, so that apply_input starts from there and not from the aiming pose.
        if (m == 103 && (code == 1023 || code == 1024 || code == 1029 || code == 1030))
            KX_TRY(enter_idle(work_, poses_, slot_));
        if (auto r = sim::apply_input(actor(), code); !r)
            return std::unexpected(MovementSessionError{MovementSessionError::Actor{slot_, r.error()}});
        return ControlsNotice{};
    }

    // Kind 1.
    std::expected<ControlsNotice, MovementSessionError> select(std::size_t position) {
        const auto& weapons = work_.core.weapons;
        if (position >= weapons.size()) return bounds_failure("selected match weapon");
        const PreparedWeaponRecord& weapon = weapons[position];
        const std::int32_t stock = stock_of(work_.controls, slot_, position);
        engine::TeamControls& team = work_.controls.teams[slot_ / 8];
        if (origin_ == Origin::Player) {
            // The team's weapon menu offers a weapon in stock whose delay has run out.
            const std::size_t n = weapon.weapon_number;
            // Delays are stored by weapon number minus one. Number 0 and numbers past the table
            // have no delay, and the range test keeps n - 1 from wrapping.
            const bool delayed = n >= 1 && n <= team.weapon_delays.size() && team.weapon_delays[n - 1] > 0;
            if (stock == 0 || delayed) return ControlsNotice{};
        }
        // The team's selected_kelbo is one-based, so slot 10 needs the value 3.
        // clear_team_selection writes 0, which matches no kelbo and so blocks further selection.
        // The stock test is repeated because the menu test above covers the Player origin alone.
        if (team.selected_kelbo != slot_ % 8 + 1 || !busy_clear(actor(), 2) || stock == 0) return ControlsNotice{};
        // The team's entry is stored before select_weapon applies its own stricter conditions, so
        // it keeps the new number even if the weapon is then not taken up.
        team.remembered_entry = weapon.weapon_number;
        auto wanted = select_weapon(work_, poses_, slot_, position, origin_);
        if (!wanted) return std::unexpected(wanted.error());
        // False means that the selection was refused or needs no display, and the caller then gets
        // an empty notice. An origin of Controls ends here as well, as select_weapon returns false
        // for it.
        return *wanted ? caption() : ControlsNotice{};
    }

    // Kind 6 with an empty payload: the weapon after the held one (or the
    // first, unarmed) in the team's menu, taken up as kind 1 takes it.
    std::expected<ControlsNotice, MovementSessionError> weapon_step() {
        // Any payload word or index other than zero makes this a different request, which is
        // ignored.
        if (c_.payload != std::array<std::uint32_t, 5>{} || c_.index != 0) return ControlsNotice{};
        const auto& weapons = work_.core.weapons;
        const SlotControls& s = controls();
        std::optional<std::uint8_t> current;
        if (s.current_selection) {
            // Unlike held_position(), this treats a selection outside the weapon list as an error,
            // because stepping on from an unknown weapon would have no meaning.
            if (s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= weapons.size())
                return bounds_failure("current match weapon selection");
            current = weapons[static_cast<std::size_t>(s.descriptor)].weapon_number;
        }
        auto menu = build_inventory_menu(work_.controls, weapons, slot_ / 8);
        if (!menu) return missing(work_, menu.error().to_string(), menu.error().diagnostic);
        const auto next = menu_step(*menu, current);
        if (!next) return ControlsNotice{};
        // The menu deals in weapon numbers and select() in list positions, so the number is
        // translated. A menu entry without a weapon in the list is an error.
        const auto position = weapon_position(weapons, *next);
        if (!position) return bounds_failure("menu physical capability");
        // Going through select() applies the stock, delay and motion tests once more, so a step
        // cannot take up what a direct choice would be refused.
        return select(*position);
    }

    // Kind 2. A point outside the landscape is refused like any other
    // unmet precondition.
    Result world_target() {
        const std::uint32_t m = movement_mode(actor());
        // run() also lets the retreat phase through. There a target is accepted just in modes 120
        // to 122, and in no phase while a shot is under way.
        if ((!phase_one() && !in(m, 120, 122)) || shooting()) return {};
        const PreparedWeaponRecord& weapon = held();
        // The girder takes a target just while its tool record waits at phase 0, so a placement
        // that has begun keeps its point.
        const bool wants = needs_target(weapon.weapon_number) || weapon.commands.strike.has_value() ||
                           (weapon.weapon_number == kGirder && controls().terrain_tool.phase == 0);
        if (!wants || held_stock() == 0) return {};
        const auto x = static_cast<std::int32_t>(c_.payload[0]);
        const auto y = static_cast<std::int32_t>(c_.payload[1]);
        if (origin_ == Origin::Player) {
            // Points are 16.16 fixed point, so the size in pixels is shifted to match, in 64 bits
            // because a width of 32768 would overflow a signed 32-bit value. With a width of 1920
            // the limit is 125829120, and x = 125796352, which is 1919.5 pixels, is accepted.
            const std::int64_t width = std::int64_t{work_.core.terrain.width} << 16;
            const std::int64_t height = std::int64_t{work_.core.terrain.height} << 16;
            if (x < 0 || y < 0 || x >= width || y >= height) return {};
        }
        controls().target = engine::TargetChoice{true, x, y};
        // A strike needs a direction of -1 or 1. One chosen earlier is kept, and an unset 0
        // becomes 1.
        if (controls().strike_direction == 0) controls().strike_direction = 1;
        return {};
    }

    // Kind 4.
    Result strike_direction() {
        const std::uint32_t m = movement_mode(actor());
        // On the ground a kelbo must be quite still before the direction can change, except when
        // the command comes from the controls themselves.
        const bool ground = phase_one() && (origin_ == Origin::Controls || busy_clear(actor(), 5));
        if ((!ground && !in(m, 120, 122)) || !held().commands.strike || shooting()) return {};
        // The payload is unsigned, so leftwards arrives as 0xFFFFFFFF and reads as -1 after the
        // cast. Other values, 0 included, leave the stored direction alone.
        const auto d = static_cast<std::int32_t>(c_.payload[0]);
        if (d != -1 && d != 1) return {};
        controls().strike_direction = d;
        return {};
    }

    // Kind 5.
    Result girder_variant() {
        if (!phase_one() || shooting() || controls().terrain_tool.phase != 0) return {};
        // Choices run from 0 to 17, so the cast to a byte further down cannot cut anything off.
        if (held().weapon_number != kGirder || held_stock() == 0 || c_.payload[0] > 17) return {};
        controls().girder_choice = static_cast<std::uint8_t>(c_.payload[0]);
        return {};
    }

    // Kinds 8 and 9.
    Result aim_keys() {
        const bool up = c_.payload[0] != 0;
        const bool down = c_.payload[1] != 0;
        const std::uint32_t m = movement_mode(actor());
        // Both keys held, or neither, cancel out and nothing moves.
        if (!phase_one() || !in(m, 101, 103) || !busy_clear(actor(), 5) || up == down) return {};
        SlotControls& s = controls();
        const PreparedWeaponRecord& weapon = held();
        // Once a shot is under way the aim is frozen, except for melee weapons. The pose and frame
        // below are still refreshed from the stored aim.
        if (!shooting() || weapon.melee) {
            // The step is taken in signed 64 bits so that going below 0 clamps to 0 and does not
            // wrap to a large aim. From 32768, one step up gives 33280 and one step down 32256,
            // before the weapon's own rounding.
            const std::int64_t moved = std::int64_t{s.aim} + (up ? 512 : -512);
            const auto bounded = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, kMaxAim)) & ~511u;
            s.aim = normalize_aim(tool_id(weapon), weapon.weapon_number, bounded);
        }
        // The aiming pose must be entered before the aim is copied: select_weapon_pose sets the
        // frame to the table's starting phase, which would overwrite an aim copied earlier.
        if (m != 103) KX_TRY(select_weapon_pose(work_, poses_, slot_, weapon.weapon_number, false));
        copy_aim_to_frame(actor(), s.aim);
        return {};
    }

    // Kinds 10 to 13.
    std::expected<ControlsNotice, MovementSessionError> setting() {
        SlotControls& s = controls();
        const PreparedWeaponRecord& weapon = held();
        const bool stocked = held_stock() != 0;
        // The direct settings use this stricter test: nothing else in use, stock left and the shot
        // not yet at phase 3. Stepping the fuse below has its own test, which refuses as soon as a
        // shot has begun.
        const bool settable = phase_one() && actor().aux[2] == 0 && s.shot_phase < 3 && records_free(s) && stocked;
        switch (c_.kind) {
            case kind::kFuseStep:
                if (phase_one() && !shooting() && offers_fuse(weapon)) {
                    // The stored fuse is 0 to 4 and wraps from 4 to 0. The caption shows it plus
                    // one, so a player sees 1 to 5 and then 1 again.
                    s.fuse = static_cast<std::uint8_t>((s.fuse + 1) % 5);
                }
                break;
            case kind::kFuseSet:
                if (settable && offers_fuse(weapon) && c_.payload[0] <= 4) {
                    s.fuse = static_cast<std::uint8_t>(c_.payload[0]);
                }
                break;
            case kind::kSecondSetting:
                if (settable && offers_quantity(weapon) && in(c_.payload[0], 1, 5)) {
                    auto q = static_cast<std::int32_t>(c_.payload[0]);
                    // The quantity is capped by the stock noted when the weapon was taken up: with
                    // 2 left, a request for 5 stores 2. A snapshot of 0 or below sets no cap.
                    if (s.stock_snapshot >= 1 && s.stock_snapshot < q) q = s.stock_snapshot;
                    s.animal[kQuantity] = q;
                }
                break;
            default:
                // run() sends four kinds here and three are handled above, so this branch is the
                // setting flag. Modes 101 to 105 are accepted, which allows a change while a shot
                // is being charged.
                if (phase_one() && in(movement_mode(actor()), 101, 105) && busy_clear(actor(), 5) && stocked &&
                    offers_bounce(weapon) && s.shot_phase < 3) {
                    s.bounce = static_cast<std::uint8_t>(c_.payload[0] & 1u);
                }
                break;
        }
        // The caption is returned even when the setting was refused, so the display shows the
        // values actually in force. A kelbo without active control gets none.
        return active_control() ? caption() : ControlsNotice{};
    }

    // Kind 14.
    Result fire() {
        const std::uint32_t m = movement_mode(actor());
        if (!phase_one() || !in(m, 101, 103) || !busy_clear(actor(), 5) || held_stock() == 0) return {};
        SlotControls& s = controls();
        const PreparedWeaponRecord& weapon = held();
        const std::uint8_t number = weapon.weapon_number;
        // Without this test a targeted weapon would start its shot with no point stored.
        if (needs_target(number) && !s.target.present) return {};
        // A shot already under way is not restarted. Skip and surrender have their own commands
        // and are not fired.
        if (s.shot_phase != 0 || number == engine::kSkipGoWeapon || number == engine::kSurrenderWeapon) return {};
        s.aim = normalize_aim(tool_id(weapon), number, std::min(s.aim, kMaxAim));
        if (m != 103) KX_TRY(select_weapon_pose(work_, poses_, slot_, number, false));
        if (weapon.firearm || weapon.melee) {
            // Firearms and melee weapons start through the stage. When the road was built without
            // one, as in restore_remembered_capability, nothing is started.
            if (stage_ == nullptr) return {};
            auto started = starts_.start(*stage_);
            if (!started) return std::unexpected(started.error());
            return {};
        }
        // From here on the weapon uses the shot phases that control() advances. That function
        // applies the same test, so a weapon let through here but not there would be stuck in
        // phase 1 or 2.
        if (!passes_charged_shot_test(weapon)) return {};
        const WeaponControlProfile& profile = weapon.control_profile;
        s.remaining = 0;
        if (profile.launch_power != 0) {
            // launch_power is a percentage and the charge a fraction of 65536, so 50 gives 32768.
            // The product is taken in 64 bits so that it cannot overflow before the division.
            s.charge = static_cast<std::int32_t>(std::int64_t{profile.launch_power} * 65536 / 100);
            s.prefire = 1;
            // A weapon with a fixed power has nothing to charge and goes straight to phase 2. The
            // others wait in phase 1, from which start_prefire() can move them on.
            s.shot_phase = 2;
        } else {
            s.shot_phase = 1;
        }
        // Bit 16 of the draw picks one of two message values. The number comes from the match's
        // random sequence, so dropping or repeating this draw would change the later results of
        // the match.
        const std::uint32_t x = engine::draw_match_random(work_.actors);
        KX_TRY(sim::post_actor_message_9(work_.actors, slot_, (x & 0x10000u) == 0 ? 52 : 14));
        // Phase 1 gets mode 104 without a new sprite, while phase 2 goes straight to the prefire
        // sprite in mode 105.
        if (s.shot_phase == 1) {
            KX_TRY(enter_pose(work_, slot_, 104));
        } else {
            KX_TRY(show_prefire_sprite(work_, poses_, slot_, number, s.aim));
        }
        // These subkinds post 40 or 42 here, and control() posts the matching 41 or 43 on release.
        // The two lists of subkinds must stay the same.
        if (profile.kind == 1 && (profile.subkind == 2 || profile.subkind == 3 || profile.subkind == 7))
            KX_TRY(sim::post_actor_message_25(work_.actors, slot_, profile.subkind == 2 ? 40 : 42));
        return {};
    }

    // Kind 15.
    Result start_prefire() {
        SlotControls& s = controls();
        const PreparedWeaponRecord& weapon = held();
        // Just phase 1 can move on. A weapon with a fixed power is already in phase 2 when the key
        // is let go, so its release does nothing here.
        if (!phase_one() || !passes_charged_shot_test(weapon) || s.shot_phase != 1) return {};
        s.shot_phase = 2;
        s.prefire = 1;
        s.remaining = 0;
        return show_prefire_sprite(work_, poses_, slot_, weapon.weapon_number, s.aim);
    }

    // Kind 16.
    Result cancel_aim() {
        SlotControls& s = controls();
        // Just a shot still in phase 1 can be taken back; from phase 2 on it runs its course. The
        // hold counters are cleared in either case, and this works for an unarmed kelbo too.
        if (s.shot_phase == 1) {
            s.shot_phase = 0;
            s.charge = 0;
            s.prefire = 0;
            KX_TRY(enter_pose(work_, slot_, 103));
        }
        actor().hold_counter_1025 = 0;
        actor().hold_counter_1026 = 0;
        return {};
    }

    // Kinds 17 and 18 (the dispatch has already turned a surrender into a
    // skip and set the team's flag).
    Result finish_action() {
        // A skip or surrender is allowed without a weapon, so the position is tested here and
        // held() is not used.
        if (auto position = held_position(work_, slot_)) {
            SlotControls& s = controls();
            const PreparedWeaponRecord& weapon = work_.core.weapons[*position];
            bool settled = false;
            if (weapon.firearm) {
                s.firearm.phase = 4;
                s.firearm.shot = 0;
                s.firearm.remaining = 0;
                s.fired_this_turn = false;
                // Ammunition already owed is settled while the weapon is still known to be in use,
                // so ending the turn early does not hand a spent round back.
                consume_pending_ammunition(work_.controls, slot_);
                settled = true;
            } else if (weapon.melee) {
                s.melee.phase = 5;
                consume_pending_ammunition(work_.controls, slot_);
                settled = true;
            }
            // The idle pose replaces the aiming and firing modes 103 to 107 alone. A kelbo in
            // another mode, for instance one in motion, keeps it.
            if (settled && in(movement_mode(actor()), 103, 107)) KX_TRY(enter_idle(work_, poses_, slot_));
        }
        KX_TRY(clear_team_selection(work_.controls, static_cast<std::uint32_t>(slot_ / 8 + 1)));
        sim::TurnState& turn = work_.state.turn;
        // From here on run() refuses further commands, since the phase is neither active nor
        // retreat. The three turn words are cleared with it so that nothing of this turn carries
        // over into the next phase.
        turn.phase = sim::turn_phase::kTurnOver;
        turn.shooting_acknowledgement = 0;
        turn.controls_ended = 0;
        turn.retirement_ready = 0;
        return {};
    }

    TickWork& work_;
    const MatchPoses& poses_;
    CloseWeaponStarts& starts_;
    StageCommand* stage_;
    const MatchCommand& c_;
    Origin origin_;
    std::size_t slot_;
};

}  // namespace

bool offers_fuse(const PreparedWeaponRecord& weapon) {
    const WeaponControlProfile& p = weapon.control_profile;
    const bool family = ((p.kind == 1 || p.kind == 2) && p.mode == 2) || p.kind == 3;
    // A fuse word of 0 leaves the time to the player. It is enough that the weapon or its children
    // have one; any other value fixes the time and hides the choice.
    return family && (p.fuse_word == 0 || (p.children && p.children->fuse_word == 0));
}

bool offers_quantity(const PreparedWeaponRecord& weapon) {
    return weapon.control_profile.kind == 2 && weapon.control_profile.subkind != 0;
}

bool offers_bounce(const PreparedWeaponRecord& weapon) {
    const WeaponControlProfile& p = weapon.control_profile;
    const bool family = ((p.kind == 1 || p.kind == 2) && p.mode == 2) || p.kind == 3;
    // Bounce is offered where one and the same body, the weapon's or its children's, has body mode
    // 3 and a bounce word of 0. The two conditions may not be met by different bodies.
    return family && ((p.bounce_word == 0 && p.body_mode == 3) ||
                      (p.children && p.children->body_mode == 3 && p.children->bounce_word == 0));
}

// Decides which weapons run on shot_phase. fire(), start_prefire() and control() all ask it, so
// they agree on the set. Weapons with a machinery of their own (firearm, melee, animal, strike,
// tool, rope) are excluded first, and what remains must place a body of kind or state 2.
bool passes_charged_shot_test(const PreparedWeaponRecord& weapon) {
    const std::uint8_t n = weapon.weapon_number;
    if (n == engine::kSkipGoWeapon || n == engine::kSurrenderWeapon || n == kNuclearBomb) return false;
    const engine::WeaponCommandProfile& c = weapon.commands;
    if (weapon.firearm || weapon.melee || c.melee_kind >= 0 || weapon.animal || c.animal || c.strike ||
        c.terrain_tool >= 0 || weapon.terrain_tool || weapon.rope || weapon.tool_kind >= 0)
        return false;
    return c.placed_state == 2 || c.placed_body_kind == 2;
}

// Brings an aim onto the grid its weapon allows. The result is a multiple of 512 from 0 to
// 0x10000. The tool number decides first, and the weapon number counts just when it is negative.
std::uint32_t normalize_aim(std::int32_t tool, std::uint8_t weapon, std::uint32_t aim) {
    if (tool == 1 || tool >= 2) return std::min(aim, kMaxAim) & ~511u;
    if (tool == 0) {
        // Tool 0 knows three directions. The aim is rounded to sixths of the range and held to 2,
        // 3 or 4 of them: 40000 gives (240000 + 32768) / 65536 = 4.
        const std::int64_t n =
            std::clamp<std::int64_t>((std::int64_t{std::min(aim, kMaxAim)} * 6 + 0x8000) / 65536, 2, 4);
        // 715827883 is 2^32 / 6 rounded up, so this turns sixths back into an aim. After masking,
        // 2, 3 and 4 sixths give 21504, 32768 and 43520.
        return static_cast<std::uint32_t>(n * 715827883 / 65536) & ~511u;
    }
    if ((weapon >= 13 && weapon <= 16) || weapon == 28) {
        std::uint32_t v = std::min(aim, kMaxAim);
        // Weapon 28 aims from level upwards. The upper bound 55705 is not on the grid, so the
        // highest aim returned is 55296.
        if (weapon == 28) v = std::clamp<std::uint32_t>(v, kLevel, 55705);
        // Weapon 15 rounds to the nearest quarter of the range: 40000 becomes 32768 and 41000
        // becomes 49152.
        if (weapon == 15) v = (v + 8192) & ~16383u;
        return v & ~511u;
    }
    // The remaining weapons read the aim as signed, so 0xFFFFFE00 is -512 and becomes 0. The
    // branches above would take the same word for a very large aim and return their upper bound.
    std::int64_t v = static_cast<std::int32_t>(aim);
    v = std::max<std::int64_t>(v, 0);
    // Weapon 3 stops two steps short of the top: 0xFC00 is 64512, against 65536 for the others.
    if (weapon == 3) v = std::min<std::int64_t>(v, 0xFC00);
    v = std::min<std::int64_t>(v, kMaxAim);
    return static_cast<std::uint32_t>(v) & ~511u;
}

using engine::WeaponControlProfile;

ControlsNotice ActivationCaption::notice() const {
    ControlsNotice n;
    // The meaning of each data word lies in its place alone, so the order here is fixed for
    // whoever reads the notice. The bounce word is 0 or 1, or 2 when the weapon offers no choice.
    n.value = offers_fuse ? 1 : 0;
    n.data = {
        fuse_seconds, offers_quantity ? 1u : 0u, quantity, action_code, static_cast<std::uint32_t>(stock_snapshot),
        bounce};
    return n;
}

// Changes nothing in the controls: it reads the recorded action and the settings and describes
// them. The weapon is found through the action code, not through the held selection, so the code
// must be recorded first.
std::optional<ActivationCaption> apply_fuse_choice(const MatchControls& controls,
                                                   std::span<const PreparedWeaponRecord> weapons, std::size_t slot) {
    if (slot >= controls.slots.size()) return std::nullopt;
    const SlotControls& s = controls.slots[slot];
    const auto code = static_cast<std::uint32_t>(s.animal[kActionCode]);
    // Code 0 means that no action is recorded. A negative code turned into a very large number in
    // the cast and fails the size test as well.
    if (code == 0 || code >= controls.entry_weapons.size()) return std::nullopt;
    // A negative entry marks a code that has no weapon in the list.
    const std::int16_t position = controls.entry_weapons[code];
    if (position < 0 || static_cast<std::size_t>(position) >= weapons.size()) return std::nullopt;
    const PreparedWeaponRecord& weapon = weapons[static_cast<std::size_t>(position)];
    ActivationCaption caption;
    caption.offers_fuse = offers_fuse(weapon);
    caption.fuse_seconds = s.fuse + 1u;
    caption.offers_quantity = offers_quantity(weapon);
    caption.quantity = static_cast<std::uint32_t>(s.animal[kQuantity]);
    caption.action_code = code;
    caption.stock_snapshot = s.stock_snapshot;
    caption.bounce = offers_bounce(weapon) ? s.bounce : 2u;
    return caption;
}

// For each weapon gives the sprite of drawing it, if it has one, the sprite of holding it, the
// phase at which the held sprite starts, and the names that errors use. Sprites that follow the
// aim start at kLevel and most fixed ones at 0. A weapon not listed gets the default pair.
SelectionSprites selection_sprites(std::uint8_t weapon) {
    constexpr std::string_view kDraw = "weapon draw sprite";
    constexpr std::string_view kAimItem = "weapon aim sprite";
    const auto aimed = [&](std::uint32_t draw, std::uint32_t held) {
        return SelectionSprites{draw, held, kLevel, kDraw, kAimItem};
    };
    switch (weapon) {
        case 1:
        case 3: return aimed(345, 348);
        case 2:
        case 4:
        case 48: return aimed(354, 357);
        case 6: return aimed(175, 172);
        case 7:
        case 33: return aimed(193, 190);
        case 8: return aimed(184, 181);
        case 9: return aimed(390, 393);
        case 10: return aimed(405, 408);
        case 11: return aimed(378, 381);
        case 12: return aimed(417, 420);
        // Weapons 17, 18 and 38 use one sprite both for drawing and for holding.
        case 17: return aimed(217, 217);
        case 18: return aimed(229, 229);
        case 34: return aimed(211, 208);
        case 37: return aimed(202, 199);
        case 38: return aimed(223, 223);
        case 13:
        case 14:
        case 15: return SelectionSprites{std::nullopt, 321, kLevel, "melee draw sprite", "melee aim sprite"};
        case 16: return SelectionSprites{std::nullopt, 265, kLevel, "melee draw sprite", "melee aim sprite"};
        case 28: return SelectionSprites{151, 154, kLevel, "melee draw sprite", "melee aim sprite"};
        case 21:
        case 22:
        case 23:
        case 24:
        case 36:
        case 39:
        case 40:
        case 44: return SelectionSprites{std::nullopt, 300, kLevel, "", "strike selected pose"};
        case 19:
        case 20: return SelectionSprites{std::nullopt, 241, kLevel, "", "animal selected pose"};
        case 35: return SelectionSprites{std::nullopt, 259, 0, "", "utility selected sprite"};
        case 41: return SelectionSprites{std::nullopt, 235, 0, "", "utility selected sprite"};
        case 42: return SelectionSprites{std::nullopt, 253, 0, "", "utility selected sprite"};
        case 43: return SelectionSprites{std::nullopt, 247, 0, "", "utility selected sprite"};
        case 25: return SelectionSprites{106, 112, kLevel, "Torch draw sprite", "terrain-tool aiming sprite"};
        case 26: return SelectionSprites{std::nullopt, 144, 0, "", "terrain-tool aiming sprite"};
        case 27: return SelectionSprites{std::nullopt, 94, 0, "", "terrain-tool aiming sprite"};
        case 32: return SelectionSprites{std::nullopt, 309, 0, "", "Teleport selected pose"};
        case 45: return SelectionSprites{282, 285, 0, "utility draw sprite", "utility selected sprite"};
        case 46: return SelectionSprites{268, 271, 0, "utility draw sprite", "utility selected sprite"};
        case 47: return SelectionSprites{std::nullopt, 100, 0, "", "Nuclear Bomb selected pose"};
        default: return SelectionSprites{166, 141, 0, "utility draw sprite", "utility selected sprite"};
    }
}

// Each weapon listed has the same number here as its held sprite in selection_sprites. Keep the
// two tables in step: show_prefire_sprite and control() check whether the picture is already up
// and replace it if it is not.
std::uint32_t prefire_sprite(std::uint8_t weapon) {
    switch (weapon) {
        case 1:
        case 3: return 348;
        case 2:
        case 4:
        case 48: return 357;
        case 6: return 172;
        case 7:
        case 33: return 190;
        case 8: return 181;
        case 9: return 393;
        case 10: return 408;
        case 11: return 381;
        case 12: return 420;
        case 17: return 217;
        case 18: return 229;
        case 34: return 208;
        case 37: return 199;
        case 38: return 223;
        default: return 141;
    }
}

ControlsResult select_weapon_pose(TickWork& work, const MatchPoses& poses, std::size_t slot, std::uint8_t weapon,
                                  bool draw) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return bounds_failure("match actor slot");
    const SelectionSprites sprites = selection_sprites(weapon);
    std::array<sim::PoseRecord, 2> queued{};
    std::size_t n = 0;
    // The draw sprite is queued before the held one so that the weapon comes out first. With draw
    // false, or for a weapon without such a sprite, just the held one is queued.
    if (draw && sprites.draw) {
        auto pose = poses.pose(*sprites.draw);
        if (!pose) return missing(work, std::move(pose.error()), sprites.draw_item);
        queued[n++] = *pose;
    }
    auto held = poses.pose(sprites.held);
    if (!held) return missing(work, std::move(held.error()), sprites.held_item);
    // The frame starts at the table's phase and not at the slot's aim. A caller that wants the aim
    // shown must copy it afterwards, as aim_keys() does.
    held->phase = sprites.held_phase;
    queued[n++] = *held;
    return enter_pose(work, slot, 103, std::span(queued.data(), n));
}

ControlsResult show_prefire_sprite(TickWork& work, const MatchPoses& poses, std::size_t slot, std::uint8_t weapon,
                                   std::uint32_t aim) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return bounds_failure("match actor slot");
    auto pose = poses.pose(prefire_sprite(weapon));
    if (!pose) return missing(work, std::move(pose.error()), "weapon prefire sprite");
    // When the right picture is already showing, just the mode changes and no new record is
    // passed. Otherwise the new sprite starts at the aim, so that the weapon does not jump.
    if (sim::current_pose(work.actors.slots[slot].movement).provider == pose->provider)
        return enter_pose(work, slot, 105);
    pose->phase = aim;
    return enter_pose(work, slot, 105, std::span(&*pose, 1));
}

std::expected<std::optional<std::size_t>, std::string> select_activation(std::optional<std::size_t> remembered,
                                                                         const MatchControls& controls,
                                                                         std::span<const PreparedWeaponRecord> weapons,
                                                                         std::size_t team) {
    // Stock is indexed with weapon positions below, so the list may not be longer than the number
    // of entries.
    if (weapons.size() > engine::kWeaponEntries) return std::unexpected(std::string("activation inventory domain"));
    const auto& stock = controls.teams[team].stock;
    if (remembered) {
        if (*remembered >= weapons.size()) return std::unexpected(std::string("remembered physical capability"));
        if (weapons[*remembered].weapon_number == 0) return std::unexpected(std::string("remembered selector zero"));
        // A remembered weapon wins as long as it is in stock. One that has run out is no error and
        // falls through to the search.
        if (stock[*remembered] != 0) return remembered;
    }
    std::optional<std::size_t> choice;
    for (std::size_t p = 0; p < weapons.size(); ++p) {
        const PreparedWeaponRecord& w = weapons[p];
        if (w.weapon_number == 0 || w.control_profile.selection_word == 0 || stock[p] == 0) continue;
        // The lowest weapon number wins, not the first position: with numbers 9, 3 and 5 in stock,
        // the one with 3 is chosen. No choice at all is a valid result and means that the team has
        // nothing to hold.
        if (!choice || w.weapon_number < weapons[*choice].weapon_number) choice = p;
    }
    return choice;
}

std::expected<bool, MovementSessionError> select_weapon(TickWork& work, const MatchPoses& poses, std::size_t slot,
                                                        std::size_t position, Origin origin) {
    const auto& weapons = work.core.weapons;
    if (position >= weapons.size()) return bounds_failure("selected match weapon");
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return bounds_failure("match actor slot");
    const PreparedWeaponRecord& weapon = weapons[position];
    const std::uint8_t number = weapon.weapon_number;
    const sim::PreparedControl& actor = work.actors.slots[slot];
    SlotControls& s = work.controls.slots[slot];
    const std::int32_t stock = stock_of(work.controls, slot, position);
    // Stores the action that the held weapon stands for. The quantity is lowered and not raised: a
    // stock of 3 turns 5 into 3, while a stock of 0 or below leaves it alone.
    const auto record_action = [&](std::uint32_t code, std::int32_t actions) {
        s.animal[kActionCode] = static_cast<std::int32_t>(code);
        s.stock_snapshot = stock;
        s.mobility.clock180 = 0;
        s.animal[kActionsLeft] = actions;
        if (quantity_from_stock(number) && stock > 0 && stock < s.animal[kQuantity]) s.animal[kQuantity] = stock;
    };
    // For the controls' own selection just the action record is renewed. The caller has already
    // set the descriptor and the remembered weapon, and false tells it that there is no caption.
    if (origin == Origin::Controls) {
        if (busy_clear(actor, 3) && s.animal[kUsesStarted] < 1) record_action(number, weapon.commands.actions);
        return false;
    }
    const bool phase_one = work.state.turn.phase == sim::turn_phase::kActive;
    // A weapon cannot be changed once a use has started or while the kelbo moves. The refusal
    // comes before the first write, so the slot keeps its old weapon whole.
    if (!phase_one || s.shot_phase != 0 || !busy_clear(actor, 3) || actor.aux[2] != 0 || s.animal[kUsesStarted] >= 1 ||
        !records_free(s))
        return false;
    // Just weapons that select_activation could also choose are remembered for the kelbo's later
    // turns.
    if (number != 0 && stock != 0 && weapon.control_profile.selection_word != 0) {
        s.remembered = true;
        s.remembered_weapon = number;
    }
    // The old aim may be off the new weapon's grid, so it is rounded again before the weapon is
    // shown or fired.
    s.aim = normalize_aim(weapon.commands.terrain_tool, number, std::min(s.aim, kMaxAim));
    s.descriptor = static_cast<std::int32_t>(position);
    s.current_selection = true;
    std::uint32_t code = number;
    std::int32_t actions = weapon.commands.actions;
    if (number == kNuclearBomb) {
        // An empty stock records code 0, which stands for no action. The number of actions comes
        // from the match configuration here, not from the weapon's own commands.
        code = stock != 0 ? kNuclearBomb : 0;
        actions = work.core.configuration.nuclear.actions;
    } else if (weapon.commands.terrain_tool >= 0) {
        // Tools are recorded under a code for their family: 0 gives 25, 1 gives 26 and a higher
        // tool number gives 27, whatever the weapon's own number is.
        code = weapon.commands.terrain_tool == 0 ? 25u : weapon.commands.terrain_tool == 1 ? 26u : 27u;
    }
    record_action(code, actions);
    const std::uint32_t mode = movement_mode(actor);
    const bool wanted =
        weapon.control_profile.kind != 0 && actor.movement.words[kActiveControlWord] != 0 && s.animal[kFlagWord] != 0;
    // From mode 101 the weapon is drawn first; from 103 another one is already out and just the
    // held sprite changes. Weapons 30 and 31 and the rope get no pose here but still count as
    // wanted, so the caption is shown.
    if ((mode == 101 || mode == 103) && wanted) {
        if (number != 30 && number != 31 && !weapon.rope) {
            if (number == 32) {
                s.charge = 0;
                s.mobility.clock180 = 0;
            }
            KX_TRY(select_weapon_pose(work, poses, slot, number, mode == 101));
        }
    }
    return wanted;
}

std::expected<ControlsNotice, MovementSessionError> apply_match_controls(StageCommand& stage, const MatchPoses& poses,
                                                                         CloseWeaponStarts& starts) {
    const Origin origin = stage.computer ? Origin::Computer : Origin::Player;
    return CommandRoad(stage.work, poses, starts, &stage, stage.command, origin).run();
}

void consume_pending_ammunition(MatchControls& controls, std::size_t slot) {
    KX_CHECK(slot < sim::kActorSlots, "controls slot in range");
    engine::settle_pending_ammunition(controls, static_cast<std::uint32_t>(slot));
}

void reset_kelbo_turn_controls(MatchControls& controls, std::size_t slot) {
    // Comes first for two reasons: it checks the slot before it is indexed, and it settles the
    // owed round before the action words are cleared. Aim, fuse, quantity and target are kept for
    // the next turn.
    consume_pending_ammunition(controls, slot);
    SlotControls& s = controls.slots[slot];
    s.shot_phase = 0;
    s.prefire = 0;
    s.animal[kActionCode] = 0;
    s.animal[kUsesStarted] = 0;
    s.animal[kActionsLeft] = 0;
}

void reset_team_turn_controls(MatchControls& controls, std::span<const PreparedWeaponRecord> weapons, std::size_t slot,
                              bool remember) {
    KX_CHECK(slot < sim::kActorSlots, "controls slot in range");
    // Rounds down to the team's first slot: slot 13 gives 8, and the loop clears slots 8 to 15.
    const std::size_t first = slot / 8 * 8;
    for (std::size_t k = first; k < first + 8; ++k) {
        SlotControls& s = controls.slots[k];
        s.firearm = {};
        s.melee = {};
        s.terrain_tool = {};
        s.fired_this_turn = false;
        // Mobility is cleared just for a reset that also remembers the weapon; otherwise such a
        // use keeps its record.
        if (remember) s.mobility = {};
    }
    SlotControls& s = controls.slots[slot];
    if (!remember || !s.current_selection || s.descriptor < 0 ||
        static_cast<std::size_t>(s.descriptor) >= weapons.size())
        return;
    const auto position = static_cast<std::size_t>(s.descriptor);
    const PreparedWeaponRecord& weapon = weapons[position];
    // Tools and the Nuclear Bomb do not take their action from the weapon number alone.
    // select_weapon works it out, so the code stored there is left as it is.
    if (weapon.commands.terrain_tool >= 0 || weapon.weapon_number == kNuclearBomb) return;
    s.animal[kActionCode] = controls.teams[slot / 8].stock[position] != 0 ? weapon.weapon_number : 0;
}

void reset_hit_controls(MatchControls& controls, std::size_t slot, std::uint32_t movement_state, bool hold_guard) {
    KX_CHECK(slot < sim::kActorSlots, "controls slot in range");
    // With hold_guard set, the owed round stays pending and is settled by a later call. Without
    // it, it is settled before the use records are closed.
    if (!hold_guard) consume_pending_ammunition(controls, slot);
    finish_use_records(controls, slot, movement_state);
}

void finish_use_records(MatchControls& controls, std::size_t slot, std::uint32_t movement_state) {
    KX_CHECK(slot < sim::kActorSlots, "controls slot in range");
    SlotControls& s = controls.slots[slot];
    // Idle as a finished use leaves each record: the firearm done with its
    // shot and countdown cleared, the melee and the tool finished, and no
    // mobility use under way.
    s.firearm.phase = engine::firearm_phase::kDone;
    s.firearm.shot = 0;
    s.firearm.remaining = 0;
    s.melee.phase = engine::melee_phase::kDone;
    s.melee.remaining = 0;
    s.terrain_tool.phase = kToolFinished;
    s.terrain_tool.remaining = 0;
    s.mobility.phase = 0;
    s.mobility.before278 = 0;
    // Modes 110 and 113 keep the control byte; in other modes a finished use clears it.
    if (movement_state != 110 && movement_state != 113) s.control_byte = 0;
}

bool control_work_pending(const MatchControls& controls, std::size_t slot) {
    KX_CHECK(slot < sim::kActorSlots, "controls slot in range");
    const SlotControls& s = controls.slots[slot];
    namespace fp = engine::firearm_phase;
    namespace mp = engine::melee_phase;
    const bool firearm = s.firearm.phase >= fp::kAiming && s.firearm.phase <= fp::kBurstWait;
    const bool melee = s.melee.phase >= mp::kWindUp && s.melee.phase <= mp::kFinish;
    // A tool use runs from its start (1) through working, holding and
    // finishing (2 to 4); 0 waits for a command and 5 is over.
    const bool tool = s.terrain_tool.phase >= 1 && s.terrain_tool.phase < kToolFinished;
    return firearm || melee || tool;
}

ControlsResult clear_team_selection(MatchControls& controls, std::uint32_t team) {
    if (team < 1 || team > 6) return bounds_failure("inventory active team");
    // Kelbos are numbered from 1, so 0 matches none of the team and select() refuses each of them
    // from now on.
    controls.teams[team - 1].selected_kelbo = 0;
    return {};
}

ControlsResult restore_remembered_capability(TickWork& work, const MatchPoses& poses, std::size_t slot) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return bounds_failure("match actor slot");
    SlotControls& s = work.controls.slots[slot];
    const auto& weapons = work.core.weapons;
    std::optional<std::size_t> remembered;
    if (s.remembered) {
        // The kelbo remembers a weapon number, not a position, so the position is looked up again
        // in the current list. A number that is no longer listed is an error.
        const auto found = std::find_if(weapons.begin(), weapons.end(), [&](const PreparedWeaponRecord& w) {
            return w.weapon_number == s.remembered_weapon;
        });
        if (found == weapons.end()) return bounds_failure("remembered physical capability");
        remembered = static_cast<std::size_t>(found - weapons.begin());
    }
    auto choice = select_activation(remembered, work.controls, weapons, slot / 8);
    if (!choice) return bounds_failure(choice.error());
    // The team has nothing left to hold, so the slot is disarmed and the remembered weapon
    // dropped. held_position() then reports no weapon.
    if (!*choice) {
        s.remembered = false;
        s.remembered_weapon = 0;
        s.current_selection = false;
        return {};
    }
    const std::size_t position = **choice;
    s.remembered = true;
    s.remembered_weapon = weapons[position].weapon_number;
    // The selection is written here because the command below, coming from the controls, does not
    // write it; that command renews the action record and the team's entry. run() ignores it if
    // this kelbo is not the one acting, and the selection made here stands all the same.
    s.descriptor = static_cast<std::int32_t>(position);
    s.current_selection = true;
    MatchCommand select;
    select.kind = kind::kSelectCapability;
    select.index = position;
    select.slot = slot;
    // A selection does not reach fire(), so empty starts and a null stage are enough.
    CloseWeaponStarts none;
    auto applied = CommandRoad(work, poses, none, nullptr, select, Origin::Controls).run();
    if (!applied) return std::unexpected(applied.error());
    return {};
}

ControlsResult current_weapon_selection(TickWork& work, const MatchPoses& poses, std::size_t slot) {
    KX_CHECK(slot < sim::kActorSlots, "controls slot in range");
    const auto position = held_position(work, slot);
    // Being unarmed is an error here, unlike in control(), so the caller must know that a weapon
    // is held.
    if (!position) return bounds_failure("idle weapon selection");
    const std::uint8_t number = work.core.weapons[*position].weapon_number;
    if (number == 32) {
        // Weapon 32 starts afresh each time it is shown, as select_weapon also does. A charge or
        // clock left from an earlier use would otherwise carry over.
        work.controls.slots[slot].charge = 0;
        work.controls.slots[slot].mobility.clock180 = 0;
    }
    return select_weapon_pose(work, poses, slot, number, true);
}

std::expected<ControlOutcome, MovementSessionError> control(TickWork& work, const MatchPoses& poses, std::size_t slot) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return bounds_failure("match actor slot");
    const auto position = held_position(work, slot);
    const std::uint32_t m = movement_mode(work.actors.slots[slot]);
    // Nothing held, or a mode outside aiming and firing (103 to 107), leaves the shot untouched
    // for this tick.
    if (!position || !in(m, 103, 107)) return ControlIdle{};
    const PreparedWeaponRecord& weapon = work.core.weapons[*position];
    if (!passes_charged_shot_test(weapon)) return ControlIdle{true, false};
    SlotControls& s = work.controls.slots[slot];
    // Kept so that a pose is entered just when the phase changes. Entering one each tick would
    // restart it.
    const std::uint8_t before = s.shot_phase;
    // The shot is advanced on a copy. Aim, charge, timer and phase are written back below, while
    // fuse and bounce are inputs and stay as the player set them.
    sim::ShootingState shooting{
        static_cast<std::int32_t>(s.aim), s.charge, s.remaining, s.fuse, s.shot_phase, s.bounce};
    const auto& words = work.actors.slots[slot].movement.words;
    // Taken by reference, because the shot may draw from the match's random word and the advanced
    // value must stay in the shared state.
    std::uint32_t& random = work.actors.shared[sim::shared_word::kMatchRandom];
    const sim::ShotOutcome outcome = shooting.advance_weapon(
        weapon.weapon_number, words[W::kIdentity1], words[W::kIdentity2], static_cast<std::int32_t>(words[W::kX]),
        static_cast<std::int32_t>(words[W::kY]), static_cast<std::int32_t>(words[W::kFacing]), random);
    s.aim = static_cast<std::uint32_t>(shooting.aim);
    s.charge = shooting.charge;
    s.remaining = shooting.timer;
    s.shot_phase = shooting.phase;
    if (s.shot_phase != before) {
        // Done is tested before the phase number: a finished shot goes back to the idle pose, and
        // by its phase alone it could be taken for a cancelled one and get mode 103.
        if (outcome.kind == sim::ShotOutcome::Kind::Done) {
            KX_TRY(enter_idle(work, poses, slot));
        } else if (s.shot_phase == 0) {
            KX_TRY(enter_pose(work, slot, 103));
        } else if (s.shot_phase == 1) {
            KX_TRY(enter_pose(work, slot, 104));
        } else if (s.shot_phase == 2) {
            s.prefire = 1;
            auto pose = poses.pose(prefire_sprite(weapon.weapon_number));
            if (!pose) return missing(work, std::move(pose.error()), "weapon prefire sprite");
            sim::PreparedControl& actor = work.actors.slots[slot];
            // If the prefire picture is already up, just its frame follows the aim. A new pose is
            // entered when another picture is showing.
            if (sim::current_pose(actor.movement).provider == pose->provider) {
                copy_aim_to_frame(actor, s.aim);
            } else {
                pose->phase = s.aim;
                KX_TRY(enter_pose(work, slot, 105, std::span(&*pose, 1)));
            }
        } else if (s.shot_phase == 3) {
            if (throwing_weapon(weapon.weapon_number)) {
                auto pose = poses.pose(kThrowSprite);
                if (!pose) return missing(work, std::move(pose.error()), "grenade throw sprite");
                KX_TRY(enter_pose(work, slot, 106, std::span(&*pose, 1)));
            } else {
                KX_TRY(enter_pose(work, slot, 106));
            }
        } else {
            KX_TRY(enter_pose(work, slot, 107));
        }
    }
    switch (outcome.kind) {
        case sim::ShotOutcome::Kind::Idle: return ControlIdle{true, false};
        case sim::ShotOutcome::Kind::Fire: {
            const WeaponControlProfile& p = weapon.control_profile;
            // The same subkinds as in fire(): 41 and 43 end what 40 and 42 began, and the release
            // message goes to the firing kelbo itself.
            if (p.kind == 1 && (p.subkind == 2 || p.subkind == 3 || p.subkind == 7)) {
                KX_TRY(sim::post_effect_sound(work.actors, slot, p.subkind == 2 ? 41 : 43));
                sim::PreparedControl& actor = work.actors.slots[slot];
                if (auto r = sim::post_message(actor, kReleaseMessage, actor.movement.words[W::kIdentity1], 0, 0); !r)
                    return std::unexpected(MovementSessionError{MovementSessionError::Actor{
                        slot, sim::PreparedControlError{sim::PreparedControlError::Movement{
                                  sim::MovementError{sim::MovementError::Service{r.error()}}}}}});
            }
            // The round is marked as owed and not yet taken from stock. consume_pending_ammunition
            // settles it when the shot is done, or earlier if a hit, a skip or a turn reset comes
            // first.
            s.pending_ammunition = 1;
            s.prefire = 0;
            return ShotRelease{outcome.packet, *position};
        }
        case sim::ShotOutcome::Kind::Done: break;
    }
    // Reached just when the shot is done, since the other outcomes have returned. This settles the
    // round that the Fire outcome marked.
    consume_pending_ammunition(work.controls, slot);
    return ControlIdle{true, true};
}

std::expected<ControlsNotice, MovementSessionError> MatchPlayerControls::apply_match_controls(StageCommand& stage) {
    static const engine::NoMatchPoses kNoPoses;
    static CloseWeaponStarts kNoStarts;
    return controls::apply_match_controls(stage, poses_ != nullptr ? *poses_ : kNoPoses,
                                          starts_ != nullptr ? *starts_ : kNoStarts);
}

}  // namespace kx::client::hotseat_match::controls
