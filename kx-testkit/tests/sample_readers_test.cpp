// End to end: the sample folder written to disk, indexed with the limits
// the source worker uses, and every file read by the format readers that
// the program reads it with.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "kx/assets/native.hpp"
#include "kx/assets/theme_catalog.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/bank_names.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/formats/game_config.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/internet_directory.hpp"
#include "kx/formats/landscape.hpp"
#include "kx/formats/legacy_terrain.hpp"
#include "kx/formats/mission_descriptor.hpp"
#include "kx/formats/mission_lev.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_frame.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/team.hpp"
#include "kx/formats/theme_sidecar.hpp"
#include "kx/formats/theme_sprite.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::testkit {
namespace {

using formats::Bytes;

// Turns a reader's error into text for a failure message; the error type needs a fmt formatter.
template <class E>
std::string why(const E& error) {
    return fmt::format("{}", error);
}

std::string text_of(Bytes b) { return {b.begin(), b.end()}; }

// Changes only the ASCII capitals, whatever the locale, and works on its own copy of the string.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The folder is written and indexed once for the whole suite, because the tests only read it. A
// test that changed it would affect those that run after it.
class SampleFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        auto written = write_sample_data(dir_->path() / "Davove2");
        ASSERT_TRUE(written) << written.error();
        // Opened with the source worker's limits, so a sample that outgrows them fails here.
        auto opened = assets::NativeDirectory::open(dir_->path() / "Davove2", assets::kSourceWorkerLimits);
        ASSERT_TRUE(opened) << why(opened.error());
        // A shared pointer on the heap keeps the index alive between tests, until
        // TearDownTestSuite deletes it.
        index_ = new std::shared_ptr<const assets::NativeDirectory>(*opened);
    }
    static void TearDownTestSuite() {
        // The index is released before the temporary folder that it was opened on.
        delete index_;
        delete dir_;
    }

    static const assets::NativeDirectory& index() { return **index_; }
    // A failed read is recorded as a test failure and gives an empty vector, so the caller carries
    // on to its own parse check. The bytes are returned by value; a caller that keeps views into
    // them must hold the vector in a local for as long.
    static std::vector<std::uint8_t> read(std::string_view path) {
        auto r = index().read(path);
        EXPECT_TRUE(r) << path << ": " << (r ? "" : why(r.error()));
        return r ? r->bytes : std::vector<std::uint8_t>{};
    }
    static bool has(std::string_view path) { return static_cast<bool>(index().info(path)); }

    static TempDir* dir_;
    static std::shared_ptr<const assets::NativeDirectory>* index_;
};

TempDir* SampleFolder::dir_ = nullptr;
std::shared_ptr<const assets::NativeDirectory>* SampleFolder::index_ = nullptr;

// A packed match sprite with at least one frame, every frame decoding at
// the phase that selects it.
::testing::AssertionResult decodes_as_match_sprite(Bytes bytes) {
    auto envelope = formats::SpriteEnvelope::parse(bytes);
    if (!envelope) return ::testing::AssertionFailure() << why(envelope.error());
    auto layout = formats::SpriteLayout::parse_with_profile(*envelope, formats::SpriteProfile::Packed80);
    if (!layout) return ::testing::AssertionFailure() << why(layout.error());
    if (layout->frame_count == 0) return ::testing::AssertionFailure() << "no frames";
    // One entry for each of the 80 colours of the profile, with the values 1 to 80, so that 0 is
    // not among them.
    std::vector<std::uint8_t> remap;
    for (int i = 1; i <= 80; ++i) remap.push_back(static_cast<std::uint8_t>(i));
    auto decoder = formats::SpriteDecoder::create(*layout, remap);
    if (!decoder) return ::testing::AssertionFailure() << why(decoder.error());
    for (std::uint32_t k = 0; k < layout->frame_count; ++k) {
        // Rounds k * 65536 / frame_count up, to reach the first phase that belongs to frame k.
        // With 3 frames, frame 1 starts at 21845.33: the code gives (65536 + 2) / 3 = 21846, while
        // rounding down to 21845 would still fall in frame 0.
        const auto phase = static_cast<std::int32_t>((k * 65536 + layout->frame_count - 1) / layout->frame_count);
        auto frame = formats::sprite_frame::decode_frame(*decoder, phase);
        if (!frame) return ::testing::AssertionFailure() << "frame " << k << ": " << why(frame.error());
        // Decoding can succeed and still yield no area, so the size is checked separately.
        if (frame->width <= 0 || frame->height <= 0) return ::testing::AssertionFailure() << "empty frame " << k;
    }
    return ::testing::AssertionSuccess();
}

