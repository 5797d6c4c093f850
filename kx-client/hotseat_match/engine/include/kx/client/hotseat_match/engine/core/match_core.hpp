// MatchCore: the complete engine state of one local match, built once from a
// prepared start and changed only by the match tick. Two machines that build
// it from the same start and tick the same commands reach the same words.
//
// The parts a tick may change (other than the actor table and the registry,
// which the request journal carries) are grouped in MatchState, so the tick
// can keep one copy of them to put back when it fails.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"
#include "kx/client/hotseat_match/engine/actors/ballistic_body.hpp"
#include "kx/client/hotseat_match/engine/core/common_registry.hpp"
#include "kx/client/hotseat_match/engine/core/committed_cues.hpp"
#include "kx/client/hotseat_match/engine/cpu/cpu_players.hpp"
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/present_entries.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_descriptor.hpp"
#include "kx/client/hotseat_match/engine/core/root_hud.hpp"
#include "kx/client/hotseat_match/engine/turns/round_statistics.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller_state.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/sim/common_sprites.hpp"
#include "kx/sim/flame_state.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/turn_state.hpp"
#include "kx/sim/weapon_profiles.hpp"

namespace kx::client::hotseat_match::engine {

// One timed tool of a slot (amount left, progress, mode; 0 = idle).
struct TimedTool {
    std::int32_t amount = 0;
    std::int32_t progress = 0;
    std::uint8_t mode = 0;
    std::array<std::int32_t, 2> extra{};  // the first tool's two further progress words
    bool operator==(const TimedTool&) const = default;
};

struct ControlStamp {
    bool set = false;
    std::int64_t ms = 0;
    bool operator==(const ControlStamp&) const = default;
};

// A chosen target (16.16).
struct TargetChoice {
    bool present = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TargetChoice&) const = default;
};

// An admitted girder: its rectangle in whole pixels and its image (0..17).
struct GirderPlacement {
    bool present = false;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t variant = 0;
    bool operator==(const GirderPlacement&) const = default;
};

// The use of a terrain tool (Ruze Vovir, Pneumatic Drill, Girder) by one
// slot: the girder placed, the actions used, the countdowns and the torch
// words, and the phase (0 idle, 1 use started, 2 working, 5 finished).
struct TerrainToolRecord {
    GirderPlacement girder{};
    std::int32_t actions_used = 0;
    std::int32_t remaining = 0;
    std::int32_t remaining_ms250 = 0;
    std::int32_t torch_phase1e0 = 0;
    std::int32_t torch_whole1dc = 0;
    std::int32_t torch_anchor1e4 = 0;
    std::uint8_t phase = 0;
    // The four words of the tool's running loop sound and its volume.
    std::array<std::uint32_t, 4> loop_parameter{};
    std::uint32_t loop_volume = 0;
    // The aim tracking of the player controls, cleared as the torch starts.
    std::uint32_t aim_tracking = 0;
    bool operator==(const TerrainToolRecord&) const = default;
};

// The mobility tool of one slot: the phase (0 none, 1 tool armed, 2
// teleporting, 3 on the Bungee, 4 under the Parachute), the visits left
// between the use's animation and its effect, the Teleport's clock (0 to
// 0x10000), the Bungee's rest length and spring speed (16.16) and the uses
// since the last reset.
struct MobilityRecord {
    std::uint32_t phase = 0;
    std::int32_t before278 = 0;
    std::int32_t clock180 = 0;
    std::int32_t rest1d4 = 0;
    std::int32_t spring1d8 = 0;
    std::int32_t uses258 = 0;
    bool operator==(const MobilityRecord&) const = default;
};

// The melee action of one slot: strikes started in this action, the ticks
// before the next phase step, the Kamikaze's tunnelling left (ms) and the
// phase (0 ready, 1 wind-up, 2 moving strike, 3 recovery, 4 finish, 5 done).
struct MeleeState {
    std::uint32_t actions_used = 0;
    std::uint32_t remaining = 0;
    std::uint32_t remaining_dig_ms = 0;
    std::uint8_t phase = 0;
    bool operator==(const MeleeState&) const = default;
};

// The firearm action of one slot: shot actions used this turn, the shot of
// the burst (from 1) and the burst's length, the tick countdown of the phase,
// the milliseconds to the burst's next shot and the phase (0 ready, 1 aiming,
// 2 recoil, 3 burst wait, 4 done).
struct FirearmState {
    std::uint32_t actions_used = 0;
    std::uint32_t shot = 0;
    std::uint32_t shots = 0;
    std::uint32_t remaining = 0;
    std::uint32_t repeat_remaining_ms = 0;
    std::uint8_t phase = 0;
    bool operator==(const FirearmState&) const = default;
};

// The per-slot control smoothing of the rope host: it runs while both enable
// words are non-zero.
struct RopeSmoothing {
    std::uint32_t enable_a = 0;
    std::uint32_t enable_b = 0;
    std::int32_t value = 0;
    std::int32_t weight = 0;
    bool operator==(const RopeSmoothing&) const = default;
};

