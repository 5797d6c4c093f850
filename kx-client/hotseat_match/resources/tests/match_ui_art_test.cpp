/*
 * Checks that HUD artwork and team fonts are read slot by slot, so a missing or damaged member
 * leaves its reason in its own slot and the others stay usable. The archive tests start from a set
 * in which every member is valid, damage chosen entries and compare the slots afterwards. For the
 * HUD art that goes through text_of, which turns the three states of a slot into text. The last
 * test fills slots by hand and checks the lookups by icon number without any archive.
 */
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"

#include <map>

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/font_source.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// The row length comes from image_row_bytes and not from `w`, so the pixel buffer fits the stored
// row at whatever width a test asks for. All pixels use palette index 1.
std::vector<std::uint8_t> icon(std::uint16_t w = 8, std::uint16_t h = 8) {
    testkit::ImageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.palette = std::vector<std::uint8_t>{200, 10, 10, 10, 200, 10};
    spec.pixels.assign(testkit::image_row_bytes(w, true) * h, 1);
    return testkit::write_image(spec);
}

// The pixel count follows the width, two rows each: width 6 gives 12 bytes and width 1025 gives
// 2050. The sprite is therefore complete at any positive width, and only the size bounds of the
// reader can refuse it.
std::vector<std::uint8_t> art_sprite(std::size_t frames, std::int16_t width = 6, std::uint16_t flags = 0) {
    std::vector<testkit::SpriteFramePixels> list(
        frames, {0, 0, width, 2, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 2, 3)});
    auto spec = testkit::packed_sprite(list, 2);
    spec.flags = flags;
    return testkit::write_sprite(spec);
}

// Every member the HUD reads, each valid.
std::map<std::string, std::vector<std::uint8_t>> full_archive() {
    // Keyed by member name, so a test can erase or overwrite one entry and leave the rest valid.
    std::map<std::string, std::vector<std::uint8_t>> m;
    for (const auto& f : kClockFonts) m[std::string(f.member)] = testkit::write_font_source(testkit::digit_font());
    for (std::string_view set : {"hi", "lo"})
        for (std::size_t id = 1; id < kIconFiles.size(); ++id)
            m[fmt::format("data\\icons\\{}\\{}", set, kIconFiles[id])] = icon();
    // 256 × 64 is the largest wind picture accepted; another test makes it one pixel wider and
    // gets a failure.
    m["data\\img\\windl.img"] = icon(256, 64);
    m["data\\img\\windr.img"] = icon(20, 10);
    for (std::string_view part : kReplayBorderParts) m[std::string(part)] = art_sprite(1);
    m[std::string(kReplayFrameMember)] = art_sprite(4, 6, 2);
    return m;
}

std::shared_ptr<const MatchUiArt> read(const std::map<std::string, std::vector<std::uint8_t>>& files) {
    std::vector<testkit::DirMember> members;
    for (const auto& [name, bytes] : files) members.push_back({name, bytes});
    static std::vector<std::uint8_t> bytes;  // the directory borrows them
    // Each call replaces these bytes, so a directory or anything else pointing into them from an
    // earlier call is no longer valid. The directory itself does not leave this function.
    bytes = testkit::write_dir(members);
    const auto dir = formats::Directory::parse(bytes);
    EXPECT_TRUE(dir.has_value());
    return read_match_hud_resources(*dir);
}

// A failure is returned as its own text so tests can compare the exact wording, while the
// bracketed words stand for the two states without one.
template <class T>
std::string text_of(const ArtSlot<T>& slot) {
    if (const auto* s = std::get_if<std::string>(&slot)) return *s;
    return std::holds_alternative<T>(slot) ? "(resource)" : "(empty)";
}

TEST(MatchUiArt, EverySlotFromAFullArchive) {
    const auto art = read(full_archive());
    for (const auto& slot : art->clock_fonts) EXPECT_EQ(text_of(slot), "(resource)");
    EXPECT_EQ(text_of(art->icons_hi[0]), "(empty)");
    for (std::size_t id = 1; id < 49; ++id) {
        EXPECT_EQ(text_of(art->icons_hi[id]), "(resource)") << id;
        EXPECT_EQ(text_of(art->icons_lo[id]), "(resource)") << id;
    }
    EXPECT_EQ(std::get<ArtImage>(art->wind[0]).width, 256);
    for (const auto& part : art->replay_border) EXPECT_EQ(text_of(part), "(resource)");
    // The four frames and flags 2 come from the full archive, where art_sprite(4, 6, 2) supplied
    // them.
    const auto& replay = std::get<ReplayFrames>(art->replay);
    ASSERT_EQ(replay.frames.size(), 4u);
    EXPECT_EQ(replay.frame_count, 4);
    EXPECT_EQ(replay.flags, 2);
    ASSERT_TRUE(replay.frames[3].has_value());
    EXPECT_EQ(replay.frames[3]->frame_index, 3);
    EXPECT_EQ(replay.frames[3]->description, "Original animated replay602");
    // Byte 3 is the alpha of the first pixel, so a pixel with palette index 3 comes out opaque.
    EXPECT_EQ(replay.frames[3]->pixels[3], 255);
}

