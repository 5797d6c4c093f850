/*
 * Feeds the theme reader small texts and synthetic archives and pins down results, limits and
 * exact error messages. The parsers for the object index and object settings are tested alone
 * first, then load_theme runs them over whole archives served from an in-memory source. Most
 * archive tests start from synthetic_theme, change one thing and write it out again, so a failure
 * can be traced to that change. The last tests cover the identity hash and the land texture
 * preview, which read the same archive.
 */
#include "kx/client/terrain_generation/theme.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "kx/formats/archive.hpp"

#include "map_source.hpp"

namespace kx::client::terrain_generation {
namespace {

using test::kThemeDir;
using test::theme_source;

// Passes on the string's own pointer and length, so the text must outlive the use. A temporary
// string is fine within one full expression, which is how the calls below use it.
formats::Bytes bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Alternates the two separators: names(2, false) gives "obj0", CR LF, "obj1", tab. The text ends
// in white space, so the added "!" stands as a word of its own.
std::string names(int n, bool terminated) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "obj" + std::to_string(i) + (i % 2 ? "\t" : "\r\n");
    return terminated ? text + "! ignored words" : text;
}

TEST(ObjectIndex, TerminatorAndBounds) {
    // 32 names fill the index, so no terminator is needed; 31 without one are refused, and 33 are
    // too many even with one.
    EXPECT_EQ(theme::object_index(bytes_of(names(32, false)))->size(), 32u);
    EXPECT_EQ(theme::object_index(bytes_of(names(31, false))).error(),
              "Terrain object index is missing its terminator.");
    EXPECT_EQ(theme::object_index(bytes_of(names(33, true))).error(),
              "Terrain object index exceeds the supported name/count bounds.");
    EXPECT_EQ(*theme::object_index(bytes_of(names(2, true))), (std::vector<std::string>{"obj0", "obj1"}));
    // A terminator as the first word gives an empty list, not an error, and the words after it are
    // not read as names.
    EXPECT_TRUE(theme::object_index(bytes_of("  !  rock"))->empty());
    // A name of 32 characters is already too long, although the index holds just this one.
    EXPECT_EQ(theme::object_index(bytes_of(std::string(32, 'a') + " !")).error(),
              "Terrain object index exceeds the supported name/count bounds.");
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the "c" of "ck" would become part of it.
    EXPECT_EQ(theme::object_index(bytes_of("ro\xFF"
                                           "ck !"))
                  .error(),
              "Terrain object index has an unsupported name.");
    // One byte over the limit. The text has no terminator either, so the size error has to win
    // over that one.
    EXPECT_EQ(theme::object_index(bytes_of(std::string(4097, ' '))).error(),
              "Terrain object index exceeds 4096 bytes.");
    EXPECT_FALSE(theme::object_index(bytes_of("../up !")));  // the asset-path rules refuse traversal
}

TEST(ObjectWords, SixSignedSettings) {
    // Reading stops after the sixth number, so trailing words do no harm.
    EXPECT_EQ(*theme::object_words(bytes_of("5 -3 0 1 0 2 more words")),
              (std::array<std::int32_t, 6>{5, -3, 0, 1, 0, 2}));
    // A plus sign, tabs and line breaks are accepted, as is the lowest 32-bit value. The expected
    // value is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(*theme::object_words(bytes_of("\n+7\t-2147483648 0 0 0 3")),
              (std::array<std::int32_t, 6>{7, -2147483647 - 1, 0, 0, 0, 3}));
    // Three kinds of refusal: numbers that parse but lie outside the profile (a first setting of
    // -1, a last one of 4), too few or malformed words, and numbers beyond 32 bits in either
    // direction.
    const std::pair<const char*, const char*> refused[] = {
        {"-1 0 0 0 0 0", "Terrain object settings are outside the supported profile."},
        {"1 0 0 0 0 4", "Terrain object settings are outside the supported profile."},
        {"1 2 3", "Terrain object needs six signed decimal settings."},
        {"1x 2 3 4 5 6", "Terrain object needs six signed decimal settings."},
        {"1 - 3 4 5 6", "Terrain object needs six signed decimal settings."},
        {"2147483648 0 0 0 0 0", "Terrain object has an invalid signed setting."},
        {"1 -99999999999999999999 0 0 0 0", "Terrain object has an invalid signed setting."},
    };
    for (const auto& [text, error] : refused) EXPECT_EQ(theme::object_words(bytes_of(text)).error(), error) << text;
    // 257 spaces hold no number at all, yet the error is about size, so the length is judged
    // before the words.
    EXPECT_EQ(theme::object_words(bytes_of(std::string(257, ' '))).error(),
              "Terrain object settings exceed 256 bytes.");
}

