// Terrain-tool footprints (with the mirrored lower blocks) and girder images
// converted into the terrain's colours, over small crafted archives.
#include "kx/client/hotseat_match/resources/terrain_tool_resources.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"

#include "test_files.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Builds small sprite archives in memory and runs read_terrain_tool_resources over them, once per
// flag combination or broken input. Archive holds the image bytes, a test alters them, and files()
// packs them into the Files source that the reader opens under kGfx. terrain_resources supplies
// the palette, colour table and indexed plane that girder conversion needs; footprint tests pass
// an empty PreparedMatchResources instead. Results are written into that same object, so the tests
// check both what a success stores there and what a refusal leaves alone.
constexpr std::string_view kGfx = "Data/Gfx/Gfx.dir";

// An 8-bit Masks.IMG with the given pixels set to 1.
std::vector<std::uint8_t> masks(std::uint16_t width, std::uint16_t height,
                                std::initializer_list<std::pair<int, int>> set) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    // Pixels are stored row by row, so with width 352 the point (340, 10) is byte 10 * 352 + 340 =
    // 3860. A point must lie inside the given size, as nothing checks it here.
    for (auto [x, y] : set) pixels[static_cast<std::size_t>(y) * width + x] = 1;
    return testkit::write_image({"masks", width, height, true, std::nullopt, pixels});
}

// A 2 by 2 image whose four pixels run row by row. With a palette, pixel value 1 means its first
// triple; without one, pixel values are terrain indices.
std::vector<std::uint8_t> girder(std::vector<std::uint8_t> pixels, std::optional<std::vector<std::uint8_t>> palette) {
    return testkit::write_image({"grd", 2, 2, true, std::move(palette), std::move(pixels)});
}

struct Archive {
    // 352 by 64 is the smallest size the reader accepts, as MasksImgRefusals shows by taking one
    // off each side.
    std::vector<std::uint8_t> masks_img = masks(352, 64, {});
    // By default every girder uses the terrain's index 5 and its own palette of one colour.
    std::array<std::vector<std::uint8_t>, kGirderImages> girders;
    Archive() {
        // No palette is passed, so the 5s are kept as terrain indices. They resolve only because
        // terrain_resources registers 1 to 5.
        for (auto& g : girders) g = girder({0, 5, 5, 0}, std::nullopt);
    }
    // Packs the fields as they are at the time of the call, so a test has to change them first.
    Files files() const {
        std::vector<testkit::DirMember> members{{"data\\img\\masks.img", masks_img}};
        const auto names = girder_files();
        // An emptied girder is left out of the archive altogether, which is how a test makes a
        // member missing.
        for (std::size_t i = 0; i < kGirderImages; ++i)
            if (!girders[i].empty()) members.push_back({names[i], girders[i]});
        Files f;
        f.files[std::string(kGfx)] = testkit::write_dir(members);
        return f;
    }
};

// Resources whose terrain uses indices 1 to 5 in five colours.
PreparedMatchResources terrain_resources() {
    PreparedMatchResources r;
    // Only 1 to 5 are taken below, which leaves the slots from 6 up to 255 free for girder
    // colours.
    auto registry = formats::PaletteRegistry::create(1, 255);
    for (std::uint8_t v = 1; v <= 5; ++v) {
        const formats::PaletteColor c{static_cast<std::uint16_t>(10 * v), 0, 0};
        EXPECT_TRUE(registry->take(v, c));
        // The table has three bytes per index, and the registry and the table must agree: index 3
        // gets 30 in its slot and 30 at byte 9.
        r.color_table[3u * v] = static_cast<std::uint8_t>(10 * v);
    }
    r.terrain_palette = *registry;
    // The girder read refuses to run without an indexed plane, so one has to be present even
    // though no test looks at its contents.
    r.indexed_plane = std::vector<std::uint8_t>(16, 1);
    return r;
}

// The first call fills both results so that the second has something to clear. The read counter
// must still rise by one, so turning both flags off does not skip opening the archive.
TEST(TerrainToolResources, NoFlagsStillReadsTheArchiveAndClearsBoth) {
    const Files files = Archive{}.files();
    PreparedMatchResources r = terrain_resources();
    ASSERT_TRUE(read_terrain_tool_resources(r, files, kGfx, true, true).has_value());
    ASSERT_TRUE(r.terrain_tools && r.girders);
    const int before = files.reads;
    ASSERT_TRUE(read_terrain_tool_resources(r, files, kGfx, false, false).has_value());
    EXPECT_EQ(files.reads, before + 1);
    EXPECT_FALSE(r.terrain_tools || r.girders);
}

