// The animals that walk, hop or fly on their own after release: the
// descriptor, the required settings, the defaults of every optional one, and
// the animal's `animal`, `ballistic` and (for the Rederudid Orid) `children`.
#include <algorithm>

#include "weapons/weapon_rules.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace rules;

// One accepted animal: its slot, the kind number copied into the animal part, the exact descriptor
// it must have, and its resource number.
struct AnimalKind {
    std::uint8_t slot;
    std::uint8_t kind;
    Descriptor descriptor;
    std::int32_t resource;
};
// Kind numbers do not follow the slots, and 3 is not used. A slot missing here is refused by
// check_animal_settings.
constexpr AnimalKind kAnimals[] = {
    {19, 0, {2, 0, 2}, 460}, {20, 1, {2, 0, 2}, 460}, {35, 2, {2, 0, 2}, 458},
    {41, 4, {2, 1, 2}, 456}, {42, 5, {2, 0, 2}, 459}, {43, 6, {2, 1, 2}, 461},
};

// Used for slot 20 only; the other animals get four zeros.
constexpr std::array<std::int32_t, 4> kVovozFlight{0x1d2, 0x1d3, 0x2c, 0x1002d};

// The block every animal shares; the last word but one is 0 for the
// Rederudid Orid and 2 for the others.
constexpr std::size_t kTrailWord = AnimalPart::kFixedWords - 2;
// Words 2 to 10 and 15 to 24 hold the same numbers as rederudid_bombs below, such as 35, 50, 0, 60
// and 5 for speed, spread, angle, angle spread and count.
constexpr std::array<std::int32_t, AnimalPart::kFixedWords> kFixedBlock{
    6,  629, 35, 50, 0,   60, 5, 60,       0,        100,   0,    485, 557, 0,
    50, 100, 0,  0,  100, 1,  0, 0xc45e00, 0x845e00, 10000, 1800, 2,   0};

// The Rederudid Orid's bombs.
ChildrenPart rederudid_bombs() {
    ChildrenPart c;
    c.flight = {100, 0, 0, 100, 1, 0, 0xc45e00, 0x845e00, 10000, 1800, false};
    c.speed = 35;
    c.speed_spread = 50;
    c.angle = 0;
    c.angle_spread = 60;
    c.count = 5;
    c.body_mode = 3;
    c.blast_power = 60;
    c.blast_extra = 0;
    c.blast_variation = 100;
    c.impulse = 0;
    c.remote = 0;
    return c;
}

}  // namespace

