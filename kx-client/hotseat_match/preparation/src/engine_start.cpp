// Building the engine's start from a prepared start.
#include "kx/client/hotseat_match/preparation/engine_start.hpp"

#include <algorithm>
#include <variant>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/command_dispatch.hpp"

namespace kx::client::hotseat_match::preparation {

sim::FootprintMask footprint_mask(const resources::AnchoredFootprint& footprint) {
    const resources::MatchFootprint& f = footprint.footprint;
    return sim::FootprintMask{f.mask(), f.width, f.height, footprint.dx, footprint.dy};
}

EngineFootprints engine_footprints(const resources::PreparedMatchResources& resources) {
    EngineFootprints out;
    const sim::FootprintMask body = footprint_mask(resources.body_footprint);
    out.kelbo.by_class.fill(body);
    out.projectile = footprint_mask(resources.projectile_footprint);
    // Crates, drums and mines share the first world-object shape.
    if (resources.world_object_footprints) out.object = footprint_mask((*resources.world_object_footprints)[0]);
    return out;
}

engine::RuleConfiguration engine_rules(const configuration::CheckedHotseatSetup& setup) {
    engine::RuleConfiguration rules;
    std::array<engine::TeamRules, 6> teams{};
    for (std::size_t t = 0; t < teams.size(); ++t) {
        teams[t].revivo = setup.roster.count[t];
        if (setup.cpu && setup.cpu->team[t].computer) {
            teams[t].computer_controlled = true;
            teams[t].cpu_skill = std::clamp<std::uint8_t>(setup.cpu->team[t].difficulty, 1, 100);
        }
    }
    rules.teams = teams;
    rules.turn_seconds = setup.turn_seconds;
    rules.retreat_seconds = setup.retreat_seconds;
    rules.selection_pause_seconds = setup.pre_action_pause_seconds;
    rules.wind_percent = setup.wind_percent;
    rules.round_time_ms = static_cast<std::int32_t>(setup.round_seconds) * 1000;
    rules.water_rise_rows = setup.water_rise_pixels;
    rules.kelbo_selection_mode = setup.kelbo_selection_mode;
    rules.friction_percent = setup.friction;
    rules.nuclear = {setup.nuclear.mode, setup.nuclear.actions, setup.nuclear.retirement_ms};
    return rules;
}

namespace {

engine::TerrainPlanes terrain_planes(const terrain_source::OwnedTerrain& terrain) {
    engine::TerrainPlanes planes;
    static_cast<terrain_source::OwnedTerrain&>(planes) = terrain;
    return planes;
}

std::optional<std::array<engine::GirderImage, 18>> girder_images(const resources::PreparedMatchResources& r) {
    if (!r.girders) return std::nullopt;
    std::array<engine::GirderImage, 18> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const resources::GirderImage& g = (*r.girders)[i];
        out[i] = engine::GirderImage{static_cast<std::int32_t>(g.width), static_cast<std::int32_t>(g.height), g.pixels,
                                     r.terrain_palette.has_value()};
    }
    return out;
}

}  // namespace

namespace {

engine::BodyProfile body_profile(const configuration::FlightProfile& f) {
    return engine::BodyProfile{f.velocity,
                               f.wind,
                               f.random,
                               f.gravity,
                               f.bounce,
                               f.friction,
                               static_cast<std::uint32_t>(f.collision_mask),
                               static_cast<std::uint32_t>(f.impact_mask),
                               f.primary_fuse,
                               f.secondary_fuse,
                               static_cast<std::uint8_t>(f.late_notice ? 1 : 0)};
}

void set_homing(engine::ProjectileBlock& block, const std::optional<configuration::HomingPart>& homing) {
    if (!homing) return;
    block.homing_mode = homing->mode;
    block.homing_delay_ms = homing->delay;
    block.homing_active_ms = homing->duration;
}

}  // namespace

