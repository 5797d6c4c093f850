/*
 * Turns a match configuration into the flat run of named fields that stands for it in a replay.
 * project_replay_configuration writes the CPU profile, teams, rules and slot tables first, then
 * each weapon through project_replay_weapon, and the scene detail last. The parts share one
 * ProjectionWriter, so the order of the calls is the order of the fields. An optional part leads
 * with a present flag; some parts leave out their fields when it is false, while others still
 * write zeros. Payload hides where the three groups of strike payload keep their values.
 */
#include "kx/client/hotseat_match/replay/replay_configuration.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/replay/projection_records.hpp"

namespace kx::client::hotseat_match::replay {

namespace {

using kx::replay::field_name;
using kx::replay::ProjectionWriter;
using kx::replay::put_bytes;
using kx::replay::put_flag;
using kx::replay::put_i32;
using kx::replay::put_named_i32;
using kx::replay::put_u32;
using kx::replay::put_u64;
namespace cfg = configuration;
namespace sw = configuration::strike_words;

// The span points into text and copies nothing, so the string has to outlive it. Its length is in
// bytes, not in characters.
std::span<const std::uint8_t> text_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

kx::replay::ProjectileProfile profile_of(const cfg::FlightProfile& f) {
    // Filled by position, so the order has to follow the members of ProjectileProfile. The casts
    // keep the bits of the two masks: a value of -1 would become 4294967295.
    return {f.velocity,
            f.wind,
            f.random,
            f.gravity,
            f.bounce,
            f.friction,
            static_cast<std::uint32_t>(f.collision_mask),
            static_cast<std::uint32_t>(f.impact_mask),
            f.primary_fuse,
            f.secondary_fuse,
            f.late_notice};
}

// The weapon's own flight; a placed Mine and a weapon without a flight write
// the empty profile.
kx::replay::ProjectileProfile weapon_profile(const cfg::MatchWeapon& weapon) {
    // The variant may hold a sim::MineBody instead, and std::get_if then yields null rather than
    // throwing.
    if (weapon.ballistic)
        if (const auto* flight = std::get_if<cfg::FlightProfile>(&*weapon.ballistic)) return profile_of(*flight);
    return {};
}

// Adds .ballistic to the prefix, so a weapon, its children and a strike payload each write a
// flight under their own name.
void project_profile(ProjectionWriter& w, std::string_view prefix, const kx::replay::ProjectileProfile& p) {
    kx::replay::project_projectile_profile(w, field_name(w, "{}.ballistic", prefix), p);
}

// ---- 1. Terrain tool ------------------------------------------------------

void project_terrain_tool(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    const auto& tool = weapon.terrain_tool;
    put_flag(w, field_name(w, "{}.terrain_tool.present", P), tool.has_value());
    // Without a tool the flag is the whole entry; no zeros follow it.
    if (!tool) return;
    // The stored id counts from 0 while the field carries it moved up by 25, so id 2 is written as
    // 27.
    put_named_i32(w, P,
                  {{"terrain_tool.id", tool->id + 25},
                   {"terrain_tool.actions", tool->actions},
                   {"terrain_tool.retreat", tool->retreat},
                   {"terrain_tool.fallback_selection_word", tool->fallback_selection_word}});
    // The Girder (kind 2) cuts nothing, so it has no contact values.
    if (tool->id == 2) return;
    put_named_i32(w, P,
                  {{"terrain_tool.damage", tool->damage},
                   {"terrain_tool.strength", tool->strength},
                   {"terrain_tool.angle", tool->angle},
                   {"terrain_tool.duration_ms", tool->duration_ms}});
}

// ---- 2. Placed explosive --------------------------------------------------

constexpr std::array<std::int32_t, 4> kPlacedIds{17, 18, 34, 38};
// The word where a placed body other than the Mine keeps its second fuse,
// the value that stops it once it has come to rest.
constexpr std::uint16_t kPlacedSecondaryStop = 0xd0;

void project_placed(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    const auto& placed = weapon.placed;
    put_flag(w, field_name(w, "{}.placed.present", P), placed.has_value());
    if (!placed) return;
    // The stored id is an index into kPlacedIds: 0 gives 17 and 2 gives 34. An id past the table
    // is written as 0 rather than read out of bounds.
    put_named_i32(w, P,
                  {{"placed.id", placed->id < kPlacedIds.size() ? kPlacedIds[placed->id] : 0},
                   {"placed.actions", placed->actions},
                   {"placed.retirement", placed->retirement}});
    put_flag(w, field_name(w, "{}.placed.fixed.present", P), placed->fixed.has_value());
    // Written whether or not there is a fixed value; the flag before it is what tells a value of 0
    // from none.
    put_i32(w, field_name(w, "{}.placed.fixed", P), placed->fixed.value_or(0));
    // The body kind follows from the type held in ballistic, not from placed->id. Kind 1 is
    // followed by the mine's settings and kind 2 by a single word, so body_kind has to come before
    // either.
    const sim::MineBody* mine = weapon.ballistic ? std::get_if<sim::MineBody>(&*weapon.ballistic) : nullptr;
    if (mine != nullptr) {
        put_u32(w, field_name(w, "{}.placed.body_kind", P), 1);
        kx::replay::project_mine_settings(w, field_name(w, "{}.placed.mine", P), mine->settings);
    } else {
        put_u32(w, field_name(w, "{}.placed.body_kind", P), 2);
        put_i32(w, field_name(w, "{}.placed.secondary_stop", P), placed->words.at(kPlacedSecondaryStop).value_or(0));
    }
}

// ---- 3. Rope and mobility -------------------------------------------------

void project_rope_and_mobility(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    put_flag(w, field_name(w, "{}.rope.present", P), weapon.rope.has_value());
    if (weapon.rope) {
        // Only the low byte of flag counts for the rope: 0xff is written as -1. The mobility tool
        // below writes its flag without that cast.
        const formats::AttachedToolDescriptor& d = weapon.rope->descriptor;
        // The rope's flag byte is its signed repeat value.
        put_named_i32(w, P, {{"rope.retirement", d.retreat}, {"rope.repeat", static_cast<std::int8_t>(d.flag)}});
    }
    put_flag(w, field_name(w, "{}.mobility.present", P), weapon.mobility.has_value());
    if (weapon.mobility) {
        // A mobility tool is its own slot (30 to 32); the selection is its
        // descriptor's field 72 (0x48), the parameter its field 108 (0x6c).
        const formats::AttachedToolDescriptor& d = weapon.mobility->descriptor;
        // A descriptor without field_72 or initial_delay gets 0 in that place, with no flag of its
        // own.
        put_named_i32(w, P,
                      {{"mobility.id", weapon.id},
                       {"mobility.selection", d.field_72.value_or(0)},
                       {"mobility.retirement", d.retreat},
                       {"mobility.delay", d.initial_delay.value_or(0)},
                       {"mobility.parameter6c", d.flag}});
    }
}

// ---- 4. Air strike --------------------------------------------------------

constexpr std::array<std::int32_t, 8> kStrikePhysical{21, 22, 23, 24, 36, 39, 40, 44};

// The payload fields of one strike: the ordinary and homing payloads (group
// A) and the special payloads (group C) keep theirs in the strike's GAME
// words; the Confused Sheep carrier (group B) in its list of constants, of
// which the blast is the second, the footprint selector the third and the
// flight the last nine, and the others fill the payload's remaining fields
// in a fixed assignment.
class Payload {
public:
    // weapon.strike has to be set, since it is dereferenced here; project_strike returns early
    // without one. Both members are references, so a Payload must not outlive its weapon.
    explicit Payload(const cfg::MatchWeapon& weapon) : weapon_(weapon), strike_(*weapon.strike) {}

