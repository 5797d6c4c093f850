// The device palette prefix over small archives written for each case.
#include "kx/client/hotseat_match/presentation/palette_prefix.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/formats/archive.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/font_source.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::hotseat_match::presentation::environment {
namespace {

using Members = std::map<std::string, std::vector<std::uint8_t>>;

// The order matters, because slots are handed out as fonts are read. The font at position i gets
// the red value 200 + i, which for these 27 names ends at 226 and still fits a byte.
const char* const kFonts[] = {"smlred1", "smlblu1", "smlgrn1",  "smlyel1",  "smlppl1",  "smlcyn1", "smlwht1",
                              "stdred1", "stdblu1", "stdgrn1",  "stdyel1",  "stdppl1",  "stdcyn1", "stdwht1",
                              "smlwht2", "stdwht2", "medred1",  "medblu1",  "medgrn1",  "medyel1", "medppl1",
                              "medcyn1", "medwht1", "lnumred1", "lnumwht1", "lnumred2", "lnumwht2"};

// One frame of four pixels in a single row, from x -2 to 2, using palette indices 1 and 2.
std::vector<testkit::SpriteFramePixels> one_frame() { return {{-2, 0, 2, 1, {1, 2, 2, 1}}}; }

// Fills a palette up to `count` colours with its first colour, adding none.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> palette, std::size_t count) {
    while (palette.size() < 3 * count) palette.insert(palette.end(), {palette[0], palette[1], palette[2]});
    return palette;
}

// The palette needs at least one colour, because padded repeats its first three bytes until 80
// colours, or 240 bytes, are there.
std::vector<std::uint8_t> packed(std::vector<std::uint8_t> palette) {
    testkit::SpriteSpec spec = testkit::packed_sprite(one_frame(), 1, 80);
    spec.palette = padded(std::move(palette), 80);
    return testkit::write_sprite(spec);
}
// Takes the palette as it stands, without padding. The colour count is its size divided by three
// and has to be worked out before the palette is moved into the spec.
std::vector<std::uint8_t> plain(std::vector<std::uint8_t> palette) {
    testkit::SpriteSpec spec = testkit::plain_theme_sprite(one_frame(), static_cast<std::uint16_t>(palette.size() / 3));
    spec.palette = std::move(palette);
    spec.box_width = 4;
    spec.box_height = 1;
    return testkit::write_sprite(spec);
}
std::vector<std::uint8_t> ordinary(std::vector<std::uint8_t> palette, std::uint16_t count) {
    testkit::SpriteSpec spec = testkit::ordinary_theme_sprite(one_frame(), count);
    spec.palette = padded(std::move(palette), count);
    // The box is set to the extent of the one frame, four by one.
    spec.box_width = 4;
    spec.box_height = 1;
    return testkit::write_sprite(spec);
}
std::vector<std::uint8_t> ordinary32(std::vector<std::uint8_t> palette) { return ordinary(std::move(palette), 32); }
// A single pixel of index 1; the tests care only about the palette it carries.
std::vector<std::uint8_t> image(std::vector<std::uint8_t> palette) {
    return testkit::write_image({"i", 1, 1, true, std::move(palette), {1}});
}

// Every member the prefix reads; the graphics sprite "clouds.spr" (3) stands
// for the catalogue. Fonts share their second colour.
struct Archives {
    // The maps are keyed by member name, so a test can erase or replace one member and leave the
    // rest intact; run writes the archives anew each time.
    Members graphics, theme, water;
    std::vector<resources::BubbleSprite> bubbles;

