// The HUD model from the committed match: team bars, the active team's
// menu, wind, clocks, aim, the weapon's status and fuse lines, the active
// kelbo's label and the turn banner with its key. Numbers are written with
// fmt, which ignores the locale, so texts read the same everywhere.
#include "kx/client/hotseat_match/runtime/match_hud.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/formats/game_weapon_settings.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using W = sim::KelboMovementWords;

// Inclusive upper end of the range `mobility` tests, so tool kinds 30, 31 and 32 count as mobility
// tools.
constexpr std::uint8_t kTeleport = 32;

// Milliseconds as seconds with `decimals` (1 or 2) places, never below 0.
std::string seconds(std::int64_t ms, int decimals) {
    // Without the clamp a negative time would carry its sign into the remainder: -50 ms would
    // print as "0.-5".
    ms = std::max<std::int64_t>(ms, 0);
    // Digits are cut off, not rounded: 1999 ms reads "1.9", and anything under 100 ms reads "0.0".
    if (decimals == 1) return fmt::format("{}.{}", ms / 1000, ms % 1000 / 100);
    // The zero padding keeps the place value: 1050 ms leaves 5 hundredths, which must read "1.05"
    // and not "1.5".
    return fmt::format("{}.{:02}", ms / 1000, ms % 1000 / 10);
}

// Takes a weapon number, not a position in `c.weapons`; the two are different indexes, and callers
// that hold a position read `weapon_number` from the record first. A number above 48 gives an
// empty name where the check does not stop the program.
std::string weapon_name(std::uint8_t weapon) {
    KX_DCHECK(weapon <= 48, "a HUD weapon identifier within the slot table");
    if (weapon > 48) return {};
    return std::string(formats::game_weapon_slots()[weapon].long_name);
}

// Bit 0 of `binding_present` tells whether `binding` may be read at all. The result is signed and
// may be below zero, which `team_health` relies on when it skips such values.
std::int32_t health_of(const sim::PreparedControl& actor) {
    KX_DCHECK((actor.binding_present & 1u) != 0, "a HUD kelbo has its health binding");
    if ((actor.binding_present & 1u) == 0) return 0;
    return static_cast<std::int32_t>(actor.binding.health);
}

// Team numbers start at 1 while the table starts at 0, so team 1 is `teams[0]`. Team 0 or a number
// past the table gives null, which callers test before use. The pointer refers into `c` and is
// good only while its team table stands unchanged.
const engine::TeamRecord* team_record(const engine::MatchCore& c, std::uint8_t team) {
    KX_DCHECK(team >= 1 && team <= c.teams.size(), "a HUD team within the team table");
    if (team < 1 || team > c.teams.size()) return nullptr;
    return &c.teams[team - 1u];
}

// A team's living health: the sum of its kelbos' health bindings.
std::int32_t team_health(const engine::MatchCore& c, std::size_t t) {
    std::int32_t health = 0;
    // Each team owns eight consecutive slots, so the team at index 2 reads slots 16 to 23. The
    // bound on `t` keeps the index at 47 or below; a team at index 6 or later sums to 0.
    for (std::size_t k = 0; k < 8 && t < 6; ++k) {
        const sim::PreparedControl& a = c.actors->slots[t * 8 + k];
        if (a.empty()) continue;
        const std::int32_t h = health_of(a);
        // A kelbo below zero adds nothing instead of eating into its teammates' sum: 60 and -15
        // give 60, not 45.
        if (h >= 0) health += h;
    }
    return health;
}

// The listed entries of the menu of the team of `slot`, in reading order,
// with whether each can be used now.
template <class F>
void each_menu_entry(const engine::MatchCore& c, std::size_t slot, std::uint8_t phase, bool computer, F&& f) {
    // Eight slots to a team make `slot / 8` the team's index: slot 19 belongs to index 2. With no
    // menu to build, `f` is never called.
    auto menu = build_inventory_menu(c.controls, c.weapons, slot / 8);
    if (!menu) return;
    const engine::SlotControls& s = c.controls.slots[slot];
    // The conditions that hold for the whole menu are worked out once: the turn must be active,
    // the slot occupied, and no launch pending or action under way. One of them failing makes
    // every entry unusable, yet the entries are still listed.
    const bool ready =
        phase == sim::turn_phase::kActive && reads::occupied(c, slot) && !s.launch_pending && !reads::busy(s);
    for (std::size_t i = 0; i < menu->count; ++i) {
        for (const controls::MenuEntry& e : menu->columns[i].entries) {
            if (e.present != 1) continue;
            const auto listed = weapon_position(c.weapons, e.weapon);
            bool usable = listed && !computer && e.delay == 0 && ready;
            // A strike is barred under a roof unless its record carries an exemption. This can
            // only withdraw use; it never grants it to an entry refused above.
            if (listed && c.weapons[*listed].commands.strike && c.terrain.has_roof() &&
                c.weapons[*listed].commands.strike->exemption == 0)
                usable = false;
            // Unusable entries are passed on too, so the list keeps its length and order while
            // usability changes from tick to tick.
            f(e, usable);
        }
    }
}