    std::uint32_t kind() const { return strike_.carrier_variant; }
    // Variants 0 and 1 give A, 2 gives B and everything above gives C.
    char group() const { return kind() <= 1 ? 'A' : kind() == 2 ? 'B' : 'C'; }
    // An offset the strike has no word for reads as 0, so tests such as word(kEdge) != 0 treat a
    // missing word and a zero word alike.
    std::int32_t word(std::uint16_t offset) const { return strike_.words.at(offset).value_or(0); }
    // The length check lets a short list read as 0 past its end.
    std::int32_t constant(std::size_t i) const {
        return i < strike_.carrier_constants.size() ? strike_.carrier_constants[i] : 0;
    }
    // The Homing Strike keeps its sprite and trail block 0x4c further on.
    std::int32_t look(std::uint16_t offset) const { return word(offset + (kind() == 1 ? 0x4c : 0)); }

    kx::replay::ProjectileProfile ballistic() const {
        if (group() != 'B') return weapon_profile(weapon_);
        // The carrier's flight closes its constants: velocity, wind,
        // random, gravity, bounce, friction, collision mask, second and
        // first fuse.
        const auto at = [&](std::size_t i) { return constant(kSheepFlight + i); };
        // The list holds the second fuse before the first, while the profile takes the primary one
        // first, so constant 24 goes in ahead of constant 23. The impact mask of 0 and the false
        // late notice are fixed for this carrier.
        return {at(0), at(1), at(2), at(3), at(4), at(5), static_cast<std::uint32_t>(at(6)), 0, at(8), at(7), false};
    }

