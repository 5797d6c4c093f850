// Weapons that arrive from the sky or ride a carrier: the four strikes, the
// Zevidu Zazo, the Sheep Strike on its Confused Sheep carrier and the two
// special payloads.
#include <algorithm>

#include "kx/base/expected.hpp"

#include "weapons/weapon_rules.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace rules;
namespace sw = strike_words;

// Each row ties a slot to the descriptor it must carry and to two selectors. check_strike_settings
// treats kind 0 to 3 as an ordinary strike with stricter required settings. carrier_variant picks
// the payload path: 3 goes to special_payload, 2 takes the fixed carrier constants, 0 and 1 go to
// ordinary_strike, and 1 also yields a homing part.
struct StrikeKind {
    std::uint8_t slot;
    std::uint8_t kind;
    Descriptor descriptor;
    std::uint32_t carrier_variant;
};
// Kind values are compared as a range, so a new row must not take a kind of 3 or less unless its
// count, selection and retreat settings are mandatory. The descriptors of slots 36, 39 and 44 are
// compared again further down, and both places have to agree.
constexpr StrikeKind kStrikes[] = {
    {21, 0, {3, 0, 500}, 0}, {22, 1, {3, 0, 499}, 1}, {23, 2, {3, 70, 501}, 0}, {24, 3, {3, 200, 502}, 0},
    {36, 4, {3, 260, 0}, 3}, {39, 5, {3, 0, 508}, 2}, {40, 6, {3, 0, 510}, 0},  {44, 7, {3, 0, 0}, 3},
};

// The Confused Sheep carrier's fixed values after its carrier variant.
constexpr std::int32_t kSheepCarrier[] = {0,   50,  3, 3,   8, 50, 2,   50, 0,  100,      0, 50,  0,
                                          100, 253, 1, 100, 0, 0,  100, 50, 30, 0x441e00, 0, 9000};

struct Default {
    std::uint16_t offset;
    std::int32_t value;
};

// A special payload's settings: RE Vudi, Donkey.
struct PayloadDefault {
    std::uint16_t offset;
    std::int32_t re_vudi, donkey;
};
// These are fallbacks, so a stored setting wins over either column. With 0xd0 absent, slot 36 gets
// 9000 and slot 44 gets 16000.
constexpr PayloadDefault kPayloadDefaults[] = {
    {0x80, 3, 5},      {0xbc, 90, 100},   {0xc0, 70, 0}, {0xc4, 100, 0}, {0xc8, 100, 200}, {0xd0, 9000, 16000},
    {0xe0, 0, 0},      {0xf0, 1, 70},     {0xf4, 0, 0},  {0xf8, 0, 70},  {0xfc, 8, 8},     {0x100, 0, 0},
    {0x108, 100, 100}, {0x10c, 100, 100}, {0x110, 0, 0}, {0x114, 0, 0},
};
// Kept apart from kPayloadDefaults so that these four words are pushed after 0x88.
constexpr PayloadDefault kPayloadBlast[] = {{0x90, 0, 100}, {0x94, 100, 100}, {0x98, 100, 100}, {0x9c, 0, 0}};

