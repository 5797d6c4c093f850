/*
 * Copies one installed font under chosen names into a temporary folder and checks which copy the
 * font searches pick. As the copies hold the same bytes, a result can't depend on the font inside:
 * the name and place decide, and origin() tells which file won. Most tests go the same way, from
 * the cached bytes through written files and a folder list to a discovered set, and some then ask
 * for a face by family. The limits on file size, entries walked and folder depth are tested from
 * both sides. The folder list itself is checked with a made-up environment and needs no files.
 */
#include "kx/ui/font/font_discovery.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/paint/text.hpp"

#include "font/font_candidates.hpp"

namespace kx::ui {
namespace {

namespace fs = std::filesystem;

// The setup script installs DejaVu; the tests copy its bytes under the names they need.
const std::vector<std::uint8_t>& dejavu_bytes() {
    // Read once per process and shared by the tests. If the file is missing the vector is simply
    // empty, and SetUp reports it.
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

class FontDiscovery : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so a machine without the font gives
    // this message instead of puzzling failures further on.
    void SetUp() override { ASSERT_GT(dejavu_bytes().size(), 1000u) << "DejaVuSans.ttf is missing"; }
    fs::path font(std::string_view rel) { return dir.write(rel, dejavu_bytes()); }
    std::vector<fs::path> folders() const { return {dir.path()}; }
    testkit::TempDir dir;
};

TEST_F(FontDiscovery, LoadedFaceAnswersMetricsAndOutlines) {
    const auto face = load_font_file(font("a/DejaVuSans.ttf"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->units_per_em(), 2048);
    EXPECT_GT(face->ascent(), 0);
    EXPECT_LT(face->descent(), 0);
    const auto g = face->glyph_index(U'A');
    ASSERT_TRUE(g.has_value());
    EXPECT_GT(face->horizontal_advance(*g), 0);
    struct Count : OutlineSink {
        int moves = 0, segments = 0, closes = 0;
        void move_to(float, float) override { ++moves; }
        void line_to(float, float) override { ++segments; }
        void quad_to(float, float, float, float) override { ++segments; }
        void cubic_to(float, float, float, float, float, float) override { ++segments; }
        void close() override { ++closes; }
    } count;
    EXPECT_TRUE(face->outline(*g, count));
    EXPECT_EQ(count.moves, 2);  // outer contour and the counter
    EXPECT_EQ(count.closes, 2);
    // A private-use character that DejaVu lacks. It must come back as no value, not as glyph 0,
    // which would draw the missing-glyph box.
    EXPECT_FALSE(face->glyph_index(U'\U0010FFFD').has_value());
}

TEST_F(FontDiscovery, NoReadableFolderGivesAnEmptySet) {
    const std::vector<fs::path> none{dir / "missing"};
    const auto set = discover_interface_faces(none);
    EXPECT_TRUE(set.empty());
    // An empty set gives a null face, so callers have to be ready for one.
    EXPECT_EQ(face_for_family(FontFamily::proportional(), false, set, {}), nullptr);
    EXPECT_EQ(face_for_family(FontFamily::monospace(), true, set, {}), nullptr);
}

TEST_F(FontDiscovery, ListOrderDecidesAndNamesCompareLowerCased) {
    // By path, Arial comes before the DejaVu copy, yet DejaVu is chosen: rank in the list of
    // wanted names beats the order of the walk. The capitals in the file name don't prevent the
    // match.
    font("z/Arial.ttf");
    const auto dejavu = font("zz/deep/DejaVuSans.ttf");
    const auto set = discover_interface_faces(folders());
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.proportional->origin(), dejavu.string());
    // No monospace or italic files: every slot shares the regular face.
    EXPECT_EQ(set.monospace, set.proportional);
    EXPECT_EQ(set.proportional_italic, set.proportional);
    EXPECT_EQ(set.monospace_italic, set.proportional);
    EXPECT_EQ(face_for_family(FontFamily::monospace(), true, set, {}), set.proportional);
}

TEST_F(FontDiscovery, FirstFileUnderANameWinsEvenWhenItFailsToLoad) {
    // Both files have the same name once lower-cased, and the broken one is met first. It keeps
    // the name although it can't be loaded, so the good copy in later/ isn't tried and the set
    // stays empty.
    dir.write("dejavusans.ttf", std::string_view("not a font"));
    font("later/DejaVuSans.ttf");
    EXPECT_TRUE(discover_interface_faces(folders()).empty());
}

TEST_F(FontDiscovery, UnlistedOtfServesEverySlot) {
    const auto custom = font("x/Custom.otf");
    const auto set = discover_interface_faces(folders());
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.proportional->origin(), custom.string());
    EXPECT_EQ(set.monospace_italic, set.proportional);
}

TEST_F(FontDiscovery, MonospaceAloneServesProportionalToo) {
    // The bytes are those of the proportional font, so it is the file name that makes this the
    // monospace face.
    const auto mono = font("DejaVuSansMono.ttf");
    const auto set = discover_interface_faces(folders());
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.proportional->origin(), mono.string());
    EXPECT_EQ(set.monospace, set.proportional);
}