// An 8-bit image with its own palette whose pixels all index that palette.
::testing::AssertionResult is_indexed_image(Bytes bytes, std::uint16_t max_width = 4096,
                                            std::uint16_t max_height = 4096) {
    auto image = formats::ImageRecord::parse(bytes);
    if (!image) return ::testing::AssertionFailure() << why(image.error());
    // An image without a palette of its own is refused here, before palette_count is used as the
    // limit for the pixels.
    if (!image->eight_bit || !image->palette) return ::testing::AssertionFailure() << "not indexed with a palette";
    if (image->width > max_width || image->height > max_height)
        return ::testing::AssertionFailure() << image->width << " x " << image->height;
    // Index 0 is allowed besides the counted colours, so the highest legal value equals
    // palette_count: with a count of 10, the values 0 to 10 pass and 11 fails.
    for (std::uint8_t v : image->pixels)
        if (v > image->palette_count) return ::testing::AssertionFailure() << "pixel " << int{v} << " past the palette";
    return ::testing::AssertionSuccess();
}

TEST_F(SampleFolder, TheCatalogueFindsEveryThemeAndWaterWithBothFiles) {
    auto catalog = assets::ThemeCatalog::from_directory(index());
    ASSERT_TRUE(catalog) << assets::catalogue_failure_text(catalog.error());
    EXPECT_TRUE(catalog->extra_files().empty());
    for (const assets::ThemeVariant& v : catalog->variants()) {
        SCOPED_TRACE(std::string(v.name));
        // Both files are asserted before anything below reads through found, which is empty for a
        // missing file.
        ASSERT_TRUE(v.archive.found);
        ASSERT_TRUE(v.sidecar.found);
        // Each variant carries its own size limits, so the length known to the index is compared
        // with those and not with one figure for all.
        EXPECT_LE(v.archive.found->length, v.archive.maximum);
        EXPECT_LE(v.sidecar.found->length, v.sidecar.maximum);

        const auto sidecar = read(v.sidecar.found->text);
        // What a sidecar holds depends on the kind of theme: friction for a level, a colour for
        // water.
        if (v.kind == assets::ThemeKind::Level) {
            auto friction = formats::theme_sidecar::parse_friction(sidecar);
            ASSERT_TRUE(friction);
            // Parsing also succeeds when the reader falls back on its default, so success alone
            // would not show that the sample states a friction of its own.
            EXPECT_FALSE(friction->defaulted);
        } else {
            EXPECT_TRUE(formats::theme_sidecar::parse_water_colour(sidecar));
        }
        const auto archive = read(v.archive.found->text);
        auto dir = formats::Directory::parse(archive);
        ASSERT_TRUE(dir) << why(dir.error());
    }
}

