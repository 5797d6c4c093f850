/*
 * Runs read_theme_layers over a level and a water archive built in memory, whose members each test
 * edits through the fixture's maps. read() packs those maps into archive bytes, stores them in a
 * source that looks files up by normalized key, and calls the reader with a fresh cache. The
 * palette work is replaced by a recorder that logs each step and fails on demand. The tests then
 * compare the records, the error text of a single broken member, and the limits on archive size
 * and entry count.
 */
#include "kx/client/hotseat_match/resources/theme_layers.hpp"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Files by lookup key, answered under the spelling they were stored with
// and a recorded length that may differ.
class Theme final : public assets::AssetSource {
public:
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        // Requests and stored names both go through key(), so asking for
        // Data/Level/Forest/Level.dir finds the entry put under Data/LEVEL/Forest/Level.dir.
        const auto key = assets::AssetPath::parse(path)->key();
        const auto it = files.find(key);
        if (it == files.end())
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        // An entry in lengths replaces only the reported length. With 5 recorded, the payload
        // still arrives whole, so the reader sees a length that disagrees with the bytes.
        return assets::AssetBytes{it->second.first, lengths.contains(key) ? lengths.at(key) : it->second.second.size(),
                                  it->second.second};
    }
    void put(std::string path, std::vector<std::uint8_t> bytes) {
        // Putting a path with the same key again replaces both spelling and bytes, which lets the
        // fixture store its archives anew on each read.
        files[assets::AssetPath::parse(path)->key()] = {path, std::move(bytes)};
    }
    std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> files;
    // Uses the same keys as files, so a test must index it with AssetPath::key() and not with the
    // path as written.
    std::map<std::string, std::uint64_t> lengths;
};

// Each step is logged before its error is looked at, so a step that fails still shows in calls.
struct RecordingPresentation final : ThemeScenePresentation {
    [[nodiscard]] std::expected<std::shared_ptr<const ScenePalette>, std::string> build_scene_palette(
        const formats::ImageRecord& gradient, const formats::ImageRecord& fill) const override {
        // The gradient's size comes first, then the fill's: a 1 by 20 gradient with a 4 by 4 fill
        // logs "palette 1x20 4x4".
        calls.push_back(fmt::format("palette {}x{} {}x{}", gradient.width, gradient.height, fill.width, fill.height));
        if (palette_error) return std::unexpected(*palette_error);
        return std::make_shared<const ScenePalette>();
    }
    [[nodiscard]] std::expected<std::shared_ptr<const PalettePrefix>, std::string> prepare_palette_prefix(
        const formats::Directory&, const formats::Directory&, const formats::Directory&,
        std::span<const BubbleSprite>) const override {
        calls.push_back("prefix");
        if (prefix_error) return std::unexpected(*prefix_error);
        return std::make_shared<const PalettePrefix>();
    }
    // Mutable because the overridden methods are const and still have to log.
    mutable std::vector<std::string> calls;
    // The two errors act differently: a palette error fails the whole read, while a prefix error
    // is stored in the records and the read succeeds.
    std::optional<std::string> palette_error, prefix_error;
};

// Without eight_bit no palette is set, which makes the image that the reader refuses as not
// indexed.
std::vector<std::uint8_t> indexed(std::uint16_t w, std::uint16_t h, bool eight_bit = true) {
    testkit::ImageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.eight_bit = eight_bit;
    if (eight_bit) spec.palette = std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60};
    return testkit::write_image(spec);
}

// All frames are alike, eight pixel bytes for 4 by 2. Passing n = 0 gives a sprite without frames,
// which the back.spr failure case needs.
std::vector<testkit::SpriteFramePixels> theme_frames(std::size_t n) {
    return std::vector<testkit::SpriteFramePixels>(n, {0, 0, 4, 2, {1, 2, 1, 2, 1, 2, 1, 2}});
}
std::vector<std::uint8_t> plain() { return testkit::write_sprite(testkit::plain_theme_sprite(theme_frames(2), 32)); }
std::vector<std::uint8_t> bubble_sprite() {
    return testkit::write_sprite(testkit::ordinary_theme_sprite(theme_frames(1), 32));
}

