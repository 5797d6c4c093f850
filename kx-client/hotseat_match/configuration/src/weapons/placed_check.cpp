// Weapons that are set down or dropped and then go off (Dynamite, Mine, Voda
// Vizivud), the Vovu Didu that bursts into fragments, and the Duzaz Ozudaz
// with its fixed one-shot steering profile.
#include <algorithm>

#include "kx/base/expected.hpp"

#include "weapons/weapon_rules.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace rules;

// Shared by the Vovu Didu and Duzaz Ozudaz checks, which both refuse an action count other than 1.
constexpr std::string_view kOneAction =
    "The selected special action count is outside the recovered one-action profile.";

struct PlacedKind {
    std::uint8_t slot;
    std::uint8_t id;
    Descriptor descriptor;
};
// Slot, id and the one descriptor accepted for that slot. The id steers the later branches: 1
// takes the mine path, 2 selects the Voda defaults, and 0 and 3 share the remaining ones.
constexpr PlacedKind kPlaced[] = {{17, 0, {2, 0, 2}}, {18, 1, {2, 0, 1}}, {34, 2, {1, 2, 2}}, {38, 3, {2, 0, 2}}};

// One placed setting: its default, or none when it is required.
struct PlacedRead {
    std::uint16_t offset;
    std::optional<std::int32_t> fallback;
};

// The mine's eight settings in the order of its body's settings.
constexpr std::uint16_t kMineOffsets[] = {0x70, 0x74, 0x78, 0x7c, 0x80, 0x84, 0x88, 0x8c};

// Expects words filled by the mine branch of check_placed_explosive_settings. That branch stores
// all eight offsets, so the fallback of 0 does not come into play for a checked mine.
sim::MineSettings mine_settings(const SettingWords& w) {
    const auto v = [&](std::size_t i) { return w.at(kMineOffsets[i]).value_or(0); };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)};
}

// The flight words of a placed profile other than the Mine's.
FlightProfile placed_flight(const PlacedPart& p) {
    // The word at 0xdc already holds the union with 0x7c, so it serves as the collision mask as it
    // is, while the plain 0x7c word becomes the impact mask.
    const auto v = [&](std::uint16_t offset) { return p.words.at(offset).value_or(0); };
    return {v(0xac), v(0xb0), v(0xb4), v(0xb8), v(0xe0), v(0xe4), v(0xdc), v(0x7c), v(0xc0), v(0xd0), p.body_kind != 0};
}

// Order of the action words: 0x88, 0x8c, 0x84, 0x80, the value from 0x74, the body mode from 0xd8
// and the retirement. The weapon checks that build an action by hand keep to the same positions.
std::array<std::int32_t, 7> placed_action(const PlacedPart& p) {
    const auto v = [&](std::uint16_t offset) { return p.words.at(offset).value_or(0); };
    return {v(0x88), v(0x8c), v(0x84), v(0x80), p.fixed.value_or(0), v(0xd8), p.retirement};
}

}  // namespace