// The drop words of the ordinary strikes and the Zevidu Zazo, by column:
// Air and Napalm Strike, Zizu Rozeri, Zevidu Zazo, Homing Strike; kNotRead
// where a column does not read the setting.
constexpr std::int64_t kNotRead = INT64_MIN;
// The columns are 64 bits wide so that kNotRead lies outside the range of a 32-bit default. A
// default of 0 is therefore distinct from a setting the strike does not read.
struct FlightRow {
    std::uint16_t offset;
    std::int64_t column[4];
};
// ordinary_strike walks the rows from top to bottom and pushes the words in that order. Three
// offsets are more than a plain default: 0xec is merged with 0x8c, 0x88 is reduced to 0 or 1, and
// 0xd0 has another default for slot 23.
constexpr FlightRow kFlightRows[] = {
    {0xa4, {478, 480, 512, kNotRead}},
    {0x80, {3, 3, 3, 3}},
    {0xbc, {100, 90, 100, 100}},
    {0xc0, {0, 70, 0, 0}},
    {0xc4, {0, 100, 0, 0}},
    {0xc8, {100, 100, 100, 100}},
    {0xf0, {1, 1, 70, 479}},
    {0xf4, {0, 0, 30, 2}},
    {0xec, {0x400000, 0x400000, 0x441e00, kNotRead}},
    {0xd0, {9000, 20000, 9000, 9000}},
    {0xe0, {0, 0, 0, 0}},
    {0x88, {0, 0, 0, 0}},  // a flag
    {0x9c, {0, 0, 0, 0}},
    {0xa8, {2, 5, 6, kNotRead}},
    {0xfc, {8, 8, 8, 30}},
    {0x100, {0, 0, 50, 100}},
    {0x104, {kNotRead, kNotRead, kNotRead, 50}},
    {0x108, {0, 0, 100, kNotRead}},  // the Homing Strike's steering words are read before
    {0x10c, {0, 0, 30, kNotRead}},
    {0x110, {0, 0, 0, kNotRead}},
    {0x114, {0, 0, 5, kNotRead}},
    {0xf8, {0, 0, 0, 629}},
    {0xac, {629, 629, 629, kNotRead}},
    {0xb0, {10, 0, 0, kNotRead}},
    {0xb4, {100, 100, 100, kNotRead}},
    {0xb8, {50, 50, 50, kNotRead}},
};

// Slot 21 without its count reads "Strike 21 is missing checked GAME word 0x70."
std::string missing_word(std::uint8_t slot, std::uint16_t offset) {
    return fmt::format("Strike {} is missing checked GAME word {:#x}.", slot, offset);
}

// The combined flag word of 0x8c and 0xec.
void push_flag_words(StrikeProfile& p, const SlotSettings& s, std::int32_t w8c, std::int32_t ec_default) {
    p.words.push(0x8c, w8c);
    // The 0x8c bits are merged in even when 0xec is stored, so the pushed 0xec word holds at least
    // every bit of 0x8c. With both absent for slot 36, 0xa45e00 | 0x400000 gives 0xe45e00.
    p.words.push(0xec, w8c | s.get_or(0xec, ec_default));
}

// Finishes the profile for slots 36 and 44 after check_strike_settings has filled in the count,
// selection and leading words. Every refusal comes before the first push, so a refused payload
// adds no words here.
[[nodiscard]] Checked<void> special_payload(StrikeProfile& p, const SlotSettings& s) {
    const std::uint8_t slot = s.slot();
    if (slot != 36 && slot != 44) return refuse("The selected descriptor is not a special strike payload.");
    const bool donkey = slot == 44;
    if (s.descriptor() != (donkey ? Descriptor{3, 0, 0} : Descriptor{3, 260, 0}))
        return refuse("The selected special strike has an unsupported full-word dispatch.");
    // An absent body mode is accepted and becomes 3; a stored one has to be exactly 3.
    if (const auto mode = s.get(sw::kBodyMode); mode && *mode != 3)
        return refuse("The special strike payload requires its checked mode3 body.");
    const std::int32_t remote = s.get_or(sw::kRemote, 0);
    // The comparison is unsigned, so 0, 1 and 2 pass and a negative selector is refused along with
    // 3 and above.
    if (!at_most(remote, 2)) return refuse("The special strike payload has an unsupported remote selector.");
    p.body_mode = 3;
    p.words.push(sw::kRemote, remote);
    push_flag_words(p, s, s.get_or(0x8c, donkey ? 0 : 0xa45e00), donkey ? 0x41a00 : 0x400000);
    for (const auto& d : kPayloadDefaults) p.words.push(d.offset, s.get_or(d.offset, donkey ? d.donkey : d.re_vudi));
    // When the setting is absent the flag is set for slot 36 and clear for slot 44. Any stored
    // nonzero value is pushed as 1.
    p.words.push(0x88, s.flag(0x88, !donkey) ? 1 : 0);
    for (const auto& d : kPayloadBlast) p.words.push(d.offset, s.get_or(d.offset, donkey ? d.donkey : d.re_vudi));
    return {};
}