// Finds the slot in kAnimals, matches its descriptor, then fills the parts from settings or
// defaults. Required settings refuse the weapon when missing; optional ones fall back to a default
// that often depends on the slot.
[[nodiscard]] Checked<MatchWeapon> check_animal_settings(const WeaponSettingsView& settings, std::uint8_t slot,
                                                         const formats::TeamStock& inventory) {
    const auto* animal =
        std::find_if(std::begin(kAnimals), std::end(kAnimals), [&](const AnimalKind& a) { return a.slot == slot; });
    const SlotSettings s(settings, slot);
    if (animal == std::end(kAnimals)) {
        // Both paths refuse; slot 39 with this descriptor only gets a message that points to the
        // strike carrier.
        if (slot == 39 && s.descriptor() == Descriptor{3, 0, 508})
            return refuse("Dizoduri Razez Ovoruv must be admitted through the shared strike carrier.");
        return refuse("The selected weapon is not an animal-family entry.");
    }
    if (s.descriptor() != animal->descriptor) return refuse("The animal dispatch discriminators are unsupported.");
    const bool rederudid = slot == 35;
    const bool vurizo = slot == 43;
    const bool zav = slot == 41;
    const bool ziz = slot == 42;
    // Used where no default exists. The error names the missing offset, so the caller can pass it
    // on as it is.
    const auto required = [&](std::uint16_t offset) -> Checked<std::int32_t> {
        if (auto v = s.get(offset)) return *v;
        return refuse(fmt::format("The selected animal is missing setting {:#x}.", offset));
    };

    AnimalPart a;
    a.kind = animal->kind;
    // These values stand for slots 35 and 43, which skip the block below; the other animals must
    // supply all three.
    std::int32_t w88 = 75, w84 = 100, w80 = 0;
    if (!rederudid && !vurizo) {
        const auto p = required(0x88);
        if (!p) return std::unexpected(p.error());
        const auto v = required(0x84);
        if (!v) return std::unexpected(v.error());
        const auto i = required(0x80);
        if (!i) return std::unexpected(i.error());
        w88 = *p, w84 = *v, w80 = *i;
    }
    // Slot 43 gets 20000, and slots 35 and 41 get 10000. Slots 19, 20 and 42 must bring their own
    // value in 0xc0.
    std::int32_t fuse = vurizo ? 20000 : 10000;
    if (slot == 19 || slot == 20 || ziz) {
        const auto f = required(0xc0);
        if (!f) return std::unexpected(f.error());
        fuse = *f;
    }

    FlightProfile f;
    f.velocity = s.get_or(0xac, 100);
    f.wind = s.get_or(0xb0, 0);
    f.random = s.get_or(0xb4, 0);
    f.gravity = s.get_or(0xb8, 100);
    const std::int32_t w7c = s.get_or(0x7c, 0x200000);
    // The impact bits are merged in, so whatever is in the impact mask is also in the collision
    // mask. With both defaults, 0x200000 | 0xe45e00 stays 0xe45e00.
    f.collision_mask = w7c | s.get_or(0xdc, 0xe45e00);
    f.impact_mask = w7c;
    f.primary_fuse = fuse;
    f.secondary_fuse = s.get_or(0xd0, 0);
    const std::int32_t w8c = s.get_or(0x8c, 0);

    // Without a setting, slots 41 and 42 get 0, slot 43 gets 2, and slots 19, 20 and 35 get 1. The
    // limit is tested before the value is narrowed to a byte.
    const std::int32_t remote = s.get_or(0xd4, (zav || ziz) ? 0 : vurizo ? 2 : 1);
    if (!at_most(remote, 2)) return refuse("The animal remote selector is unsupported.");

    const bool wide = rederudid || zav || ziz;
    // The order follows the offsets 0xe0 to 0x100. With no settings, slot 41 gets 100, 4, 45, 25,
    // 17, -1, 100, 18, -10, and slot 19 gets 100, 4, 0, 0, 0, 25, 100, 18, -10.
    a.movement = {s.get_or(0xe0, (rederudid || ziz) ? 33 : 100),
                  s.get_or(0xe4, 4),
                  s.get_or(0xe8, wide ? 45 : 0),
                  s.get_or(0xec, wide ? 25 : 0),
                  s.get_or(0xf0, zav ? 17 : 0),
                  s.get_or(0xf4, zav                  ? -1
                                 : (rederudid || ziz) ? 0
                                                      : 25),
                  s.get_or(0xf8, 100),
                  s.get_or(0xfc, 18),
                  s.get_or(0x100, ziz         ? 0
                                  : rederudid ? -8
                                              : -10)};
    a.flag_c8 = s.flag(0xc8, false);
    a.cc = s.get_or(0xcc, 0);
    a.a0 = s.get_or(0xa0, 0);
    a.a8 = s.get_or(0xa8, 50);
    a.a4 = s.get_or(0xa4, 100);
    a.bc = s.get_or(0xbc, 5000);
    a.fuse = s.get_or(0x74, 5);
    a.remote = static_cast<std::uint8_t>(remote);
    a.flight = slot == 20 ? kVovozFlight : std::array<std::int32_t, 4>{};
    a.blast = {w88, w8c, w84, w80};
    a.constant = 3;
    a.resource = animal->resource;
    a.fixed = kFixedBlock;
    // Overrides the one word of the shared block that depends on the animal.
    a.fixed[kTrailWord] = rederudid ? 0 : 2;
    a.flight_copy = f;

    // Stays 0 for slots 35 and 43, which need neither an initial delay nor a retreat setting.
    std::int32_t retreat = 0;
    if (!rederudid && !vurizo) {
        // Only the presence of the delay is tested; its value is not copied into the weapon.
        if (!s.has_initial_delay())
            return refuse("The selected animal is missing its initial inventory delay setting.");
        const auto r = s.get(kRetreat);
        if (!r) return refuse("The animal retirement setting is missing.");
        retreat = *r;
    }

    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    // Repeats the blast values and fuse of the animal part, so both must come from the same
    // locals.
    w.action = {w88, w8c, w84, w80, a.fuse, 4, retreat};
    w.remote = a.remote;
    w.animal = a;
    w.ballistic = f;
    // Slot 35 alone carries children; the others leave that part unset.
    if (rederudid) w.children = rederudid_bombs();
    return w;
}

}  // namespace kx::client::hotseat_match::configuration
