// The device palette prefix, step by step in the order its colours take
// their slots.
#include "kx/client/hotseat_match/presentation/palette_prefix.hpp"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/theme_sprite.hpp"

namespace kx::client::hotseat_match::presentation::environment {
namespace {

using formats::PaletteRegistry;
using formats::SpriteProfile;
using Bytes = std::span<const std::uint8_t>;

// Separate texts let a caller see which step ran out of slots: kGroup1Exhausted belongs to the
// interface sprites, kUiExhausted to the fixed interface colours, and kGroupExhausted to the
// ground, sprite and scene steps.
constexpr std::string_view kGroupExhausted = "The original scene palette group is exhausted.";
constexpr std::string_view kGroup1Exhausted = "The checked group1 palette prefix is exhausted.";
constexpr std::string_view kUiExhausted = "The checked UI palette prefix is exhausted.";
constexpr std::string_view kNoOrdinaryEnvelope = "The registered ordinary scene sprite has no checked envelope.";

// The order of the rows is the order in which the fonts reach the group 1 registry, so it is part
// of the result and must not be sorted or regrouped. A missing font fails the whole prefix.
constexpr std::string_view kTeamFonts[] = {
    "data\\fnt\\smlred1.fnt",  "data\\fnt\\smlblu1.fnt",  "data\\fnt\\smlgrn1.fnt",  "data\\fnt\\smlyel1.fnt",
    "data\\fnt\\smlppl1.fnt",  "data\\fnt\\smlcyn1.fnt",  "data\\fnt\\smlwht1.fnt",  "data\\fnt\\stdred1.fnt",
    "data\\fnt\\stdblu1.fnt",  "data\\fnt\\stdgrn1.fnt",  "data\\fnt\\stdyel1.fnt",  "data\\fnt\\stdppl1.fnt",
    "data\\fnt\\stdcyn1.fnt",  "data\\fnt\\stdwht1.fnt",  "data\\fnt\\smlwht2.fnt",  "data\\fnt\\stdwht2.fnt",
    "data\\fnt\\medred1.fnt",  "data\\fnt\\medblu1.fnt",  "data\\fnt\\medgrn1.fnt",  "data\\fnt\\medyel1.fnt",
    "data\\fnt\\medppl1.fnt",  "data\\fnt\\medcyn1.fnt",  "data\\fnt\\medwht1.fnt",  "data\\fnt\\lnumred1.fnt",
    "data\\fnt\\lnumwht1.fnt", "data\\fnt\\lnumred2.fnt", "data\\fnt\\lnumwht2.fnt",
};

// Registered after the fonts and the two interface sprites, and in this order. Moving the block or
// a row changes which colours come first in group 1.
constexpr Rgb kInterfaceColours[] = {
    {255, 128, 128}, {128, 128, 255}, {128, 255, 128}, {255, 255, 128}, {255, 128, 255},
    {128, 255, 255}, {0, 0, 0},       {157, 157, 157}, {255, 255, 255},
};

// Pairs a member name of the water archive with the number under which the sprite is listed as
// registered.
struct WaterRow {
    std::string_view name;
    std::uint32_t number;
};
// Rows are walked from top to bottom and are deliberately not in numeric order: the bubbles with
// 666 to 669 come before fish.spr with 468. Sorting them would change the order in which colours
// enter group 2. Names are looked up as written, without a directory prefix.
constexpr WaterRow kWaterSprites[] = {
    {"bubble1.spr", 666},  {"bubble2.spr", 667},  {"bubble3.spr", 668},  {"bubble4.spr", 669},  {"fish.spr", 468},
    {"crossr1.spr", 514},  {"crossb1.spr", 515},  {"crossg1.spr", 516},  {"crossy1.spr", 517},  {"crossp1.spr", 518},
    {"crossc1.spr", 519},  {"crossr2.spr", 520},  {"crossb2.spr", 521},  {"crossg2.spr", 522},  {"crossy2.spr", 523},
    {"crossp2.spr", 524},  {"crossc2.spr", 525},  {"crossr3.spr", 526},  {"crossb3.spr", 527},  {"crossg3.spr", 528},
    {"crossy3.spr", 529},  {"crossp3.spr", 530},  {"crossc3.spr", 531},  {"carpet1.spr", 572},  {"carpet2.spr", 573},
    {"sheep.spr", 537},    {"clone.spr", 538},    {"cowwalk.spr", 534},  {"woman.spr", 536},    {"sally.spr", 535},
    {"pigeonr0.spr", 539}, {"pigeonr1.spr", 540}, {"pigeonr2.spr", 541}, {"pigeonr3.spr", 542}, {"mineon.spr", 543},
    {"mineoff.spr", 544},  {"missile.spr", 545},  {"bullet.spr", 546},   {"donkey.spr", 547},   {"airmisl.spr", 550},
    {"hairmsl.spr", 551},  {"letter1.spr", 552},  {"letter2.spr", 553},  {"hmissil1.spr", 548}, {"hmissil2.spr", 549},
    {"mortar.spr", 558},   {"grenade.spr", 554},  {"hgrenade.spr", 555}, {"bible.spr", 556},    {"tamborin.spr", 557},
    {"cluster.spr", 559},  {"clustlet.spr", 560}, {"hcluster.spr", 561}, {"hclustlt.spr", 562}, {"banana.spr", 563},
    {"sbanana.spr", 564},  {"petrolbm.spr", 565}, {"dynamite.spr", 566}, {"vase.spr", 567},     {"vasebit1.spr", 568},
    {"vasebit2.spr", 569}, {"vasebit3.spr", 570}, {"mbbomb.spr", 571},   {"wdrown.spr", 17},    {"wswim.spr", 441},
    {"wfloat.spr", 442},   {"wstd2flt.spr", 443}, {"wflt2std.spr", 444}, {"wflt2drn.spr", 445}, {"wcrate1.spr", 532},
    {"mcrate1.spr", 533},  {"sheepfal.spr", 574}, {"oildrum.spr", 513},
};

// Registers RGB triples in order; false when the group refuses one.
bool register_triples(PaletteRegistry& group, Bytes palette) {
    // The bound i + 3 drops an incomplete triple at the end: 8 bytes register two colours and
    // leave the last 2 bytes unread. An empty palette succeeds.
    for (std::size_t i = 0; i + 3 <= palette.size(); i += 3)
        if (!group.register_color({palette[i], palette[i + 1], palette[i + 2]})) return false;
    return true;
}

// The first profile whose envelope takes up the whole file.
std::optional<formats::SpriteEnvelope> whole_envelope(Bytes bytes, std::span<const SpriteProfile> profiles) {
    // An oversized member is reported as having no envelope, before any parsing.
    if (bytes.size() > kPrefixMemberMaxBytes) return std::nullopt;
    for (const SpriteProfile profile : profiles) {
        auto parsed = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
        // The second part of the result is what the profile left unread. A profile that parses but
        // leaves bytes over is passed by, so the order of the profiles decides only between those
        // that consume the whole file.
        if (parsed && parsed->second.empty()) return std::move(parsed->first);
    }
    return std::nullopt;
}

// The text in missing is a format string with one placeholder for the name, and fmt::runtime is
// needed because it is not a compile-time constant here. The result is a span that owns nothing,
// so the bytes behind it must outlive its use.
std::expected<Bytes, std::string> required(const formats::Directory& archive, std::string_view name,
                                           std::string_view missing) {
    const auto entry = archive.get(name);
    if (!entry) return fail(fmt::format(fmt::runtime(missing), name));
    return entry->payload;
}

// Steps 2 to 5: the fonts, the two interface sprites and the interface colours, group 1.
std::expected<void, std::string> interface_prefix(const formats::Directory& graphics, PaletteRegistry& group) {
    constexpr std::string_view kRequires = "Palette prefix requires {}.";
    for (const std::string_view name : kTeamFonts) {
        const auto font = required(graphics, name, kRequires);
        if (!font) return std::unexpected(font.error());
        // The size is tested before parsing, so an oversized font adds no colours to the group.
        if (font->size() > kPrefixMemberMaxBytes)
            return fail(fmt::format("Palette prefix font {} exceeds its bounded reader.", name));
        // The parser receives the group itself, so a font's colours are registered as part of
        // reading it and no separate register step follows.
        if (auto parsed = formats::parse_font_style(*font, group); !parsed)
            return fail(fmt::format("Palette prefix {}: {}", name, parsed.error()));
    }
    // The profile lists differ on purpose: cdrom.spr may match ThemePacked32 only if that profile
    // takes up the whole file, while phone.spr gets the same profile through the fallback below.
    static constexpr SpriteProfile kCdrom[] = {SpriteProfile::Packed80, SpriteProfile::ThemeUnpacked80,
                                               SpriteProfile::ThemePacked32};
    static constexpr SpriteProfile kPhone[] = {SpriteProfile::Packed80, SpriteProfile::ThemeUnpacked80};
    // The spans point at the static arrays above; whole_file_fallback permits one more parse when
    // no listed profile fits.
    struct Interface {
        std::string_view name;
        std::span<const SpriteProfile> profiles;
        bool whole_file_fallback;
    };
    const Interface sprites[] = {{"data\\spr\\cdrom.spr", kCdrom, false}, {"data\\spr\\phone.spr", kPhone, true}};
    for (const Interface& s : sprites) {
        const auto bytes = required(graphics, s.name, kRequires);
        if (!bytes) return std::unexpected(bytes.error());
        auto envelope = whole_envelope(*bytes, s.profiles);
        // Runs only after the listed profiles have failed, so it cannot replace a match already
        // found. It uses parse_with_profile, which hands back no remainder to test here.
        if (!envelope && s.whole_file_fallback)
            if (auto whole = formats::SpriteEnvelope::parse_with_profile(*bytes, SpriteProfile::ThemePacked32))
                envelope = std::move(*whole);
        if (!envelope) return fail(fmt::format("Palette prefix {} has no checked ordinary envelope.", s.name));
        if (!register_triples(group, envelope->palette)) return fail(std::string(kGroup1Exhausted));
    }
    // These come last in the interface step but still before the sprites of the graphics archive,
    // which go into the same group later.
    for (const Rgb& c : kInterfaceColours)
        if (!group.register_color({c.red, c.green, c.blue})) return fail(std::string(kUiExhausted));
    return {};
}

// Steps 6 to 8: the bubbles, the soil and the grass, group 3.
std::expected<void, std::string> ground_prefix(const formats::Directory& theme,
                                               std::span<const resources::BubbleSprite> bubbles,
                                               PaletteRegistry& group) {
    for (const resources::BubbleSprite& bubble : bubbles) {
        // Bubbles are optional: one without bytes, or one its profile cannot parse, adds nothing
        // and is no error. Only a full group stops the loop.
        if (!bubble.bytes) continue;
        const auto envelope = formats::SpriteEnvelope::parse_with_profile(*bubble.bytes, bubble.profile);
        if (!envelope) continue;
        if (!register_triples(group, envelope->palette)) return fail(std::string(kGroupExhausted));
    }
    // Unlike the bubbles, both pictures must be present and readable. Soil is registered before
    // grass, so when the group has room for just one of them, the soil gets it.
    for (const std::string_view name : {std::string_view("soil.img"), std::string_view("grass.img")}) {
        const auto bytes = required(theme, name, "Scene palette requires {}.");
        if (!bytes) return std::unexpected(bytes.error());
        const auto image = formats::ImageRecord::parse(*bytes);
        if (!image) return fail(fmt::format("{}: {}", name, image.error().to_string()));
        // A picture without a palette counts as a success, so only a full group leads to this
        // early return.
        if (auto registered = register_image_palette(group, image->palette); !registered) return registered;
    }
    return {};
}

// Tries ThemeUnpacked32 first, a profile that register_sprite_palette does not have in its list,
// and leaves every other file to that function.
std::expected<void, std::string> water_sprite_palette(PaletteRegistry& group, Bytes bytes) {
    if (formats::SpriteEnvelope::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32)) {
        const auto sprite = formats::OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32);
        // Once the envelope has matched ThemeUnpacked32, a failure of the full parse is final; the
        // file is not offered to the other profiles.
        if (!sprite) return fail(sprite.error().to_string());
        if (!register_triples(group, sprite->envelope.palette)) return fail(std::string(kGroupExhausted));
        return {};
    }
    return register_sprite_palette(group, bytes, false);
}