[[nodiscard]] Checked<PlacedPart> check_placed_explosive_settings(const WeaponSettingsView& settings,
                                                                  std::uint8_t slot) {
    const auto* kind =
        std::find_if(std::begin(kPlaced), std::end(kPlaced), [&](const PlacedKind& k) { return k.slot == slot; });
    if (kind == std::end(kPlaced)) return refuse("The selected physical descriptor is not a placed explosive.");
    const SlotSettings s(settings, slot);
    // The slot alone is not enough: slot 34 passes with {1, 2, 2} and no other descriptor.
    if (s.descriptor() != kind->descriptor)
        return refuse("The placed explosive uses an unsupported descriptor dispatch.");

    PlacedPart p;
    p.id = kind->id;
    // A configured value wins, then the fallback. With neither, the refusal names the offset in
    // hex, so entries marked none are the required settings.
    const auto read = [&](const PlacedRead& r) -> Checked<std::int32_t> {
        if (auto v = s.get(r.offset)) return *v;
        if (r.fallback) return *r.fallback;
        return refuse(fmt::format("The placed explosive is missing GAME setting {:#x}.", r.offset));
    };
    // Stores words in reading order and stops at the first missing one, which makes the order of
    // the lists decide which offset a refusal names.
    const auto read_all = [&](std::span<const PlacedRead> reads) -> Checked<void> {
        for (const PlacedRead& r : reads) {
            const auto v = read(r);
            if (!v) return std::unexpected(v.error());
            p.words.push(r.offset, *v);
        }
        return {};
    };
    const auto none = std::optional<std::int32_t>();

    // The mine reuses offsets such as 0x74, 0x78 and 0x7c for other purposes than the rest, so its
    // words must not be passed to placed_flight or placed_action.
    if (p.id == 1) {
        const PlacedRead reads[] = {{0x70, 48},   {0x74, none}, {0x78, 7680}, {0x7c, 3000},
                                    {0x80, none}, {0x84, none}, {0x88, none}, {0x8c, 0}};
        KX_TRY(read_all(reads));
        p.body_kind = 2;
    } else {
        const bool voda = p.id == 2;
        // Kept in a variable because it is needed twice: stored as its own word and merged into
        // the one at 0xdc.
        const std::int32_t w7c = s.get_or(0x7c, voda ? 0 : 0x200000);
        p.words.push(0x7c, w7c);
        const PlacedRead flight[] = {{0xac, 100}, {0xb0, voda ? none : std::optional(0)},
                                     {0xb4, 0},   {0xb8, 100},
                                     {0xe0, 30},  {0xe4, voda ? 100 : 0}};
        KX_TRY(read_all(flight));
        // Merging means that a bit set in 0x7c cannot be cleared through 0xdc. By default the Voda
        // gets 0 | 0x1e44e00 = 0x1e44e00; the others get 0x200000 | 0xe44e00, which stays 0xe44e00
        // because that bit is already in it.
        p.words.push(0xdc, w7c | s.get_or(0xdc, voda ? 0x1e44e00 : 0xe44e00));
        const PlacedRead fuse[] = {{0xc0, none}, {0xd0, voda ? 1800 : 0}};
        KX_TRY(read_all(fuse));
        // Gives 0 or 1, leaving 2 to the mine. placed_flight later turns any value but 0 into the
        // last flag of the flight profile.
        p.body_kind = s.flag(0x78, true) ? 1 : 0;
        p.words.push(0x78, p.body_kind);
        const PlacedRead rest[] = {{0xd8, 3},    {0x88, none}, {0x8c, 0},
                                   {0x84, none}, {0x80, none}, {0xc8, voda ? 1 : 0}};
        KX_TRY(read_all(rest));
    }
    p.actions = s.get_or(kActionCount, 1);
    // Read on its own and not through read_all, so it goes into its member and not into the word
    // list. It is required for all four kinds.
    const auto retirement = read({kRetreat, none});
    if (!retirement) return std::unexpected(retirement.error());
    p.retirement = *retirement;
    // The mine leaves this unset, because its 0x74 is a required setting already held in the
    // words.
    if (p.id != 1) p.fixed = s.get_or(0x74, p.id == 2 ? 0 : 5);
    return p;
}

[[nodiscard]] Checked<MatchWeapon> check_placed_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                       const formats::TeamStock& inventory) {
    const auto placed = check_placed_explosive_settings(settings, slot);
    if (!placed) return std::unexpected(placed.error());
    // The settings check does not look at the delay, so it is tested here, after the descriptor
    // and the words have been accepted.
    if (!settings.field(slot, 1))
        return refuse("The selected placed explosive is missing its initial inventory delay setting.");
    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    w.placed = *placed;
    // Id 1 gets its body from the simulation's mine_body; the other ids get a flight profile built
    // from the stored words.
    if (placed->id == 1) {
        const auto v = [&](std::uint16_t offset) { return placed->words.at(offset).value_or(0); };
        w.ballistic = sim::mine_body(mine_settings(placed->words), {}, 0, true);
        // For a mine just the 0x88 word and the retirement come from the settings; the other five
        // action words are fixed.
        w.action = {v(0x88), 0, 100, 0, 0, 2, placed->retirement};
    } else {
        w.ballistic = placed_flight(*placed);
        w.action = placed_action(*placed);
    }
    return w;
}