    Archives() {
        // Each font brings one colour of its own, {200 + i, 1, 1}, besides the shadow colour
        // shared by all of them.
        for (std::size_t i = 0; i < std::size(kFonts); ++i)
            graphics[fmt::format("data\\fnt\\{}.fnt", kFonts[i])] =
                testkit::write_font_source(testkit::digit_font(static_cast<std::uint8_t>(200 + i), 1, 1));
        graphics["data\\spr\\cdrom.spr"] = packed({9, 9, 9});
        // Repeats the CD sprite's 9, 9, 9 and adds one colour.
        graphics["data\\spr\\phone.spr"] = packed({9, 9, 9, 8, 8, 8});
        graphics["data\\spr\\clouds.spr"] = packed({7, 7, 7});
        // Theme colours from here count up in red from 50 and water colours in blue from 60, so a
        // slot's colour tells which member it came from. The debris sprite, with 6, 6, 6, is the
        // exception.
        theme["soil.img"] = image({50, 0, 0, 51, 0, 0});
        theme["grass.img"] = image({52, 0, 0});
        theme["gradient.img"] = image({53, 0, 0});
        theme["back.spr"] = plain({54, 0, 0});
        theme["debris.spr"] = packed({6, 6, 6});
        water["layer\\layer.spr"] = plain({0, 0, 60});
        water["fill.img"] = image({0, 0, 61});
        water["bubble1.spr"] = ordinary32({0, 0, 62});
        water["sheep.spr"] = ordinary32({0, 0, 63});
    }
    // Writes and parses the three archives, then runs the whole prefix over them. It changes
    // nothing in the fixture, so a test may edit a member and run again.
    std::expected<PaletteSidecar, std::string> run() const {
        const auto g = testkit::write_dir(list(graphics)), t = testkit::write_dir(list(theme)),
                   w = testkit::write_dir(list(water));
        const auto gd = formats::Directory::parse(g), td = formats::Directory::parse(t),
                   wd = formats::Directory::parse(w);
        // A text of its own keeps a broken fixture from passing as one of the refusals that the
        // tests expect.
        if (!gd || !td || !wd) return std::unexpected(std::string("test archive unreadable"));
        return prepare_palette_prefix(*gd, *td, *wd, bubbles);
    }
    // The map yields names in sorted order, so back.spr is written before soil.img. Slots still
    // follow the prefix's own reading order, in which the soil comes first.
    static std::vector<testkit::DirMember> list(const Members& m) {
        std::vector<testkit::DirMember> out;
        for (const auto& [name, bytes] : m) out.push_back({name, bytes});
        return out;
    }
};

// Looks only through the slots that the registry lists in its order, and returns nullopt when the
// colour was not registered in this group.
std::optional<std::uint8_t> slot_of(const formats::PaletteRegistry& g, std::uint8_t r, std::uint8_t gr,
                                    std::uint8_t b) {
    for (std::uint8_t s : g.order())
        if (g.slots()[s].color == formats::PaletteColor{r, gr, b}) return s;
    return std::nullopt;
}

TEST(PalettePrefix, FillsTheGroupsInSourceOrderAndListsTheSprites) {
    Archives a;
    // This bubble has number 666 and puts its colour into group 3. The list at the end still holds
    // 666 only once, with group 2, from the water row.
    a.bubbles.push_back({666, formats::SpriteProfile::ThemeUnpacked32,
                         std::make_shared<const std::vector<std::uint8_t>>(ordinary32({0, 70, 0}))});
    const auto sidecar = a.run();
    ASSERT_TRUE(sidecar.has_value()) << sidecar.error();
    const auto& [g1, g2, g3] = sidecar->groups;
    // The first new colour of the whole prefix, of group 2 and of group 3
    // take the top slot of their range; the fonts' shared shadow one slot.
    EXPECT_EQ(slot_of(g1, 200, 1, 1), 105);
    // The first font takes 105 for its own colour and 104 for the shadow. The second font finds
    // the shadow already there and needs only 103.
    EXPECT_EQ(slot_of(g1, 16, 16, 16), 104);
    EXPECT_EQ(slot_of(g1, 201, 1, 1), 103);
    EXPECT_EQ(slot_of(g3, 0, 70, 0), 249);  // the bubble comes before the soil
    EXPECT_EQ(slot_of(g3, 50, 0, 0), 248);
    EXPECT_EQ(slot_of(g2, 0, 0, 62), 137);  // the water sprites before the layer
    // For these three only the group is checked, not the slot.
    EXPECT_TRUE(slot_of(g1, 6, 6, 6) && slot_of(g3, 54, 0, 0) && slot_of(g2, 0, 0, 61));
    // Slot 0 holds a default colour, while 250 to 255 lie above the last group and hold none.
    EXPECT_EQ(sidecar->globals[0], Rgb{});
    for (unsigned s = 250; s < 256; ++s) EXPECT_FALSE(sidecar->globals[s]) << s;
    EXPECT_EQ(sidecar->globals[105], (Rgb{200, 1, 1}));
    EXPECT_EQ(sidecar->globals[137], (Rgb{0, 0, 62}));
    // Slot 126 belongs to group 2, but the few water colours fill it from 137 downwards and do not
    // reach that far.
    EXPECT_FALSE(sidecar->globals[106 + 20]);
    // Water rows in table order (no fish: no 468), then the catalogue, then
    // the three scene layers.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> list;
    for (const RegisteredSprite& s : sidecar->sprites) list.emplace_back(s.number, s.native_group);
    EXPECT_EQ(list, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{
                        {666, 2}, {537, 2}, {3, 1}, {2, 3}, {6, 1}, {1, 2}}));
}

