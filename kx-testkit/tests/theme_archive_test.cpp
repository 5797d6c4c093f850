/*
 * Builds theme archives from a spec and parses them back with the format readers, so writer and
 * readers are checked against each other. One test covers the default theme's images and text
 * members, the other a changed spec.
 */
#include "kx/testkit/theme_archive.hpp"

#include <gtest/gtest.h>

#include "kx/formats/archive.hpp"
#include "kx/formats/image.hpp"

namespace kx::testkit {
namespace {

TEST(ThemeArchiveWriter, SyntheticThemeIsAValidArchiveOfValidImages) {
    const auto bytes = write_theme_archive(synthetic_theme());
    auto dir = formats::Directory::parse(bytes);
    ASSERT_TRUE(dir) << formats::to_string(dir.error());
    for (const char* name :
         {"text.img", "soil.img", "grass.img", "bridge-l.img", "bridge.img", "bridge-r.img", "rock.img", "bush.img"}) {
        auto entry = dir->get(name);
        ASSERT_TRUE(entry) << name;
        auto image = formats::ImageRecord::parse(entry->payload);
        ASSERT_TRUE(image) << name << ": " << image.error().to_string();
        EXPECT_TRUE(image->eight_bit);
        EXPECT_TRUE(image->palette);
        // The bound is inclusive: with a palette count of 3, values 0 to 3 pass.
        for (std::uint8_t v : image->pixels) EXPECT_LE(v, image->palette_count) << name;
    }
    // The loop has already asserted that the image entries exist and parse, so they are
    // dereferenced here without another check.
    auto text = formats::ImageRecord::parse(dir->get("text.img")->payload);
    EXPECT_EQ(text->width, 256);
    EXPECT_EQ(text->height, 256);
    auto grass = formats::ImageRecord::parse(dir->get("grass.img")->payload);
    EXPECT_EQ(grass->width, 129);
    // Index 128 is the last of the first 129 pixels, one width's worth.
    EXPECT_NE(grass->pixels[128], 0);  // the rim colour
    auto index = dir->get("index.txt");
    ASSERT_TRUE(index);
    EXPECT_EQ(std::string(index->payload.begin(), index->payload.end()), "rock\nbush\n!\n");
    EXPECT_EQ(std::string(dir->get("rock.inf")->payload.begin(), dir->get("rock.inf")->payload.end()), "3 0 1 1 1 3\n");
}

TEST(ThemeArchiveWriter, OverridesIndexOmitsAndAddsMembersAndVariantsDiffer) {
    auto spec = synthetic_theme();
    spec.objects[0].name = "Rock";
    spec.index = "Rock";
    spec.omitted_members = {"bridge-r.img"};
    spec.extra_members = {{"readme.txt", {'x'}}};
    const auto members = theme_members(spec);
    std::vector<std::string> names;
    for (const auto& m : members) names.push_back(m.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "bridge-r.img"), 0);
    // The object is now called Rock, yet its member is still expected in lower case.
    EXPECT_EQ(std::count(names.begin(), names.end(), "rock.inf"), 1);
    // Extra members come after the generated ones.
    EXPECT_EQ(names.back(), "readme.txt");
    auto dir_bytes = write_dir(members);
    auto dir = formats::Directory::parse(dir_bytes);
    ASSERT_TRUE(dir);
    // A given index is stored as it stands, without the closing mark or line feed of the generated
    // one.
    EXPECT_EQ(std::string(dir->get("index.txt")->payload.begin(), dir->get("index.txt")->payload.end()), "Rock");
    EXPECT_NE(write_theme_archive(synthetic_theme(0)), write_theme_archive(synthetic_theme(1)));
}

}  // namespace
}  // namespace kx::testkit
