// Dialog templates over templates the test kit writes in the classic form:
// the parser's bounds, the maps it builds, buttons, the weapon arrangement
// check, the bundle's template section and the lookup by language.
#include <gtest/gtest.h>

#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/frontend_program.hpp"

namespace kx::client::frontend_menu {
namespace {

using testkit::DialogControlSpec;
using testkit::DialogSpec;

// A parse that succeeds becomes "(parsed)", so bounds can be tested on both sides with the same
// comparison.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
    auto parsed = parse_dialog_template(bytes);
    return parsed ? "(parsed)" : parsed.error();
}

// The class is given as the number 0x0080, the predefined button class. The low four bits of the
// style choose the kind of button: 0 plain, 1 default, 3 automatic check box, 6 automatic
// three-state box.
DialogControlSpec button(std::uint16_t id, std::uint32_t style) {
    DialogControlSpec c;
    c.id = id;
    c.style = style;
    c.control_class = std::uint16_t{0x0080};
    c.text = u"Press";
    return c;
}

TEST(FrontendDialogs, ATemplateBecomesItsControlsAndMaps) {
    DialogSpec spec;
    spec.caption = u"Options";
    // Ids 1 and 2 are the usual OK and Cancel. The other two are check boxes, with styles ending
    // in 3 and 6.
    spec.controls = {button(1, 0x50010001), button(2, 0x50010000), button(1000, 0x50010003), button(1001, 0x50010006)};
    DialogControlSpec label;  // no id: kept only in the control list
    label.text.reset();
    // The label goes in twice because controls without an id must not count as duplicates of each
    // other.
    spec.controls.push_back(label);
    spec.controls.push_back(label);
    // Control 1001 names its class in text instead of by number, and must still be recognised as a
    // three-state box in the check state map.
    spec.controls[3].control_class = u"BUTTON";
    auto parsed = parse_dialog_template(testkit::write_dialog(spec));
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->title, "Options");
    ASSERT_TRUE(parsed->font);
    EXPECT_EQ(parsed->font->face, "MS Sans Serif");
    // The classic template form stores only a point size and a face name for its font, so the
    // weight has to stay empty and not take a default.
    EXPECT_FALSE(parsed->font->weight);
    EXPECT_EQ(parsed->controls.size(), 6u);
    // The two labels count among the six controls but have no id to be filed under, which leaves
    // four rectangles.
    EXPECT_EQ(parsed->control_rects.size(), 4u);
    EXPECT_EQ(parsed->control_texts.at(1000), "Press");
    // The value is the number of states a box can take, 2 for the check box and 3 for the
    // three-state one. The push buttons are left out.
    EXPECT_EQ(parsed->check_states, (std::map<std::uint32_t, std::uint8_t>{{1000, 2}, {1001, 3}}));
    EXPECT_EQ(parsed->default_button(), 1u);
    EXPECT_EQ(parsed->cancel_button(), 2u);

    // A disabled default button is none; a capitalised class name still counts.
    DialogSpec other;
    // Bit 0x40 of the dialog style says that font data follows the caption. With it cleared the
    // template has no font, and the parser must go straight on to the controls.
    other.style &= ~0x40u;
    // 0x58010001 is the default button style with the disabled bit 0x08000000 added.
    other.controls = {button(1, 0x58010001), button(2, 0x50010000)};
    other.controls[1].control_class = u"BUTTON";
    auto plain = parse_dialog_template(testkit::write_dialog(other));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->font);
    EXPECT_FALSE(plain->default_button());
    EXPECT_EQ(plain->cancel_button(), 2u);
}