// What the player controls keep per actor slot for the turn flow.
struct SlotControls {
    std::array<TimedTool, 3> tools{};
    std::int32_t held_weapon = 0;  // 0 none
    std::int32_t hold_state = 0;
    std::array<std::int32_t, 2> hold_words{};
    std::uint8_t pending_ammunition = 0;
    std::uint8_t tool_marker = 0;
    std::array<std::uint8_t, 2> weapon_markers{};
    ControlStamp activation;
    ControlStamp retirement;
    std::int32_t active_seconds = 0;
    // The current selection: a prepared weapon descriptor (index into the
    // match's weapon records) when `current_selection` is set.
    bool current_selection = false;
    std::int32_t descriptor = -1;
    // Turn words of the kelbo kept beside its actor record.
    std::uint32_t pending_event = 0;
    std::uint32_t mark = 0;
    std::uint32_t aim = 0;
    std::array<std::uint32_t, 2> activity{};
    std::int32_t control_value = 0;
    std::array<std::int32_t, 2> scale{};  // 0 = unset
    std::array<std::int32_t, 3> tool_words{};
    bool control_live = false;
    std::int32_t pending_mode = 0;
    bool active = false;
    bool hud_flag = false;
    std::uint32_t hud_value = 0;
    std::uint8_t turn_marker = 0;
    bool health_display = false;
    // The number the kelbo's health notice shows: the damage its last
    // acknowledged health change took. The notice runs while the health
    // binding's second reset word is set, timed by the first.
    std::uint32_t health_notice = 0;
    // The utility the kelbo holds: 0 none, 2 holding, 3 in mode 106, 4 in
    // mode 107, with its companion word.
    std::uint8_t utility_state = 0;
    std::int32_t utility_word = 0;
    // The animal record: word 0 the weapon in hand, 3 the use counter, 4 the
    // use setting, 5 the aim gate (while non-zero the aim inputs count).
    std::array<std::int32_t, 10> animal{};
    // The input state an input interrupts: two 16.16 words, and the counter
    // of ticks stood idle, which the slot's idle indicator keeps.
    std::array<std::int32_t, 2> input_pair{};
    // The selection entry: set, with the match's selection stamp.
    std::array<std::uint32_t, 2> selection_entry{};
    // The selected weapon (a weapon record index, -1 none) and its settings.
    std::int32_t selected_weapon = -1;
    bool target_cursor = false;
    std::uint32_t saved_pose = 0;
    std::int32_t use_counter = 0;
    std::int32_t shot_counter = 0;
    bool fired_this_turn = false;
    std::int32_t tool_word = 0;
    std::uint8_t girder_choice = 0;  // 0..17
    std::uint8_t fuse = 0;           // 0..4: (fuse + 1) seconds
    std::uint8_t bounce = 0;         // 0 low
    bool launch_pending = false;     // the slot has pending launch parameters
    // The aiming record beside `aim`: the launch power (16.16), the ticks
    // left in the current pose and the weapon use under way (0 none).
    std::int32_t charge = 0;
    std::int32_t remaining = 0;
    std::uint8_t shot_phase = 0;
    // The aim pair: its first word is raised when the kelbo enters its aim.
    std::array<std::int32_t, 2> aim_pair{};
    TargetChoice target{};
    std::int32_t strike_direction = 0;  // -1 or +1; 0 none chosen yet
    TerrainToolRecord terrain_tool{};
    MobilityRecord mobility{};
    // The kelbo's inventory accounting word; a Skip Go adds 7.
    std::int32_t accounting = 0;
    MeleeState melee{};
    FirearmState firearm{};
    bool firearm_loop = false;  // an automatic firearm's sound has been posted in this action
    // The rope record: the distance its head has flown and its maximum length
    // (whole pixels), the launch phase of the next shot, the attached-weapon
    // counter and a kept word; and the rope's aim byte, cleared at each shot.
    std::array<std::int32_t, 5> rope{};
    std::uint8_t rope_aim = 0;
    // The player controls' byte of the slot; cleared whenever the kelbo is
    // not in the middle of a weapon or tool use.
    std::uint8_t control_byte = 0;
    // Byte 13 of the aiming record: while set, aim commands leave the aim
    // where it is.
    std::uint8_t aim_lock = 0;
    // The rope host's smoothing of the slot's control value.
    RopeSmoothing rope_smoothing{};
    // The animal thrower's state (0 idle, 3 holding, 4 finishing) and its
    // hold word (5 once the hold is entered).
    std::uint8_t thrower_state = 0;
    std::int32_t thrower_hold = 0;
    // The weapon the kelbo takes up again when it next becomes active.
    bool remembered = false;
    std::uint8_t remembered_weapon = 0;  // weapon number 1..48
    // The team's stock of the held weapon when it was selected.
    std::int32_t stock_snapshot = 0;
    // Set while a held shot is charged past its release point.
    std::uint32_t prefire = 0;
    bool operator==(const SlotControls&) const = default;
};

inline constexpr std::size_t kDelayedWeapons = 47;
inline constexpr std::size_t kWeaponEntries = 49;

struct TeamControls {
    std::uint8_t selected_kelbo = 0;  // 0 none
    std::int32_t turn_countdown = 0;
    std::array<std::int32_t, kDelayedWeapons> weapon_delays{};
    std::int16_t remembered_entry = -1;                // index into MatchControls::entry_weapons
    std::array<std::int32_t, kWeaponEntries> stock{};  // negative: unlimited
    std::int32_t per_turn_value = 0;
    bool turn_flag = false;
    // The team's turns so far, counted at each turn start; its weapon delays
    // count down from its second turn on.
    std::uint32_t turn_count = 0;
    std::uint8_t surrendered = 0;
    std::uint8_t homing_announced = 0;
    bool operator==(const TeamControls&) const = default;
};

// A team's weapons that became available this turn (bit 1 the turn
// countdown, bit 2 + w weapon w).
struct NewlyAvailableWeapons {
    std::uint8_t team = 0;
    std::uint64_t mask = 0;
    std::uint8_t draw = 0;
    bool operator==(const NewlyAvailableWeapons&) const = default;
};

// Player controls of the match: the parts the turn flow reads and writes.
// The tick works on a copy and commits it with the rest.
struct MatchControls {
    std::array<TeamControls, 6> teams{};
    std::array<SlotControls, 48> slots{};
    std::array<std::int16_t, kWeaponEntries> entry_weapons{};  // weapon index, -1 none
    std::vector<NewlyAvailableWeapons> newly_available;
    std::uint8_t turn_marker = 0;  // copied into every kelbo at a wind draw
    // Set once the active kelbo has acted in its turn.
    bool action_flag = false;
    std::uint32_t selection_stamp = 0;
    bool operator==(const MatchControls&) const = default;

    // Empty controls: no weapon held, the aim level and a quantity of 3.
    static MatchControls create() {
        MatchControls controls;
        controls.entry_weapons.fill(-1);
        for (SlotControls& slot : controls.slots) {
            slot.aim = 0x8000;
            slot.animal[1] = 3;
        }
        return controls;
    }
};

struct TeamRecord {
    std::string name;
    std::array<std::string, 8> kelbo_names;
    std::uint8_t team_number = 0;
    std::string speech_bank;  // the team's speech bank, as its record names it
};

// A capability's words for the control of its projectiles: whether they pass
// through the waiting and steerable states, the effect their launch into
// control plays and the looping effect they carry while steered (0 none).
struct ProjectileControlWords {
    std::int32_t stage_control = 0;
    std::int32_t cue = 0;
    std::int32_t effect = 0;
    bool operator==(const ProjectileControlWords&) const = default;
};