// Steps 9 and 10: every sprite either archive holds, in table order.
std::expected<void, std::string> sprite_prefix(const formats::Directory& graphics, const formats::Directory& water,
                                               std::array<PaletteRegistry, 3>& groups,
                                               std::vector<RegisteredSprite>& list) {
    // The water table runs before the catalogue, so its entries stand first in the list. Their
    // colours go to another group, so the two loops do not compete for slots.
    for (const WaterRow& row : kWaterSprites) {
        const auto entry = water.get(row.name);
        if (!entry) continue;
        // The second value agrees with the 1-based group the colours go to: 2 here for groups[1],
        // 1 below for groups[0]. The entry is added before its palette is registered, which does
        // no harm on failure because the caller then drops the whole list.
        list.push_back({row.number, 2});
        if (auto registered = water_sprite_palette(groups[1], entry->payload); !registered)
            return fail(fmt::format("Water palette {}: {}", row.name, registered.error()));
    }
    // Walks the numbers 0 to 665 in ascending order, which fixes the order of the colours. Numbers
    // without a catalogue name and names the archive lacks are skipped; a sprite that is present
    // but unreadable fails the step.
    for (std::uint32_t number = 0; number < 666; ++number) {
        const auto file = resources::sprite_catalogue_name(number);
        if (!file) continue;
        // The catalogue gives a bare file name, while the graphics archive is searched by full
        // path, so the directory has to be put in front.
        const std::string name = fmt::format("data\\spr\\{}", *file);
        const auto entry = graphics.get(name);
        if (!entry) continue;
        list.push_back({number, 1});
        if (auto registered = register_sprite_palette(groups[0], entry->payload, false); !registered)
            return fail(fmt::format("Gfx palette {}: {}", name, registered.error()));
    }
    return {};
}