// The weapons of the same menu, without the per-entry use check: the HUD's
// check view needs only which weapons are listed.
template <class F>
void each_menu_weapon(const engine::MatchCore& c, std::size_t slot, F&& f) {
    // The walk and the test of `present` must stay the same as in `each_menu_entry`. Otherwise
    // `hud_check` and `hud_check_of` would add different weapons for the same match.
    auto menu = build_inventory_menu(c.controls, c.weapons, slot / 8);
    if (!menu) return;
    for (std::size_t i = 0; i < menu->count; ++i)
        for (const controls::MenuEntry& e : menu->columns[i].entries)
            if (e.present == 1) f(e.weapon);
}

// A name that is empty or only whitespace counts as no name.
bool named(std::string_view name) { return name.find_first_not_of(" \t\r\n") != std::string_view::npos; }

// The banner's kind (0 to 5) as `hud` words it.
std::uint8_t banner_kind(const engine::MatchCore& c, std::uint8_t phase, const std::optional<sim::TurnOwner>& owner) {
    // Phases above 4 share kind 4, which leaves 5 free for the pre-action pause. `hud` works out
    // the same kind beside its wording, so a change to either must be made in both.
    std::uint8_t kind = std::min<std::uint8_t>(phase, 4);
    const bool pause_enabled = c.configuration.selection_pause_seconds != 0;
    // The pause table is indexed by team number less one and read only for teams 1 to 6; with no
    // owner, or another number, no pause is left.
    const std::int32_t pause_left =
        owner && owner->team >= 1 && owner->team <= 6 ? c.state.turn.selection_pause[owner->team - 1u].a8 : 0;
    if (phase == sim::turn_phase::kActive && pause_enabled && owner && pause_left >= 1) kind = 5;
    return kind;
}

bool mobility(const engine::PreparedWeaponRecord& w) { return w.tool_kind >= 30 && w.tool_kind <= kTeleport; }

// The live objects of the active team's weapon at `position`.
template <class F>
void each_object(const engine::MatchCore& c, std::size_t position, F&& f) {
    // Projectiles record the weapon's position in `c.weapons`, not its weapon number, so the
    // position is what must be passed here. Nothing else about the projectile is compared.
    for (const engine::MatchProjectile& p : c.state.projectiles)
        if (p.live() && p.weapon == static_cast<std::int32_t>(position)) f(p);
}

