// The display name of a stored path and the menu label casing, with the
// Unicode cases where a letter-by-letter mapping goes wrong.
#include "kx/client/setup/launch_text.hpp"

#include <cstdint>
#include <optional>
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

// The three shown names of a scheme: the recorded file's, "Custom" once the
// setup's scheme is not that file's content (or the file has no name), and
// "Choose a scheme" without one.
TEST(SchemeDisplayName, FileCustomOrNone) {
    struct Case {
        std::optional<std::uint64_t> chosen;
        std::optional<RecordedSchemeFile> file;
        std::string_view with_extension;
        std::string_view without_extension;
    };
    const std::vector<Case> cases{
        {7, RecordedSchemeFile{7, "Options/Revivo.opt"}, "Revivo.opt", "Revivo"},
        {7, RecordedSchemeFile{7, "Weapons\\Big.Bang.WEP"}, "Big.Bang.WEP", "Big.Bang"},
        {7, RecordedSchemeFile{7, "Options/.opt"}, ".opt", ".opt"},
        {7, RecordedSchemeFile{7, "Options/Plain"}, "Plain", "Plain"},
        {8, RecordedSchemeFile{7, "Options/Revivo.opt"}, "Custom", "Custom"},
        {7, RecordedSchemeFile{7, ""}, "Custom", "Custom"},
        {7, std::nullopt, "Custom", "Custom"},
        {std::nullopt, RecordedSchemeFile{7, "Options/Revivo.opt"}, "Choose a scheme", "Choose a scheme"},
        {std::nullopt, std::nullopt, "Choose a scheme", "Choose a scheme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with_extension);
        EXPECT_EQ(scheme_display_name(c.chosen, c.file, SchemeNameForm::WithExtension), c.with_extension);
        EXPECT_EQ(scheme_display_name(c.chosen, c.file, SchemeNameForm::WithoutExtension), c.without_extension);
    }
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