// Steps 11 to 15: the scene files of both theme archives.
std::expected<void, std::string> scene_prefix(const formats::Directory& theme, const formats::Directory& water,
                                              std::array<PaletteRegistry, 3>& groups,
                                              std::vector<RegisteredSprite>& list) {
    // Looks up, parses and registers one required picture. The error of register_image_palette is
    // passed on as it is, without the picture's name.
    const auto image_step = [&](const formats::Directory& archive, std::string_view name,
                                PaletteRegistry& group) -> std::expected<void, std::string> {
        const auto entry = archive.get(name);
        if (!entry) return fail(fmt::format("Scene palette requires {}.", name));
        const auto image = formats::ImageRecord::parse(entry->payload);
        if (!image) return fail(image.error().to_string());
        return register_image_palette(group, image->palette);
    };
    // One row per scene sprite: where it is found, which 1-based group takes its colours, whether
    // it is read as a plain theme sprite, and the entry to list once it is registered.
    struct SpriteStep {
        const formats::Directory* archive;
        std::string_view name;
        std::uint8_t group;
        bool plain;
        RegisteredSprite registered;
    };
    const SpriteStep sprites[] = {
        {&theme, "back.spr", 3, true, {2, 3}},
        {&theme, "debris.spr", 1, false, {6, 1}},
        {&water, "layer\\layer.spr", 2, true, {1, 2}},
    };
    // The order is gradient.img, back.spr, debris.spr, layer.spr, fill.img. In group 3 the
    // gradient must precede back.spr, and in group 2 the layer must precede the fill, or their
    // colours would enter in a different order.
    if (auto gradient = image_step(theme, "gradient.img", groups[2]); !gradient) return gradient;
    for (const SpriteStep& s : sprites) {
        const auto bytes = required(*s.archive, s.name, "Scene palette requires {}.");
        if (!bytes) return std::unexpected(bytes.error());
        // The group number is 1-based and the array is not: back.spr with group 3 goes to
        // groups[2].
        if (auto registered = register_sprite_palette(groups[s.group - 1], *bytes, s.plain); !registered)
            return fail(fmt::format("Scene palette {}: {}", s.name, registered.error()));
        // Added only after the palette went in, and after all entries of the sprite step, so the
        // scene sprites end the list.
        list.push_back(s.registered);
    }
    return image_step(water, "fill.img", groups[1]);
}

}  // namespace