// The damaged members each hit a different check: absence, picture size, byte size and format.
// Undamaged neighbours are looked at as well, to show that a failure does not spread.
TEST(MatchUiArt, EachSlotDegradesAlone) {
    auto files = full_archive();
    files.erase("data\\icons\\lo\\nuke.img");
    // Only the width is over the bound, 129 against 128, so one side is enough to refuse an icon.
    files["data\\icons\\hi\\cow.img"] = icon(129, 10);
    // These zeros would not decode as an image either; the message shows that the byte size is
    // checked before the format.
    files["data\\icons\\hi\\uzi.img"] = std::vector<std::uint8_t>(65'537, 0);
    files["data\\icons\\lo\\mine.img"] = {1, 2, 3};
    files["data\\img\\windl.img"] = icon(257, 64);
    // A frame without width has nothing to draw. Its slot ends up empty and carries no failure
    // text, unlike the too wide part below.
    files["data\\spr\\tvtop.spr"] =
        testkit::write_sprite(testkit::packed_sprite(std::vector<testkit::SpriteFramePixels>{{0, 0, 0, 2, {}}}, 1));
    files["data\\spr\\tvhigh.spr"] = art_sprite(1, 1025);
    files.erase("data\\fnt\\medcyn1.fnt");
    files["data\\fnt\\lnumwht2.fnt"] = {1, 2, 3};
    const auto art = read(files);
    EXPECT_EQ(text_of(art->icons_lo[47]), "data\\icons\\lo\\nuke.img: missing original icon");
    EXPECT_EQ(text_of(art->icons_hi[41]), "data\\icons\\hi\\cow.img: original icon exceeds128-pixel bounds");
    EXPECT_EQ(text_of(art->icons_hi[11]), "data\\icons\\hi\\uzi.img: oversized original icon");
    EXPECT_TRUE(
        text_of(art->icons_lo[18]).starts_with("data\\icons\\lo\\mine.img: invalid or unsupported IMG record: "));
    // Only the `lo` icon of number 47 was removed, and the `hi` one under the same number still
    // reads.
    EXPECT_EQ(text_of(art->icons_hi[47]), "(resource)");
    EXPECT_EQ(text_of(art->wind[0]), "data\\img\\windl.img: original wind artwork exceeds bounded256x64 extent");
    EXPECT_EQ(text_of(art->wind[1]), "(resource)");
    EXPECT_EQ(text_of(art->replay_border[0]), "(empty)");
    EXPECT_EQ(text_of(art->replay_border[4]),
              "data\\spr\\tvhigh.spr: original replay border exceeds the bounded presentation cache");
    EXPECT_EQ(text_of(art->clock_fonts[14]), "data\\fnt\\medcyn1.fnt: missing original clock font");
    EXPECT_EQ(text_of(art->clock_fonts[19]), "data\\fnt\\lnumwht2.fnt: Font style source is truncated.");
    EXPECT_EQ(text_of(art->clock_fonts[18]), "(resource)");
}

TEST(MatchUiArt, ReplayProfilesAndSpans) {
    auto files = full_archive();
    // Only profile 3 reads it: decoded through the ordinary theme sprite.
    std::vector<testkit::SpriteFramePixels> frames(2, {0, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}});
    files[std::string(kReplayFrameMember)] = testkit::write_sprite(testkit::ordinary_theme_sprite(frames, 80));
    auto art = read(files);
    const auto& theme = std::get<ReplayFrames>(art->replay);
    ASSERT_EQ(theme.frames.size(), 2u);
    EXPECT_EQ(theme.frames[1]->width, 4);

    auto spec = testkit::ordinary_theme_sprite(frames, 80);
    // Frame 1 now starts four bytes into frame 0, whose 4 × 2 pixels take eight, so the two share
    // four bytes. That is enough to refuse the whole animation.
    spec.frames[1].location = spec.frames[0].location + 4;
    files[std::string(kReplayFrameMember)] = testkit::write_sprite(spec);
    EXPECT_EQ(text_of(read(files)->replay),
              "data\\spr\\replay.spr: Overlapping replay602 spans require the original global palette context.");

    // Thirty zero bytes fit none of the profiles tried, which has its own message and is not
    // reported as a decoding error.
    files[std::string(kReplayFrameMember)] = std::vector<std::uint8_t>(30, 0);
    EXPECT_EQ(text_of(read(files)->replay),
              "data\\spr\\replay.spr: Original replay602 has no checked ordinary sprite envelope.");
    files.erase(std::string(kReplayFrameMember));
    EXPECT_EQ(text_of(read(files)->replay), "data\\spr\\replay.spr: missing original animated replay artwork");
    // One pixel wider than the 1024 allowed.
    files[std::string(kReplayFrameMember)] = art_sprite(1, 1025);
    EXPECT_EQ(text_of(read(files)->replay),
              "data\\spr\\replay.spr: Original replay602 exceeds the bounded1024x768 frame extent.");
}

