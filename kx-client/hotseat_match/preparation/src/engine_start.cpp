// Building the engine's start from a prepared start.
#include "kx/client/hotseat_match/preparation/engine_start.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
#include <variant>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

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
    // Sudden death lowers every kelbo to one health under the energy
    // reduction rule, and takes manual selection away under the rule that
    // turns the user's selection off.
    rules.sudden_death_health_reduction = setup.reduce_energy ? 1 : 0;
    rules.sudden_death_selection_reset = setup.turn_off_user_select ? 1 : 0;
    rules.kelbo_selection_mode = setup.kelbo_selection_mode;
    rules.friction_percent = setup.friction;
    rules.dud_mines = setup.dud_mines;
    rules.nuclear = {setup.nuclear.mode, setup.nuclear.actions, setup.nuclear.retirement_ms};
    return rules;
}

std::shared_ptr<const engine::ai::CpuWeaponTable> cpu_weapons(const configuration::CheckedHotseatSetup& setup) {
    if (!setup.cpu) return nullptr;
    auto table = std::make_shared<engine::ai::CpuWeaponTable>();
    for (const configuration::CpuWeaponDescriptor& d : setup.cpu->descriptor) {
        // The evaluator reads the descriptor's words with the slot in word 0
        // and cell c in word c (word 19 the pool weight); the rules read the
        // same twenty cells by their keys, which follow the cells' order.
        engine::ai::CpuWeaponParameters w;
        w.slot = d.physical;
        w.words[0] = d.physical;
        for (std::size_t c = 1; c < w.words.size(); ++c) w.words[c] = d.cell[c - 1];
        static_assert(std::tuple_size_v<decltype(w.cells.cells)> == configuration::kCpuCells);
        w.cells.cells = d.cell;
        table->weapons.push_back(w);
    }
    return table;
}