// The descriptor fields the weapon commands read to pick the family a fire
// command starts.
struct WeaponCommandProfile {
    // The strike profile: the family (0..7, naming the strike weapon) and the
    // exemption word that lets it start while the landscape has a roof.
    // A strike's carrier: its sprite (0: none, the payloads drop at once),
    // the number of payloads, the flight step in whole pixels a tick (also
    // the distance between payloads), the payloads' horizontal speed
    // (direction x horizontal / 25), the launch cue (0 none) and whether the
    // drop lead is the spacing term alone.
    struct Carrier {
        std::int32_t sprite = 0;
        std::int32_t count = 0;
        std::int32_t spacing = 0;
        std::int32_t horizontal = 0;
        std::int32_t cue = 0;
        bool fixed_radius = false;
        bool operator==(const Carrier&) const = default;
    };
    struct Strike {
        std::uint8_t family = 0;
        std::int32_t exemption = 0;
        Carrier carrier{};
        bool operator==(const Strike&) const = default;
    };
    std::int32_t terrain_tool = -1;  // -1 none, 0 Ruze Vovir, 1 Pneumatic Drill, other Girder
    std::int32_t actions = 0;        // descriptor word 0x50: uses a terrain tool allows, a utility's setting
    std::optional<Strike> strike{};
    std::int32_t melee_kind = -1;       // 2: the Kamikaze
    std::int32_t placed_state = 2;      // 2: no placed profile; bit 0: a fixed speed
    std::int32_t placed_speed = 0;      // the fixed drop speed, percent
    std::uint8_t placed_body_kind = 0;  // 2: the Voda Vizivud
    bool animal = false;                // an animal profile is present
    std::int32_t animal_power = 0;      // percent
    std::uint8_t launch_class = 0;
    bool operator==(const WeaponCommandProfile&) const = default;
};

// A melee weapon: its close-combat profile, the strikes an action allows and
// the retreat time (ms) a strike grants.
struct MeleeWeaponProfile {
    sim::MeleeProfile profile;
    std::int32_t actions = 0;
    std::int32_t retreat_ms = 0;
    bool operator==(const MeleeWeaponProfile&) const = default;
};

// A firearm's fourteen words: GAME id (9 Shotgun, 10 Handgun, 11 Uzi, 12
// Minigun), shot actions a turn, retreat time, shots of a burst and the delay
// between them (ms), the spread of a shot's aim, rays a shot and their
// spread, the categories a ray hits (bit 18: it tests the terrain), the push,
// the damage (also the impact radius, at least 16 pixels) and its random
// percent, the terrain burst's subkind and the range in pixels.
struct FirearmProfile {
    std::int32_t id = 0;
    std::int32_t actions = 0;
    std::int32_t retreat_ms = 0;
    std::int32_t shots = 0;
    std::int32_t repeat_delay = 0;
    std::int32_t trigger_spread = 0;
    std::int32_t rays = 0;
    std::int32_t ray_spread = 0;
    std::uint32_t collision_mask = 0;
    std::int32_t impulse = 0;
    std::int32_t damage = 0;
    std::int32_t damage_variation = 0;
    std::int32_t effect = 0;
    std::int32_t range = 0;
    bool operator==(const FirearmProfile&) const = default;
};

// The rope profile of a weapon descriptor: the retreat time a rope use grants
// (ms) and the extra shots it allows in the air.
struct RopeProfile {
    std::int32_t retreat = 0;
    std::int8_t repeat = 0;
    bool operator==(const RopeProfile&) const = default;
};

// The terrain-tool part of a weapon record: the tool (0 Ruze Vovir, 1
// Pneumatic Drill, 2 or more Girder), the damage, push and push angle
// (degrees) of the contacts the drill and torch make, their working time
// (ms), the uses an action allows and the retreat time a use grants (ms,
// negative none).
struct TerrainToolProfile {
    std::int32_t id = -1;
    std::int32_t damage = 0;
    std::int32_t push = 0;
    std::int32_t angle = 0;
    std::int32_t duration_ms = 0;
    std::int32_t actions = 0;
    std::int32_t retreat = 0;
    std::int32_t fallback_selection_word = 0;
    bool operator==(const TerrainToolProfile&) const = default;
};

// An animal weapon's profile. Its words are numbered as the animal rules
// read them: 0 and 1 the flight sprites (0: it cannot fly), 3 non-zero when
// the loop sound stops as it falls out of flight, 10 the walking speed
// (percent of 2 pixels a tick), 11 the ground search limit (pixels), 12 to
// 14 the fall jump's angle (degrees; negative: it detonates where the
// ground falls away), power and cue, 15 to 17 the hop's, 18 the sprite's
// vertical offset (pixels), 19 the secondary cue, 22 the number of animals
// a multiple release lets go, 24 the walking sprite and 25 the animation
// kind (6 walking). Beside them: whether the secondary fuse runs only at
// rest, the wobble (percent), the contact categories that detonate it, the
// launch class (3 strike-carried, 4 and 6 released in numbers) and the
// powers (percent) of a throw, a repeated release and a drop from the air.
struct AnimalProfile {
    static constexpr std::size_t kWords = 27;
    std::array<std::int32_t, kWords> words{};
    bool secondary_at_rest = false;
    std::int32_t wobble = 0;
    std::uint32_t detonation_mask = 0;
    std::uint8_t launch_class = 0;
    std::int32_t launch_power = 0;
    std::int32_t repeat_power = 0;
    std::int32_t drop_power = 0;
    bool operator==(const AnimalProfile&) const = default;
};

// What a strike body's contacts need of its weapon's strike profile: the
// carrier variant, the payload's footprint selector, the power of the blast
// it raises at each contact (0 none), and the random blast of the sides in
// its side mask (bit s: side s; 1 ceiling, 2 right wall, 3 floor, 4 left
// wall), whose size is the base less up to its spread percent, pushed by its
// blast parameter (percent).
struct StrikeContactProfile {
    std::uint8_t variant = 0;              // 2 raises its random blast with fire
    std::uint32_t footprint_selector = 3;  // the selector of the profile's variant
    std::int32_t contact_power = 0;        // 0: no explosion at each contact
    std::uint32_t side_mask = 0;
    bool random_enabled = false;
    std::int32_t base_size = 0;
    std::int32_t spread_percent = 0;
    std::int32_t blast_parameter = 0;
    bool operator==(const StrikeContactProfile&) const = default;
};