std::optional<engine::ProjectileDescriptor> projectile_descriptor(const configuration::MatchWeapon& weapon) {
    // Only the thrown and fired projectiles fly as plain ballistic bodies;
    // placed explosives, animals and strike payloads have their own hosts.
    if (weapon.placed || weapon.animal || weapon.strike || !weapon.ballistic ||
        !std::holds_alternative<configuration::FlightProfile>(*weapon.ballistic))
        return std::nullopt;
    engine::ProjectileDescriptor d;
    engine::ProjectileBlock& p = d.primary;
    p.body = body_profile(std::get<configuration::FlightProfile>(*weapon.ballistic));
    // The action block: blast, its variation, its push, its centre's offset,
    // a further word and the body mode.
    p.blast = weapon.action[0];
    p.blast_variation = weapon.action[1];
    p.blast_power = weapon.action[2];
    p.blast_y_offset = weapon.action[3];
    p.motion_mode = static_cast<std::uint32_t>(weapon.body_mode());
    set_homing(p, weapon.homing);
    d.fire = weapon.fire.has_value();
    if (const auto& c = weapon.children) {
        engine::ProjectileBlock child;
        child.body = body_profile(c->flight);
        // The children block keeps the same four blast words in the same order.
        child.blast = c->blast_power;
        child.blast_variation = c->blast_extra;
        child.blast_power = c->blast_variation;
        child.blast_y_offset = c->impulse;
        child.motion_mode = static_cast<std::uint32_t>(c->body_mode);
        set_homing(child, c->homing);
        d.child = child;
        d.child_kind = weapon.id == 3 ? engine::kMortarChildKind : 1;
        d.children = engine::ChildSpread{static_cast<std::uint8_t>(c->count), c->angle, c->speed, c->speed_spread,
                                         c->angle_spread};
    }
    return d;
}

engine::PreparedWeaponRecord engine_weapon_record(const configuration::MatchWeapon& weapon, std::int32_t word_50) {
    engine::PreparedWeaponRecord record;
    record.weapon_number = weapon.id;
    record.retreat_time = weapon.action[configuration::MatchWeapon::kRetreatWord];
    // The utilities keep their identity and profile kind (14 Skip Go, 13 Surrender).
    if (weapon.id == engine::kSkipGoWeapon || weapon.id == engine::kSurrenderWeapon) {
        record.identity = weapon.id;
        record.kind = weapon.id == engine::kSkipGoWeapon ? 14 : 13;
    }
    engine::WeaponCommandProfile& p = record.commands;
    p.actions = word_50;
    if (weapon.terrain_tool) {
        p.terrain_tool = weapon.terrain_tool->id;
        p.actions = weapon.terrain_tool->actions;
    }
    if (weapon.strike) p.strike = engine::WeaponCommandProfile::Strike{weapon.strike->kind, 0};
    if (weapon.melee) {
        p.melee_kind = static_cast<std::int32_t>(weapon.melee->kind);
        record.melee = engine::MeleeWeaponProfile{*weapon.melee, weapon.melee_actions, weapon.melee_retreat_ms};
    }
    if (const auto& f = weapon.firearm)
        record.firearm =
            engine::FirearmProfile{f->slot,    f->actions,      f->retreat,
                                   f->shots,   f->repeat_delay, f->trigger_spread,
                                   f->rays,    f->ray_spread,   static_cast<std::uint32_t>(f->collision_mask),
                                   f->impulse, f->damage,       f->second_damage,
                                   f->effect,  f->range};
    if (weapon.placed) {
        p.placed_state = weapon.placed->fixed ? 1 : 0;
        p.placed_body_kind = weapon.placed->id;  // 0 Dynamite, 1 Mine, 2 Voda Vizivud, 3 Vovu Didu
    }
    p.animal = weapon.animal.has_value();
    record.projectile = projectile_descriptor(weapon);
    return record;
}

engine::PreparedHotseatStart engine_start(const PreparedHotseatStart& start) {
    KX_CHECK(start.placed.actors != nullptr, "a prepared start holds its placed roster");
    const configuration::CheckedHotseatSetup& setup = start.setup;
    engine::PreparedHotseatStart out;
    out.actors = std::make_unique<sim::ActorTable>(*start.placed.actors);
    out.team_count = static_cast<std::uint8_t>(setup.teams.size());
    for (const configuration::MatchTeam& team : setup.teams)
        out.teams.push_back(engine::TeamRecord{team.name, team.kelbo, team.raw_team});
    for (const configuration::MatchWeapon& weapon : setup.weapons)
        out.weapons.push_back(engine_weapon_record(weapon, setup.word_50[weapon.id]));
    out.configuration = engine_rules(setup);
    out.configuration.nuclear = {setup.nuclear.mode, setup.nuclear.actions, setup.nuclear.retirement_ms};
    out.terrain = terrain_planes(start.resources.terrain);
    out.projectiles = start.placed.projectiles;
    out.initial_world_objects = start.placed.initial_world_objects;
    out.crates = start.placed.crates;
    out.world = start.placed.world;
    out.local = true;
    out.mission = false;
    out.girders = girder_images(start.resources);
    return out;
}

}  // namespace kx::client::hotseat_match::preparation