// Runs the shared placed check for slot 38 and adds the fragments, whose settings lie from 0x114
// to 0x198.
[[nodiscard]] Checked<MatchWeapon> check_vovu_didu(const WeaponSettingsView& settings,
                                                   const formats::TeamStock& inventory) {
    constexpr std::uint8_t kSlot = 38;
    const SlotSettings s(settings, kSlot);
    if (s.descriptor() != Descriptor{2, 0, 2}) return refuse("Vovu Didu requires its complete class2/mode2 dispatch.");
    const auto placed = check_placed_explosive_settings(settings, kSlot);
    if (!placed) return std::unexpected(placed.error());
    if (placed->body_kind == 2) return refuse("Vovu Didu requires the checked shared deployment body.");
    const auto secondary = s.get(0x114);
    const auto body = s.get(0x18c);
    // An absent selector is accepted and counts as the supported one, so a refusal needs a value
    // that is present and different. The body mode is then written as 3 in both cases.
    if ((secondary && *secondary != 1) || (body && *body != 3))
        return refuse("Vovu Didu has an unsupported secondary body selector.");
    const std::int32_t count = s.get_or(0x11c, 3);
    if (!fits_byte(count)) return refuse("Vovu Didu has an unsupported fragment count.");

    ChildrenPart c;
    c.speed = s.get_or(0x120, 45);
    c.speed_spread = s.get_or(0x124, 30);
    c.angle = s.get_or(0x128, 0);
    c.angle_spread = s.get_or(0x12c, 30);
    // Kept apart because it is the impact mask by itself and also part of the collision mask. With
    // both defaults, 0x845e00 | 0xe44e00 gives 0xe45e00.
    const std::int32_t w130 = s.get_or(0x130, 0x845e00);
    c.impulse = s.get_or(0x134, 20);
    c.blast_variation = s.get_or(0x138, 100);
    c.blast_power = s.get_or(0x13c, 75);
    c.blast_extra = s.get_or(0x140, 0);
    c.flight.velocity = s.get_or(0x160, 100);
    c.flight.wind = s.get_or(0x164, 0);
    c.flight.random = s.get_or(0x168, 0);
    c.flight.gravity = s.get_or(0x16c, 100);
    c.flight.primary_fuse = s.get_or(0x174, 9000);
    c.flight.secondary_fuse = s.get_or(0x184, 0);
    c.flight.collision_mask = w130 | s.get_or(0x190, 0xe44e00);
    c.flight.impact_mask = w130;
    c.flight.bounce = s.get_or(0x194, 30);
    c.flight.friction = s.get_or(0x198, 0);
    c.count = count;
    c.body_mode = 3;

    if (!placed->fixed) return refuse("Vovu Didu deployment power is missing.");
    // An absent action count passes, since the placed check has already put 1 in its place.
    if (placed->actions != 1) return refuse(std::string(kOneAction));

    const auto again = check_placed_explosive_settings(settings, kSlot);
    if (!again) return std::unexpected(again.error());
    MatchWeapon w;
    w.id = kSlot;
    w.ammo = ammo(inventory, kSlot);
    w.placed = *again;
    w.children = c;
    w.action = placed_action(*again);
    return w;
}

// Makes all its refusals before it starts to fill the weapon, so the lower half is plain reading
// with defaults.
[[nodiscard]] Checked<MatchWeapon> check_duzaz_ozudaz(const WeaponSettingsView& settings,
                                                      const formats::TeamStock& inventory) {
    constexpr std::uint8_t kSlot = 48;
    const SlotSettings s(settings, kSlot);
    if (s.descriptor() != Descriptor{1, 7, 2})
        return refuse("Duzaz Ozudaz requires its complete kind1/subkind7/mode2 descriptor.");
    // Mode, delay and duration, in that order. By default the last two are 100 and 9900, which add
    // up to the default primary fuse of 10000 further down.
    const HomingPart homing{s.get_or(0xf8, 2), s.get_or(0xfc, 100), s.get_or(0x100, 9900)};
    if ((homing.mode != 1 && homing.mode != 2) || homing.delay < 0 || homing.duration < 0)
        return refuse("Duzaz Ozudaz has an unsupported steering profile.");
    // Absent or 2 are the accepted cases, which is why the action below can carry a literal 2 in
    // the body mode position.
    if (const auto mode = s.get(0xd8); mode && *mode != 2) return refuse("Duzaz Ozudaz has an unsupported body mode.");
    const std::int32_t remote = s.get_or(0xd4, 0);
    // Checked before the narrowing cast to a byte at the end, which would otherwise fold 256 into
    // 0.
    if (!at_most(remote, 2)) return refuse("Duzaz Ozudaz has an unsupported remote selector.");
    if (const auto actions = s.get(kActionCount); actions && *actions != 1) return refuse(std::string(kOneAction));

    MatchWeapon w;
    w.id = kSlot;
    w.ammo = ammo(inventory, kSlot);
    w.homing = homing;
    // One word serves as both masks here; no second setting is merged in as for the placed
    // weapons.
    const std::int32_t w7c = s.get_or(0x7c, 0xa45e00);
    FlightProfile f;
    f.velocity = s.get_or(0xac, 100);
    f.wind = s.get_or(0xb0, 0);
    f.random = s.get_or(0xb4, 0);
    f.gravity = s.get_or(0xb8, 100);
    f.collision_mask = w7c;
    f.impact_mask = w7c;
    f.primary_fuse = s.get_or(0xc0, 10000);
    f.secondary_fuse = s.get_or(0xd0, 0);
    f.late_notice = s.flag(0x78, false);
    w.ballistic = f;
    w.action = {s.get_or(0x88, 100),  s.get_or(0x8c, 0), s.get_or(0x84, 100), s.get_or(0x80, 0), s.get_or(0x74, 66), 2,
                s.get_or(kRetreat, 0)};
    w.remote = static_cast<std::uint8_t>(remote);
    return w;
}

}  // namespace kx::client::hotseat_match::configuration