// What landscape generation and the match's theme scene read of a level
// archive: six fixed images, the object index with settings and images,
// the sky gradient, the background and the debris; and the palette budget
// of one theme.
TEST_F(SampleFolder, LevelArchivesHoldWhatGenerationAndTheSceneRead) {
    for (std::string_view theme : kSampleLevelThemes) {
        SCOPED_TRACE(std::string(theme));
        const auto bytes = read("Data/LEVEL/" + std::string(theme) + "/LEVEL.DIR");
        auto dir = formats::Directory::parse(bytes);
        ASSERT_TRUE(dir) << why(dir.error());
        // Shared by all the images of one theme. Being a set, it counts a colour used by several
        // images once against the budget checked further down.
        std::set<std::array<std::uint8_t, 3>> colours;
        // Finds a member, checks it and adds its palette to the theme's colours in one step. A
        // missing member is recorded as a failure here and gives nullopt, so callers that go on to
        // use the image assert the result first.
        auto image = [&](std::string_view name) -> std::optional<formats::ImageRecord> {
            auto member = dir->get(name);
            if (!member) {
                ADD_FAILURE() << "missing " << name;
                return std::nullopt;
            }
            EXPECT_TRUE(is_indexed_image(member->payload)) << name;
            auto record = formats::ImageRecord::parse(member->payload);
            if (!record) return std::nullopt;
            // The palette is a flat run of bytes, three to a colour. Testing i + 2 leaves out an
            // incomplete last group: 7 bytes would give two colours.
            for (std::size_t i = 0; i + 2 < record->palette->size(); i += 3)
                colours.insert({(*record->palette)[i], (*record->palette)[i + 1], (*record->palette)[i + 2]});
            return *record;
        };
        auto text = image("text.img");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->width, 256);
        EXPECT_EQ(text->height, 256);
        auto grass = image("grass.img");
        ASSERT_TRUE(grass);
        EXPECT_GE(grass->width, 128);
        // Called for the checks and the colours alone; no size is required of these four, so the
        // result is dropped.
        for (std::string_view name : {"soil.img", "bridge-l.img", "bridge.img", "bridge-r.img"}) image(name);

        // From here to the end of the loop body this name hides the fixture's index() function.
        auto index = dir->get("index.txt");
        ASSERT_TRUE(index);
        std::string tokens = text_of(index->payload);
        std::vector<std::string> names;
        // Splits the text at runs of blanks, tabs and line ends. For a last word with nothing
        // after it the search returns npos, which min turns into the length of the text: "a b"
        // gives "a" from 0 to 1 and "b" from 2 to 3, and the loop ends.
        for (std::size_t at = 0; at < tokens.size();) {
            const auto start = tokens.find_first_not_of(" \t\r\n", at);
            if (start == std::string::npos) break;
            const auto end = std::min(tokens.find_first_of(" \t\r\n", start), tokens.size());
            names.push_back(tokens.substr(start, end - start));
            at = end;
        }
        ASSERT_FALSE(names.empty());
        // A lone "!" closes the list. It is taken off before the loop, which would otherwise look
        // for an object of that name, and at least one real name must remain.
        EXPECT_EQ(names.back(), "!");
        names.pop_back();
        EXPECT_FALSE(names.empty());
        for (const std::string& name : names) {
            auto inf = dir->get(name + ".inf");
            ASSERT_TRUE(inf) << name;
            std::vector<long> settings;
            // The copy into a string supplies the terminating zero that strtol needs to stop at;
            // the payload itself is only a run of bytes.
            std::string s = text_of(inf->payload);
            for (char* p = s.data(); settings.size() < 6;) {
                char* end = nullptr;
                const long v = std::strtol(p, &end, 10);
                // strtol leaves end at p when it finds no number, so short or malformed settings
                // stop the loop early and the count of six below reports them.
                if (end == p) break;
                settings.push_back(v);
                p = end;
            }
            ASSERT_EQ(settings.size(), 6u) << name;
            EXPECT_GE(settings[0], 0);
            EXPECT_LE(settings[5], 3);
            auto object = image(name + ".img");
            ASSERT_TRUE(object);
            // The size limits apply to each object's image; its colours have already gone into the
            // theme's set through the helper.
            EXPECT_LE(object->width, 1912);
            EXPECT_LE(object->height, 688);
        }
        // With index 0 kept apart, 255 colours use up the 256 values of an 8-bit pixel. The check
        // comes after the object loop because every object may add colours.
        EXPECT_LE(colours.size(), 255u);

        // Read without the image helper, so the gradient's colours stay outside the budget just
        // checked.
        auto gradient = dir->get("gradient.img");
        ASSERT_TRUE(gradient);
        EXPECT_TRUE(is_indexed_image(gradient->payload));
        auto back = dir->get("back.spr");
        ASSERT_TRUE(back);
        // The background is read as a plain theme sprite, a different format from that of the
        // debris below, so each has its own parser.
        auto plain = formats::PlainThemeSprite::parse(back->payload);
        ASSERT_TRUE(plain) << why(plain.error());
        EXPECT_GT(plain->frame_count, 0);
        auto debris = dir->get("debris.spr");
        ASSERT_TRUE(debris);
        // Not a packed envelope: the match reads it as an ordinary theme
        // sprite, as the menu's scenes do.
        EXPECT_FALSE(formats::SpriteEnvelope::parse(debris->payload));
        auto ordinary =
            formats::OrdinaryThemeSprite::parse_with_profile(debris->payload, formats::SpriteProfile::ThemeUnpacked80);
        ASSERT_TRUE(ordinary) << why(ordinary.error());
        EXPECT_GT(ordinary->layout.frame_count, 0u);
    }
}