// Fills in the payload for slots 21 to 24 and 40. The checks run in a fixed order, and the first
// one to fail supplies the message, so moving a block changes which refusal is reported when
// several settings are wrong.
[[nodiscard]] Checked<void> ordinary_strike(StrikeProfile& p, const SlotSettings& s) {
    const std::uint8_t slot = s.slot();
    const bool homing = slot == 22;
    const bool napalm = slot == 23;
    const bool zevidu = slot == 40;
    // Slot 24 reads column 1, slot 40 column 2 and slot 22 column 3. Slots 21 and 23 share column
    // 0.
    const std::size_t column = slot == 24 ? 1 : zevidu ? 2 : homing ? 3 : 0;
    // A stored value comes first, then the fallback. Passing nullopt makes the setting mandatory,
    // and the refusal names its offset.
    const auto required = [&](std::uint16_t offset, std::optional<std::int32_t> fallback) -> Checked<std::int32_t> {
        if (auto v = s.get(offset)) return *v;
        if (fallback) return *fallback;
        return refuse(missing_word(slot, offset));
    };

    // Read early but pushed only when the table loop reaches 0xec, so that both flag words go in
    // together.
    const std::int32_t w8c = s.get_or(0x8c, zevidu ? 0 : 0xa45e00);
    const std::int32_t mode = s.get_or(sw::kBodyMode, homing ? 2 : 3);
    if (mode != (homing ? 2 : 3)) return refuse("Strike payload has an unsupported retained physics mode.");
    p.body_mode = mode;

    if (homing) {
        const auto delay = required(sw::kSteeringDelay, std::nullopt);
        if (!delay) return std::unexpected(delay.error());
        const auto duration = required(sw::kSteeringDuration, std::nullopt);
        if (!duration) return std::unexpected(duration.error());
        const std::int32_t steering = s.get_or(sw::kSteeringMode, 1);
        // Delay and duration have no default and may be zero, but not negative. An absent steering
        // mode counts as 1, the one value accepted.
        if (steering != 1 || *delay < 0 || *duration < 0)
            return refuse("Homing Strike steering settings are unsupported.");
        p.words.push(sw::kSteeringMode, steering);
        p.words.push(sw::kSteeringDelay, *delay);
        p.words.push(sw::kSteeringDuration, *duration);
    }
    if (napalm) {
        if (const auto selector = s.get(sw::kFireSelector); selector && *selector != 2)
            return refuse("Napalm requires the retained fire-emission selector.");
        const auto flames = required(sw::kFlameCount, std::nullopt);
        if (!flames) return std::unexpected(flames.error());
        // Zero flames pass, as the range is 0 to 255, while the spread and lifetime below must be
        // at least 1.
        if (!fits_byte(*flames)) return refuse("Napalm flame count exceeds its original byte profile.");
        const auto spread = required(sw::kFireSpread, std::nullopt);
        if (!spread) return std::unexpected(spread.error());
        const auto lifetime = required(sw::kFireLifetime, std::nullopt);
        if (!lifetime) return std::unexpected(lifetime.error());
        if (*spread <= 0 || *lifetime <= 0)
            return refuse("Napalm has an unavailable zero fire-spread/lifetime profile.");
        // The selector is pushed as 2 even when the setting was absent, because any other stored
        // value has been refused by now.
        p.words.push(sw::kFireSelector, 2);
        p.words.push(sw::kFlameCount, *flames);
        p.words.push(sw::kFireSpread, *spread);
        p.words.push(sw::kFireLifetime, *lifetime);
    }
    // Slot 40 falls back to 30, 100 and 0 for these three words, while slots 21 to 24 must supply
    // them. They are looked up in the order 0x98, 0x94, 0x90, which decides which missing word is
    // named.
    const auto power = required(0x98, zevidu ? std::optional(30) : std::nullopt);
    if (!power) return std::unexpected(power.error());
    const auto variation = required(0x94, zevidu ? std::optional(100) : std::nullopt);
    if (!variation) return std::unexpected(variation.error());
    const auto impulse = required(0x90, zevidu ? std::optional(0) : std::nullopt);
    if (!impulse) return std::unexpected(impulse.error());
    p.words.push(0x98, *power);
    p.words.push(0x94, *variation);
    p.words.push(0x90, *impulse);

    for (const FlightRow& row : kFlightRows) {
        const std::int64_t fallback = row.column[column];
        if (fallback == kNotRead) {
            if (row.offset == 0xec) p.words.push(0x8c, w8c);  // the Homing Strike keeps 0x8c alone
            continue;
        }
        // The cast loses nothing: kNotRead has been skipped above, and the remaining table values
        // fit in 32 bits.
        auto value = static_cast<std::int32_t>(fallback);
        // Slot 23 shares its column with slot 21, whose default here is 9000, so its own default
        // of 1000 is put in at this point. A stored 0xd0 still overrides it.
        if (napalm && row.offset == 0xd0) value = 1000;
        if (row.offset == 0xec) {
            push_flag_words(p, s, w8c, value);
        } else if (row.offset == 0x88) {
            p.words.push(0x88, s.flag(0x88, false) ? 1 : 0);
        } else {
            p.words.push(row.offset, s.get_or(row.offset, value));
        }
    }
    const std::int32_t remote = s.get_or(sw::kRemote, 0);
    if (!at_most(remote, 2)) return refuse("Unsupported strike remote selector.");
    p.words.push(sw::kRemote, remote);
    return {};
}

}  // namespace