// The first failing step ends the prefix; later members are never reached.
TEST(PalettePrefix, AMissingMemberFailsAtItsStep) {
    // The archive field is a pointer to a member of Archives, so one table can name graphics,
    // theme and water members alike.
    struct Case {
        Members Archives::*archive;
        std::string member;
        std::string text;
    };
    const Case cases[] = {
        {&Archives::graphics, "data\\fnt\\medwht1.fnt", "Palette prefix requires data\\fnt\\medwht1.fnt."},
        {&Archives::graphics, "data\\spr\\cdrom.spr", "Palette prefix requires data\\spr\\cdrom.spr."},
        {&Archives::graphics, "data\\spr\\phone.spr", "Palette prefix requires data\\spr\\phone.spr."},
        {&Archives::theme, "soil.img", "Scene palette requires soil.img."},
        {&Archives::theme, "grass.img", "Scene palette requires grass.img."},
        {&Archives::theme, "gradient.img", "Scene palette requires gradient.img."},
        {&Archives::theme, "back.spr", "Scene palette requires back.spr."},
        {&Archives::theme, "debris.spr", "Scene palette requires debris.spr."},
        {&Archives::water, "layer\\layer.spr", "Scene palette requires layer\\layer.spr."},
        {&Archives::water, "fill.img", "Scene palette requires fill.img."},
    };
    for (const Case& c : cases) {
        // A fresh set for each case, so exactly one member is missing at a time.
        Archives a;
        (a.*c.archive).erase(c.member);
        EXPECT_EQ(a.run().error(), c.text) << c.member;
    }
    // Phone is only asked for once every font and the CD sprite were read.
    Archives a;
    a.graphics.erase("data\\spr\\phone.spr");
    // The phone sprite is missing as well, but the broken last font is met earlier and its text is
    // the one reported.
    a.graphics["data\\fnt\\lnumwht2.fnt"] = {1, 2, 3};
    EXPECT_TRUE(a.run().error().starts_with("Palette prefix data\\fnt\\lnumwht2.fnt: ")) << a.run().error();
    // Repairing the font from a fresh set moves the first failure on to the CD sprite, still ahead
    // of the missing phone.
    a.graphics["data\\fnt\\lnumwht2.fnt"] = Archives{}.graphics["data\\fnt\\lnumwht2.fnt"];
    a.graphics["data\\spr\\cdrom.spr"] = {1, 2, 3};
    EXPECT_EQ(a.run().error(), "Palette prefix data\\spr\\cdrom.spr has no checked ordinary envelope.");
}