// The plain flag picks the format; nothing is detected from the bytes. A plain sprite has one
// parser, while any other must match one of four envelope profiles over its full length.
std::expected<void, std::string> register_sprite_palette(PaletteRegistry& group, Bytes bytes, bool plain) {
    if (plain) {
        const auto sprite = formats::PlainThemeSprite::parse(bytes);
        if (!sprite) return fail(sprite.error().to_string());
        if (!register_triples(group, sprite->palette)) return fail(std::string(kGroupExhausted));
        return {};
    }
    if (bytes.size() > kPrefixMemberMaxBytes) return fail(std::string(kNoOrdinaryEnvelope));
    // The first profile that consumes the whole file wins, so changing the order can change which
    // palette is read from a file that fits more than one.
    static constexpr SpriteProfile kProfiles[] = {SpriteProfile::Packed80, SpriteProfile::Packed16,
                                                  SpriteProfile::ThemeUnpacked80, SpriteProfile::ThemePacked32};
    const auto envelope = whole_envelope(bytes, kProfiles);
    if (!envelope) return fail(std::string(kNoOrdinaryEnvelope));
    if (!register_triples(group, envelope->palette)) return fail(std::string(kGroupExhausted));
    return {};
}

std::expected<void, std::string> register_image_palette(PaletteRegistry& group, std::optional<Bytes> palette) {
    // An absent palette is a success that registers nothing; only a present palette that the group
    // refuses is an error.
    if (palette && !register_triples(group, *palette)) return fail(std::string(kGroupExhausted));
    return {};
}