// The water layer and fill, and every water sprite as an ordinary theme
// sprite of the 32-colour profile, which is how the match reads them.
TEST_F(SampleFolder, WaterArchivesHoldTheLayerFillAndWaterSprites) {
    for (std::string_view water : kSampleWaterColours) {
        SCOPED_TRACE(std::string(water));
        const auto bytes = read("Data/Water/" + std::string(water) + "/Water.dir");
        auto dir = formats::Directory::parse(bytes);
        ASSERT_TRUE(dir) << why(dir.error());
        // Names inside an archive are separated by backslashes, unlike the slashes in the paths
        // given to read().
        auto layer = dir->get("layer\\layer.spr");
        ASSERT_TRUE(layer);
        auto plain = formats::PlainThemeSprite::parse(layer->payload);
        ASSERT_TRUE(plain) << why(plain.error());
        EXPECT_GT(plain->frame_count, 0);
        auto fill = dir->get("fill.img");
        ASSERT_TRUE(fill);
        EXPECT_TRUE(is_indexed_image(fill->payload));
        // This loop only requires the named sprites to exist; the one after it parses them
        // together with the other sprites of the archive.
        for (std::string_view needed : {"wdrown.spr", "missile.spr", "grenade.spr", "bubble1.spr", "bubble4.spr"})
            EXPECT_TRUE(dir->get(needed)) << needed;
        for (const formats::ArchiveEntry& e : dir->entries()) {
            // The layer is a plain theme sprite and has been parsed above, so its prefix keeps it
            // away from the ordinary sprite reader.
            if (!e.name.ends_with(".spr") || e.name.starts_with("layer")) continue;
            auto sprite =
                formats::OrdinaryThemeSprite::parse_with_profile(e.payload, formats::SpriteProfile::ThemeUnpacked32);
            EXPECT_TRUE(sprite) << e.name << ": " << (sprite ? "" : why(sprite.error()));
        }
    }
}

// The sprite archive: the scene that confirms a folder (walk sprite with a
// full cycle, masks, the three airborne sprites), every sprite decoding
// frame by frame, and the HUD images within their bounds.
TEST_F(SampleFolder, SpriteArchiveServesTheSceneProbeAndDecodesThroughout) {
    const auto bytes = read("Data/Gfx/Gfx.dir");
    auto dir = formats::Directory::parse(bytes);
    ASSERT_TRUE(dir) << why(dir.error());

    // The walk sprite is parsed by hand as well as in the loop below, because its frame count
    // matters here and the general check asks for no more than one frame.
    auto walk = dir->get("DATA\\SPR\\WWALK.SPR");  // lookups ignore case, as the scene setting may be typed
    ASSERT_TRUE(walk);
    auto envelope = formats::SpriteEnvelope::parse(walk->payload);
    ASSERT_TRUE(envelope);
    auto layout = formats::SpriteLayout::parse_with_profile(*envelope, formats::SpriteProfile::Packed80);
    ASSERT_TRUE(layout);
    EXPECT_GE(layout->frame_count, 15);  // the walk phase picks one of 15 frames
    for (std::string_view airborne : {"data\\spr\\wflydn.spr", "data\\spr\\wland1.spr", "data\\spr\\wland2.spr"})
        EXPECT_TRUE(dir->get(airborne)) << airborne;

    auto masks = dir->get("data\\img\\masks.img");
    ASSERT_TRUE(masks);
    auto masks_image = formats::ImageRecord::parse(masks->payload);
    ASSERT_TRUE(masks_image);
    EXPECT_TRUE(masks_image->eight_bit);
    EXPECT_GE(masks_image->width, 472);  // right edge of the strike footprint
    EXPECT_GE(masks_image->height, 64);  // bottom of the terrain-tool footprints
    // The kelbo body footprint's rectangle holds solid pixels.
    int solid = 0;
    // Covers x 13 to 21 and y 10 to 25, 144 pixels in all. Each pixel with a non-zero index adds
    // 1, and a pixel that cannot be read counts as empty.
    for (std::uint16_t y = 10; y < 26; ++y)
        for (std::uint16_t x = 13; x < 22; ++x) solid += masks_image->index_at(x, y).value_or(0) != 0;
    EXPECT_GT(solid, 0);

    std::size_t sprites = 0;
    for (const formats::ArchiveEntry& e : dir->entries()) {
        // The first branch that matches picks the reader, so the order matters: a name ending in
        // .spr is treated as a sprite whatever its folder, and the last branch takes what is left
        // as plain images.
        if (e.name.ends_with(".spr")) {
            ++sprites;
            EXPECT_TRUE(decodes_as_match_sprite(e.payload)) << e.name;
        } else if (e.name.starts_with("data\\icons\\")) {
            // Icons and wind images get tighter limits than the 4096 by 4096 that the check uses
            // by default.
            EXPECT_TRUE(is_indexed_image(e.payload, 128, 128)) << e.name;
        } else if (e.name.starts_with("data\\img\\wind")) {
            EXPECT_TRUE(is_indexed_image(e.payload, 256, 64)) << e.name;
        } else if (e.name.starts_with("data\\fnt\\")) {
            // Created anew for each font, so the result does not depend on the colours of fonts
            // read before it.
            auto registry = *formats::PaletteRegistry::create(1, 255);
            EXPECT_TRUE(formats::parse_font_style(e.payload, registry)) << e.name;
        } else {
            EXPECT_TRUE(formats::ImageRecord::parse(e.payload)) << e.name;
        }
    }
    // 589 catalogue ids; "wflydn" and "wsurlk2" stand for three ids each;
    // and the two interface sprites.
    EXPECT_EQ(sprites, 587u);
    // The icons exist in two sets, lo and hi, and both sets must hold both names.
    for (int h = 0; h < 2; ++h)
        for (std::string_view icon : {"zivirod.img", "bullet.img"})
            EXPECT_TRUE(dir->get(std::string("data\\icons\\") + (h ? "hi\\" : "lo\\") + std::string(icon)));
}