TEST(FrontendDialogs, TheParserKeepsEveryBound) {
    DialogSpec spec;
    // Each change is applied to a fresh copy of the plain dialog, so the cases cannot influence
    // each other and every refusal has a single cause.
    const auto with = [&](auto change) {
        DialogSpec copy = spec;
        change(copy);
        return testkit::write_dialog(copy);
    };
    // 128 UTF-16 units is the longest caption accepted, and 129 is the first refused.
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.caption = std::u16string(128, u'x'); })), "(parsed)");
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.caption = std::u16string(129, u'x'); })),
              "Frontend dialog text exceeds its bound.");
    // 0xD800 is the first half of a surrogate pair and x is no second half, so the text has no
    // valid UTF-8 form.
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.caption = u"\xD800x"; })), "Frontend dialog text has invalid UTF16.");
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.point_size = 0; })), "Unsupported frontend template font size.");
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.face.clear(); })), "Frontend template font has no family.");
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.width = 8'193; })),
              "Frontend dialog size is outside the supported template profile.");
    // The default controls carry no id, so 128 identical ones pass, and with 129 it is the count
    // that fails and not the check for duplicates.
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.controls.assign(128, DialogControlSpec{}); })), "(parsed)");
    EXPECT_EQ(error_of(with([](DialogSpec& s) { s.controls.assign(129, DialogControlSpec{}); })),
              "Frontend dialog has too many controls.");
    EXPECT_EQ(error_of(with([](DialogSpec& s) {
                  s.controls = {button(1000, 0), button(1000, 0)};
              })),
              "Frontend dialog contains a duplicate control ID.");

    // Two zero bytes after the template pass as padding; four are refused as data that does not
    // belong to it.
    std::vector<std::uint8_t> padded = testkit::write_dialog(spec);
    padded.insert(padded.end(), {0, 0});
    EXPECT_EQ(error_of(padded), "(parsed)");
    padded.insert(padded.end(), {0, 0});
    EXPECT_EQ(error_of(padded), "Unexpected trailing frontend dialog data.");
    // This is one byte above the 8,192 accepted, and the size error is reported whatever the zeros
    // would parse as.
    std::vector<std::uint8_t> big(8'193, 0);
    EXPECT_EQ(error_of(big), "Frontend dialog exceeds its import bound.");
    // 0xFFFF in the second word marks the extended template form. It is recognised from these four
    // bytes, so the file is reported as unsupported and not as truncated.
    EXPECT_EQ(error_of({2, 0, 0xFF, 0xFF}), "Unsupported extended frontend dialog.");
    EXPECT_EQ(error_of({1, 0, 0}), "Truncated original menu resource.");

    // A numbered text records nothing.
    DialogControlSpec numbered = button(7, 0);
    numbered.text.reset();
    DialogSpec numbers = spec;
    numbers.controls = {numbered};
    EXPECT_FALSE(parse_dialog_template(testkit::write_dialog(numbers))->control_texts.contains(7));
}