// A team font slot holds a font pointer and an optional error instead of a variant, so both sides
// are checked: good slots have a font and no error, and the missing one has an error and a null
// font.
TEST(TeamFonts, EachSlotAlone) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (std::string_view member : kTeamFonts)
        files[std::string(member)] = testkit::write_font_source(testkit::digit_font());
    files.erase("data\\fnt\\stdppl1.fnt");
    // One byte over the limit. The archive still reads, and only this slot is refused.
    files["data\\fnt\\stdcyn1.fnt"] = std::vector<std::uint8_t>(formats::kFontSourceMaxBytes + 1);
    std::vector<testkit::DirMember> members;
    for (const auto& [name, bytes] : files) members.push_back({name, bytes});
    const auto bytes = testkit::write_dir(members);
    const auto dir = formats::Directory::parse(bytes);
    ASSERT_TRUE(dir.has_value());
    const auto slots = prepare_team_fonts(*dir);
    EXPECT_EQ(slots[4].error,
              "Original team font palette data\\fnt\\stdppl1.fnt is unavailable: The sprite archive is "
              "missing data\\fnt\\stdppl1.fnt.");
    EXPECT_EQ(slots[5].error,
              "Original team font palette data\\fnt\\stdcyn1.fnt is unavailable: Font style exceeds four MiB.");
    for (std::size_t k : {0u, 1u, 2u, 3u, 6u}) {
        EXPECT_TRUE(slots[k].font != nullptr) << k;
        EXPECT_FALSE(slots[k].error.has_value());
    }
    EXPECT_EQ(slots[4].font, nullptr);
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources

namespace kx::client::hotseat_match::resources {
namespace {

TEST(WeaponIcons, EachSlotAnswersItsIconOrWhyItIsMissing) {
    MatchUiArt art;
    ArtImage lo;
    lo.width = 2;
    lo.height = 1;
    lo.rgba.assign(8, 1);
    // The two pictures differ in their fill value alone, so comparing pixels shows which set an
    // answer was taken from. Eight bytes are 2 × 1 pixels of four bytes.
    ArtImage hi = lo;
    hi.rgba.assign(8, 2);
    art.icons_lo[1] = lo;
    art.icons_hi[1] = hi;
    // Number 2 has a failed `lo` icon and a good `hi` one. The plain lookup then answers null and
    // does not fall back to the `hi` icon, which remains reachable through weapon_icon_variant
    // with true.
    art.icons_lo[2] = std::string("zivirod.img: truncated");
    art.icons_hi[2] = hi;
    // Only the `hi` slot carries a text here and the `lo` slot is left untouched, so the
    // diagnostic found below shows that it is not limited to the `lo` set.
    art.icons_hi[48] = std::string("bullet.img: missing");

    ASSERT_NE(weapon_icon(art, 1), nullptr);
    EXPECT_EQ(weapon_icon(art, 1)->rgba, lo.rgba);
    EXPECT_EQ(weapon_icon_variant(art, 1, true)->rgba, hi.rgba);
    EXPECT_EQ(weapon_icon_diagnostic(art, 1), std::nullopt);
    EXPECT_EQ(weapon_icon(art, 2), nullptr);
    EXPECT_NE(weapon_icon_variant(art, 2, true), nullptr);
    EXPECT_EQ(weapon_icon_diagnostic(art, 2), "zivirod.img: truncated");
    EXPECT_EQ(weapon_icon(art, 48), nullptr);
    EXPECT_EQ(weapon_icon_diagnostic(art, 48), "bullet.img: missing");
    EXPECT_EQ(weapon_icon(art, 0), nullptr);  // slot 0 has no icon file
    EXPECT_EQ(weapon_icon_diagnostic(art, 0), std::nullopt);
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
