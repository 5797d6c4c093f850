// The display name of a stored path and the menu label casing, with the
// Unicode cases where a letter-by-letter mapping goes wrong.
#include "kx/client/setup/launch_text.hpp"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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
        {"Options/Grüß.opt", "Grüß.opt"},
        // Bytes that are not UTF-8 show as replacement characters.
        {"Options/a\xFF.opt", "a\xEF\xBF\xBD.opt"},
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
        {"éTÉ_ÉCOLE", "Été École"},
        {"ßad", "SSad"},
        // A final sigma needs the letters before it in its word.
        {"ΑΣ", "Ας"},
        {"ΟΔΟΣ", "Οδος"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(menu_label_case(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kx::client::setup