// What the player controls read of a weapon: its dispatch descriptor's
// kind (1 and 2 projectiles, 3 placed, 4 melee weapons, tools and
// utilities), subkind and mode; the ballistic fuse and bounce words (GAME
// 0xc0 and 0xe0; a child's at 0x174 and 0x194) and the body mode of the
// weapon and of its children; the fixed launch power (percent, 0 none);
// and the selection word, which lets a selection be remembered.
struct WeaponControlProfile {
    std::uint32_t kind = 0;
    std::uint32_t subkind = 0;
    std::uint32_t mode = 0;
    std::int32_t fuse_word = 0;
    std::int32_t bounce_word = 0;
    std::int32_t body_mode = 0;
    struct Children {
        std::int32_t fuse_word = 0;
        std::int32_t bounce_word = 0;
        std::int32_t body_mode = 0;
        bool operator==(const Children&) const = default;
    };
    std::optional<Children> children{};
    std::int32_t launch_power = 0;
    std::int32_t selection_word = 0;
    bool operator==(const WeaponControlProfile&) const = default;
};

// A prepared weapon record, read by role.
struct PreparedWeaponRecord {
    // The rope-reach cache is filled only when some record's kind differs from this.
    static constexpr std::uint32_t kRopeOnlyKind = 29;
    std::uint8_t weapon_number = 0;
    std::uint32_t kind = 0;
    std::uint8_t identity = 0;      // 45 and 46: turn-ending utilities
    std::int32_t retreat_time = 0;  // ms, negative: none
    // A digging tool whose kelbo goes back to the match pose through its
    // tool's own closing pose.
    bool idle_animation = false;
    std::uint8_t class_byte = 0;
    std::uint8_t placement_class = 0;  // 1: drawn like a placed mine
    std::int32_t profile = 0;          // 3: drawn with its fuse progress
    std::int32_t time = 0;             // ms
    bool remote_second_fire = false;
    WeaponCommandProfile commands{};
    // The profiles the per-tick visits read beside those of the commands.
    std::optional<FirearmProfile> firearm{};
    std::optional<MeleeWeaponProfile> melee{};
    std::int32_t tool_kind = -1;        // 29 Dezar Azed, 30 Bungee, 31 Parachute, 32 Teleport
    std::optional<RopeProfile> rope{};  // the capability works through the rope
    std::optional<TerrainToolProfile> terrain_tool{};
    // An animal weapon's own profile.
    std::optional<AnimalProfile> animal{};
    // What a launch of this weapon flies and explodes with; none: the weapon
    // launches no projectile.
    std::optional<ProjectileDescriptor> projectile{};
    ProjectileControlWords control{};
    // A strike's payload word (its carrier variant; -1: no strike payload)
    // and the payload words a payload's footprint selector is read from:
    // word 115 for variants 0 and 1, word 90 for 2, word 113 otherwise.
    std::int32_t strike_payload = -1;
    std::int32_t word_115 = 3;
    std::int32_t word_90 = 3;
    std::int32_t word_113 = 3;
    // What the payload's contacts do; none: the weapon has no strike profile.
    std::optional<StrikeContactProfile> strike_contact{};
    WeaponControlProfile control_profile{};
};

struct TeamRules {
    std::uint8_t revivo = 0;
    bool computer_controlled = false;
    std::uint8_t cpu_skill = 100;  // 1..100 for a computer team
};

struct RuleConfiguration {
    // Absent in matches configured without a team table.
    std::optional<std::array<TeamRules, 6>> teams;
    std::uint16_t turn_seconds = 0;
    std::uint8_t retreat_seconds = 0;
    std::uint8_t selection_pause_seconds = 0;
    std::uint8_t wind_percent = 0;
    std::int32_t round_time_ms = 0;  // round clock at the start
    std::uint8_t sudden_death_health_reduction = 0;
    std::uint8_t sudden_death_selection_reset = 0;
    std::uint8_t water_rise_rows = 0;
    std::uint8_t kelbo_selection_mode = 0;  // 1 intelligent, 2 manual
    std::uint8_t friction_percent = 100;    // config.friction: what a body keeps of its speed at a contact
    bool dud_mines = false;                 // config.dud_mines: a mine whose fuse runs out may be a dud
    // The row at or below which a grave sinks out of the match; negative:
    // the landscape's height.
    std::int32_t grave_sink_row = -1;
    // The world's side margin and top row (whole pixels) that tell the
    // in-world extent of the projectiles from the off-world one.
    std::int32_t world_margin = 0;
    std::int32_t world_top = -287;
    // config.nuclear: the mode, the actions a use allows and the retirement time.
    struct Nuclear {
        std::int32_t mode = 0;
        std::int32_t actions = 1;
        std::int32_t retirement_ms = 0;
    } nuclear{};
};

// The prepared drowning sprite of the theme's water.
struct DrowningProvider {
    bool prepared = false;
    std::array<std::uint32_t, 3> values{};  // provider, rate, period
};

// The planes of the match landscape. The collision plane is the owned
// terrain's one-bit mask, the match's truth in the layout the rules read (set
// bit = solid), with its geometry and roof flag; a staged copy keeps the same
// layout, so nothing is repacked when the landscape changes. The retained
// planes beside it (absent in mask-only copies) are the material part of a
// landscape whose cuts show material: the indexed image (`samples` bytes a
// row), the one-bit material mask in the collision mask's layout (set =
// material whose cut shows the theme texture), the 256 x 256 theme texture,
// shared between copies, and the edge colour that rims a cut.
struct TerrainPlaneFields : terrain_source::OwnedTerrain {
    std::vector<std::uint8_t> indexed{};
    std::vector<std::uint8_t> material{};
    std::shared_ptr<const std::vector<std::uint8_t>> theme{};
    std::uint8_t edge_colour = 0;
    std::uint64_t samples = 0;  // indexed bytes a row; 0: the width
};

struct SharedPlanes;

// The planes are never written in place once they are the match's: a
// change stages a copy and replaces them with it. So readers on other
// threads may read them where they lie (`share`): when planes so read are
// replaced, assigned over or destroyed, their buffers pass to the readers,
// who free them when the last lets go. A copy is never shared.
struct TerrainPlanes : TerrainPlaneFields {
    TerrainPlanes() = default;
    // A copy takes its planes' memory from the buffers readers of shared
    // planes let go of, when they fit: a landscape change copies the planes,
    // and memory already in use costs no fresh pages.
    TerrainPlanes(const TerrainPlanes& other);
    TerrainPlanes(TerrainPlanes&& other) noexcept
        : TerrainPlaneFields(std::move(other)), readers_(std::move(other.readers_)) {}
    TerrainPlanes& operator=(const TerrainPlanes& other);
    TerrainPlanes& operator=(TerrainPlanes&& other) noexcept;
    ~TerrainPlanes() { let_go(true); }