// Replaces one member at a time with a few bytes that cannot be parsed. Fixed texts are compared
// whole; where the parser adds its own detail, only the start is compared.
TEST(PalettePrefix, BrokenMembersNameTheirStep) {
    Archives a;
    a.water["sheep.spr"] = {1, 2, 3};
    EXPECT_EQ(a.run().error(),
              "Water palette sheep.spr: The registered ordinary scene sprite has no checked envelope.");
    // Starts again from intact members, so that the earlier break cannot be the one reported.
    a = Archives{};
    a.graphics["data\\spr\\clouds.spr"] = {1, 2, 3};
    EXPECT_EQ(a.run().error(),
              "Gfx palette data\\spr\\clouds.spr: The registered ordinary scene sprite has no checked envelope.");
    a = Archives{};
    a.theme["back.spr"] = {1, 2, 3};
    EXPECT_TRUE(a.run().error().starts_with("Scene palette back.spr: invalid or unsupported plain theme SPR: "))
        << a.run().error();
    a = Archives{};
    a.theme["soil.img"] = {1, 2};
    EXPECT_TRUE(a.run().error().starts_with("soil.img: invalid or unsupported IMG record: ")) << a.run().error();
    a = Archives{};
    a.water["fill.img"] = {1, 2};
    // Unlike the soil's text above, this one does not begin with the member's name.
    EXPECT_TRUE(a.run().error().starts_with("invalid or unsupported IMG record: ")) << a.run().error();
}

// An archive refuses a member longer than its own record, so the envelope
// check is shown on the file alone: one byte past the declared length is
// refused under every profile, plain or not.
TEST(PalettePrefix, AnEnvelopeOneByteTooLongIsRefused) {
    auto group = *formats::PaletteRegistry::create(1, 105);
    for (auto bytes : {packed({1, 1, 1}), ordinary({1, 1, 1}, 80)}) {
        // The intact bytes must pass first, so the byte added next is the only possible cause of
        // the refusal.
        ASSERT_TRUE(register_sprite_palette(group, bytes, false).has_value());
        bytes.push_back(0);
        EXPECT_EQ(register_sprite_palette(group, bytes, false).error(),
                  "The registered ordinary scene sprite has no checked envelope.");
    }
    // Passing true selects the plain profile, which refuses with the parser's text instead of the
    // envelope text.
    auto layer = plain({1, 1, 1});
    layer.push_back(0);
    EXPECT_TRUE(
        register_sprite_palette(group, layer, true).error().starts_with("invalid or unsupported plain theme SPR: "));
    // One byte over the largest member size gives the same text as a broken envelope.
    EXPECT_EQ(register_sprite_palette(group, std::vector<std::uint8_t>(kPrefixMemberMaxBytes + 1), false).error(),
              "The registered ordinary scene sprite has no checked envelope.");
}

// The range 106 to 137 has 32 slots, and the 33 colours differ in their first byte, so the last
// one cannot fit.
TEST(PalettePrefix, ARefusedColourExhaustsItsGroup) {
    auto group = *formats::PaletteRegistry::create(106, 137);
    std::vector<std::uint8_t> colours;
    for (std::uint8_t k = 0; k < 33; ++k) colours.insert(colours.end(), {k, 1, 2});
    // These 98 bytes are 32 whole colours and two bytes of the next, which fill the group exactly.
    const auto partial = std::span(colours).first(32 * 3 + 2);  // a trailing partial colour is ignored
    EXPECT_TRUE(register_image_palette(group, partial).has_value());
    // The first 32 colours are already registered and need no new slot; the 33rd finds none free.
    EXPECT_EQ(register_image_palette(group, std::span(colours)).error(),
              "The original scene palette group is exhausted.");
    EXPECT_EQ(register_sprite_palette(group, packed({99, 99, 99}), false).error(),
              "The original scene palette group is exhausted.");
    // An image without a palette registers nothing, so it succeeds even in a full group.
    EXPECT_TRUE(register_image_palette(group, std::nullopt).has_value());

    Archives a;
    // Group 3 spans 138 to 249, which is 112 slots, so 120 distinct colours overflow it whatever
    // was registered before.
    a.theme["back.spr"] = plain([&] {
        std::vector<std::uint8_t> p;
        for (std::size_t k = 0; k < 120; ++k) p.insert(p.end(), {static_cast<std::uint8_t>(k), 200, 3});
        return p;
    }());
    EXPECT_EQ(a.run().error(), "Scene palette back.spr: The original scene palette group is exhausted.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation::environment