// "Data/land.dat" as the terrain source reads it: one record, a one-bit
// collision plane of the header's size, a colour plane to match, start
// placements standing in the air above the ground, and theme folders that
// name archives of the catalogue.
TEST_F(SampleFolder, StarterLandscapeIsAPlayableTerrainOfACataloguedTheme) {
    const auto bytes = read("Data/land.dat");
    auto land = formats::LandscapeRecord::parse(bytes);
    ASSERT_TRUE(land) << why(land.error());
    // The record's first image is the colour plane and its second the collision mask. The two must
    // have the same size, so that a position means the same pixel in both.
    const formats::ImageRecord& colours = land->images[0];
    const formats::ImageRecord& mask = land->images[1];
    EXPECT_FALSE(mask.eight_bit);
    EXPECT_EQ(mask.width, 1920);
    EXPECT_EQ(mask.height, 696);
    EXPECT_TRUE(colours.eight_bit);
    EXPECT_EQ(colours.width, mask.width);
    EXPECT_EQ(colours.height, mask.height);

    // Tests one bit of the mask: x = 13 is bit 5 of byte 1 in its row. A row that cannot be had
    // counts as open air.
    auto solid = [&](std::uint32_t x, std::uint32_t y) {
        auto row = mask.row_at(static_cast<std::uint16_t>(y));
        return row && ((*row)[x / 8] >> (x % 8) & 1) != 0;  // least significant bit first
    };
    EXPECT_FALSE(solid(960, 100));  // the scene probe's anchor is in the sky
    // Row 695 is the last of the 696, so this asks for ground at the very bottom of the middle
    // column.
    EXPECT_TRUE(solid(960, 695));
    ASSERT_GT(land->placements0.count + land->placements1.count, 0u);
    // A placement must be in open air with ground 20 pixels further down: one at y = 300 needs row
    // 300 clear and row 320 solid in the same column.
    for (std::uint32_t i = 0; i < land->placements0.count; ++i) {
        const auto [x, y] = land->placements0.at(i);
        EXPECT_FALSE(solid(x, y)) << x << "," << y;
        EXPECT_TRUE(solid(x, y + 20)) << x << "," << y;
    }

    auto catalog = assets::ThemeCatalog::from_directory(index());
    ASSERT_TRUE(catalog);
    // Builds a path that can be compared with the index. The record separates folders with
    // backslashes, and spellings such as Level.dir and LEVEL.DIR differ in case, so a name "A\B"
    // with the file "Level.dir" becomes "a/b/level.dir".
    auto archive_of = [&](Bytes name, std::string_view file) {
        std::string path = text_of(name);
        std::replace(path.begin(), path.end(), '\\', '/');
        return lower(path + "/" + std::string(file));
    };
    auto level = catalog->variant(assets::ThemeKind::Level, kSampleLandTheme);
    auto water = catalog->variant(assets::ThemeKind::Water, kSampleLandWater);
    ASSERT_TRUE(level && water);
    // Comparing whole paths ties the landscape to the exact archive of the catalogue, not just to
    // a theme of a similar name.
    EXPECT_EQ(archive_of(land->name0, "Level.dir"), lower((*level)->archive.found->text));
    EXPECT_EQ(archive_of(land->name1, "Water.dir"), lower((*water)->archive.found->text));
}