// The first matching test decides the line, so the order matters: poses come before the weapon's
// kind, and the launched or placed wording serves only records that none of the earlier tests
// claimed.
std::string status_line(const engine::MatchCore& c, std::size_t slot, std::optional<std::size_t> position) {
    if (!position) return "Select a weapon";
    const engine::PreparedWeaponRecord& w = c.weapons[*position];
    const engine::SlotControls& s = c.controls.slots[slot];
    const std::uint8_t id = w.weapon_number;
    const std::uint32_t pose = reads::pose(c, slot);
    // Only the listed weapons get their own wording in these poses. With another weapon, pose 120
    // goes on to the rope lines below, and 121 and 122 go on to the tests by weapon kind.
    if (pose >= 120 && pose <= 122) {
        if (id == 34) return "Attached · Fire to throw";
        if (id == 17 || id == 18 || id == 38) return "Attached · Fire to drop";
    }
    // Tested ahead of the plain rope line, which would otherwise answer for this pose with its
    // aiming text.
    if (pose == 114 && w.rope) return "Rope released · Fire to re-attach";
    if (pose == 120) {
        // Shots are counted only for a held rope whose `repeat` is at least 1; with `repeat` 5 and
        // `rope[3]` at 2, the line says 3. Another weapon in this pose gets the general text, as
        // its record has no rope to read.
        if (w.rope && w.rope->repeat >= 1)
            return fmt::format("Rope attached · {} shots remaining · up/down reel · Jump releases",
                               std::max(0, w.rope->repeat - s.rope[3]));
        return "Rope attached · left/right swing · up/down reel · Jump releases";
    }
    if (w.rope) return s.rope[0] != 0 ? "Rope extending" : "Aim, then Fire rope";
    // Records with a rope have already returned, so a rope whose tool kind lies in the mobility
    // range keeps its own lines.
    if (mobility(w)) return "Mobility tool";
    if (w.terrain_tool) {
        const std::string name = weapon_name(id);
        switch (s.terrain_tool.phase) {
            case 0: return id == reads::kGirder ? "Choose size, orientation and placement" : "Ready to dig";
            case 2: return fmt::format("{} · {} s · Fire to stop", name, seconds(s.terrain_tool.remaining, 2));
            case 5: return "Use complete";
            default: return fmt::format("Using {}", name);
        }
    }
    // Subtracting in 64 bits lets the result fall below zero and be floored: 2 actions with 3 used
    // shows 0 remaining.
    if (w.firearm)
        return fmt::format("Shot {}/{} · {} actions remaining", s.firearm.shot, w.firearm->shots,
                           std::max<std::int64_t>(std::int64_t{w.firearm->actions} - s.firearm.actions_used, 0));
    if (w.melee)
        return fmt::format("{} · {} actions remaining", weapon_name(id),
                           std::max<std::int64_t>(std::int64_t{w.melee->actions} - s.melee.actions_used, 0));
    if (w.animal) {
        std::size_t live = 0;
        each_object(c, *position, [&](const engine::MatchProjectile&) { ++live; });
        return live != 0 ? fmt::format("{} animals active", live) : "Ready to deploy";
    }
    // The counts run over all live projectiles without comparing the weapon, unlike `each_object`.
    // One projectile may add to both counts, as the two tests are independent.
    if (w.commands.strike) {
        std::size_t carriers = 0, payloads = 0;
        for (const engine::MatchProjectile& p : c.state.projectiles) {
            if (!p.live()) continue;
            carriers += p.carrier.has_value();
            payloads += p.strike_body;
        }
        return fmt::format("Strike {} · {} carriers · {} payloads",
                           s.strike_direction == -1 ? "from right" : "from left", carriers, payloads);
    }
    // Launched: the projectile descriptors (kind 1); placed explosives are kind 2.
    if (w.control_profile.kind == 1)
        return fmt::format("{}%", std::uint64_t{static_cast<std::uint32_t>(s.charge)} * 100 / 65536);
    return s.shot_phase != 0 ? "Placing explosive" : "Ready to place";
}

std::string fuse_line(const engine::MatchCore& c, std::size_t slot, std::optional<std::size_t> position) {
    if (!position) return "—";
    const engine::PreparedWeaponRecord& w = c.weapons[*position];
    const engine::SlotControls& s = c.controls.slots[slot];
    // Returning here also skips the bounce suffix added at the end.
    if (mobility(w)) return "Not applicable";
    std::string line;
    if (w.commands.strike) {
        std::optional<std::int32_t> fuse;
        // Finds the payload nearest to going off: fuses of 3200 and 1500 ms show "1.50 s
        // remaining". The optional tells a fuse at 0, which still shows a time, from no payload at
        // all.
        each_object(c, *position, [&](const engine::MatchProjectile& p) {
            if (!p.strike_body) return;
            const std::int32_t left = std::max(p.word(engine::projectile_word::kFuse), 0);
            fuse = fuse ? std::min(*fuse, left) : left;
        });
        line = fuse ? fmt::format("Payload · {} s remaining", seconds(*fuse, 2)) : "No live payload fuse";
    } else {
        const engine::MatchProjectile* first = nullptr;
        // Takes the first match in projectile order, not the shortest fuse. A mine qualifies
        // whatever its fuse word holds, because its timers are read from its own state.
        each_object(c, *position, [&](const engine::MatchProjectile& p) {
            if (first == nullptr && (p.mine || p.word(engine::projectile_word::kFuse) > 0)) first = &p;
        });
        if (first != nullptr && first->mine) {
            const engine::MineFamilyState& m = *first->mine;
            // The order ranks the states: a dud is reported as such even if it is armed or its
            // fuse runs, and a running fuse shows only once the mine is armed.
            if (m.dud)
                line = "Dud mine";
            else if (!m.armed)
                line = fmt::format("Arming · {} s", seconds(m.arming_ms, 2));
            else if (m.fuse_running)
                line = fmt::format("Triggered · {} s", seconds(m.fuse_ms, 2));
            else
                line = "Armed mine";
        } else if (first != nullptr) {
            line = fmt::format("{} s remaining", seconds(std::max(first->word(engine::projectile_word::kFuse), 0), 2));
        } else if (controls::offers_fuse(w)) {
            // The stored fuse choice counts from 0, so a stored 2 reads "3 s".
            line = fmt::format("{} s", s.fuse + 1u);
        } else if (w.time > 0) {
            // Whole seconds drop the decimals: 3000 ms reads "3 s", while 2500 ms reads "2.50 s".
            line = w.time % 1000 == 0 ? fmt::format("{} s", w.time / 1000) : fmt::format("{} s", seconds(w.time, 2));
        } else {
            line = "Not applicable";
        }
    }
    // Only the lowest bit of `bounce` decides the suffix, which follows whichever line was chosen
    // above, as in "3 s · Low bounce".
    if (controls::offers_bounce(w)) line += s.bounce & 1u ? " · High bounce" : " · Low bounce";
    return line;
}

}  // namespace