TEST(TerrainToolResources, LowerFootprintsMirrorTheUpperOnes) {
    Archive a;
    // (340, 10) lies in block 1; (257, 40) in the three columns block 4 reads
    // directly; (300, 40) in block 6's lower half, which is mirrored instead.
    a.masks_img = masks(352, 64, {{340, 10}, {257, 40}, {300, 40}, {110, 20}});
    const Files files = a.files();
    PreparedMatchResources r;
    ASSERT_TRUE(read_terrain_tool_resources(r, files, kGfx, true, false).has_value());
    ASSERT_TRUE(r.terrain_tools);
    const auto& f = r.terrain_tools->footprints;
    EXPECT_TRUE(f[0].footprint.get(6, 12));  // (110, 20) in block 0
    EXPECT_EQ(f[0].dx, -9);
    EXPECT_EQ(f[0].dy, -11);
    EXPECT_EQ(f[0].footprint.width, 19);
    EXPECT_EQ(f[0].footprint.height, 26);
    // Block 1 starts at column 320, so 340 becomes 20. The same pixel also shows up mirrored in
    // block 4 below.
    EXPECT_TRUE(f[1].footprint.get(20, 10));
    EXPECT_TRUE(f[4].footprint.get(14, 10));  // 610 - (256 + 14) = 340, row 42 - 32
    EXPECT_TRUE(f[4].footprint.get(1, 8));    // column 257 read directly at row 40
    EXPECT_FALSE(f[6].footprint.get(12, 8));  // row 40 of column 300 is not read
    EXPECT_EQ(f[4].dx, -17);
    EXPECT_EQ(f[4].dy, -19);
    EXPECT_EQ(r.terrain_tools->rings[1].dx, -22);  // the ring grows five pixels each side
    // Growing by five moves the set pixel (20, 10) to (25, 15). The point tested is five right and
    // five up from there, a corner that a round ring of radius five would miss.
    EXPECT_TRUE(r.terrain_tools->rings[1].footprint.get(20 + 5 + 5, 10 + 5 - 5));
}

TEST(TerrainToolResources, MasksImgRefusals) {
    const std::string small = "Masks.IMG does not contain the terrain-tool footprints.";
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string text;
    } cases[] = {
        {masks(351, 64, {}), small},
        {masks(352, 63, {}), small},
        {testkit::write_image({"m", 352, 64, false, std::nullopt, {}}), small},
        {{1, 2, 3}, "invalid or unsupported IMG record: "},
    };
    // The messages are compared by prefix because the parser adds its own detail after the colon.
    for (const auto& c : cases) {
        Archive a;
        a.masks_img = c.bytes;
        PreparedMatchResources r;
        const auto done = read_terrain_tool_resources(r, a.files(), kGfx, true, false);
        ASSERT_FALSE(done.has_value()) << c.text;
        EXPECT_TRUE(done.error().starts_with(c.text)) << done.error();
    }
    Archive a;
    a.masks_img.clear();
    Files files = a.files();
    // Clearing masks_img still packs an empty member, so the whole archive is replaced by one that
    // has no such name.
    files.files[std::string(kGfx)] = testkit::write_dir(std::vector<testkit::DirMember>{{"other", {1}}});
    PreparedMatchResources r;
    EXPECT_EQ(read_terrain_tool_resources(r, files, kGfx, true, false).error(),
              "The sprite archive is missing Masks.IMG.");
}

TEST(TerrainToolResources, GirdersTakeTheTerrainColours) {
    Archive a;
    // Three triples for pixel values 1 to 3. The first, (10, 0, 0), equals terrain colour 1, while
    // 99 and 98 are new; value 0 has no triple and stays 0.
    a.girders[0] = girder({0, 1, 2, 3}, std::vector<std::uint8_t>{10, 0, 0, 99, 0, 0, 98, 0, 0});
    const Files files = a.files();
    PreparedMatchResources r = terrain_resources();
    ASSERT_TRUE(read_terrain_tool_resources(r, files, kGfx, false, true).has_value());
    ASSERT_TRUE(r.girders);
    // An equal colour reuses the terrain's index 1; new colours take slots from the top.
    EXPECT_EQ((*r.girders)[0].pixels, (std::vector<std::uint8_t>{0, 1, 255, 254}));
    EXPECT_EQ((*r.girders)[0].width, 2u);
    // Without a palette the terrain's indices stand as they are.
    EXPECT_EQ((*r.girders)[9].pixels, (std::vector<std::uint8_t>{0, 5, 5, 0}));
    // New colours must reach the colour table as well as the registry: 99 at slot 255, then 98 at
    // slot 254.
    EXPECT_EQ(r.color_table[3 * 255], 99);
    EXPECT_EQ(r.color_table[3 * 254], 98);
    EXPECT_TRUE(r.terrain_palette->slots()[255].used);
}