    static constexpr std::size_t kSheepBlast = 1;
    // The flight takes nine constants from here, 16 to 24, so a full list has 25 entries.
    static constexpr std::size_t kSheepFlight = 16;

private:
    const cfg::MatchWeapon& weapon_;
    const cfg::StrikeProfile& strike_;
};

// Writes one payload in eight steps, with S as the prefix of every name. The steps are the same
// for all groups, but the source of a value depends on the group. For group B this function reads
// each of the constants 1 to 14 once, beside the flight that ballistic() takes from 16 on, so
// moving one index makes two fields share a constant.
void project_payload(ProjectionWriter& w, std::string_view S, const Payload& p) {
    const char group = p.group();
    project_profile(w, S, p.ballistic());

    // 2. Body and blast.
    if (group == 'B') {
        // The mode 3 and the remote value 0 are the same for every payload of this group; the
        // other four come from its constants, which are not in the order of the fields.
        put_named_i32(w, S,
                      {{"body_mode", 3},
                       {"blast_power", p.constant(Payload::kSheepBlast)},
                       {"blast_variation", p.constant(9)},
                       {"impulse", p.constant(8)},
                       {"blast_y_offset", p.constant(10)},
                       {"remote", 0}});
    } else {
        put_named_i32(w, S,
                      {{"body_mode", p.word(sw::kBodyMode)},
                       {"blast_power", p.word(sw::kBlastPower)},
                       {"blast_variation", p.word(sw::kBlastVariation)},
                       {"impulse", p.word(sw::kImpulse)},
                       {"blast_y_offset", p.word(sw::kBlastExtra)},
                       {"remote", p.word(sw::kRemote)}});
    }

    // 3. Homing: only the Homing Strike's payload steers.
    const bool homing = group == 'A' && p.kind() == 1;
    // The flag is written for all three groups, so a payload that does not steer still has a
    // homing entry, just without the three values.
    put_flag(w, field_name(w, "{}.homing.present", S), homing);
    if (homing)
        put_named_i32(w, S,
                      {{"homing.kind", p.word(sw::kSteeringMode)},
                       {"homing.delay", p.word(sw::kSteeringDelay)},
                       {"homing.duration", p.word(sw::kSteeringDuration)}});

    // 4. Footprint, sprites and trails.
    if (group == 'A') {
        // look() moves the offset for kind 1 only: the sprite is read at 0xa4 for kind 0 and at
        // 0xf0 for kind 1. The list follows the order of the fields, not of the offsets, which is
        // why 0xb4 is read ahead of 0xb0.
        put_named_i32(w, S,
                      {{"footprint", p.word(sw::kSpecialPayload)},
                       {"sprite", p.look(0xa4)},
                       {"sprite_kind", p.look(0xa8)},
                       {"extra_sprite", p.look(0xac)},
                       {"trail_lifetime", p.look(0xb4)},
                       {"dry_trail", p.look(0xb0)},
                       {"wet_trail", p.look(0xb8)}});
    } else if (group == 'B') {
        // The sprite kind, extra sprite and trail lifetime are fixed here; the footprint and the
        // two trails come from the constants, as does the sprite.
        put_named_i32(w, S,
                      {{"footprint", p.constant(2)},
                       {"sprite", p.constant(14)},
                       {"sprite_kind", 1},
                       {"extra_sprite", 629},
                       {"trail_lifetime", 100},
                       {"dry_trail", p.constant(12)},
                       {"wet_trail", p.constant(13)}});
    } else {
        // Word 0x88 picks one of two complete looks for a special payload. Any value but 1, a
        // missing word included, takes the second, so 0 gives sprite 473 with trail lifetime 100.
        const bool f = p.word(0x88) == 1;
        put_named_i32(w, S,
                      {{"footprint", p.word(sw::kSpecialPayload)},
                       {"sprite", f ? 507 : 473},
                       {"sprite_kind", f ? 5 : 2},
                       {"extra_sprite", f ? 631 : 629},
                       {"trail_lifetime", f ? 20 : 100},
                       {"dry_trail", f ? 5 : 0},
                       {"wet_trail", f ? 200 : 0}});
    }

    // 5. Contact: an ordinary payload has one when its contact countdown is
    // set; the others always do.
    constexpr std::uint16_t kEdge = 0xfc, kReverse = 0x100, kRemaining = 0x104;
    // Groups B and C pass without a look at the word, so their three contact values are written
    // even when they are zero.
    const bool contact = group != 'A' || p.word(kEdge) != 0;
    put_flag(w, field_name(w, "{}.contact.present", S), contact);
    if (contact) {
        if (group == 'B')
            put_named_i32(w, S,
                          {{"contact.edge_mask", p.constant(4)},
                           {"contact.reverse", p.constant(5)},
                           {"contact.remaining", p.constant(7)}});
        else
            put_named_i32(w, S,
                          {{"contact.edge_mask", p.word(kEdge)},
                           {"contact.reverse", p.word(kReverse)},
                           {"contact.remaining", p.word(kRemaining)}});
    }

    // 6. A special payload's random blast at its contact edges.
    constexpr std::uint16_t kContactImpulse = 0x108, kContactPower = 0x10c, kContactVariation = 0x110;
    constexpr std::uint16_t kContactCue = 0x114;
    // The power alone decides: a special payload with a variation or an impulse but no power has
    // no contact blast.
    const bool contact_blast = group == 'C' && p.word(kContactPower) != 0;
    if (group == 'C') {
        // Groups A and B write no contact_blast entry at all, not even a false flag, so the set of
        // fields depends on the group here.
        put_flag(w, field_name(w, "{}.contact_blast.present", S), contact_blast);
        if (contact_blast) put_i32(w, field_name(w, "{}.contact_blast.edge_mask", S), p.word(kEdge));
    }

    // 7. Family and the contact's own blast.
    const bool no_contact_blast = group == 'C' && !contact_blast;
    // Picks the source of one contact value: the given constant for group B, otherwise the word at
    // the offset. A special payload without a contact blast gets 0 for all three, so an impulse
    // word of 40 beside a power of 0 is still written as 0.
    const auto contact_word = [&](std::uint16_t offset, std::size_t sheep_constant) {
        if (group == 'B') return p.constant(sheep_constant);
        return no_contact_blast ? 0 : p.word(offset);
    };
    // The family number repeats the group: A is 0, B is 1 and C is 2. The cue does not go through
    // contact_word, so a special payload keeps its cue even when it has no contact blast.
    put_named_i32(w, S,
                  {{"family", group == 'A'   ? 0
                              : group == 'B' ? 1
                                             : 2},
                   {"contact_cue", group == 'B' ? 0 : p.word(kContactCue)},
                   {"contact_power", contact_word(kContactPower, 11)},
                   {"contact_variation", contact_word(kContactVariation, 3)},
                   {"contact_impulse", contact_word(kContactImpulse, 6)}});

    // 8. Fire: only an ordinary payload burns (the Napalm Strike).
    const bool fire = group == 'A' && p.word(sw::kFireWord) != 0;
    // Groups B and C get a false flag here whatever their fire word holds, and the three fire
    // values are then left out.
    put_flag(w, field_name(w, "{}.fire.present", S), fire);
    if (fire)
        put_named_i32(w, S,
                      {{"fire.generation", p.word(sw::kFlameCount)},
                       {"fire.decay", p.word(sw::kFireLifetime)},
                       {"fire.child_delay", p.word(sw::kFireSpread)}});
}

void project_strike(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    put_flag(w, field_name(w, "{}.strike.present", P), weapon.strike.has_value());
    if (!weapon.strike) return;
    const cfg::StrikeProfile& strike = *weapon.strike;
    // The name and the Payload are temporaries, which live until this call returns;
    // project_payload must not keep a view of either. The payload's fields come ahead of the
    // strike's own.
    project_payload(w, field_name(w, "{}.strike.payload", P), Payload(weapon));
    // The carrier as the weapon commands fly it.
    const auto carrier = preparation::strike_command_profile(strike).carrier;
    // strike.kind indexes kStrikePhysical, so kind 3 is written as 24 and a kind past the eight
    // entries as 0. It is a separate value from carrier_variant, which chooses the payload group.
    put_named_i32(w, P,
                  {{"strike.physical", strike.kind < kStrikePhysical.size() ? kStrikePhysical[strike.kind] : 0},
                   {"strike.descriptor4c", strike.descriptor_4c},
                   {"strike.selection", strike.selection},
                   {"strike.retreat", strike.retreat},
                   {"strike.carrier.sprite", carrier.sprite},
                   {"strike.carrier.count", carrier.count},
                   {"strike.carrier.spacing", carrier.spacing},
                   {"strike.carrier.horizontal", carrier.horizontal},
                   {"strike.carrier.cue", carrier.cue},
                   {"strike.carrier.fixed_radius", carrier.fixed_radius ? 1 : 0}});
}

// ---- 5. Animal ------------------------------------------------------------

constexpr std::array<std::int32_t, 7> kAnimalIds{19, 20, 35, 39, 41, 42, 43};

void project_animal(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    const auto& a = weapon.animal;
    put_flag(w, field_name(w, "{}.animal.present", P), a.has_value());
    if (!a) return;
    // The look of every animal is its shared block: the footprint and sprite
    // words lead it, the trails close it.
    const auto fixed = [&](std::size_t i) { return a->fixed[i]; };
    // a->kind indexes kAnimalIds: 2 gives 35, and a kind past the seven entries gives 0. The
    // trails are addressed from the end of the shared block, so they stay its last two words if
    // kFixedWords changes.
    put_named_i32(w, P,
                  {{"animal.id", a->kind < kAnimalIds.size() ? kAnimalIds[a->kind] : 0},
                   {"animal.secondary_requires_rest", a->flag_c8 ? 1 : 0},
                   {"animal.secondary_cue", a->cc},
                   {"animal.control_bc", a->bc},
                   {"animal.launch_power", a->a8},
                   {"animal.footprint", a->constant},
                   {"animal.sprite", a->resource},
                   {"animal.sprite_kind", fixed(0)},
                   {"animal.extra_sprite", fixed(1)},
                   {"animal.dry_trail", fixed(cfg::AnimalPart::kFixedWords - 2)},
                   {"animal.wet_trail", fixed(cfg::AnimalPart::kFixedWords - 1)}});
    // The fields named mode4 are the words of a->movement, written in their stored order, and
    // those of a->flight follow in the same way.
    for (std::size_t i = 0; i < a->movement.size(); ++i)
        put_i32(w, field_name(w, "{}.animal.mode4[{}]", P, i), a->movement[i]);
    for (std::size_t i = 0; i < a->flight.size(); ++i)
        put_i32(w, field_name(w, "{}.animal.flight[{}]", P, i), a->flight[i]);
}

// ---- 6 to 10 --------------------------------------------------------------

void project_fire(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    const auto& fire = weapon.fire;
    put_flag(w, field_name(w, "{}.fire.present", P), fire.has_value());
    // These two are written even when the weapon has no fire part. The retreat time comes from the
    // weapon's action words, so it can be nonzero beside a false flag; the selection word is 0
    // then.
    put_named_i32(w, P,
                  {{"fire.retreat_ms", weapon.action[cfg::MatchWeapon::kRetreatWord]},
                   {"fire.selection_word", fire ? fire->selection : 0}});
    if (fire)
        put_named_i32(w, P,
                      {{"fire.generation", fire->flame_count},
                       {"fire.decay_span", fire->lifetime},
                       {"fire.child_delay_ms", fire->spread}});
}

void project_melee_and_firearm(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    put_flag(w, field_name(w, "{}.melee.present", P), weapon.melee.has_value());
    // Both values belong to the weapon itself and not to the optional melee part, so they are
    // written whether or not that part exists.
    put_named_i32(w, P, {{"melee_actions", weapon.melee_actions}, {"melee_retreat_ms", weapon.melee_retreat_ms}});
    if (weapon.melee) kx::replay::project_weapon_descriptor(w, field_name(w, "{}.melee", P), *weapon.melee);
    const auto& f = weapon.firearm;
    put_flag(w, field_name(w, "{}.firearm.present", P), f.has_value());
    // The prefix already ends in .firearm, so the names in this list are short ones. Without a
    // firearm nothing follows the flag.
    if (f)
        put_named_i32(w, field_name(w, "{}.firearm", P),
                      {{"id", f->slot},
                       {"actions", f->actions},
                       {"retreat_ms", f->retreat},
                       {"shots", f->shots},
                       {"repeat_delay", f->repeat_delay},
                       {"trigger_spread", f->trigger_spread},
                       {"rays", f->rays},
                       {"ray_spread", f->ray_spread},
                       {"collision_mask", f->collision_mask},
                       {"impulse", f->impulse},
                       {"damage", f->damage},
                       {"damage_variation", f->second_damage},
                       {"effect", f->effect},
                       {"range", f->range}});
}

// Serves both the weapon and its children; the prefix keeps the two entries apart. Without homing
// only the flag is written.
void project_homing(ProjectionWriter& w, std::string_view prefix, const std::optional<cfg::HomingPart>& homing) {
    put_flag(w, field_name(w, "{}.homing.present", prefix), homing.has_value());
    if (homing)
        put_named_i32(
            w, prefix,
            {{"homing.kind", homing->mode}, {"homing.delay", homing->delay}, {"homing.duration", homing->duration}});
}

void project_identity(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    // The body mode comes from a call on the weapon and not from a stored field. The remote value
    // is written as a signed word here, while project_children writes its own with put_u32.
    put_named_i32(w, P, {{"id", weapon.id}, {"body_mode", weapon.body_mode()}, {"remote", weapon.remote}});
    project_homing(w, P, weapon.homing);
}

void project_children(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    const auto& c = weapon.children;
    put_flag(w, field_name(w, "{}.children.present", P), c.has_value());
    if (!c) return;
    // Kept in a named string because the calls below take it as a view; it has to live until the
    // last of them returns.
    const std::string C = field_name(w, "{}.children", P);
    project_profile(w, C, profile_of(c->flight));
    put_u32(w, field_name(w, "{}.remote", C), c->remote);
    project_homing(w, C, c->homing);
    // Some fields have other names than their members: power is the launch speed, blast the blast
    // power and y_offset the extra blast value.
    put_named_i32(w, C,
                  {{"count", c->count},
                   {"power", c->speed},
                   {"power_variation", c->speed_spread},
                   {"angle", c->angle},
                   {"spread", c->angle_spread},
                   {"body_mode", c->body_mode},
                   {"blast", c->blast_power},
                   {"blast_variation", c->blast_variation},
                   {"impulse", c->impulse},
                   {"y_offset", c->blast_extra}});
}

void project_ballistics_and_ammo(ProjectionWriter& w, std::string_view P, const cfg::MatchWeapon& weapon) {
    // A placed Mine or a weapon without a flight still writes a profile here, the empty one, so
    // this entry has no present flag.
    project_profile(w, P, weapon_profile(weapon));
    const auto& a = weapon.action;
    // Reads the first five action words by position; project_fire takes the retreat time from the
    // same array, at kRetreatWord.
    put_named_i32(w, P,
                  {{"blast", a[0]}, {"variation", a[1]}, {"impulse", a[2]}, {"y_offset", a[3]}, {"fixed_power", a[4]}});
    // One count for each entry of ammo, with the entry's index in the name.
    for (std::size_t t = 0; t < weapon.ammo.size(); ++t) put_u32(w, field_name(w, "{}.ammo[{}]", P, t), weapon.ammo[t]);
}

// ---- The configuration around the weapons ---------------------------------

void project_cpu(ProjectionWriter& w, const std::optional<cfg::CpuTeamProfile>& cpu) {
    put_flag(w, "config.cpu.present", cpu.has_value());
    if (!cpu) return;
    // The policy words come from a constant and not from the profile, so changing them changes the
    // projection of every match with a CPU profile.
    for (std::size_t i = 0; i < kCpuPolicyWords.size(); ++i)
        put_u32(w, field_name(w, "config.cpu.policy[{}]", i), kCpuPolicyWords[i]);
    for (std::size_t i = 0; i < cpu->raw.size(); ++i) put_i32(w, field_name(w, "config.cpu.team[{}]", i), cpu->raw[i]);
    // The count goes ahead of the descriptors, so the length of the list is known before its first
    // entry.
    put_u32(w, "config.cpu.descriptor_count", static_cast<std::uint32_t>(cpu->descriptor.size()));
    for (std::size_t d = 0; d < cpu->descriptor.size(); ++d) {
        const cfg::CpuWeaponDescriptor& descriptor = cpu->descriptor[d];
        put_u32(w, field_name(w, "config.cpu.descriptor[{}].physical", d), descriptor.physical);
        for (std::size_t j = 0; j < descriptor.cell.size(); ++j)
            put_i32(w, field_name(w, "config.cpu.descriptor[{}].cell[{}]", d, j), descriptor.cell[j]);
    }
}

// The length goes before the bytes so that neighbouring texts cannot run together: "ab" and "c"
// would otherwise give the same bytes as "a" and "bc". An empty text has length 0.
void put_text(ProjectionWriter& w, std::string length_name, std::string name, const std::string& text) {
    put_u64(w, std::move(length_name), text.size());
    put_bytes(w, std::move(name), text_bytes(text));
}

void project_teams(ProjectionWriter& w, const ConfigurationView& c) {
    const cfg::CheckedHotseatSetup& s = c.setup;
    const cfg::StartOrder& order = s.start_order;
    put_u32(w, "config.team_count", static_cast<std::uint32_t>(s.teams.size()));
    put_u32(w, "config.start_order.explicit_first_team", order.explicit_first_team);
    put_u32(w, "config.start_order.starting_index", order.starting_index);
    // Each optional start value is written as a flag and a number, so a frontend seed of 0 and no
    // seed at all differ in the flag alone.
    put_flag(w, "config.start_order.frontend_seed.present", order.frontend_seed.has_value());
    put_u32(w, "config.start_order.frontend_seed", order.frontend_seed.value_or(0));
    put_flag(w, "config.start_order.frontend_state.present", order.frontend_state.has_value());
    put_u32(w, "config.start_order.frontend_state", order.frontend_state.value_or(0));
    // The constructor words come from the view beside the setup, not from the setup's own start
    // order.
    for (std::size_t i = 0; i < c.constructor.size(); ++i)
        put_u32(w, field_name(w, "config.start_order.constructor[{}]", i), c.constructor[i]);
    // Stops at the shorter of the two lists, which keeps roster.count[t] in range. team_count
    // above is the size of teams alone.
    for (std::size_t t = 0; t < s.teams.size() && t < s.roster.count.size(); ++t) {
        const cfg::MatchTeam& team = s.teams[t];
        put_text(w, field_name(w, "config.teams[{}].name_length", t), field_name(w, "config.teams[{}].name", t),
                 team.name);
        for (std::size_t k = 0; k < team.kelbo.size(); ++k)
            put_text(w, field_name(w, "config.teams[{}].kelbo[{}].name_length", t, k),
                     field_name(w, "config.teams[{}].kelbo[{}].name", t, k), team.kelbo[k]);
        put_u64(w, field_name(w, "config.teams[{}].app_id", t), team.app_id);
        put_u32(w, field_name(w, "config.teams[{}].raw_team", t), team.raw_team);
        put_u64(w, field_name(w, "config.teams[{}].selected_slot", t), team.selected_slot);
        put_u32(w, field_name(w, "config.roster[{}].count", t), s.roster.count[t]);
        // Runs over the whole health row and not just up to the count written before it.
        for (std::size_t k = 0; k < s.roster.health[t].size(); ++k)
            put_u32(w, field_name(w, "config.roster[{}].health[{}]", t, k), s.roster.health[t][k]);
    }
}

// Writes the plain match rules, one field for each value. Signed values go through put_i32,
// switches through put_flag, and the width chosen here is part of the field's form, so it should
// not change with the type of a member.
void project_rules(ProjectionWriter& w, const cfg::CheckedHotseatSetup& s) {
    put_u32(w, "config.turn_seconds", s.turn_seconds);
    put_u32(w, "config.retreat_seconds", s.retreat_seconds);
    put_u32(w, "config.initial_retreat_seconds", s.initial_retreat_seconds);
    put_u32(w, "config.previous_team", s.previous_team);
    put_u32(w, "config.gravity", s.gravity);
    put_u32(w, "config.wind_percent", s.wind_percent);
    put_u32(w, "config.friction", s.friction);
    put_u32(w, "config.fall_damage", s.fall_damage);
    put_u32(w, "config.round_seconds", s.round_seconds);
    put_u32(w, "config.water_rise_pixels", s.water_rise_pixels);
    put_flag(w, "config.reduce_energy", s.reduce_energy);
    put_flag(w, "config.turn_off_user_select", s.turn_off_user_select);
    put_flag(w, "config.hide_time", s.hide_time);
    put_u32(w, "config.pre_action_pause_seconds", s.pre_action_pause_seconds);
    put_u32(w, "config.kelbo_selection_mode", s.kelbo_selection_mode);
    put_i32(w, "config.nuclear.mode", s.nuclear.mode);
    put_i32(w, "config.nuclear.actions", s.nuclear.actions);
    put_i32(w, "config.nuclear.retirement_ms", s.nuclear.retirement_ms);
    put_u32(w, "config.match_menu_scope", s.match_menu_scope);
    put_flag(w, "config.force_borders", s.force_borders);
    put_flag(w, "config.dud_mines", s.dud_mines);
    put_u32(w, "config.girder_restrict_word", s.girder_restrict_word);
    put_u32(w, "config.initial_fuse", s.initial_fuse);
    put_flag(w, "config.secret_weapons", s.secret_weapons);
    // Tells how many config.weapon entries follow. They come only after the descriptor tables, so
    // the count and the weapons are not next to each other.
    put_u64(w, "config.weapon_count", s.weapons.size());
}

void project_descriptors(ProjectionWriter& w, const cfg::CheckedHotseatSetup& s) {
    // The three dispatch words sit at 0x64, 0x68 and 0x6c of a slot's record.
    constexpr std::array<std::string_view, 3> kTags{"64", "68", "6c"};
    // Each row of descriptor needs at least three words, one for each tag. Row 1, word 2 is
    // written as config.descriptor[1].word_6c. The tables below are written whole, one after
    // another, and not slot by slot.
    for (std::size_t i = 0; i < s.descriptor.size(); ++i)
        for (std::size_t j = 0; j < kTags.size(); ++j)
            put_i32(w, field_name(w, "config.descriptor[{}].word_{}", i, kTags[j]), s.descriptor[i][j]);
    for (std::size_t i = 0; i < s.word_48.size(); ++i)
        put_i32(w, field_name(w, "config.descriptor[{}].word_48", i), s.word_48[i]);
    for (std::size_t i = 0; i < s.word_50.size(); ++i)
        put_i32(w, field_name(w, "config.descriptor[{}].word_50", i), s.word_50[i]);
    for (std::size_t i = 0; i < s.initial_delay.size(); ++i)
        put_i32(w, field_name(w, "config.initial_delay[{}]", i), s.initial_delay[i]);
    // The inventories are written as one run of bytes for each index t, unlike the tables above,
    // which write a field for each number.
    for (std::size_t t = 0; t < s.initial_inventory.size(); ++t)
        put_bytes(w, field_name(w, "config.initial_inventory[{}]", t), s.initial_inventory[t]);
}

}  // namespace

// Writes one weapon under the prefix config.weapon[index], so index 3 gives config.weapon[3]. The
// ten parts are written for every weapon, whatever its type; a part the weapon lacks shows as a
// false flag or as zeros. P is a named string because the parts take it as a view.
void project_replay_weapon(ProjectionWriter& w, std::size_t index, const cfg::MatchWeapon& weapon) {
    const std::string P = field_name(w, "config.weapon[{}]", index);
    project_terrain_tool(w, P, weapon);
    project_placed(w, P, weapon);
    project_rope_and_mobility(w, P, weapon);
    project_strike(w, P, weapon);
    project_animal(w, P, weapon);
    project_fire(w, P, weapon);
    project_melee_and_firearm(w, P, weapon);
    project_identity(w, P, weapon);
    project_children(w, P, weapon);
    project_ballistics_and_ammo(w, P, weapon);
}

// Entry point for the whole configuration; ReplayCache::configuration_block keeps the bytes it
// produces. Moving a call or adding a field changes those bytes for the same match, so bytes from
// before and after such a change no longer compare equal.
void project_replay_configuration(ProjectionWriter& w, const ConfigurationView& c) {
    const cfg::CheckedHotseatSetup& s = c.setup;
    project_cpu(w, s.cpu);
    project_teams(w, c);
    project_rules(w, s);
    project_descriptors(w, s);
    for (std::size_t i = 0; i < s.weapons.size(); ++i) project_replay_weapon(w, i, s.weapons[i]);
    // As with the start values, the flag tells a scene detail of 0 from none.
    put_flag(w, "config.scene_detail.present", s.scene_detail.has_value());
    put_u32(w, "config.scene_detail.value", s.scene_detail.value_or(0));
}

}  // namespace kx::client::hotseat_match::replay