TEST(LoadTheme, ObjectsComeInPairsWithMirroredTwins) {
    auto spec = testkit::synthetic_theme();
    spec.objects[1].settings = "1 0 0 1 0 1";  // bush attached to the right
    spec.objects[1].name = "Bush";             // looked up case-insensitively
    auto loaded = load_theme(theme_source(spec), kThemeDir, nullptr);
    ASSERT_TRUE(loaded) << loaded.error();
    const auto& objects = loaded->theme.objects;
    // Each archive object yields two entries, itself and its mirrored twin: 0 and 1 come from the
    // first object, 2 and 3 from the bush. Side 3 is the same for both twins, while the bush's
    // side 1 becomes 0 in its twin.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].side, 3);
    EXPECT_EQ(objects[1].side, 3);
    EXPECT_EQ(objects[0].weight, 3);
    EXPECT_TRUE(objects[0].reserve_cells && objects[0].collision && objects[0].material);
    EXPECT_EQ(objects[2].side, 1);
    EXPECT_EQ(objects[3].side, 0);
    const auto& a = objects[2].image;
    const auto& b = objects[3].image;
    // Column x of the original must equal column width - 1 - x of the twin; in an image 10 wide,
    // column 0 meets column 9.
    for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x) ASSERT_EQ(a.at(x, y), b.at(a.width - 1 - x, y));
    EXPECT_EQ(loaded->theme.land_texture.width, 256);
    // The land texture registered first: its first colour has slot 255.
    EXPECT_EQ(loaded->colors[3 * 255], spec.land_texture.palette->at(0));
    // The loaded theme also carries the source archive, byte for byte.
    EXPECT_EQ(loaded->archive, testkit::write_theme_archive(spec));
}

TEST(LoadTheme, FailuresNameWhatIsWrong) {
    struct Case {
        const char* what;
        std::function<void(testkit::ThemeArchiveSpec&)> change;
        std::string error;
    };
    // Where a case changes a width or height it resizes the pixels to match, so the dimension
    // itself is what gets refused: 127 columns of grass, or 255 rows of land texture.
    const Case cases[] = {
        {"missing bridge end", [](auto& s) { s.omitted_members = {"bridge-r.img"}; },
         "Terrain theme is missing bridge-r.img."},
        {"missing settings", [](auto& s) { s.omitted_members = {"bush.inf"}; }, "Terrain theme is missing bush.inf."},
        {"missing index", [](auto& s) { s.omitted_members = {"index.txt"}; }, "Terrain theme is missing index.txt."},
        {"narrow grass", [](auto& s) { s.grass.width = 127, s.grass.pixels.resize(127 * 12); },
         "Choose a supported terrain theme."},
        {"short texture", [](auto& s) { s.land_texture.height = 255, s.land_texture.pixels.resize(256 * 255); },
         "Choose a supported terrain theme."},
        {"mono image", [](auto& s) { s.soil.eight_bit = false, s.soil.palette.reset(), s.soil.pixels.clear(); },
         "Terrain theme requires bounded indexed images."},
        {"bad settings", [](auto& s) { s.objects[0].settings = "1 2 3"; },
         "Terrain object needs six signed decimal settings."},
        {"unterminated index", [](auto& s) { s.index = "rock bush"; },
         "Terrain object index is missing its terminator."},
    };
    for (const Case& c : cases) {
        // A fresh spec for each case keeps one change from leaking into the next.
        auto spec = testkit::synthetic_theme();
        c.change(spec);
        auto loaded = load_theme(theme_source(spec), kThemeDir, nullptr);
        // Must stop here on success, because error() may not be read from a result that holds a
        // value.
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error(), c.error) << c.what;
    }
}