TEST_F(FontDiscovery, MenuFacesFallBackToEachOther) {
    EXPECT_EQ(discover_menu_faces(folders()).display, nullptr);
    const auto bold = font("ArialBD.ttf");
    const auto menu = discover_menu_faces(folders());
    // The display font is asked for upright and the body font italic, yet both get the single bold
    // file. Names outside the menu's own two give null instead of falling back.
    const auto display = face_for_family(menu_font_id(MenuFont::Display), false, {}, menu);
    const auto body = face_for_family(menu_font_id(MenuFont::Body), true, {}, menu);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->origin(), bold.string());
    EXPECT_EQ(body, display);
    EXPECT_EQ(face_for_family(FontFamily::named("menu:other"), false, {}, menu), nullptr);
    EXPECT_EQ(face_for_family(FontFamily::named("kx-frontend/x"), false, {}, menu), nullptr);
}

TEST_F(FontDiscovery, FileSizeBound) {
    auto bytes = dejavu_bytes();
    // The zeros added at the end don't harm the font, since its tables are found by offsets from
    // the start. That gives a loadable file of exactly the maximum size, and one more byte must be
    // refused, so the limit is inclusive.
    bytes.resize(kMaxFontFileBytes, 0);
    const auto exact = dir.write("exact.ttf", bytes);
    EXPECT_NE(load_font_file(exact), nullptr);
    bytes.push_back(0);
    const auto over = dir.write("over.ttf", bytes);
    EXPECT_EQ(load_font_file(over), nullptr);
    EXPECT_EQ(load_font_file(dir.mkdir("folder.ttf")), nullptr);
}

TEST_F(FontDiscovery, BothWalksExamineExactly19999Entries) {
    // 19,998 entries in the first folder: the font in the second folder is
    // the 19,999th entry and is still seen; the one in the third is not.
    const auto filler = dir.mkdir("a");
    // Each temporary stream creates an empty file and closes it at once. These files match no font
    // name but still use up the entry count.
    for (int i = 0; i < 19'998; ++i) std::ofstream(filler / ("f" + std::to_string(i)));
    const auto seen = dir.write("b/DejaVuSans.ttf", dejavu_bytes());
    dir.write("c/DejaVuSans.ttf", dejavu_bytes());
    // The count runs across the roots and isn't restarted for each: 19,998 in a, then b's font as
    // 19,999, and c's would be 20,000. The roots themselves aren't counted.
    const std::vector<fs::path> roots{dir.path() / "a", dir.path() / "b", dir.path() / "c"};

    const auto set = discover_interface_faces(roots);
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.proportional->origin(), seen.string());

    const std::array<std::string_view, 1> names{"dejavusans.ttf"};
    EXPECT_EQ(font_files::font_candidates_in(roots, names), std::vector<fs::path>{seen});
}

TEST_F(FontDiscovery, WalkReachesFourLevelsBelowAListedFolder) {
    // Five folders below the root is too deep, so the set is empty. The second font, four folders
    // down, is found, and it serves the proportional slot although it has a monospace name, which
    // shows that the deeper regular font is still out of reach.
    font("1/2/3/4/5/DejaVuSans.ttf");
    EXPECT_TRUE(discover_interface_faces(folders()).empty());
    const auto four = font("1/2/3/4/DejaVuSansMono.ttf");
    const auto set = discover_interface_faces(folders());
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.proportional->origin(), four.string());
}

TEST(FontFolders, OrderAndVariables) {
    // Answers for two variables and reports the rest as unset, so the result doesn't depend on the
    // machine running the test.
    const auto env = [](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "HOME") return "/home/u";
        if (std::string_view(name) == "WINDIR") return "C:/Win";
        return std::nullopt;
    };
    const auto f = font_folders(env);
    // The user's own folders come first, then those of the system. Folders of other platforms are
    // listed as well, so the list isn't filtered by what exists, and C:/Windows/Fonts stays in
    // even when WINDIR points elsewhere.
    const std::vector<fs::path> want{"/home/u/.local/share/fonts",
                                     "/home/u/.fonts",
                                     "/home/u/Library/Fonts",
                                     "C:/Win/Fonts",
                                     "/usr/local/share/fonts",
                                     "/usr/share/fonts",
                                     "/Library/Fonts",
                                     "/System/Library/Fonts",
                                     "C:/Windows/Fonts"};
    EXPECT_EQ(f, want);
}

}  // namespace
}  // namespace kx::ui