// The three files the starter check reads, as its format checks take them.
TEST_F(SampleFolder, StarterFilesPassTheirFormatChecks) {
    // The three checks report in different ways: the archive check returns something only when it
    // finds a problem, the landscape parser returns a record on success, and the scheme check
    // returns no text when it has no complaint.
    EXPECT_FALSE(formats::check_archive(read("Data/Gfx/Gfx.dir")));
    EXPECT_TRUE(formats::LandscapeRecord::parse(read("Data/land.dat")));
    EXPECT_EQ(formats::weapon_scheme_check_text(read("Weapons/Revivo.wep")), std::nullopt);
}

// Every word of the weapon scheme within its editor control's range, and
// the option scheme within the rule ranges.
TEST_F(SampleFolder, SchemesHoldValuesTheEditorsAccept) {
    const auto wep = read("Weapons/Revivo.wep");
    auto words = formats::WeaponSchemeWords::parse(wep);
    ASSERT_TRUE(words);
    // Steps through 35 control ids, 5001 to 5171 by fives. An id without a control, or whose
    // control is not a slider, has no range to test and is skipped.
    for (std::uint16_t control = 5001; control <= 5171; control += 5) {
        auto c = formats::weapon_scheme::weapon_control(control);
        if (!c || !c->slider) continue;
        // A control stands for one word position, so its range is tested against that word in all
        // 38 rows of the scheme.
        for (std::size_t row = 0; row < 38; ++row)
            EXPECT_TRUE(formats::weapon_scheme::slider_edit(control, words->word(row, c->word)))
                << "row " << row << " word " << int{c->word};
    }
    auto options = formats::ImportedOptions::parse(read("Options/Revivo.opt"));
    ASSERT_TRUE(options);
    // Parsing and validation are separate steps: options that parse may still hold values outside
    // the rule ranges.
    EXPECT_TRUE(options->validated());
    EXPECT_TRUE(formats::GameConfigRecord::parse(read("Data/game.dat")));
    EXPECT_TRUE(formats::InternetDirectory::parse(read("Teams/Internet.dat")));
}

// The two starter teams speak with a bank whose catalogue names a WAV for
// every cue, and every sound of the folder decodes.
TEST_F(SampleFolder, TeamsBankCatalogueAndEverySoundDecode) {
    const auto pool_bytes = read("Teams/KXTEAM.st1");
    auto pool = formats::TeamPool::parse(pool_bytes);
    ASSERT_TRUE(pool);
    ASSERT_EQ(pool->size(), 2u);
    // A set drops repeated names, so a size of 2 after the loop shows that the teams are named
    // differently.
    std::set<std::string> teams;
    for (std::size_t i = 0; i < 2; ++i) {
        auto record = pool->record(i);
        ASSERT_TRUE(record);
        teams.insert(text_of(*record->team_name()));
        // Both teams must name the very bank whose files are looked up below, or the cue checks
        // would say nothing about what the teams use.
        EXPECT_EQ(text_of(*record->speech_bank()), kSampleSpeechBank);
        for (std::size_t k = 0; k < 8; ++k) EXPECT_FALSE(record->kelbo_name(k)->empty());
    }
    EXPECT_EQ(teams.size(), 2u);

    const auto names_bytes = read("Data/Wav/names.wdb");
    auto names = formats::BankNames::parse(names_bytes);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->cues().size(), 56u);
    for (const formats::BankCue& cue : names->cues()) {
        // Each cue's file must be present twice, in the bank's own folder and directly under
        // Speech, where the default bank lies. This is why 56 is added twice to the total at the
        // end.
        EXPECT_TRUE(has("Data/Wav/Speech/" + std::string(kSampleSpeechBank) + "/" + std::string(cue.wav_filename)))
            << cue.wav_filename;
        EXPECT_TRUE(has("Data/Wav/Speech/" + std::string(cue.wav_filename))) << cue.wav_filename;
    }

    std::size_t wavs = 0;
    for (const auto& [key, entry] : index().entries()) {
        // The suffix is tested on the key, in lower case, but the file is opened by entry.text.
        if (entry.is_directory() || !key.ends_with(".wav")) continue;
        ++wavs;
        // libsndfile expects the format field to be zero when it opens a file for reading, which
        // the braces ensure.
        SF_INFO info{};
        const auto path = index().root() / entry.text;
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        // No handle exists after a failed open, and passing null asks libsndfile for the error of
        // that last attempt.
        ASSERT_NE(f, nullptr) << entry.text << ": " << sf_strerror(nullptr);
        EXPECT_EQ(info.channels, 1) << entry.text;
        EXPECT_GT(info.frames, 0) << entry.text;
        std::vector<short> samples(static_cast<std::size_t>(info.frames));
        // Reads all the frames, so the sound data itself is decoded and not just the header.
        EXPECT_EQ(sf_readf_short(f, samples.data(), info.frames), info.frames) << entry.text;
        sf_close(f);
    }
    // 198 files in all. The count is exact, so a stray WAV anywhere in the folder fails the test
    // as surely as a missing one.
    EXPECT_EQ(wavs, 86u + 56u + 56u);  // effects, the bank, the default bank
}