TEST(FrontendDialogs, WeaponTemplatesMustArrangeEveryField) {
    auto good = parse_dialog_template(testkit::write_dialog(testkit::weapon_dialog(0))).value();
    EXPECT_TRUE(check_weapon_template(4'900, good.control_rects));
    // With no rectangles there is nothing to arrange, and the check passes.
    EXPECT_TRUE(check_weapon_template(4'900, {}));
    auto rects = good.control_rects;
    // Controls 5000 and 5001 now start at the same height, which breaks the arrangement while
    // every control is still present.
    rects[5001].y = rects[5000].y;
    EXPECT_EQ(check_weapon_template(4'900, rects).error(),
              "Original weapon template has an unsupported control arrangement.");
    // The same broken rectangles pass under id 200, because the arrangement rule applies to weapon
    // templates only.
    EXPECT_TRUE(check_weapon_template(200, rects));
    rects = good.control_rects;
    rects.erase(5000);
    rects.erase(5001);
    rects.erase(5002);
    EXPECT_TRUE(check_weapon_template(4'900, rects));  // field 5000 is simply not shown
    // A field may be absent as a whole, as 5000 to 5002 are by now, but not in part: with 5005
    // gone its input is left without a label.
    rects.erase(5005);
    EXPECT_EQ(check_weapon_template(4'900, rects).error(),
              "Original weapon template contains an input without its field label.");
    rects = good.control_rects;
    // The next two cases keep the label and take away one companion, first a readout and then an
    // input; each has its own message.
    rects.erase(5012);
    EXPECT_EQ(check_weapon_template(4'900, rects).error(), "Original weapon template is missing a field readout.");
    rects = good.control_rects;
    rects.erase(5016);
    EXPECT_EQ(check_weapon_template(4'900, rects).error(), "Original weapon template is missing a field input.");
}

// A program with the given dialogs in LANGID 2057 (or the language given).
std::vector<std::uint8_t> dialog_program(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& dialogs) {
    std::vector<testkit::PeResource> resources;
    for (const auto& [id, language] : dialogs) {
        // Ids 4900 to 4937 receive the weapon templates 0 to 37, so 4903 gets number 3; any other
        // id gets the plain default dialog. Resource type 5 in the next line is the dialog type.
        const DialogSpec spec = id >= 4'900 && id <= 4'937 ? testkit::weapon_dialog(id - 4'900) : DialogSpec{};
        resources.push_back({std::uint16_t{5}, id, language, testkit::write_dialog(spec)});
    }
    return testkit::write_pe(testkit::resource_program(resources));
}

// The smallest complete frontend group: 200 and the 38 weapon templates, 39 in all, in ascending
// order. Tests take from it or add to it to make one group incomplete.
std::vector<std::pair<std::uint16_t, std::uint16_t>> frontend_group() {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ids{{200, 2057}};
    for (std::uint16_t id = 4'900; id <= 4'937; ++id) ids.emplace_back(id, 2057);
    return ids;
}

// The program must be a readable PE file, as the parse result is used unchecked. The section is
// handed out before the outcome is looked at, so the caller gets whatever was written even after
// an error.
std::string write_error(const std::vector<std::uint8_t>& program, std::vector<std::uint8_t>* section = nullptr) {
    auto image = pe::PeImage::parse(program);
    std::vector<std::uint8_t> bundle;
    auto written = write_dialog_templates(*image, bundle);
    if (section) *section = bundle;
    return written ? "(written)" : written.error();
}

TEST(FrontendDialogs, TheTemplateSectionHoldsWholeGroups) {
    std::vector<std::uint8_t> none;
    // The program's one resource is a bitmap, type 2. A file without dialogs is no failure: the
    // writer succeeds and adds no section.
    const std::vector<std::uint8_t> no_dialogs = testkit::write_pe(testkit::resource_program(
        std::vector<testkit::PeResource>{{std::uint16_t{2}, 1, 2057, testkit::sample_bitmap(2, 2, 0), 0}}));
    EXPECT_EQ(write_error(no_dialogs, &none), "(written)");
    EXPECT_TRUE(none.empty());
    // A dialog only in another language is an error, not an absence.
    EXPECT_EQ(write_error(dialog_program({{102, 1033}})), "Missing original frontend resource 2057.");

    auto ids = frontend_group();
    ids.pop_back();  // no 4937
    EXPECT_EQ(write_error(dialog_program(ids)), "Original frontend template group is incomplete.");
    ids = frontend_group();
    // 2141 and 2142 without 2144 and 2145 make a partial mission group. Leaving the group out is
    // allowed, as the first part of this test needs only the frontend group to be judged, but
    // starting it is not.
    ids.insert(ids.end(), {{2141, 2057}, {2142, 2057}});
    EXPECT_EQ(write_error(dialog_program(ids)), "Original mission template group is incomplete.");
    ids = frontend_group();
    ids.insert(ids.end(), {{2141, 2057},
                           {2142, 2057},
                           {2144, 2057},
                           {2145, 2057},
                           {139, 2057},
                           {140, 2057},
                           {143, 2057},
                           {145, 2057},
                           {288, 2057}});
    std::vector<std::uint8_t> section;
    ASSERT_EQ(write_error(dialog_program(ids), &section), "(written)");
    ASSERT_GT(section.size(), 6u);
    // The section opens with a two-byte tag, low byte first, and a four-byte length, hence the 6
    // bytes skipped before reading.
    EXPECT_EQ(section[0] | (section[1] << 8), kDialogTemplatesTag);
    auto map = read_dialog_templates(Bytes(section).subspan(6));
    ASSERT_TRUE(map) << map.error();
    // 39 frontend templates, 4 mission templates and the 5 single ones added above.
    EXPECT_EQ(map->size(), 39u + 4 + 5);
    EXPECT_TRUE(map->contains(288));
    EXPECT_FALSE(map->contains(102));

    // Read back with a record out of place or one too many.
    std::vector<std::uint8_t> body(section.begin() + 6, section.end());
    // A record is a two-byte id, a four-byte length and the template. The first record's length
    // plus its 6 header bytes therefore gives the start of the second, which holds 4900.
    const std::size_t second = 6 + (body[2] | (body[3] << 8));
    // The two bytes written here form 0x1325, which is 4901, so the required 4900 is gone and 4901
    // stands in its place.
    body[second] = 0x25;  // 4901 becomes 4901 + 0x100 - ... any other id
    body[second + 1] = 0x13;
    EXPECT_EQ(read_dialog_templates(body).error(), "Frontend templates are incomplete, duplicate or unordered.");
    std::vector<std::uint8_t> trailing(section.begin() + 6, section.end());
    // Id 500 comes after a complete group, so nothing is missing or out of order before it; the
    // extra record itself is what gets refused.
    append_record(trailing, 500, std::vector<std::uint8_t>{0, 0});
    EXPECT_EQ(read_dialog_templates(trailing).error(), "Unexpected trailing frontend template group.");

    // Resumed past the first required templates, the group reads the rest;
    // resumed at the wrong one, it is refused.
    const std::size_t after_first = 6 + (body[2] | (body[3] << 8) | (body[4] << 16));
    // A fresh copy is needed because the second id in body was overwritten above; only its first
    // record's length is still used, to find the offset.
    const std::vector<std::uint8_t> valid(section.begin() + 6, section.end());
    // The 1 says how many required templates were already read, so the reader expects 4900 next
    // and returns the remaining 47 without 200.
    auto rest = read_dialog_templates_after(Bytes(valid).subspan(after_first), 1);
    ASSERT_TRUE(rest) << rest.error();
    EXPECT_EQ(rest->size(), 38u + 4 + 5);
    EXPECT_FALSE(rest->contains(200));
    // Here the data still begins with 200 while the count claims it was read, so the first id does
    // not match.
    EXPECT_EQ(read_dialog_templates_after(valid, 1).error(),
              "Frontend templates are incomplete, duplicate or unordered.");
}

TEST(FrontendDialogs, DialogsAreFoundByLanguage) {
    const std::vector<std::uint8_t> program = dialog_program({{2141, 1033}, {2142, 2057}});
    const LanguageResources resources{pe::PeImage::parse(program).value()};
    // Three outcomes are kept apart: present only in another language is an error, present in the
    // wanted one is a value, and absent in every language is an empty value without an error.
    EXPECT_EQ(resources.dialog(2141, 2057).error(), "Missing frontend resource 2141 language 2057.");
    EXPECT_TRUE(resources.dialog(2142, 2057).value());
    EXPECT_FALSE(resources.dialog(2144, 2057).value());
}

TEST(FrontendDialogs, WeaponControlsFollowTheWeaponsDialog) {
    MenuAssets assets;
    // Without imported dialogs nothing limits the list, so all 34 controls are returned.
    EXPECT_EQ(frontend_dialog_controls(assets, 3).size(), 34u);
    assets.dialogs.emplace();
    auto dialog = parse_dialog_template(testkit::write_dialog(testkit::weapon_dialog(3))).value();
    dialog.control_rects.erase(5170);
    // Weapon 3 is looked up under dialog 4900 + 3. Its template lacks 5170, so that one control
    // drops out.
    assets.dialogs->emplace(4'903, dialog);
    const auto kept = frontend_dialog_controls(assets, 3);
    ASSERT_EQ(kept.size(), 33u);
    EXPECT_EQ(kept[3].label, 5015u);  // in label order, the other fields among the numeric ones
    // Dialogs are loaded but none for weapon 4, and a missing dialog means the full list again.
    EXPECT_EQ(frontend_dialog_controls(assets, 4).size(), 34u);
    // A dialog that exists without any rectangles hides every control, the opposite of having no
    // dialog.
    assets.dialogs->at(4'903).control_rects.clear();
    EXPECT_TRUE(frontend_dialog_controls(assets, 3).empty());
}

}  // namespace
}  // namespace kx::client::frontend_menu