TEST(LoadTheme, ArchiveReadingAndPaths) {
    test::MapSource empty;
    EXPECT_EQ(load_theme(empty, kThemeDir, nullptr).error(),
              assets::to_string(
                  assets::AssetError::with_path(assets::AssetError::Kind::Missing, "Data/Level/Forest/Level.dir")));
    // The path text is kept as given; the path rules refuse an empty last component.
    EXPECT_EQ(*theme::archive_path("Data\\Level\\Forest"), "Data\\Level\\Forest/Level.dir");
    EXPECT_FALSE(theme::archive_path("Data/Level/Forest/"));
    EXPECT_FALSE(theme::archive_path("../Forest"));

    test::MapSource big;
    // 16 MiB is 16,777,216 bytes, so this is one byte over. The zeros are no DIR archive either,
    // which shows that the size is checked before parsing.
    big.files["Data/Level/Forest/Level.dir"] = std::vector<std::uint8_t>(16'777'217, 0);
    EXPECT_EQ(load_theme(big, kThemeDir, nullptr).error(), "Terrain theme archive exceeds 16 MiB.");
    test::MapSource junk;
    junk.files["Data/Level/Forest/Level.dir"] = {'D', 'I', 'X', 0x1A};
    // Compares the prefix only; the parser's own detail follows it.
    EXPECT_EQ(load_theme(junk, kThemeDir, nullptr).error().rfind("invalid or unsupported DIR archive: ", 0), 0u);
}

TEST(LoadTheme, CancelledDecodingStops) {
    // The archive is valid and the flag is set before the call, so cancellation is the one reason
    // to fail. The other tests pass null, which loads without a flag to watch.
    std::atomic<bool> flag{true};
    EXPECT_EQ(load_theme(theme_source(), kThemeDir, &flag).error(), "Loading cancelled. Previous resources retained.");
}

TEST(ThemeEntry, CaseInsensitiveFirstMatch) {
    // One distinct byte per member tells which one was found.
    const auto archive = testkit::write_dir(std::vector<testkit::DirMember>{{"text.img", {1}}, {"grass.img", {2}}});
    auto dir = formats::Directory::parse(archive);
    ASSERT_TRUE(dir);
    EXPECT_EQ((*theme::entry(*dir, "TEXT.IMG"))[0], 1);
    // "text.im" is a prefix of a member's name, so this fails if the lookup stops comparing early.
    EXPECT_EQ(theme::entry(*dir, "text.im").error(), "Terrain theme is missing text.im.");
}

TEST(ThemeIdentity, AnyArchiveByteChangesIt) {
    auto a = theme_identity(theme_source(), kThemeDir);
    ASSERT_TRUE(a) << a.error();
    // The identity is the SHA-256 of the archive as stored, not of the decoded theme.
    EXPECT_EQ(*a, base::Sha256::digest(testkit::write_theme_archive(testkit::synthetic_theme())));
    auto spec = testkit::synthetic_theme();
    spec.extra_members = {{"readme.txt", {'a'}}};
    auto b = theme_identity(theme_source(spec), kThemeDir);
    // Same name and length as before, so b and c differ in the content of one byte; a against b
    // covers adding a member.
    spec.extra_members = {{"readme.txt", {'b'}}};
    auto c = theme_identity(theme_source(spec), kThemeDir);
    ASSERT_TRUE(b && c);
    EXPECT_NE(*a, *b);
    EXPECT_NE(*b, *c);
}

TEST(ThemeLandTexture, ColourPreviewOfTheTextureAlone) {
    auto preview = theme_land_texture(theme_source(), kThemeDir);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(preview->width, 256);
    // Four bytes per pixel: 256 × 256 × 4 = 262,144.
    EXPECT_EQ(preview->pixels.size(), 256u * 256 * 4);
    auto spec = testkit::synthetic_theme();
    // Half the height with matching pixels. The preview reports this with its own message, unlike
    // load_theme's general one for an unsupported texture.
    spec.land_texture.height = 128;
    spec.land_texture.pixels.resize(256 * 128);
    EXPECT_EQ(theme_land_texture(theme_source(spec), kThemeDir).error(),
              "Terrain theme land texture must be 256 × 256.");
}

}  // namespace
}  // namespace kx::client::terrain_generation