PaletteSidecar global_colour_table(std::array<PaletteRegistry, 3> groups) {
    // The groups move into the sidecar here, so the loop below has to read sidecar.groups; the
    // parameter has been moved from. The sprite list starts empty and is left to the caller.
    PaletteSidecar sidecar{std::move(groups), {}, {}};
    // Slot 0 belongs to none of the three groups that prepare_palette_prefix creates, so it is set
    // to black by hand.
    sidecar.globals[0] = Rgb{};
    for (const PaletteRegistry& group : sidecar.groups)
        for (const std::uint8_t slot : group.order()) {
            const formats::PaletteColor& c = group.slots()[slot].color;
            sidecar.globals[slot] = Rgb{static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                        static_cast<std::uint8_t>(c.blue)};
        }
    return sidecar;
}

std::expected<PaletteSidecar, std::string> prepare_palette_prefix(const formats::Directory& graphics,
                                                                  const formats::Directory& theme,
                                                                  const formats::Directory& water,
                                                                  std::span<const resources::BubbleSprite> bubbles) {
    // The bounds share no number, so no slot can be written by two groups in global_colour_table.
    // Index 0 of the array is group 1, index 1 is group 2 and index 2 is group 3.
    std::array<PaletteRegistry, 3> groups{*PaletteRegistry::create(1, 105), *PaletteRegistry::create(106, 137),
                                          *PaletteRegistry::create(138, 249)};
    std::vector<RegisteredSprite> list;
    // The four steps must keep this order, since each adds to registries that earlier ones have
    // filled. Group 1 takes the interface, then the graphics sprites, then debris.spr; group 3
    // takes the ground before the gradient. Any error ends the function, and the partly filled
    // groups and list go with it.
    if (auto step = interface_prefix(graphics, groups[0]); !step) return std::unexpected(std::move(step.error()));
    if (auto step = ground_prefix(theme, bubbles, groups[2]); !step) return std::unexpected(std::move(step.error()));
    if (auto step = sprite_prefix(graphics, water, groups, list); !step)
        return std::unexpected(std::move(step.error()));
    if (auto step = scene_prefix(theme, water, groups, list); !step) return std::unexpected(std::move(step.error()));
    PaletteSidecar sidecar = global_colour_table(std::move(groups));
    // Set afterwards because global_colour_table returns a sidecar with an empty list.
    sidecar.sprites = std::move(list);
    return sidecar;
}

}  // namespace kx::client::hotseat_match::presentation::environment