    static constexpr std::size_t kThemeSide = 256;
    // All-clear planes of the given size with the terrain source's row layout.
    static TerrainPlanes blank(std::uint16_t width, std::uint16_t height, bool roof = false);
    bool retained() const { return !indexed.empty() || !material.empty() || theme != nullptr; }
    bool solid(std::int32_t x, std::int32_t y) const { return mask().get(x, y); }
    void set_solid(std::int32_t x, std::int32_t y, bool value) { mask_mut().put(x, y, value); }
    sim::MonoMask material_mask() const { return sim::MonoMask{material, mask().layout}; }
    sim::MonoMaskMut material_mask_mut() { return sim::MonoMaskMut{material, mask().layout}; }
    bool has_roof() const { return roof != 0; }
    std::uint64_t row_samples() const { return samples != 0 ? samples : width; }

    // The planes as they stand, for readers on another thread; the same
    // object until the planes are replaced. Called on the planes' thread.
    std::shared_ptr<const SharedPlanes> share() const;

private:
    // Hands the buffers to the readers, if any still read them; planes that
    // were shared and are read no more give them up for reuse when
    // `recycle`, and keep them (to be written in place) when not.
    void let_go(bool recycle) noexcept;

    mutable std::shared_ptr<SharedPlanes> readers_;
};

// What the canonical stream reads of the terrain's planes, borrowed.
struct TerrainPlanesView {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint64_t row_stride = 0;
    std::uint64_t samples = 0;
    sim::ClipRect clip{};
    std::uint32_t roof = 0;
    terrain_source::PlacementKeys placement_keys{};
    std::span<const std::uint8_t> mask_bits;
    std::span<const std::uint8_t> material;
    std::span<const std::uint8_t> indexed;

    static TerrainPlanesView of(const TerrainPlanes& planes);
    std::uint64_t row_samples() const { return samples != 0 ? samples : width; }
};

// Shared planes as a reader sees them (`TerrainPlanes::share`); the buffers
// it views are the terrain's while it keeps them, then its own.
struct SharedPlanes {
    explicit SharedPlanes(const TerrainPlanesView& view) : view(view) {}
    SharedPlanes(const SharedPlanes&) = delete;
    SharedPlanes& operator=(const SharedPlanes&) = delete;
    // The buffers kept go to the next copies of planes (`TerrainPlanes`).
    ~SharedPlanes();

    TerrainPlanesView view;

private:
    friend struct TerrainPlanes;
    std::vector<std::uint8_t> kept_mask_bits;
    std::vector<std::uint8_t> kept_material;
    std::vector<std::uint8_t> kept_indexed;
};

struct StampResources;

// What a launch is asked for: the owner (team 1..6, kelbo 1..8), position,
// velocity and homing target (16.16), the child flag and two words of the
// caller's, handed on unchanged.
struct LaunchRequest {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t target_x = 0;
    std::int32_t target_y = 0;
    std::uint32_t child = 0;
    std::array<std::uint32_t, 2> extra{};
    bool operator==(const LaunchRequest&) const = default;
};

// The homing state of a projectile record; it steers while its mode is 1 or
// 2 and its active time is above 0.
// What a team keeps of a projectile it steers after its launch: the heading
// (a phase, 65536 a full turn, its low 16 bits used), the direction sign at
// its release, the input state (0 waiting, 1 steerable, 2 released) and two
// auxiliary words (the first cleared when a second stage is armed, the
// second at its launch into control).
struct ProjectileControl {
    std::int32_t heading = 0;
    std::int32_t facing = 1;
    std::uint8_t phase = 0;
    std::array<std::int32_t, 2> aux{};
    bool operator==(const ProjectileControl&) const = default;
};

struct HomingState {
    std::int32_t target_x = 0;
    std::int32_t target_y = 0;
    std::int32_t mode = 0;
    std::int32_t delay_ms = 0;
    std::int32_t active_ms = 0;
    std::int32_t steered_vx = 0;
    std::int32_t steered_vy = 0;
    std::int32_t armed = 2;
    std::uint8_t started = 0;
    bool operator==(const HomingState&) const = default;
};

struct SpriteAnimation {
    std::int32_t phase = 0;
    std::int32_t rate = 0;
    bool operator==(const SpriteAnimation&) const = default;
};

// Trail and smoke counters and rates (16.16).
struct TrailState {
    bool smoke = false;
    std::int32_t trail_counter = 0;
    std::int32_t trail_rate = 0;
    std::int32_t smoke_counter = 0;
    std::int32_t smoke_rate = 0;
    bool operator==(const TrailState&) const = default;
};

// The launch packet of a strike, copied into its carrier; a payload's packet
// holds its start position and horizontal speed in place of the kelbo's
// position and the carrier's direction (+-0x10000, +1.0 flies right).
struct StrikePacket {
    std::uint32_t team = 0;  // the owner, 1-based
    std::uint32_t kelbo = 0;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t target_x = 0;  // 16.16
    std::int32_t target_y = 0;
    std::int32_t zero = 0;
    std::int32_t bounce = 0;  // 30, 60 or 0
    std::int32_t fuse = 0;    // milliseconds, 0 none
    bool operator==(const StrikePacket&) const = default;
};

// The carrier part of a strike's record.
struct StrikeCarrier {
    static constexpr std::uint8_t kApproaching = 0;
    static constexpr std::uint8_t kDropping = 1;
    std::int32_t phase = 0;  // animation, +0x4000 a flight step
    std::int32_t x = 0;      // 16.16
    std::int32_t y = 0;
    std::int32_t drop_lead = 0;  // 16.16: dropping starts this close to the target
    std::int32_t payloads_left = 0;
    StrikePacket packet;
    std::uint8_t state = kApproaching;
    bool operator==(const StrikeCarrier&) const = default;
};

// A mine's family state: its profile and the counters of its life.
struct MineProfile {
    std::int32_t radius = 0;  // proximity radius, pixels
    std::int32_t arming_ms = 0;
    std::uint32_t proximity_mask = 0;  // the categories that trigger it
    std::int32_t fuse_ms = 0;
    std::int32_t power = 0;
    bool operator==(const MineProfile&) const = default;
};
struct MineFamilyState {
    MineProfile profile;
    std::int32_t arming_ms = 0;
    std::int32_t fuse_ms = 0;
    std::int32_t proximity_radius = 0;
    bool armed = false;
    bool fuse_running = false;
    bool recheck = false;
    bool decided = false;
    bool dud = false;
    std::int32_t last_beep = -1;
    std::int32_t bubbles = 0;  // 16.16
    bool wet_mark = false;
    bool splash_mark = false;
    bool finished = false;
    bool operator==(const MineFamilyState&) const = default;
};