TEST(TerrainToolResources, GirderRefusalsLeaveThePreviousState) {
    const auto full_palette = [] {
        PreparedMatchResources r = terrain_resources();
        // Fills the remaining slots with a colour no girder here uses, so a new colour finds
        // neither a match nor a free slot.
        for (unsigned v = 6; v <= 255; ++v) (void)r.terrain_palette->take(static_cast<std::uint8_t>(v), {1000, 0, 0});
        return r;
    };
    struct Case {
        const char* text;
        // Plain function pointers, so the lambdas in the table cannot capture anything.
        void (*archive)(Archive&);
        PreparedMatchResources (*resources)();
    };
    const Case cases[] = {
        {"The sprite archive is missing data\\img\\grdl3.img.", [](Archive& a) { a.girders[12].clear(); },
         terrain_resources},
        {"Invalid Girder image data\\img\\grds2.img: invalid or unsupported IMG record: ",
         [](Archive& a) {
             a.girders[2] = {1, 2};
         },
         terrain_resources},
        {"Girder requires the prepared terrain palette.", [](Archive&) {},
         [] {
             auto r = terrain_resources();
             r.terrain_palette.reset();
             return r;
         }},
        {"Girder requires the recovered indexed8 source images.",
         [](Archive& a) {
             // Eight one-bit pixels packed in one byte: a readable image, but not an 8-bit one.
             a.girders[4] = testkit::write_image({"g", 8, 1, false, std::nullopt, {0xff}});
         },
         terrain_resources},
        {"Girder images exceed the checked terrain palette.",
         [](Archive& a) {
             // Colour (7, 7, 7) matches nothing in the full registry, so it would need a slot that
             // is not there.
             a.girders[0] = girder({0, 1, 1, 1}, std::vector<std::uint8_t>{7, 7, 7});
         },
         full_palette},
        {"Girder compact palette index is invalid.",
         [](Archive& a) {
             // Nine bytes make three colours, so pixel value 4 points past the end of the palette.
             a.girders[0] = girder({0, 4, 1, 1}, std::vector<std::uint8_t>(9, 60));
         },
         terrain_resources},
        {"Girder source refers to an unavailable terrain colour.",
         [](Archive& a) {
             // Index 6 is the first one terrain_resources leaves unregistered.
             a.girders[17] = girder({0, 6, 1, 1}, std::nullopt);
         },
         terrain_resources},
        {"Girder requires the indexed terrain plane.", [](Archive&) {},
         [] {
             auto r = terrain_resources();
             r.indexed_plane.reset();
             return r;
         }},
    };
    for (const Case& c : cases) {
        Archive a;
        c.archive(a);
        PreparedMatchResources r = c.resources();
        // Stands in for the result of an earlier read. Both flags are on below, so the valid masks
        // are requested too, and a refused girder must not cost the footprints already held.
        r.terrain_tools = TerrainToolFootprints{};
        // The reader changes r in place, so the palette and colours are copied beforehand. A slot
        // taken for a girder before the refusal would show up as a difference.
        const auto palette = r.terrain_palette;
        const ColorTable colors = r.color_table;
        const auto done = read_terrain_tool_resources(r, a.files(), kGfx, true, true);
        ASSERT_FALSE(done.has_value()) << c.text;
        EXPECT_TRUE(done.error().starts_with(c.text)) << done.error();
        EXPECT_TRUE(r.terrain_tools.has_value());
        EXPECT_FALSE(r.girders.has_value());
        EXPECT_EQ(r.terrain_palette.has_value(), palette.has_value());
        // One case starts without a palette, and then there is no order to compare.
        if (palette) {
            EXPECT_EQ(r.terrain_palette->order(), palette->order());
        }
        EXPECT_EQ(r.color_table, colors);
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