// Each mission's five files within their size profile and accepted by
// their readers; the descriptor words within the mission rules, the
// computer team a computer team, and the terrain naming catalogued themes.
TEST_F(SampleFolder, MissionsAreCompleteBundlesOnCataloguedThemes) {
    // Copied into sets of strings so that names taken from the files can be looked up directly.
    const std::set<std::string> themes(kSampleLevelThemes.begin(), kSampleLevelThemes.end());
    const std::set<std::string> waters(kSampleWaterColours.begin(), kSampleWaterColours.end());
    // Lowest and highest value of each descriptor word that a mission may use.
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 16> kWordRanges{{{0, 30},
                                                                                   {15, 90},
                                                                                   {0, 8},
                                                                                   {0, 1},
                                                                                   {0, 1},
                                                                                   {0, 1},
                                                                                   {1, 8},
                                                                                   {1, 8},
                                                                                   {1, 200},
                                                                                   {1, 200},
                                                                                   {0, 1},
                                                                                   {0, 1},
                                                                                   {0, 100},
                                                                                   {0, 1},
                                                                                   {0, 32},
                                                                                   {0, 1}}};
    // Missions are numbered from 1, and the number is also the name of the folder.
    for (std::size_t n = 1; n <= kSampleMissionCount; ++n) {
        SCOPED_TRACE(n);
        const std::string dir = "Data/Mission/" + std::to_string(n) + "/";
        const auto dat = read(dir + "MISSION.DAT");
        const auto opt = read(dir + "MISSION.OPT");
        const auto wep = read(dir + "MISSION.WEP");
        const auto st1 = read(dir + "MISSION.ST1");
        const auto lev = read(dir + "MISSION.LEV");
        // These limits are on the size of the file as stored, before any reader takes it apart.
        EXPECT_LE(dat.size(), 1023u);
        EXPECT_LE(opt.size(), 4096u);
        EXPECT_LE(st1.size(), 41200u);
        EXPECT_LE(lev.size(), 262144u);

        auto descriptor = formats::MissionDescriptor::parse(dat);
        ASSERT_TRUE(descriptor) << why(descriptor.error());
        // Both bounds are inclusive and belong to the word at the same position: word 1, for
        // example, may be 15 to 90.
        for (std::size_t w = 0; w < 16; ++w) {
            EXPECT_GE(descriptor->values[w], kWordRanges[w].first) << "word " << w;
            EXPECT_LE(descriptor->values[w], kWordRanges[w].second) << "word " << w;
        }
        auto options = formats::ImportedOptions::parse(opt);
        ASSERT_TRUE(options);
        EXPECT_TRUE(options->validated());
        EXPECT_TRUE(formats::OwnedWeaponScheme::parse(wep));
        auto pool = formats::TeamPool::parse(st1);
        ASSERT_TRUE(pool);
        ASSERT_GE(pool->size(), 1u);
        // Byte 384 of the first team's record is its skill. The lower bound of 1 is what makes it
        // a computer team, so a zero fails.
        const std::uint8_t skill = pool->record(0)->bytes()[384];
        EXPECT_GE(skill, 1);
        EXPECT_LE(skill, 128);

        auto terrain = formats::MissionLev::parse_with_policy(lev, true);
        ASSERT_TRUE(terrain) << why(terrain.error());
        EXPECT_FALSE(terrain->known_original());  // the sample never passes for original data
        const auto record = terrain->record();
        // Name 3 is the level theme and name 4 the water colour, the same positions as in the
        // start terrain library.
        EXPECT_TRUE(themes.contains(text_of(record.names[3]))) << text_of(record.names[3]);
        EXPECT_TRUE(waters.contains(text_of(record.names[4]))) << text_of(record.names[4]);
        EXPECT_LE(record.generator_words[4], 100u);  // object amount
    }
    // The numbers on either side of the missions must be free. 46 is written out instead of being
    // derived from kSampleMissionCount, so raising that constant to 46 fails here until this line
    // is changed too.
    EXPECT_FALSE(has("Data/Mission/0/MISSION.DAT"));
    EXPECT_FALSE(has("Data/Mission/46/MISSION.DAT"));
}