// What an animal keeps beside its part's facing and animation words and its
// team's control: the tick counter of its last jump cue, the motion its
// contacts added up, whether its secondary cue has played and whether it
// watches for its owner's team to be gone.
struct AnimalLife {
    std::uint32_t last_sound_tick = 0;
    std::int32_t contact_motion_rate = 0;
    std::uint8_t secondary_cue_started = 0;
    bool owner_watch = false;
    bool operator==(const AnimalLife&) const = default;
};

// The optional part of a record that decides which visit it takes (the world
// part is the world kind word: -1 for a plain projectile).
enum class ProjectilePart : std::uint8_t { kNone, kStrikeCarrier, kFlame, kMelee, kAnimal };

struct MatchProjectile {
    static constexpr std::uint32_t kEmpty = 2;
    static constexpr std::size_t kWords = 204;
    std::uint32_t state = kEmpty;
    std::uint64_t serial = 0;  // the physical key, unique for the whole match
    std::int32_t weapon = -1;  // weapon record index, -1 none
    std::uint32_t owner_team = 0;
    bool triggered = false;          // detonated
    std::uint32_t trigger_word = 0;  // non-zero: scheduled
    bool remote_trigger = false;
    // The record's words as the weapon rules number them (object_word); the
    // first 42 are the ballistic body.
    std::array<std::uint32_t, kWords> words{};
    // While either is non-zero the visit and blasts pass the record over.
    std::array<std::uint32_t, 2> hold{};
    ProjectilePart part = ProjectilePart::kNone;
    bool child = false;
    bool explode_now = false;
    bool fuse_policy = true;            // the second fuse waits while the body moves
    bool mine_state = false;            // a weapon body placed as a mine: other bodies can hit it
    std::int32_t mine_slide = 0;        // the mine state's first word: at a wall the mine tries a one-pixel step
    bool strike_body = false;           // released by a strike: its contacts follow the strike's profile
    bool emission_child = false;        // an emitted child that the body physics leaves alone
    std::int32_t contact_distance = 0;  // grows at each contact of a body with collision bit 24
    std::int64_t blast_damage = 0;      // accumulated from blasts
    LaunchRequest request;
    HomingState homing;
    std::optional<SpriteAnimation> animation;
    TrailState trail;
    // The animal part: its direction (-1 or +1) and two seeds.
    std::optional<std::array<std::int32_t, 3>> animal;
    AnimalLife animal_life;
    std::optional<std::int32_t> launch_effect;  // the looping effect's code, while it runs
    std::optional<sim::FlameState> flame;       // the flame part's state
    std::optional<StrikeCarrier> carrier;       // a strike carrier's part
    ProjectileControl control;                  // its team's control, once launched into it
    std::optional<MineFamilyState> mine;        // a world mine's life (world kind 0 and above 3)