class ThemeLayers : public ::testing::Test {
public:
    ThemeLayers() {
        // The starting members form a theme that reads without error, so a test has to change only
        // the part it is about.
        level = {{"gradient.img", indexed(1, 20)},
                 {"back.spr", plain()},
                 {"debris.spr", testkit::write_sprite(testkit::packed_sprite(theme_frames(3), 1))}};
        water = {{"layer\\layer.spr", plain()}, {"fill.img", indexed(4, 4)}, {"bubble2.spr", bubble_sprite()}};
        // This archive only has to parse as a directory; its one member is a single byte and no
        // real sprite.
        sprites_bytes = testkit::write_dir(std::vector<testkit::DirMember>{{"data\\spr\\a.spr", {1}}});
    }
    // Both archives are rebuilt from the maps on each call, so an edit to level or water takes
    // effect at the next read. The cache is local, so nothing kept from an earlier read can hide
    // the change.
    [[nodiscard]] std::expected<std::shared_ptr<const ThemeSceneRecords>, std::string> read() {
        std::vector<testkit::DirMember> l, w;
        for (const auto& [k, v] : level) l.push_back({k, v});
        for (const auto& [k, v] : water) w.push_back({k, v});
        // Stored under LEVEL while paths asks for Level. The reader's messages are expected to
        // show the requested spelling.
        theme.put("Data/LEVEL/Forest/Level.dir", testkit::write_dir(l));
        theme.put("Data/Water/Blue/Water.dir", testkit::write_dir(w));
        const auto sprites = formats::Directory::parse(sprites_bytes);
        PreparationArchiveCache cache;
        return read_theme_layers(theme, cache, *sprites, paths, presentation);
    }
    // A read that succeeds yields a text no case expects, so a missing failure shows up as a plain
    // mismatch.
    std::string error() {
        const auto r = read();
        return r ? "(no error)" : r.error();
    }
    std::map<std::string, std::vector<std::uint8_t>> level, water;
    std::vector<std::uint8_t> sprites_bytes;
    Theme theme;
    RecordingPresentation presentation;
    // The level path comes first and the water path second.
    std::pair<assets::AssetPath, assets::AssetPath> paths{*assets::AssetPath::parse("Data/Level/Forest/Level.dir"),
                                                          *assets::AssetPath::parse("Data/Water/Blue/Water.dir")};
};

TEST_F(ThemeLayers, RecordsFromBothArchives) {
    const auto records = read();
    ASSERT_TRUE(records.has_value()) << records.error();
    const ThemeSceneRecords& r = **records;
    EXPECT_EQ(r.gradient.height, 20);
    EXPECT_EQ(r.back.frame_count, 2);
    EXPECT_EQ(r.debris.profile, formats::SpriteProfile::Packed80);
    EXPECT_EQ(r.debris.frame_count, 3);
    // bubble2.spr is the only bubble member in the fixture, so one record is expected.
    ASSERT_EQ(r.bubbles.size(), 1u);
    EXPECT_EQ(r.bubbles[0].id, 667u);
    EXPECT_EQ(r.bubbles[0].profile, formats::SpriteProfile::ThemeUnpacked32);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const PalettePrefix>>(r.palette_prefix));
    // The whole log is compared, which fixes the order too: the palette is built once, and the
    // prefix is prepared after it.
    EXPECT_EQ(presentation.calls, (std::vector<std::string>{"palette 1x20 4x4", "prefix"}));
    // The map is sorted by key and the level path sorts before the water path, so begin() is the
    // level archive. The digest covers the complete archive bytes.
    EXPECT_EQ(r.level_digest, base::Sha256::digest(theme.files.begin()->second.second));

    // Debris that is no envelope of profile 0 is read as an ordinary theme sprite.
    level["debris.spr"] = testkit::write_sprite(testkit::ordinary_theme_sprite(theme_frames(2), 80));
    // The error text takes the place of the prefix pointer in the variant, so the scene records
    // stay usable without a prefix.
    presentation.prefix_error = "Scene palette requires gradient.img.";
    const auto fallback = read();
    ASSERT_TRUE(fallback.has_value()) << fallback.error();
    EXPECT_EQ((*fallback)->debris.profile, formats::SpriteProfile::ThemeUnpacked80);
    EXPECT_EQ(std::get<std::string>((*fallback)->palette_prefix), "Scene palette requires gradient.img.");
}