namespace {

// The landscape with the planes its craters, cuts and girders colour: the
// terrain plane the match draws, the material mask, the soil tile and the rim
// colour. A landscape prepared without them keeps its collision mask alone.
engine::TerrainPlanes terrain_planes(const resources::PreparedMatchResources& r) {
    engine::TerrainPlanes planes;
    static_cast<terrain_source::OwnedTerrain&>(planes) = r.terrain;
    const std::size_t pixels = std::size_t{r.terrain.width} * r.terrain.height;
    if (!r.landscape_planes || !r.indexed_plane || r.indexed_plane->size() != pixels ||
        r.landscape_planes->material.size() != r.terrain.byte_length)
        return planes;
    planes.indexed = *r.indexed_plane;
    planes.material = r.landscape_planes->material;
    planes.theme = r.landscape_planes->soil;
    planes.edge_colour = r.landscape_planes->rim;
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

// A prepared footprint as a stamp of the landscape: its bits and layout
// copied, its top-left pixel relative to the stamp point as the hotspot.
engine::StampFootprint stamp_footprint(const resources::AnchoredFootprint& anchored) {
    const resources::MatchFootprint& f = anchored.footprint;
    return engine::StampFootprint{f.bits, f.mask().layout, anchored.dx, anchored.dy};
}

template <std::size_t N>
std::optional<std::array<engine::StampFootprint, N>> stamp_footprints(
    const std::optional<std::array<resources::AnchoredFootprint, N>>& footprints) {
    if (!footprints) return std::nullopt;
    std::array<engine::StampFootprint, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = stamp_footprint((*footprints)[i]);
    return out;
}

// The flame, melee and terrain-tool footprints with their rings, as the
// preparation read them for the match's weapons; none when it read none.
std::shared_ptr<const engine::StampResources> stamp_resources(const resources::PreparedMatchResources& r) {
    const resources::FootprintSets& sets = r.footprints;
    if (!sets.flame && !sets.flame_rings && !sets.melee && !sets.melee_rings && !r.terrain_tools) return nullptr;
    auto out = std::make_shared<engine::StampResources>();
    out->fire_masks = stamp_footprints(sets.flame);
    out->fire_ring = stamp_footprints(sets.flame_rings);
    out->melee_masks = stamp_footprints(sets.melee);
    out->melee_ring = stamp_footprints(sets.melee_rings);
    if (r.terrain_tools) {
        engine::StampResources::Tool tool;
        for (std::size_t i = 0; i < tool.mask.size(); ++i) {
            tool.mask[i] = stamp_footprint(r.terrain_tools->footprints[i]);
            tool.ring[i] = stamp_footprint(r.terrain_tools->rings[i]);
        }
        out->tool = std::move(tool);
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

namespace {

// The block a weapon with a flight profile flies and explodes with. The
// action block holds blast, its variation, its push, its centre's offset, a
// further word and the body mode.
engine::ProjectileBlock primary_block(const configuration::MatchWeapon& weapon) {
    engine::ProjectileBlock p;
    p.body = body_profile(std::get<configuration::FlightProfile>(*weapon.ballistic));
    p.blast = weapon.action[0];
    p.blast_variation = weapon.action[1];
    p.blast_power = weapon.action[2];
    p.blast_y_offset = weapon.action[3];
    p.motion_mode = static_cast<std::uint32_t>(weapon.body_mode());
    set_homing(p, weapon.homing);
    return p;
}

}  // namespace

std::optional<engine::ProjectileDescriptor> projectile_descriptor(const configuration::MatchWeapon& weapon) {
    // The thrown and fired projectiles, the animals and the placed
    // explosives with a flight of their own once dropped fly as ballistic
    // bodies; strike payloads have their own hosts.
    if (weapon.strike || !weapon.ballistic) return std::nullopt;
    // A placed Mine has no flight: it is put down as a mine with its body and
    // settings (a placed profile: a fuse mode other than 2, late-fuse byte 2).
    if (const auto* mine = std::get_if<sim::MineBody>(&*weapon.ballistic)) {
        engine::ProjectileDescriptor d;
        d.late_fuse = 2;
        d.primary.body = engine::mine_body_settings(mine->settings.fuse_ms);
        d.primary.motion_mode = 2;
        d.primary.blast = mine->settings.power;
        d.mine = mine->settings;
        return d;
    }
    if (!std::holds_alternative<configuration::FlightProfile>(*weapon.ballistic)) return std::nullopt;
    engine::ProjectileDescriptor d;
    d.primary = primary_block(weapon);
    // An animal's body is an animal's (motion mode 4); it explodes with its
    // action block.
    d.animal_body = weapon.animal.has_value();
    d.fire = weapon.fire.has_value();
    if (const auto& f = weapon.fire) d.flames = engine::FlameWords{f->flame_count, f->lifetime, f->spread};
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

namespace {

// The carrier sprite of each strike kind, the third word of its dispatch
// descriptor; 0: the payloads drop at once, without a carrier.
constexpr std::array<std::int32_t, 8> kCarrierSprites{500, 499, 501, 502, 0, 508, 510, 0};

// A strike payload's contact words: the edge mask of its contact countdown,
// the push, the power and the variation of the blast it raises at a contact.
constexpr std::uint16_t kContactEdgeWord = 0xfc;
constexpr std::uint16_t kContactImpulseWord = 0x108;
constexpr std::uint16_t kContactPowerWord = 0x10c;
constexpr std::uint16_t kContactVariationWord = 0x110;

// The Confused Sheep carrier's constants, read as its payload: the flight
// (velocity, wind, random, gravity, bounce, friction, collision mask, second
// and first fuse) closes the list, the footprint selector is its third and
// the blast its second value.
constexpr std::size_t kSheepBlast = 1;
constexpr std::size_t kSheepFlight = 16;

engine::ProjectileBlock sheep_payload(const std::vector<std::int32_t>& c) {
    engine::ProjectileBlock b;
    if (c.size() < kSheepFlight + 9) return b;
    const auto at = [&](std::size_t i) { return c[kSheepFlight + i]; };
    b.body = engine::BodyProfile{at(0), at(1), at(2), at(3), at(4), at(5), static_cast<std::uint32_t>(at(6)),
                                 0,     at(8), at(7), 0};
    b.blast = c[kSheepBlast];
    return b;
}

}  // namespace

engine::WeaponCommandProfile::Strike strike_command_profile(const configuration::StrikeProfile& p) {
    const auto word = [&](std::uint16_t offset) { return p.words.at(offset).value_or(0); };
    engine::WeaponCommandProfile::Strike s;
    s.family = p.kind;
    // The descriptor's 0x4c word lets a strike start under a roof.
    s.exemption = p.descriptor_4c;
    s.carrier.sprite = p.kind < kCarrierSprites.size() ? kCarrierSprites[p.kind] : 0;
    s.carrier.count = p.count;
    s.carrier.spacing = word(0x74);
    s.carrier.horizontal = word(0x78);
    s.carrier.cue = word(0x7c);
    s.carrier.fixed_radius = p.fixed_radius;
    return s;
}

engine::StrikeContactProfile strike_contact_profile(const configuration::StrikeProfile& p, std::uint32_t selector) {
    const auto word = [&](std::uint16_t offset) { return p.words.at(offset).value_or(0); };
    engine::StrikeContactProfile c;
    c.variant = static_cast<std::uint8_t>(p.carrier_variant);
    c.footprint_selector = selector;
    switch (p.carrier_variant) {
        case 0:
            // The ordinary payloads' contact words follow their contact
            // block: 0x10c is the blast each contact raises (the Zevidu
            // Zazo's carpets go off as they bounce; the others have none).
            c.contact_power = word(kContactPowerWord);
            break;
        case 3:
            // The special payloads raise a random blast on the sides of
            // their contact edge mask: base 0x10c less up to 0x110 percent,
            // pushed by 0x108 percent.
            c.random_enabled = true;
            c.side_mask = static_cast<std::uint32_t>(word(kContactEdgeWord));
            c.base_size = word(kContactPowerWord);
            c.spread_percent = word(kContactVariationWord);
            c.blast_parameter = word(kContactImpulseWord);
            break;
        default:
            // The Homing Strike keeps its steering where the others keep
            // their contact words, and the Confused Sheep carrier drops
            // animals: neither raises a blast at a contact.
            break;
    }
    return c;
}

std::optional<engine::ProjectileDescriptor> strike_payload_descriptor(const configuration::MatchWeapon& weapon) {
    if (!weapon.strike) return std::nullopt;
    const configuration::StrikeProfile& p = *weapon.strike;
    const auto word = [&](std::uint16_t offset, std::int32_t fallback) {
        return p.words.at(offset).value_or(fallback);
    };
    engine::ProjectileDescriptor d;
    d.variant = static_cast<std::int32_t>(p.carrier_variant);
    if (p.carrier_variant == 2) {
        d.primary = sheep_payload(p.carrier_constants);
        if (configuration::strike_words::kSheepCarrierPayload < p.carrier_constants.size())
            d.footprint_selector =
                static_cast<std::uint32_t>(p.carrier_constants[configuration::strike_words::kSheepCarrierPayload]);
        return d;
    }
    if (!weapon.ballistic || !std::holds_alternative<configuration::FlightProfile>(*weapon.ballistic))
        return std::nullopt;
    d.primary = primary_block(weapon);
    d.footprint_selector = static_cast<std::uint32_t>(word(configuration::strike_words::kSpecialPayload, 3));
    // The Napalm Strike's payloads burn: each leaves flames that spread as
    // often as its flame count, wait its spread time before they do and rest
    // for its lifetime, as a thrown fire weapon's flames do.
    d.fire = word(configuration::strike_words::kFireWord, 0) != 0;
    if (d.fire)
        d.flames = engine::FlameWords{word(configuration::strike_words::kFlameCount, 0),
                                      word(configuration::strike_words::kFireLifetime, 0),
                                      word(configuration::strike_words::kFireSpread, 0)};
    if (p.carrier_variant == 3) {
        // The special payloads' look: the 0x88 flag picks the animated form.
        const bool animated = word(0x88, 0) != 0;
        d.primary.sprite_kind = animated ? 5 : 2;
        d.primary.sprite_flag = animated ? 1 : 0;
        return d;
    }
    // The Homing Strike keeps its sprite and trail block 0x4c further on,
    // where the others keep their bounce and friction: it has neither.
    const std::uint16_t shift = p.carrier_variant == 1 ? 0x4c : 0;
    if (shift != 0) d.primary.body.bounce = d.primary.body.friction = 0;
    d.primary.sprite_kind = static_cast<std::uint8_t>(word(0xa8 + shift, 0));
    d.trail = engine::TrailWords{word(0xb0 + shift, 0), word(0xb8 + shift, 0), word(0xac + shift, 629),
                                 word(0xb4 + shift, 100)};
    return d;
}

namespace {

engine::AnimalProfile animal_profile(const configuration::AnimalPart& a) {
    engine::AnimalProfile p;
    // The words in the animal rules' order: the flight block, 0xa0 and 0xa8,
    // the blast words, the movement words, 0xcc, 0xa4, 0xbc, 0x74, the
    // constant, the resource word and the head of the shared block.
    std::size_t i = 0;
    const auto put = [&](std::int32_t v) {
        if (i < p.words.size()) p.words[i++] = v;
    };
    for (const std::int32_t v : a.flight) put(v);
    put(a.a0);
    put(a.a8);
    for (const std::int32_t v : a.blast) put(v);
    for (const std::int32_t v : a.movement) put(v);
    for (const std::int32_t v : {a.cc, a.a4, a.bc, a.fuse, a.constant, a.resource}) put(v);
    for (const std::int32_t v : a.fixed) put(v);
    p.secondary_at_rest = a.flag_c8;
    p.wobble = a.a0;
    p.detonation_mask = static_cast<std::uint32_t>(a.flight_copy.impact_mask);
    p.launch_class = a.kind;
    p.launch_power = a.a8;
    p.repeat_power = a.a8;
    p.drop_power = a.a4;
    return p;
}

}  // namespace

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
        const configuration::TerrainToolPart& t = *weapon.terrain_tool;
        record.terrain_tool = engine::TerrainToolProfile{
            t.id, t.damage, t.strength, t.angle, t.duration_ms, t.actions, t.retreat, t.fallback_selection_word};
    }
    if (weapon.strike) {
        p.strike = strike_command_profile(*weapon.strike);
        const configuration::StrikeProfile& strike = *weapon.strike;
        const auto payload_word = [&](std::uint16_t offset) { return strike.words.at(offset).value_or(3); };
        record.strike_payload = static_cast<std::int32_t>(strike.carrier_variant);
        // The ordinary and homing payloads are met by the footprint their
        // launch tests with (0x80), as the special payloads are; 0xa8 beside
        // it is their sprite kind, which names no footprint (2 for the Air
        // Strike).
        record.word_115 = payload_word(configuration::strike_words::kSpecialPayload);
        if (configuration::strike_words::kSheepCarrierPayload < strike.carrier_constants.size())
            record.word_90 = strike.carrier_constants[configuration::strike_words::kSheepCarrierPayload];
        record.word_113 = payload_word(configuration::strike_words::kSpecialPayload);
        const std::int32_t selector = strike.carrier_variant < 2    ? record.word_115
                                      : strike.carrier_variant == 2 ? record.word_90
                                                                    : record.word_113;
        record.strike_contact = strike_contact_profile(strike, static_cast<std::uint32_t>(selector));
    }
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
        p.placed_speed = weapon.placed->fixed.value_or(0);
        p.placed_body_kind = weapon.placed->id;  // 0 Dynamite, 1 Mine, 2 Voda Vizivud, 3 Vovu Didu
    }
    p.animal = weapon.animal.has_value();
    if (weapon.animal) {
        record.animal = animal_profile(*weapon.animal);
        p.animal_power = record.animal->launch_power;
        p.launch_class = record.animal->launch_class;
    }
    // The rope (29) and the mobility tools (30 Bungee, 31 Parachute, 32
    // Teleport) are tools of their own slot's kind.
    if (weapon.rope) {
        record.tool_kind = weapon.id;
        record.rope = engine::RopeProfile{weapon.rope->descriptor.retreat, 0};
    } else if (weapon.mobility) {
        record.tool_kind = weapon.id;
    }
    record.projectile = weapon.strike ? strike_payload_descriptor(weapon) : projectile_descriptor(weapon);
    return record;
}

namespace {

// The fixed launch power (percent, 0: the shot charges) of a thrown or
// fired projectile: its action word from GAME 0x74 (the Mortar's 100). The
// same word means a fuse or a drop speed to the placed explosives, the
// animals and the strike payloads, which never launch at a fixed power.
std::int32_t fixed_launch_power(const configuration::MatchWeapon& weapon) {
    constexpr std::size_t kLaunchPowerWord = 4;
    if (weapon.placed || weapon.animal || weapon.strike || !weapon.ballistic ||
        !std::holds_alternative<configuration::FlightProfile>(*weapon.ballistic))
        return 0;
    return weapon.action[kLaunchPowerWord];
}

// What the player controls read of a weapon: its descriptor words, the
// fuse and bounce words of its flight (GAME 0xc0 and 0xe0) and of its
// children's (0x174 and 0x194), the body modes and the selection word.
engine::WeaponControlProfile control_profile(const configuration::MatchWeapon& weapon,
                                             const configuration::CheckedHotseatSetup& setup) {
    engine::WeaponControlProfile p;
    const configuration::Descriptor& d = setup.descriptor[weapon.id];
    p.kind = static_cast<std::uint32_t>(d[0]);
    p.subkind = static_cast<std::uint32_t>(d[1]);
    p.mode = static_cast<std::uint32_t>(d[2]);
    if (weapon.ballistic)
        if (const auto* flight = std::get_if<configuration::FlightProfile>(&*weapon.ballistic)) {
            p.fuse_word = flight->primary_fuse;
            p.bounce_word = flight->bounce;
        }
    p.body_mode = weapon.body_mode();
    p.launch_power = fixed_launch_power(weapon);
    if (const auto& c = weapon.children)
        p.children = engine::WeaponControlProfile::Children{c->flight.primary_fuse, c->flight.bounce, c->body_mode};
    p.selection_word = setup.word_48[weapon.id];
    return p;
}

// The drowning pose of the water theme's "wdrown.spr" (sprite 17), which
// the match resources read from the water archive: its provider, rate and
// period. A start without it stays unprepared, and a kelbo that then reaches
// the water fails its tick with the engine's text.
engine::DrowningProvider drowning_provider(const resources::PreparedMatchResources& resources) {
    constexpr std::uint32_t kDrowningSprite = 17;
    const auto pose = resources.pose(kDrowningSprite, 0);
    if (!pose) return {};
    return {true, {pose->id, pose->layout_word, pose->steps}};
}

}  // namespace

engine::PreparedHotseatStart engine_start(const PreparedHotseatStart& start) {
    KX_CHECK(start.placed.actors != nullptr, "a prepared start holds its placed roster");
    const configuration::CheckedHotseatSetup& setup = start.setup;
    engine::PreparedHotseatStart out;
    out.actors = std::make_unique<sim::ActorTable>(*start.placed.actors);
    out.team_count = static_cast<std::uint8_t>(setup.teams.size());
    for (const configuration::MatchTeam& team : setup.teams)
        out.teams.push_back(engine::TeamRecord{team.name, team.kelbo, team.raw_team, team.speech_bank});
    engine::ControlsStart controls;
    for (const configuration::MatchWeapon& weapon : setup.weapons) {
        out.weapons.push_back(engine_weapon_record(weapon, setup.word_50[weapon.id]));
        out.weapons.back().control_profile = control_profile(weapon, setup);
        std::array<std::int32_t, 6> counts{};
        for (std::size_t t = 0; t < counts.size(); ++t) counts[t] = static_cast<std::int8_t>(weapon.ammo[t]);
        controls.stock.push_back(counts);
    }
    for (std::size_t w = 0; w < controls.delays.size(); ++w) controls.delays[w] = setup.initial_delay[w];
    controls.initial_fuse = setup.initial_fuse;
    out.controls = std::move(controls);
    out.configuration = engine_rules(setup);
    out.configuration.nuclear = {setup.nuclear.mode, setup.nuclear.actions, setup.nuclear.retirement_ms};
    out.terrain = terrain_planes(start.resources);
    out.projectiles = start.placed.projectiles;
    out.initial_world_objects = start.placed.initial_world_objects;
    out.crates = start.placed.crates;
    out.world = start.placed.world;
    out.local = true;
    out.mission = start.mission;
    out.girders = girder_images(start.resources);
    out.girder_range = setup.girder_restrict_word;
    out.stamp_resources = stamp_resources(start.resources);
    // The resources' short label is the optional text whose leading "!"
    // empties the root HUD's ring before each notice of the controls.
    out.notice_text = start.resources.short_label;
    out.drowning = drowning_provider(start.resources);
    out.cpu_weapons = cpu_weapons(setup);
    return out;
}

}  // namespace kx::client::hotseat_match::preparation