// Derives phase, owner, slot and held position once and builds the rest from them. A part whose
// owner, slot or position is absent gets a fallback text or stays at its default. What `hud_check`
// also reports must be derived in the same way there.
MatchHud NormalHotseatRuntime::hud() const {
    const engine::MatchCore& c = core();
    MatchHud hud;
    // Team bars: each team's living health, in team order.
    for (std::size_t t = 0; t < c.teams.size(); ++t)
        hud.team_bars.push_back(HudTeamBar{c.teams[t].name, c.teams[t].team_number, team_health(c, t)});

    const std::uint8_t phase = reads::phase(c);
    const auto owner = reads::active(c);
    const auto slot = reads::active_slot(c);
    const engine::TeamRecord* team = owner ? team_record(c, owner->team) : nullptr;
    const bool computer = reads::active_team_computer(c);
    // A position exists only when a slot does, which is why the aim below may dereference `slot`
    // after testing `position` alone.
    const std::optional<std::size_t> position = slot ? reads::held_position(c, *slot) : std::nullopt;

    // The active team's menu in reading order.
    if (slot)
        each_menu_entry(c, *slot, phase, computer, [&](const controls::MenuEntry& e, bool usable) {
            hud.menu_entries.push_back(HudMenuEntry{weapon_name(e.weapon), 1, e.ammunition, usable, e.weapon});
        });

    const auto wind = static_cast<std::int32_t>(c.actors->shared[sim::shared_word::kWind]);
    hud.wind = wind < 0 ? "Left" : wind > 0 ? "Right" : "Calm";

    // The banner.
    std::uint8_t kind = std::min<std::uint8_t>(phase, 4);
    const std::string name = team ? team->name : std::string();
    switch (kind) {
        case 0: hud.banner = "Preparing turn"; break;
        case 1: hud.banner = fmt::format("{}'s turn", name); break;
        case 2: hud.banner = fmt::format("{}'s retreat", name); break;
        case 3: hud.banner = "Resolving shots and deaths"; break;
        default: hud.banner = "Match complete"; break;
    }
    if (computer) hud.banner += " · Computer-controlled";
    const bool pause_enabled = c.configuration.selection_pause_seconds != 0;
    const std::int32_t pause_left =
        owner && owner->team >= 1 && owner->team <= 6 ? c.state.turn.selection_pause[owner->team - 1u].a8 : 0;
    const bool pre_action = phase == sim::turn_phase::kActive && pause_enabled && owner && pause_left >= 1;
    if (pre_action) {
        hud.banner += " · Pre-action pause";
        kind = 5;
    }
    // Kinds run from 0 to 5, so multiplying the revision by 6 keeps every pair distinct: revision
    // 3 with kind 2 gives 20. A seventh kind would need a larger factor, here and in `hud_check`.
    hud.banner_key = kind + 6 * c.state.turn.revision;

    // The clock line.
    std::string turn_clock;
    // Hidden time is tested first, so it also withholds the pause's milliseconds, though the
    // banner still names the pause.
    if (time_hidden_) {
        turn_clock = "Time hidden";
    } else if (phase == sim::turn_phase::kActive) {
        turn_clock = pre_action ? fmt::format("Pre-action pause · {} ms", pause_left)
                                : fmt::format("{} s", seconds(c.state.turn.remaining, 1));
    } else if (phase == sim::turn_phase::kRetreat) {
        turn_clock = fmt::format("Retreat · {} s", seconds(c.state.turn.retreat, 1));
    } else {
        // Phases without a clock of their own repeat the banner, including its suffix for a
        // computer team.
        turn_clock = hud.banner;
    }
    // Sudden death is shown even when times are hidden.
    const std::string round_clock = c.state.round.sudden_death != 0 ? "Sudden death"
                                    : time_hidden_                  ? "Round time hidden"
                                                   : fmt::format("Round {} s", seconds(c.state.round.time_left_ms, 1));
    hud.clock_line = fmt::format("{} · {} · Water level {}", turn_clock, round_clock,
                                 static_cast<std::int32_t>(c.actors->shared[sim::shared_word::kWaterline]));

    // The weapon's lines.
    hud.has_weapon = position.has_value();
    hud.weapon = position ? c.weapons[*position].weapon_number : 0;
    if (position) {
        // Maps the 65536 steps of aim onto -90 to 90 degrees: 0 gives -90.0, 32768 gives 0.0 and
        // 49152 gives 45.0.
        const double degrees = c.controls.slots[*slot].aim * 180.0 / 65536.0 - 90.0;
        hud.aim = fmt::format("{:.1f}°", degrees);
    } else {
        hud.aim = "—";
    }
    hud.status_line = slot ? status_line(c, *slot, position) : "Select a weapon";
    hud.fuse_line = slot ? fuse_line(c, *slot, position) : "—";

    // A non-null `team` implies an owner, so `owner` may be dereferenced. The binding is tested
    // before `health_of`, whose check expects it. Kelbo numbers start at 1, hence the index less
    // one.
    if (slot && team && reads::occupied(c, *slot) && (c.actors->slots[*slot].binding_present & 1u) != 0)
        hud.active_kelbo =
            HudKelboLabel{team->kelbo_names[owner->kelbo - 1u], team->team_number, health_of(c.actors->slots[*slot])};

    // Under network control neither a local pause, lost focus nor an unavailable presentation
    // marks the HUD as paused.
    hud.paused = !network_controlled_ && (paused_ || !focused_ || presentation_unavailable_);
    return hud;
}

