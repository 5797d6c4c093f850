// The display name of a stored path and the menu label casing, with the
// Unicode cases where a letter-by-letter mapping goes wrong.
#include "kx/client/setup/launch_text.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kx::client::setup {
namespace {

struct TextCase {
    std::string_view in;
    std::string_view out;
};

TEST(PathFileName, TheLastComponentAsDisplayText) {
    const std::vector<TextCase> cases{
        {"Options/Revivo.opt", "Revivo.opt"},
        {"Data\\LEVEL\\Snow", "Snow"},
        {"Data/LEVEL\\Art Gallery", "Art Gallery"},
        {"Revivo.wep", "Revivo.wep"},
        {"Weapons/", ""},
        {"", ""},
        {"Options/Gr\xC3\xBC\xC3\x9F.opt", "Gr\xC3\xBC\xC3\x9F.opt"},
        // Bytes that are not UTF-8 show as replacement characters.
        {"Options/a\xFF" "b.opt", "a\xEF\xBF\xBD" "b.opt"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(path_file_name(c.in), c.out) << c.in;
}

TEST(MenuLabelCase, WordsAreSpacedAndCased) {
    const std::vector<TextCase> cases{
        {"snow", "Snow"},
        {"CHEESE", "Cheese"},
        {"--art-gallery", "Art Gallery"},
        {"big__top - TENT", "Big Top Tent"},
        {"x2y", "X2y"},
        {"_under", " Under"},  // only leading dashes are dropped
        {"end-", "End "},
        {"", ""},
        {"---", ""},
        // Above ASCII: the Unicode tables, with the full mapping.
        {"\xC3\xA9T\xC3\x89_\xC3\x89" "COLE", "\xC3\x89t\xC3\xA9 \xC3\x89" "cole"},  // été_ÉCOLE
        {"\xC3\x9F" "ad", "SSad"},                                              // ßad
        // A final sigma needs the letters before it in its word: ΑΣ, ΟΔΟΣ.
        {"\xCE\x91\xCE\xA3", "\xCE\x91\xCF\x82"},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x82"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(menu_label_case(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kx::client::setup