    bool empty() const { return state == kEmpty; }
    std::uint64_t key() const { return serial; }
    void set_key(std::uint64_t key) { serial = key; }
    BallisticBody body() const {
        return BallisticBody::from_words(
            std::span<const std::uint32_t, BallisticBody::kWords>(words.data(), BallisticBody::kWords));
    }
    void set_body(const BallisticBody& body) {
        const auto w = body.to_words();
        std::copy(w.begin(), w.end(), words.begin());
    }
    bool held() const { return hold[0] != 0 || hold[1] != 0; }
    bool world_part() const { return kind() != -1; }
    std::int32_t word(std::size_t i) const { return static_cast<std::int32_t>(words[i]); }
    void set(std::size_t i, std::int32_t v) { words[i] = static_cast<std::uint32_t>(v); }
    std::uint8_t byte(std::size_t b) const { return static_cast<std::uint8_t>(words[b / 4] >> (8 * (b % 4))); }
    void set_byte(std::size_t b, std::uint8_t v) {
        const std::size_t shift = 8 * (b % 4);
        words[b / 4] = (words[b / 4] & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
    }
    // Byte 166: taken out of play.
    bool removed() const { return (byte(166) & 1u) != 0; }
    void set_removed() { set_byte(166, static_cast<std::uint8_t>(byte(166) | 1u)); }
    // Occupied and not taken out of play.
    bool live() const { return !empty() && !removed(); }
    std::int32_t kind() const { return word(54); }  // the world kind
    std::uint64_t wide(std::size_t i) const { return static_cast<std::uint64_t>(words[i + 1]) << 32 | words[i]; }
    void set_wide(std::size_t i, std::uint64_t v) {
        words[i] = static_cast<std::uint32_t>(v);
        words[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
};

// The damage notice of the tick's blasts: the last centre and four bits for
// receivers that lost 100 %, 80-99 %, 65-79 % and 50-64 % of the power.
struct BlastNotice {
    bool present = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t bits = 0;
    bool operator==(const BlastNotice&) const = default;
};

// One of the 18 girder images: its size, and for stamping its palette
// indices (0 transparent) and whether they are bound to the match's palette.
struct GirderImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices{};
    bool bound = false;
};

// What the player controls of a match start from: each weapon record's six
// starting counts (negative: unlimited), the turns each weapon slot waits
// before a team that owns it may use it, and the starting fuse (1 to 5
// seconds).
struct ControlsStart {
    std::vector<std::array<std::int32_t, 6>> stock;  // by weapon record, then team
    std::array<std::int32_t, kWeaponEntries> delays{};
    std::uint8_t initial_fuse = 1;
    bool operator==(const ControlsStart&) const = default;
};

struct PreparedHotseatStart {
    std::unique_ptr<sim::ActorTable> actors;  // shared words seeded, random state included
    std::uint8_t team_count = 0;
    std::vector<TeamRecord> teams;
    std::vector<PreparedWeaponRecord> weapons;
    RuleConfiguration configuration;
    TerrainPlanes terrain;
    std::vector<MatchProjectile> projectiles;
    std::vector<TaskOperation> initial_world_objects;
    DrowningProvider drowning;
    // Cheat words apply only in a local match outside the missions.
    bool local = false;
    bool mission = false;
    std::optional<std::array<GirderImage, 18>> girders;  // none: no girder bank
    std::uint16_t girder_range = 0;                      // |dx| + |dy| whole pixels
    // The crate settings and state, and the world objects' bookkeeping, as
    // the preparation of the initial world objects left them.
    CrateState crates;
    WorldObjects world;
    std::shared_ptr<const StampResources> stamp_resources;  // none: no stamp footprints prepared
    // A text of the match resources; one starting with "!" empties the root
    // HUD's ring before each notice of the player controls.
    std::optional<std::string> notice_text;
    // None: the controls start empty (no stock, nobody armed).
    std::optional<ControlsStart> controls;
    // The computer players' weapon knowledge; none: no weapon has a pool
    // weight, so a computer team never draws one.
    std::shared_ptr<const ai::CpuWeaponTable> cpu_weapons;
};

struct ActorSummary {
    bool occupied = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t health = 0;
    std::uint32_t damage_total = 0;
    std::int32_t facing = 0;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
};

struct SceneChild {
    std::uint8_t state = 255;  // 255 free; 2 a damage text
    std::uint64_t order = 0;
    std::array<std::int32_t, 4> emission{};
    std::int32_t scale = 0;
    std::int32_t zero = 0;
    std::int32_t sprite = 0;
    // A damage text: its team font, word, text and value, rising at 16.16
    // pixels a tick.
    std::int32_t font = 0;
    std::int32_t word = 0;
    std::array<char, 17> text{};
    std::int32_t value = 0;
    std::int32_t rise_speed = 0;
    bool operator==(const SceneChild&) const = default;
};

struct SceneTasks {
    std::array<SceneChild, 96> children{};
    std::uint64_t next_order = 0;
    bool operator==(const SceneTasks&) const = default;
};

struct Environment {
    struct HealthBars {
        std::int32_t maximum = 0;
    } health_bars;
    std::array<std::uint32_t, 6> team_words_a{};
    std::array<std::uint32_t, 6> team_words_b{};
    std::int32_t water_start = 0;              // 16.16
    std::int32_t water_target = 0;             // 16.16
    std::int32_t water_progress = -1;          // 16.16, negative: idle
    std::int32_t water_coefficient = 0;        // seconds
    std::int32_t water_mark_row = 0;           // the presentation's water marks
    std::int32_t environmental_progress = -1;  // 16.16, negative: idle
    std::int32_t environmental_value = 0;      // seconds
    std::int32_t environmental_level = 0;      // displayed, 16.16
    std::int32_t environmental_phase = 0;
    // 12 while the water a Nuclear Bomb raised is rising, else 0.
    std::int32_t mode = 0;
    // The Nuclear record (present, x, surface y, x, surface y), written when a
    // kelbo enters the Nuclear action.
    std::array<std::int32_t, 5> nuclear{};
    std::array<ActorSummary, sim::kActorSlots> actors{};
    SceneTasks scene_tasks;
};

// The round's own clock and what follows when it runs out.
struct RoundEnvironment {
    std::int32_t time_left_ms = 0;
    std::int32_t turns_until_sudden_death = 0;  // 0: not counting
    std::uint8_t sudden_death = 0;
    std::uint8_t water_rise = 0;  // a rise is owed
    std::array<std::uint8_t, 2> spare{};
    bool operator==(const RoundEnvironment&) const = default;
};

// The last seconds' countdown of a turn.
struct CountdownMemory {
    bool set = false;
    std::int32_t second = 0;
    bool operator==(const CountdownMemory&) const = default;
};

// Whose turn it is; the turn rules own its fields.
using TurnState = sim::TurnState;

// The leading part of MatchCore: pending cheats, the reset request, the
// three control words the tick copies into its context and, last, the
// applied-cheat byte.
struct MatchLead {
    std::uint8_t pending_cheats = 0;
    std::uint8_t pending_reset = 0;
    std::array<std::uint32_t, 3> control_words{};
    std::uint8_t applied_cheats = 0;
};

struct CheatState {
    std::array<std::uint32_t, 2> words{};
    std::uint8_t flag = 0;
};

// The round statistics the turn flow feeds.
using MatchStatistics = RoundStatistics;
// The box of the tick's activity (16.16), read by the camera and idle logic.
struct ActivityBox {
    bool present = false;
    std::int32_t least_x = 0;
    std::int32_t least_y = 0;
    std::int32_t greatest_x = 0;
    std::int32_t greatest_y = 0;
    void extend(std::int32_t x, std::int32_t y);
};

struct ActivityRecord {
    std::int32_t code = 0;
    ActivityBox box;
};

// A kelbo's idle indicator: two values easing toward their targets (16.16)
// and the ticks it has been idle.
struct IdleIndicator {
    std::array<std::int32_t, 2> values{};
    std::array<std::int32_t, 2> targets{};
    std::int32_t idle_ticks = 0;
    bool operator==(const IdleIndicator&) const = default;
};

// One camera region: the box around the revivo of its class (16.16).
struct CameraBox {
    bool present = false;
    std::int32_t min_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;
    bool operator==(const CameraBox&) const = default;
};

struct CameraRegions {
    std::array<CameraBox, 11> boxes{};  // classes 1..11
    // The rectangle the camera shows; the presentation sets it.
    CameraBox view{true, 0, 0, 1920 << 16, 696 << 16};
    std::uint32_t mode = 0;
    std::uint32_t selection = 0;
    bool forced_selection = false;
    // Bit s: slot s is added to the regions at its next movement prefix.
    std::uint64_t requests = 0;
    bool operator==(const CameraRegions&) const = default;
};

// The parts of MatchCore a tick works on as copies.
struct MatchState {
    MatchLead lead;
    CheatState cheats;
    TurnState turn;
    TurnControllerState controller;
    Environment environment;
    MatchStatistics statistics;
    StatisticsLines statistics_lines;
    TurnCommentary commentary;  // the turn's reasons for the end-of-shot notice
    RootHud root_hud;
    DrawTaskTree draw_tasks;
    std::vector<MatchProjectile> projectiles;
    std::array<MatchGrave, 48> graves{};
    BlastNotice blast_notice;
    CpuPlayersState cpu;
    ActivityRecord activity;
    RoundEnvironment round;
    CountdownMemory countdown;
    CrateState crates;
    WorldObjects world;
    ActorStepRecords actor_steps;
    PresentedActors presented_actors;
    std::uint8_t kelbo_selection_mode = 0;  // 1 intelligent
    std::array<std::int32_t, sim::kActorSlots> selection_bias{};
    // Per kelbo slot: the two selection counters of the round's statistics.
    std::array<std::array<std::int32_t, 2>, sim::kActorSlots> selection_counters{};
    sim::CommonSpriteRecords sprites;
    std::array<IdleIndicator, sim::kActorSlots> indicators{};
    std::uint64_t ready_mask = 0;    // one bit per actor slot
    std::uint8_t idle_cue_mode = 0;  // 2: no idle cues
    std::array<std::uint32_t, 6> banner_values{};
    CameraRegions camera;
    // The extents of the projectiles' positions this tick: under water, in
    // the world and off it.
    std::array<ActivityBox, 3> projectile_extents{};
    // Constructors launched at the start of the next projectile visit, and
    // which of them have been launched.
    struct DeferredConstructor {
        std::size_t weapon = 0;
        LaunchRequest request;
        bool launched = false;
    };
    std::vector<DeferredConstructor> deferred_constructors;
    std::uint64_t blasts_applied = 0;
};

// What the engine publishes for the match view each tick, 16.16: the
// camera's shake level and the bounds of the camera (left margin, top and
// bottom). The view alone reads them; they are no part of the canonical
// state, and zero bounds mean an unbounded camera.
struct PresentationWords {
    std::int32_t shake_level = 0;
    std::int32_t bounds_left = 0;
    std::int32_t bounds_top = 0;
    std::int32_t bounds_bottom = 0;
    bool operator==(const PresentationWords&) const = default;
};

// The match's own visual detail for its view: the detail level its theme
// scene starts at, and whether its clouds are left out. Every match starts
// at the full level, the one the settings' video page and the classic
// visual-detail shortcut promise; the view lowers it where the graphics
// device cannot hold that level's scene. The view alone reads it, so it is
// no part of the tick's state or of the canonical state.
inline constexpr std::uint8_t kFullVisualDetailLevel = 5;
struct MatchVisualDetail {
    std::uint8_t present = 1;  // 1: `level` is set
    std::uint8_t level = kFullVisualDetailLevel;
    std::uint8_t no_clouds = 0;  // 1: no clouds
    bool operator==(const MatchVisualDetail&) const = default;
};

// A projectile's two alternate-art words, by its physical key: while either
// is non-zero the body shows its alternate art. The view alone reads them,
// so they stay out of the tick's state.
struct ProjectileArt {
    std::uint64_t serial = 0;
    std::array<std::uint32_t, 2> words{};
    bool operator==(const ProjectileArt&) const = default;
};

struct MatchCore {
    // Consumes a checked prepared start. A start that breaks what preparation
    // guarantees is a program fault and stops with its text.
    static std::unique_ptr<MatchCore> create(PreparedHotseatStart start);

    MatchControls controls;
    std::unique_ptr<sim::ActorTable> actors;
    CommonRegistry common_registry;
    MatchState state;
    std::uint8_t team_count = 0;
    std::array<std::uint8_t, 6> team_kelbo_counts{};
    std::vector<TeamRecord> teams;
    std::vector<PreparedWeaponRecord> weapons;
    RuleConfiguration configuration;
    TerrainPlanes terrain;
    std::uint64_t landscape_revision = 0;
    DrowningProvider drowning;
    bool cheats_allowed = false;
    std::optional<std::array<GirderImage, 18>> girders;
    std::uint16_t girder_range = 0;
    std::shared_ptr<const StampResources> stamp_resources;
    std::optional<std::string> notice_text;
    PresentationWords presentation;
    std::vector<ProjectileArt> projectile_art;
    MatchVisualDetail visual_detail;

    // Tick scratch, reused so a tick allocates nothing for its copies: the
    // working actor table and the state and controls copies (see tick.cpp).
    std::unique_ptr<sim::ActorTable> working_actors;
    MatchState working_state;
    MatchControls working_controls;

    // The sound cues of the last committed tick, cleared when a tick starts,
    // and those of environment events still waiting for a tick to commit.
    CommittedCues committed_cues;
    CommittedCues environment_cues;
};

// A deep copy of a match: every buffer it owns is copied; the stamp
// resources, which never change once a match starts, are shared.
std::unique_ptr<MatchCore> copy_match_core(const MatchCore& core);
// The same copy into `to`, whose buffers it reuses: a copy taken again and
// again (the runtime's turn anchors) then needs no fresh memory. The state
// and controls scratch of `to` is kept (a tick writes it before reading it);
// its scratch actor table, as a fresh copy's, is made by its first tick.
void copy_match_core_into(const MatchCore& core, MatchCore& to);
// The same, but for the terrain's planes, which `to` keeps: for a copy
// whose planes are known to hold the core's already (`PlanesKey`).
void copy_match_core_but_terrain_into(const MatchCore& core, MatchCore& to);
// The parts of a match that its ticks change, copied into `to` with no
// fresh memory once `to` has held such a copy: the controls, the actor
// table, the registry, the match state, the rules and the landscape
// revision. The terrain's planes, the records fixed at the start and the
// computer player's search scratch (its path pool, path stack and visited
// points), the environment's per-slot summaries, the vacant graves and scene
// tasks and the registry's index, none of which a digest reads, are left as
// `to` holds them: the copy is for the canonical stream, not for ticking. A
// copy read on another thread takes the terrain and the records from
// elsewhere (a worker's state digest).
void copy_tick_state_into(const MatchCore& core, MatchCore& to);
// The same copy but the controls, which `to` keeps as it holds them: a
// copy whose controls are shared between ticks while they stay the same.
void copy_tick_state_but_controls_into(const MatchCore& core, MatchCore& to);
// The same copy but the controls and the actor table, both of which `to`
// keeps as it holds them: a copy whose table is written by whoever knows
// which of its slots changed.
void copy_tick_state_but_actors_and_controls_into(const MatchCore& core, MatchCore& to);
// The parts of the match state (`StateParts`) in which `a` and `b` differ
// as a digest reads them: a seldom changed member, a projectile record
// occupied in either; with their numbers of records different, every
// record.
StateParts state_part_differences(const MatchState& a, const MatchState& b);
// Copies into `last` the parts in which `from` differs from it, and gives
// them: `last` follows a live state tick by tick.
StateParts follow_state_parts(const MatchState& from, MatchState& last);
// The same copy into a `to` whose present entries are `present`; gives the
// copy's. Of the projectiles only the occupied records (and that the others
// are empty) and of the common sprites only those in use are written, all
// the stream reads of them; the parts in `unchanged`, which `to` holds as
// `core` does, are not written.
PresentEntries copy_tick_state_but_actors_and_controls_into(const MatchCore& core, MatchCore& to,
                                                            const PresentEntries& present,
                                                            const StateParts& unchanged = {});
// Moves the waiting environment cues behind the committed ones.
void flush_environment_cues(MatchCore& core);
// The team number of each occupied actor slot's kelbo; 0 for an empty slot.
std::array<std::uint32_t, 48> actor_teams(const MatchCore& core);

}  // namespace kx::client::hotseat_match::engine