// Finds the slot's row, demands its exact descriptor, reads the count, selection and leading words
// common to every strike, then branches on the carrier variant. Each path sets descriptor_4c and
// retreat itself before returning, so a new path must do the same.
[[nodiscard]] Checked<StrikeProfile> check_strike_settings(const WeaponSettingsView& settings, std::uint8_t slot) {
    const auto* strike =
        std::find_if(std::begin(kStrikes), std::end(kStrikes), [&](const StrikeKind& k) { return k.slot == slot; });
    if (strike == std::end(kStrikes)) return refuse("The selected descriptor is not a verified strike.");
    const SlotSettings s(settings, slot);
    if (s.descriptor() != strike->descriptor) return refuse("The strike's complete dispatch words are unsupported.");

    // Slots 39 and 40 are neither ordinary nor special: they may omit the count, selection and
    // retreat settings, yet they take the general defaults below.
    const bool ordinary = strike->kind <= 3;
    const bool special = strike->carrier_variant == 3;
    StrikeProfile p;
    p.carrier_variant = strike->carrier_variant;
    p.kind = strike->kind;
    const auto count = s.get(0x70);
    if (!count && ordinary) return refuse(missing_word(slot, 0x70));
    const auto selection = s.get(kSelection);
    if (!selection && ordinary) return refuse(missing_word(slot, kSelection));
    // An absent count becomes 1 for slots 36 and 44 and 5 for slots 39 and 40. An ordinary strike
    // never gets here without one.
    p.count = count.value_or(special ? 1 : 5);
    p.selection = selection.value_or(0);
    if (!fits_byte(p.count)) return refuse("Strike count exceeds its original byte profile.");
    if (!fits_byte(p.selection)) return refuse("Strike selection exceeds its original byte profile.");

    p.words.push(0x74, s.get_or(0x74, special ? 0 : slot == 23 ? 48 : 32));
    p.words.push(0x78, s.get_or(0x78, special ? 0 : 100));
    p.words.push(0x7c, s.get_or(0x7c, slot == 36 ? 0 : slot == 44 ? 69 : 20));
    // The payload tables push 0xc0 again as a number. The two defaults agree: slots 24 and 36 fall
    // back to 70 there and to true here, the other slots that push it to 0 and false. Change them
    // together.
    p.fixed_radius = s.flag(0xc0, slot == 24 || slot == 36);

    if (special) {
        KX_TRY(special_payload(p, s));
        p.descriptor_4c = s.get_or(0x4c, 0);
        p.retreat = s.get_or(kRetreat, 0);
        return p;
    }
    if (strike->carrier_variant == 2) {
        if (slot != 39 || s.descriptor() != Descriptor{3, 0, 508})
            return refuse("The Confused Sheep payload requires its checked physical39 carrier.");
        // No payload words are pushed on this path, which is why copy_strike_profile stops early
        // for this variant.
        p.carrier_constants.assign(std::begin(kSheepCarrier), std::end(kSheepCarrier));
        p.descriptor_4c = s.get_or(0x4c, 0);
        p.retreat = s.get_or(kRetreat, 0);
        return p;
    }
    KX_TRY(ordinary_strike(p, s));
    p.descriptor_4c = s.get_or(0x4c, 0);
    if (ordinary) {
        // Ordinary strikes read the retreat time through a lookup that can fail, and its error is
        // passed on. Slot 40 uses 0 when the setting is absent.
        const auto retreat = weapon_setting_by_key(settings, slot, kRetreat);
        if (!retreat) return std::unexpected(retreat.error());
        p.retreat = *retreat;
    } else {
        p.retreat = s.get_or(kRetreat, 0);
    }
    return p;
}

