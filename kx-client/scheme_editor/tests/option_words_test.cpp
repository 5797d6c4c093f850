// The option word table as the option page and the modern pages read it:
// the group order, the choice texts and the readout units, with and
// without the frontend's strings.
#include "kx/client/scheme_editor/option_words.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"

namespace kx::client::scheme_editor {
namespace {

// Builds a panel whose only content is the given string table. The table is filled in before the
// bundle is made, since the panel holds it as a shared pointer to const. A default MenuPanel has
// no bundle and serves as the case without strings.
frontend::MenuPanel panel_with(frontend_menu::BaseTable strings) {
    frontend::MenuPanel panel;
    frontend_menu::MenuAssets assets;
    assets.base_table = std::move(strings);
    panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
    return panel;
}

// Compares order as well as content, since the lists give the order on the page. Groups are
// numbered from 1, hence expected[g - 1].
TEST(OptionWords, GroupsListTheirWordsTopToBottom) {
    const std::vector<std::vector<std::uint8_t>> expected{
        {22, 27, 26, 23, 24, 25},
        {0, 14, 1, 2, 3, 21},
        {4, 5, 6, 31},
        {19, 18, 17, 20, 29, 13, 12, 28},
        {30, 16, 15},
        {11, 9, 10},
        {7, 8},
    };
    std::size_t listed = 0;
    for (std::uint8_t g = 1; g <= 7; ++g) {
        const auto words = option_group_words(g);
        EXPECT_EQ(std::vector<std::uint8_t>(words.begin(), words.end()), expected[g - 1]) << "group " << int(g);
        listed += words.size();
    }
    // The lists hold 6 + 6 + 4 + 8 + 3 + 3 + 2 = 32 words, with no number repeated. A new word has
    // to be added to one of them.
    EXPECT_EQ(listed, kOptionWords);  // every word stands in exactly one group
    // Numbers just outside 1 to 7 give an empty list, not an error.
    EXPECT_TRUE(option_group_words(0).empty());
    EXPECT_TRUE(option_group_words(8).empty());
}

TEST(OptionWords, ControlKindsFollowTheRanges) {
    for (const OptionWord& w : option_word_table()) {
        // Words 8 and 19 are tested first because they are choices whatever their range. A toggle
        // needs both ends to fit, 0 and 1, so word 5 with its minimum of -1 is a slider.
        const OptionControl expected = (w.word == 8 || w.word == 19)        ? OptionControl::Choice
                                       : (w.minimum == 0 && w.maximum == 1) ? OptionControl::Toggle
                                                                            : OptionControl::Slider;
        EXPECT_EQ(w.kind, expected) << "word " << int(w.word);
        // Only a slider shows its number beside the control, so only a slider has a place for it.
        EXPECT_EQ(w.readout_rect.has_value(), w.kind == OptionControl::Slider) << "word " << int(w.word);
    }
    EXPECT_EQ(option_word_table()[1].control, 2202);
    EXPECT_EQ(option_word_table()[5].minimum, -1);
    EXPECT_EQ(option_word_table()[10].maximum, 999);
}

TEST(OptionWords, ChoiceTexts) {
    struct Case {
        std::uint8_t word;
        std::int32_t value;
        std::string text;
    };
    // A value without a text of its own is shown as its number with "(custom)", negative ones
    // included, so an unusual scheme stays readable. Word 1 is a slider with no texts, so even its
    // 1 comes out that way.
    for (const Case& c : std::vector<Case>{{8, 0, "Default"},
                                           {8, 3, "Medium"},
                                           {8, 5, "High"},
                                           {8, 7, "7 (custom)"},
                                           {8, -1, "-1 (custom)"},
                                           {19, 0, "No choice"},
                                           {19, 2, "Player decides"},
                                           {19, 3, "3 (custom)"},
                                           {31, 1, "Oil drums"},
                                           {1, 1, "1 (custom)"}})
        EXPECT_EQ(option_choice_text(c.word, c.value), c.text) << int(c.word) << " = " << c.value;
}

TEST(OptionWords, ReadoutUnitsFromTheFrontendStrings) {
    // Each singular stands four ids after its plural: 188 "seconds" and 192 "second".
    const frontend::MenuPanel strings = panel_with({{158, "Random"},
                                                    {188, "seconds"},
                                                    {189, "minutes"},
                                                    {190, "points"},
                                                    {191, "pixels"},
                                                    {192, "second"},
                                                    {193, "minute"},
                                                    {194, "point"},
                                                    {195, "pixel"}});
    const frontend::MenuPanel none;
    struct Case {
        std::uint16_t control;
        std::int32_t value;
        std::string with_strings;
        std::string without;
    };
    // The value 1 takes the singular and others the plural. Without strings the unit is dropped
    // but the space before it stays, so 2202 with 60 gives "60 ". The percent sign does not depend
    // on the strings, and 2208 has no unit. For 2210 the value -1 is a word of its own, "Random",
    // and falls back to "-1" with no space.
    for (const Case& c : std::vector<Case>{{2202, 1, "1 second", "1 "},
                                           {2202, 60, "60 seconds", "60 "},
                                           {2200, 1, "1 minute", "1 "},
                                           {2200, 10, "10 minutes", "10 "},
                                           {2232, 100, "100 points", "100 "},
                                           {2222, 1, "1 pixel", "1 "},
                                           {2212, 50, "50 %", "50 %"},
                                           {2226, 0, "0 %", "0 %"},
                                           {2208, 4, "4", "4"},
                                           {2210, -1, "Random", "-1"},
                                           {2210, 2, "2 seconds", "2 "}}) {
        EXPECT_EQ(option_readout_text(strings, c.control, c.value), c.with_strings) << c.control << " " << c.value;
        EXPECT_EQ(option_readout_text(none, c.control, c.value), c.without) << c.control << " " << c.value;
    }
}

TEST(OptionWords, LabelsFallBackToTheBuiltInTexts) {
    const frontend::MenuPanel none;
    // Word 1 takes its label from string 2034, although its control is 2202, so the two ids must
    // not be mixed up.
    const frontend::MenuPanel strings = panel_with({{2034, "Turn time (s)"}, {2049, "Hazards"}, {2244, "Clock"}});
    const auto& table = option_word_table();
    EXPECT_EQ(option_label(none, table[1]), "Turn time");
    EXPECT_EQ(option_label(strings, table[1]), "Turn time (s)");
    // A toggle's caption is its control's string.
    EXPECT_EQ(option_label(strings, table[31]), "Hazards");
    // A toggle has two built-in texts: the long label and the short caption beside the box. With
    // the frontend's strings, both give the same text.
    EXPECT_EQ(option_label(none, table[31]), "Initial hazards (0 Mines,1 OilDrums)");
    EXPECT_EQ(option_check_caption(none, table[31]), "Oil drums");
    EXPECT_EQ(option_check_caption(strings, table[31]), "Hazards");
    // This table is indexed from 0, while option_group_words takes group numbers from 1.
    EXPECT_EQ(option_group_title(strings, option_groups()[1]), "Clock");
    EXPECT_EQ(option_group_title(none, option_groups()[1]), "Timing");
}

}  // namespace
}  // namespace kx::client::scheme_editor
