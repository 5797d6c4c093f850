// The weapon field table as the weapon pages read it: slider value texts
// with and without the frontend's strings and unit texts, the built-in
// field lists, template sizes and their scale, and the placement rules that
// refuse a template they cannot lay out.
#include "kx/client/scheme_editor/weapon_fields.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"

namespace kx::client::scheme_editor {
namespace {

// Checks the weapon field table and the functions that read it by comparing plain values, with
// nothing drawn. One helper builds a menu panel with chosen strings and units for the value texts,
// and another builds a dialog template from control rectangles for the word lists, sizes and
// placement. Word w owns the controls from 5000 + 5w: the caption, then the input, then a slider's
// readout. A null template selects the built-in lists and sizes, while a template that is present
// but incomplete gives fewer fields or an error. The tests share no state and can run in any
// order.
frontend::MenuPanel weapon_panel_with(frontend_menu::BaseTable strings,
                               std::optional<frontend_menu::ReadoutUnits> units = std::nullopt) {
    frontend::MenuPanel panel;
    frontend_menu::MenuAssets assets;
    assets.base_table = std::move(strings);
    assets.readout_units = std::move(units);
    // The panel shares its assets as const, so the strings and units have to be in place before
    // this line.
    panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
    return panel;
}

// The name means word number 4, not four words: 4 is the one word below kWeaponWords without an
// entry.
TEST(WeaponFields, TheTableNamesEveryWordButFourOnce) {
    // Counts the entries for each word, so a duplicate shows up as 2 and a missing word as 0.
    std::vector<int> seen(kWeaponWords, 0);
    for (const WeaponFieldControl& e : WEAPON_FIELD_CONTROLS) {
        ++seen[e.word];
        EXPECT_EQ(e.caption_control, 5000 + 5 * e.word);
        EXPECT_EQ(e.input_control, 5001 + 5 * e.word);
        // Compares two conditions, so it fails both when another word becomes a check box and when
        // 3 or 14 stops being one.
        EXPECT_EQ(e.check_box == 1, e.word == 3 || e.word == 14) << int(e.word);
        EXPECT_EQ(e.form, e.check_box ? 0u : 1u);
    }
    for (std::uint8_t w = 0; w < kWeaponWords; ++w) EXPECT_EQ(seen[w], w == 4 ? 0 : 1) << int(w);
    EXPECT_EQ(weapon_field_control(4), nullptr);
    // 34 is the highest word used in these tests; the lookup answers null for the gap at 4 and
    // also past the end.
    EXPECT_EQ(weapon_field_control(35), nullptr);
    const WeaponFieldControl& dig = *weapon_field_control(31);
    EXPECT_EQ(dig.maximum, 5000u);
    // Captions are reached through the entry's caption_index, not through the word itself.
    EXPECT_EQ(WEAPON_FIELD_CAPTIONS[dig.caption_index], "Dig time");
    EXPECT_EQ(WEAPON_FIELD_CAPTIONS[weapon_field_control(26)->caption_index], "Jump height");
    EXPECT_EQ(weapon_field_control(26)->minimum, 50u);
}

TEST(WeaponFields, ValueTexts) {
    // Three panels separate the two sources of text: full has strings and units, units_only has an
    // empty string table, and bare has neither.
    const frontend::MenuPanel full = weapon_panel_with({{99, "None"},
                                                 {188, "seconds"},
                                                 {190, "points"},
                                                 {192, "second"},
                                                 {194, "point"},
                                                 {4950, "Infinite"},
                                                 {4951, "Forever"}},
                                                frontend_menu::ReadoutUnits{"%", "deg"});
    const frontend::MenuPanel units_only = weapon_panel_with({}, frontend_menu::ReadoutUnits{"%", "deg"});
    const frontend::MenuPanel bare = weapon_panel_with({});
    struct Case {
        const frontend::MenuPanel* menu;
        // An input control's id, 5001 + 5 * word, so 5056 stands for word 11.
        std::uint16_t control;
        std::int32_t value;
        std::string text;
    };
    // With units present, a value without a suffix still keeps its trailing space ("9 "); without
    // units the bare number stands alone ("9" would have no space). Times are thousandths, so 2050
    // reads "2.050 seconds", but without the strings the raw "2050 " is shown. Exactly 1 point or
    // 1.000 second takes the singular.
    for (const Case& c : std::vector<Case>{
             {&full, 5001, 10, "Infinite"},
             {&full, 5001, 9, "9 "},
             {&bare, 5001, 10, "10"},
             {&full, 5011, 0, "None"},
             {&full, 5011, 10, "Forever"},
             {&full, 5011, 5, "5 "},
             {&full, 5041, 1, "1 point"},
             {&full, 5041, 40, "40 points"},
             {&units_only, 5041, 40, "40 "},
             {&full, 5056, 1000, "1.000 second"},
             {&full, 5056, 2050, "2.050 seconds"},
             {&full, 5151, 7, "0.007 seconds"},
             {&full, 5156, -1500, "-1.500 seconds"},
             {&full, 5061, -5, "-0.005 seconds"},
             {&units_only, 5056, 2050, "2050 "},
             {&units_only, 5036, 50, "50 %"},
             {&units_only, 5141, -3, "-3 %"},
             {&units_only, 5086, 45, "45 deg"},
             {&units_only, 5171, 90, "90 deg"},
             {&bare, 5036, 50, "50"},
             {&bare, 5086, 45, "45"},
             {&bare, 5161, 3, "3"},
             {&units_only, 5161, 3, "3 "},
         })
        EXPECT_EQ(weapon_control_value_text(*c.menu, c.control, c.value), c.text) << c.control << " = " << c.value;
}

TEST(WeaponFields, FallbackListsAreAscendingAndNameOnlyFields) {
    // Rows 0 to 37 each have a built-in list; row 38 is the first without one and gives an empty
    // list.
    for (std::uint8_t row = 0; row < 38; ++row) {
        const auto words = weapon_field_fallback(row);
        ASSERT_FALSE(words.empty()) << int(row);
        EXPECT_TRUE(std::ranges::is_sorted(words)) << int(row);
        for (const std::uint8_t w : words) EXPECT_NE(weapon_field_control(w), nullptr) << int(row) << " " << int(w);
    }
    EXPECT_TRUE(weapon_field_fallback(38).empty());
    const std::vector<std::uint8_t> rows8{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34};
    // The null template is what makes weapon_field_words use the built-in list of the row.
    for (std::uint8_t row : {8, 9, 10, 11}) EXPECT_EQ(weapon_field_words(row, nullptr), rows8);
    EXPECT_EQ(weapon_field_words(14, nullptr), (std::vector<std::uint8_t>{0, 1, 3, 5, 7, 8, 23, 24, 25, 31}));
    EXPECT_EQ(weapon_field_words(35, nullptr), weapon_field_words(1, nullptr));
    EXPECT_EQ(weapon_field_words(37, nullptr), weapon_field_words(33, nullptr));
}

frontend_menu::DialogTemplate dialog_of(std::vector<std::pair<std::uint32_t, frontend_menu::DialogRect>> rects) {
    frontend_menu::DialogTemplate t;
    // Assigns by id, so when an id is given twice the later rectangle wins.
    for (const auto& [id, r] : rects) t.control_rects[id] = r;
    return t;
}

TEST(WeaponFields, TemplateWordsAreThoseWithACaptionAscending) {
    // The ids are out of order on purpose: 5170 is the caption of word 34, 5000 of word 0 and 5015
    // of word 3. 5020 would belong to word 4, which has no field and is left out.
    const auto t = dialog_of({{5170, {0, 0, 10, 8}}, {5000, {0, 0, 10, 8}}, {5015, {0, 0, 10, 8}}, {5020, {}}});
    EXPECT_EQ(weapon_field_words(0, &t), (std::vector<std::uint8_t>{0, 3, 34}));
    const auto empty = dialog_of({});
    // A template without captions gives no words; it does not fall back to the row's built-in
    // list.
    EXPECT_TRUE(weapon_field_words(0, &empty).empty());
}

TEST(WeaponFields, TemplateSizesAndTheirScale) {
    // Rectangles are x, y, width and height in template units. Width is multiplied by the first
    // scale and height by the second: 162 * 1.5 = 243 and 22 * 1.625 = 35.75. Results are whole
    // numbers at the 1.625 vertical scale and stay fractional at 1.5.
    const auto t = dialog_of({{5001, {0, 0, 162, 22}}, {5002, {0, 0, 0, 8}}, {5003, {0, 0, 3, 3}}});
    EXPECT_EQ(template_field_size(&t, 5001, 1.5f, 1.625f, 1, 1), (ui::Vec2{243, 36}));  // 35.75 rounds up
    EXPECT_EQ(template_field_size(&t, 5003, 1.5f, 1.625f, 1, 1), (ui::Vec2{5, 5}));     // 4.5 and 4.875
    EXPECT_EQ(template_field_size(&t, 5001, 1.5f, 1.5f, 1, 1), (ui::Vec2{243, 33}));
    EXPECT_EQ(template_field_size(&t, 5003, 1.5f, 1.5f, 1, 1), (ui::Vec2{4.5f, 4.5f}));  // no rounding
    EXPECT_EQ(template_field_size(&t, 5002, 1.5f, 1.625f, 1, 1).error(),
              "Original weapon template has an unsupported field size.");
    // The last two arguments are a size for the null template only, so a control missing from a
    // real template is still an error.
    EXPECT_EQ(template_field_size(&t, 5006, 1.5f, 1.625f, 1, 1).error(),
              "Original weapon template is missing a required field control. Retry artwork import.");
    EXPECT_EQ(template_field_size(nullptr, 0, 1.5f, 1.625f, 122, 8), (ui::Vec2{183, 13}));
    EXPECT_EQ(template_field_size(nullptr, 0, 1.5f, 1.625f, -3, -3), (ui::Vec2{-5, -5}));  // away from zero

    using Font = frontend_menu::DialogFont;
    struct Case {
        std::optional<Font> font;
        float scale;
    };
    // The 1.625 scale needs this face in any letter case at size 8, with the third value absent, 0
    // or 400, the fourth absent or 0, and the fifth absent or 1. Anything else gets 1.5, including
    // a trailing space in the face or no font at all.
    for (const Case& c : std::vector<Case>{{Font{"MS Sans Serif", 8, {}, {}, {}}, 1.625f},
                                           {Font{"ms sans SERIF", 8, 400, 0, 1}, 1.625f},
                                           {Font{"MS Sans Serif", 8, 0, {}, {}}, 1.625f},
                                           {Font{"MS Sans Serif", 8, 700, {}, {}}, 1.5f},
                                           {Font{"MS Sans Serif", 8, {}, 1, {}}, 1.5f},
                                           {Font{"MS Sans Serif", 8, {}, {}, 2}, 1.5f},
                                           {Font{"MS Sans Serif", 9, {}, {}, {}}, 1.5f},
                                           {Font{"MS Sans Serif ", 8, {}, {}, {}}, 1.5f},
                                           {Font{"Arial", 8, {}, {}, {}}, 1.5f},
                                           {std::nullopt, 1.5f}})
        EXPECT_EQ(weapon_template_vertical_scale(c.font), c.scale) << (c.font ? c.font->face : "none");
}

TEST(WeaponFields, PlacementStacksSlidersAndCheckBoxes) {
    // Word 0 a slider, word 3 a check box on its caption's row.
    const auto t = dialog_of({{5000, {0, 0, 80, 8}},
                              {5001, {0, 10, 100, 16}},
                              {5002, {0, 10, 20, 8}},
                              {5015, {0, 40, 60, 8}},
                              {5016, {0, 40, 10, 10}}});
    const auto layout = place_weapon_fields(0, &t, 1.5f, 1.625f);
    // Stops the test on a refusal, because the lines below read the layout's value.
    ASSERT_TRUE(layout) << layout.error();
    ASSERT_EQ(layout->fields.size(), 2u);
    const FieldPlacement& s = layout->fields[0];
    EXPECT_EQ(s.kind, 1u);
    EXPECT_EQ(s.caption, ui::Rect::from_min_size({7, 7}, {120, 13}));
    EXPECT_EQ(s.input, ui::Rect::from_min_size({7, 23}, {150, 26}));
    // The readout is placed from the input, not from its own template position: 9 past the input's
    // right edge at 157 and 4 below its top at 23.
    EXPECT_EQ(s.readout, ui::Rect::from_min_size({166, 27}, {30, 13}));
    const FieldPlacement& b = layout->fields[1];  // y = 7 + 26 + 13 + 4
    EXPECT_EQ(b.kind, 0u);
    EXPECT_EQ(b.word, 3);
    // Rows are stacked, so the template's y of 40 does not set this position; the row starts at 50
    // and its controls sit 4 lower.
    EXPECT_EQ(b.caption, ui::Rect::from_min_size({39, 54}, {90, 13}));
    EXPECT_EQ(b.input, ui::Rect::from_min_size({7, 54}, {15, 16}));
    // The check box row starts at 50 and takes 32, and 16 is left below the last row.
    EXPECT_EQ(layout->height, 50.0f + 32.0f + 16.0f);

    const auto none = dialog_of({});
    ASSERT_TRUE(place_weapon_fields(0, &none, 1.5f, 1.625f));
    EXPECT_TRUE(place_weapon_fields(0, &none, 1.5f, 1.625f)->fields.empty());
    // With no fields only the start at 7 and the closing 16 remain.
    EXPECT_EQ(place_weapon_fields(0, &none, 1.5f, 1.625f)->height, 23.0f);
    const auto fallback = place_weapon_fields(8, nullptr, 1.5f, 1.625f);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->fields.size(), 11u);
    EXPECT_EQ(fallback->fields.back().word, 34);
}

TEST(WeaponFields, BrokenTemplatesAreRefused) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::uint32_t, frontend_menu::DialogRect>> rects;
        std::string error;
    };
    const frontend_menu::DialogRect r0{0, 0, 10, 8};
    // Differs from r0 only in y, which is enough to put a control on another row than its caption.
    const frontend_menu::DialogRect r1{0, 10, 10, 8};
    // Each case has a single defect, so the error shows which rule refused it. A slider's input
    // must lie below its caption and needs a readout; a check box must share its caption's row and
    // needs none.
    for (const Case& c : std::vector<Case>{
             {"no input", {{5000, r0}}, "Original weapon template is missing a field input. Retry artwork import."},
             {"no readout",
              {{5000, r0}, {5001, r1}},
              "Original weapon template is missing a required field control. Retry artwork import."},
             {"slider on its caption's row",
              {{5000, r0}, {5001, r0}, {5002, r1}},
              "Original weapon template uses an unsupported control arrangement."},
             {"check box below its caption",
              {{5015, r0}, {5016, r1}},
              "Original weapon template uses an unsupported control arrangement."},
             {"empty input",
              {{5015, r0}, {5016, {0, 0, 0, 8}}},
              "Original weapon template has an unsupported field size."},
         }) {
        const auto t = dialog_of(c.rects);
        const auto layout = place_weapon_fields(0, &t, 1.5f, 1.625f);
        // Leaves the test if a layout was accepted, since error() may only be read from a refusal.
        ASSERT_FALSE(layout) << c.name;
        EXPECT_EQ(layout.error(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace kx::client::scheme_editor