// Each case breaks one thing in an otherwise complete theme, so the text can only come from the
// check it is meant for.
TEST_F(ThemeLayers, FailuresInCheckOrder) {
    const struct {
        std::function<void(ThemeLayers&)> change;
        std::string_view text;
    } cases[] = {
        {[](ThemeLayers& t) { t.level.erase("back.spr"); }, "Data/Level/Forest/Level.dir is missing back.spr."},
        {[](ThemeLayers& t) { t.water.erase("layer\\layer.spr"); },
         "Data/Water/Blue/Water.dir is missing layer\\layer.spr."},
        {[](ThemeLayers& t) { t.water["bubble2.spr"] = std::vector<std::uint8_t>(20, 0); },
         "bubble2.spr: invalid or unsupported SPR envelope: "},
        {[](ThemeLayers& t) {
             t.level["gradient.img"] = {1, 2, 3};
         },
         "gradient.img: invalid or unsupported IMG record: "},
        {[](ThemeLayers& t) { t.water["fill.img"] = indexed(8, 8, false); },
         "fill.img requires a nonempty indexed theme image."},
        {[](ThemeLayers& t) { t.presentation.palette_error = "The selected gradient has no first-column color."; },
         "The selected gradient has no first-column color."},
        {[](ThemeLayers& t) {
             // Zero frames still make a sprite that can be written and parsed, so this reaches the
             // frame check, unlike the cases with malformed bytes.
             t.level["back.spr"] = testkit::write_sprite(testkit::plain_theme_sprite(theme_frames(0), 32));
         },
         "back.spr has no plain theme frames."},
        {[](ThemeLayers& t) { t.level["debris.spr"] = std::vector<std::uint8_t>(30, 0); },
         "debris.spr: invalid or unsupported ordinary theme SPR: "},
    };
    const auto level_files = level;
    const auto water_files = water;
    for (const auto& c : cases) {
        // A case edits the fixture itself, so both maps go back to the saved copies before the
        // next one.
        level = level_files;
        water = water_files;
        // Left set, the palette error would still be there for the back.spr and debris.spr cases
        // that follow it.
        presentation.palette_error.reset();
        c.change(*this);
        // Some messages continue after the colon with details of the parse failure, so only the
        // beginning is compared.
        EXPECT_TRUE(error().starts_with(c.text)) << error();
    }
}

TEST_F(ThemeLayers, ArchiveReadsAndBounds) {
    ASSERT_TRUE(read().has_value());
    // The index spells "LEVEL" in capitals: the same file.
    const std::string level_key = paths.first.key();
    // The real archive is longer than 5 bytes, so the recorded length and the payload disagree.
    theme.lengths[level_key] = 5;
    EXPECT_EQ(error(), "Data/Level/Forest/Level.dir changed during theme preparation.");
    // This length disagrees with the payload as well, yet the size message is expected: the bound
    // is tested before the mismatch.
    theme.lengths[level_key] = kThemeArchiveMaxBytes + 1;
    EXPECT_EQ(error(), "Data/Level/Forest/Level.dir exceeds the bounded theme archive size.");
    // Without this the level archive would keep failing on its size, and the water archive's entry
    // count would not be reported.
    theme.lengths.clear();
    for (int k = 0; k < 4094; ++k) water[fmt::format("x{}", k)] = {};  // with the three members: 4097
    EXPECT_EQ(error(), "Data/Water/Blue/Water.dir exceeds the bounded theme entry count.");
    // One entry fewer makes 4096, which is accepted, so the limit itself is still allowed.
    water.erase("x0");
    EXPECT_TRUE(read().has_value()) << error();
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