TEST_F(SampleFolder, StartTerrainLibraryNamesCataloguedThemes) {
    const auto bytes = read("Levels/start.dat");
    auto library = formats::StartTerrainLibrary::parse(bytes);
    ASSERT_TRUE(library) << why(library.error());
    ASSERT_EQ(library->records.size(), 5u);
    const std::set<std::string> themes(kSampleLevelThemes.begin(), kSampleLevelThemes.end());
    const std::set<std::string> waters(kSampleWaterColours.begin(), kSampleWaterColours.end());
    for (const auto& r : library->records) {
        EXPECT_TRUE(themes.contains(text_of(r.names[3])));
        EXPECT_TRUE(waters.contains(text_of(r.names[4])));
        // Words 2, 3 and 4 are each held to 100 here, while the mission test bounds word 4 alone.
        for (std::size_t w = 2; w < 5; ++w) EXPECT_LE(r.generator_words[w], 100u);
    }
}

// The chooser shows each start terrain by its thumbnail: hills, land below
// sky in every column, not bands across the picture, and no two alike.
TEST_F(SampleFolder, StartTerrainThumbnailsShowHills) {
    // The records' thumbnails are views into the library's bytes.
    const auto bytes = read("Levels/start.dat");
    auto library = formats::StartTerrainLibrary::parse(bytes);
    ASSERT_TRUE(library) << why(library.error());
    // Holds one outline per terrain, the row where land begins in each of the 160 columns. Equal
    // outlines merge, so the set is as large as the library only if no two are alike.
    std::set<std::vector<int>> outlines;
    for (const auto& r : library->records) {
        // Gives null when the record carries another kind of graphic, so the assert must come
        // before the thumbnail is used.
        const auto* seeded = std::get_if<formats::SeededThumbnail>(&r.graphic);
        ASSERT_NE(seeded, nullptr);
        const auto bits = seeded->thumbnail.decode();
        // The picture is 160 by 58 with one bit per pixel, so a row takes 20 bytes. The most
        // significant bit comes first, the reverse of the mask in land.dat: x = 10, y = 2 is byte
        // 41, bit 5.
        const auto land = [&](int x, int y) {
            return ((bits[std::size_t(y) * 20 + std::size_t(x / 8)] >> (7 - x % 8)) & 1) != 0;
        };
        std::vector<int> tops;
        for (int x = 0; x < 160; ++x) {
            // Becomes the first land row from above, or 58 when the column has none. In that case
            // the downward check has nothing to visit, and the bound on top reports the empty
            // column.
            int top = 0;
            while (top < 58 && !land(x, top)) ++top;
            for (int y = top; y < 58; ++y) ASSERT_TRUE(land(x, y)) << "sky under land at " << x << "," << y;
            EXPECT_GT(top, 0) << "no sky in column " << x;
            EXPECT_LT(top, 58) << "no land in column " << x;
            tops.push_back(top);
        }
        // The outline must rise and fall by at least ten rows, which a flat band across the
        // picture would not do.
        EXPECT_GE(*std::ranges::max_element(tops) - *std::ranges::min_element(tops), 10);
        outlines.insert(tops);
    }
    EXPECT_EQ(outlines.size(), library->records.size());
}

}  // namespace
}  // namespace kx::testkit

// The option drops the terrain window's bitmap and nothing else.
TEST(SampleFrontend, TheTerrainWindowBitmapCanBeLeftOut) {
    // The type of a resource may be a number or a text, so the expected value is built as the same
    // variant before the two are compared.
    const auto has_227 = [](const std::vector<kx::testkit::PeResource>& resources) {
        return std::ranges::any_of(resources, [](const kx::testkit::PeResource& r) {
            return r.type == std::variant<std::uint16_t, std::u16string>(std::uint16_t{2}) && r.name == 227;
        });
    };
    const auto full = kx::testkit::frontend_program_resources();
    const auto without = kx::testkit::frontend_program_resources({.terrain_window_bitmap = false});
    EXPECT_TRUE(has_227(full));
    EXPECT_FALSE(has_227(without));
    // One resource fewer, together with the missing 227, shows that the option changed the count
    // by that bitmap alone.
    EXPECT_EQ(without.size() + 1, full.size());
}