namespace {

// The one place where a strike profile's payload words become the weapon's
// flight, steering and action block.
void copy_strike_profile(const StrikeProfile& p, MatchWeapon& w) {
    // A word the profile never pushed reads as 0.
    const auto word = [&](std::uint16_t offset) { return p.words.at(offset).value_or(0); };
    w.action[MatchWeapon::kBodyModeWord] = p.body_mode;
    w.action[MatchWeapon::kRetreatWord] = p.retreat;
    w.remote = static_cast<std::uint8_t>(word(sw::kRemote));
    if (p.carrier_variant == 2) return;  // the carrier's values are its constants
    w.action[0] = word(sw::kBlastPower);
    w.action[1] = word(sw::kBlastExtra);
    w.action[2] = word(sw::kBlastVariation);
    w.action[3] = word(sw::kImpulse);
    // The initializer is positional, so the order must follow the fields of FlightProfile. Without
    // a collision mask word the impact mask is used for both.
    w.ballistic = FlightProfile{word(sw::kVelocity),
                                word(sw::kWind),
                                word(sw::kRandom),
                                word(sw::kGravity),
                                word(sw::kBounce),
                                word(sw::kFriction),
                                p.words.at(sw::kCollisionMask).value_or(word(sw::kImpactMask)),
                                word(sw::kImpactMask),
                                word(sw::kPrimaryFuse),
                                word(sw::kSecondaryFuse),
                                word(sw::kLateFlag) != 0};
    // Variant 1 belongs to slot 22 alone, and ordinary_strike has pushed its three steering words
    // by then.
    if (p.carrier_variant == 1)
        w.homing = HomingPart{word(sw::kSteeringMode), word(sw::kSteeringDelay), word(sw::kSteeringDuration)};
}

}  // namespace

// Turns an accepted profile into the weapon. The profile is checked first, so its refusal wins
// over a missing delay setting.
[[nodiscard]] Checked<MatchWeapon> check_strike_weapon(const WeaponSettingsView& settings, std::uint8_t slot,
                                                       const formats::TeamStock& inventory) {
    const auto profile = check_strike_settings(settings, slot);
    if (!profile) return std::unexpected(profile.error());
    // The delay setting is demanded of slots 21 to 24 only; slots 36, 39, 40 and 44 pass without
    // it.
    if (slot >= 21 && slot <= 24 && !settings.field(slot, 1))
        return refuse("The selected strike is missing its initial inventory delay setting.");
    MatchWeapon w;
    w.id = slot;
    w.ammo = ammo(inventory, slot);
    copy_strike_profile(*profile, w);
    // The whole profile is kept beside the copied words, since the count, selection and carrier
    // constants are not copied out by copy_strike_profile.
    w.strike = *profile;
    return w;
}

}  // namespace kx::client::hotseat_match::configuration