// Reaches the values `hud_check_of` draws from a built model without formatting any text. Teams
// and then weapons are added in the same order as there, so both give the same result for the same
// match.
HudCheck NormalHotseatRuntime::hud_check() const {
    const engine::MatchCore& c = core();
    HudCheck check;
    for (std::size_t t = 0; t < c.teams.size(); ++t)
        check.add_team(c.teams[t].team_number, team_health(c, t), named(c.teams[t].name));
    const std::uint8_t phase = reads::phase(c);
    const auto owner = reads::active(c);
    const auto slot = reads::active_slot(c);
    const engine::TeamRecord* team = owner ? team_record(c, owner->team) : nullptr;
    const std::optional<std::size_t> position = slot ? reads::held_position(c, *slot) : std::nullopt;
    if (slot) each_menu_weapon(c, *slot, [&](std::uint8_t weapon) { check.add_weapon(weapon); });
    check.banner_key = banner_kind(c, phase, owner) + 6 * c.state.turn.revision;
    check.has_weapon = position.has_value();
    check.weapon = position ? c.weapons[*position].weapon_number : 0;
    if (slot && team && reads::occupied(c, *slot) && (c.actors->slots[*slot].binding_present & 1u) != 0)
        check.active_kelbo = team->team_number;
    return check;
}

// Only the values added here take part in the check; wind, clocks, aim and the status and fuse
// lines can change without altering it.
HudCheck hud_check_of(const MatchHud& hud) {
    HudCheck check;
    for (const HudTeamBar& bar : hud.team_bars) check.add_team(bar.identity, bar.health, named(bar.name));
    for (const HudMenuEntry& entry : hud.menu_entries) check.add_weapon(entry.weapon);
    if (hud.active_kelbo) check.active_kelbo = hud.active_kelbo->identity;
    check.has_weapon = hud.has_weapon;
    check.weapon = hud.weapon;
    check.banner_key = hud.banner_key;
    return check;
}

}  // namespace kx::client::hotseat_match::runtime
