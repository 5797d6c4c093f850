// The modern scheme page through the running menu: opened from the
// workshop and from the Play page's cards, Default from the choice list,
// row edits with Undo, Apply, the unapplied-changes question on Escape, the
// save-as name rules, and the weapon list beside its fields.
#include "kx/client/scheme_editor/modern/modern_scheme_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/content/option_editor.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/wepfile.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::scheme_editor::modern {
namespace {

using desktop::ShellPage;
using menu::Request;
using menu::Screen;
using shell::EditorKind;

std::vector<std::uint8_t> defaults() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}

std::vector<std::uint8_t> weapons_all(std::int32_t value) {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(value);
    return testkit::wepfile(scheme);
}

ui::Id page_id(bool weapons) { return ui::Id::from_text_and_byte("workshop-scheme", weapons ? 0 : 1); }

struct PageRig : menu::testing::Hub {
    // A click on the node of this label.
    void press(std::string_view label) {
        frame();
        ASSERT_TRUE(last.accessibility_update);
        for (const auto& [id, node] : last.accessibility_update->nodes) {
            if (node.label != label || !node.bounds) continue;
            const ui::Pos2 c{static_cast<float>((node.bounds->left + node.bounds->right) / 2),
                             static_cast<float>((node.bounds->top + node.bounds->bottom) / 2)};
            frame({ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
                   ui::Event::button(c, ui::PointerButton::Primary, false)});
            return;
        }
        FAIL() << "nothing labelled " << label;
    }
    void key(ui::Key k) { frame({ui::Event::key(k, true), ui::Event::key(k, false)}); }
    // The user's scheme library as already read, so the page starts no load.
    void settle() {
        if (!shell->schemes.library) shell->schemes.library = content::SchemeLibrary{};
        frame();
        frame();
    }
    std::int32_t option_word(std::size_t w) { return *option_word_value(shell->schemes.options->draft(), w); }
    // The local setup with these schemes, its editor of `kind` opened as
    // the Play page's card opens it.
    void open_from_setup(EditorKind kind) {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.import_options(defaults()));
        ASSERT_TRUE(shell->shell.import_weapons(weapons_all(1)));
        // The setup's backdrop: the menu mirrors the setup as its Play page.
        shell->frontend.panel.menu_images.emplace(248,
                                                  ctx.add_named_texture("menu-248", ui::ColorImage({4, 4}, {}), {}));
        shell->menu.queue(Request::open(Screen::Play));
        ASSERT_TRUE(frontend::open_setup_editor(*shell, kind));
        settle();
    }
};

// From the workshop's option card with nothing open: Default from the
// list gives a draft, a row step is one undoable edit, and Apply keeps it
// for the coming battles and leaves for the menu's home.
TEST(ModernSchemePage, WorkshopOptionsFromDefaultToApply) {
    PageRig r;
    r.shell->menu.queue(Request::open(Screen::Workshop));
    r.frame();
    r.click(ui::Id::from_text_and_byte("menu-workshop-tool", 2));
    ASSERT_EQ(r.shell->page(), ShellPage::ResourceEditor);
    r.settle();
    ASSERT_TRUE(r.labelled("Scheme: None"));
    EXPECT_FALSE(r.shell->schemes.options);
    r.click(ui::Id::with(page_id(false), "scheme"));
    r.press("Default");
    ASSERT_TRUE(r.shell->schemes.options);
    EXPECT_EQ(r.shell->schemes.options->draft(), defaults());
    const std::int32_t turn = r.option_word(0);
    r.click(ui::Id::with(page_id(false), "option", std::uint8_t{0}));
    r.key(ui::Key::ArrowRight);
    EXPECT_GT(r.option_word(0), turn);
    EXPECT_EQ(r.shell->schemes.options->undo_drafts().size(), 1u);
    r.click(ui::Id::with(page_id(false), "undo"));
    EXPECT_EQ(r.option_word(0), turn);
    r.click(ui::Id::with(page_id(false), "option", std::uint8_t{0}));
    r.key(ui::Key::ArrowRight);
    const std::int32_t stepped = r.option_word(0);
    r.click(ui::Id::with(page_id(false), "apply"));
    r.frame();
    EXPECT_EQ(*option_word_value(r.shell->schemes.options->saved(), 0), stepped);
    EXPECT_EQ(r.shell->schemes.notice, "Applied. Your next battles use this scheme.");
    EXPECT_EQ(r.shell->page(), ShellPage::Home);
}

// From the Play page: Escape with unapplied changes asks; Keep editing
// keeps page and draft; Discard drops the edits and shows the setup; Apply
// hands the draft to the setup. Without changes Escape leaves at once.
TEST(ModernSchemePage, FromPlayEscapeAsksAndApplyReturnsWithTheDraft) {
    const ui::Id stockpiling = ui::Id::with(page_id(false), "option", std::uint8_t{22});
    {
        PageRig r;
        r.open_from_setup(EditorKind::Options);
        ASSERT_TRUE(r.labelled("Scheme: Custom"));
        const std::int32_t before = r.option_word(22);
        r.click(stockpiling);
        ASSERT_NE(r.option_word(22), before);
        r.key(ui::Key::Escape);
        r.frame();
        EXPECT_TRUE(r.labelled("Keep editing"));
        r.press("Keep editing");
        r.frame();
        EXPECT_EQ(r.shell->page(), ShellPage::SetupEditor);
        EXPECT_NE(r.option_word(22), before);
        r.key(ui::Key::Escape);
        r.press("Discard");
        r.frame();
        EXPECT_EQ(r.shell->page(), ShellPage::Setup);
        EXPECT_EQ(*option_word_value(*r.shell->shell.option_bytes, 22), before) << "the setup keeps its scheme";
    }
    {
        PageRig r;
        r.open_from_setup(EditorKind::Options);
        r.key(ui::Key::Escape);
        EXPECT_EQ(r.shell->page(), ShellPage::Setup) << "without changes Escape leaves";
    }
    PageRig r;
    r.open_from_setup(EditorKind::Options);
    r.click(stockpiling);
    const std::int32_t stepped = r.option_word(22);
    r.click(ui::Id::with(page_id(false), "apply"));
    r.frame();
    EXPECT_EQ(r.shell->page(), ShellPage::Setup);
    EXPECT_EQ(*option_word_value(*r.shell->shell.option_bytes, 22), stepped);
}

// The name row: blank or over twenty characters is refused with the
// notice and nothing starts; a padded name is saved trimmed.
TEST(ModernSchemePage, SaveAsTrimsAndBoundsTheName) {
    PageRig r;
    r.open_from_setup(EditorKind::Options);
    r.click(ui::Id::with(page_id(false), "save-as"));
    r.frame();
    ASSERT_TRUE(r.labelled("Save scheme"));
    for (const std::string bad : {"   ", "123456789012345678901"}) {
        r.shell->schemes.scheme_copy_name = bad;
        r.click(ui::Id::with(page_id(false), "save"));
        ASSERT_TRUE(r.shell->menu.notice);
        EXPECT_EQ(r.shell->menu.notice->detail, "Enter a scheme name of one to twenty characters.") << bad;
        EXPECT_EQ(r.shell->schemes.scheme_copy_name, bad) << "a refusal keeps the field";
        EXPECT_FALSE(r.shell->menu.scheme_page.saving_name);
    }
    r.shell->schemes.scheme_copy_name = "  Calm breeze  ";
    r.click(ui::Id::with(page_id(false), "save"));
    EXPECT_EQ(r.shell->schemes.scheme_copy_name, "Calm breeze");
}

// The weapon page: the list chooses the weapon, its fields edit its words,
// and a new weapon's fields start from their top.
TEST(ModernSchemePage, WeaponListAndFields) {
    PageRig r;
    r.open_from_setup(EditorKind::Weapons);
    ASSERT_TRUE(r.shell->schemes.weapons);
    r.click(ui::Id::with(page_id(true), "weapon", std::uint8_t{2}));
    EXPECT_EQ(r.shell->menu.scheme_page.weapon_row, 2);
    r.shell->menu.scheme_page.fields.offset = 0.0f;
    r.click(ui::Id::with(page_id(true), "field", std::uint8_t{2}, std::uint8_t{1}));
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(weapon_word(r.shell->schemes.weapons->draft(), 2, 1), 2);
    EXPECT_EQ(r.shell->schemes.weapons->undo_drafts().size(), 1u);
    r.shell->menu.scheme_page.fields.offset = 30.0f;
    r.click(ui::Id::with(page_id(true), "weapon", std::uint8_t{3}));
    EXPECT_EQ(r.shell->menu.scheme_page.fields.offset, 0.0f);
}

}  // namespace
}  // namespace kx::client::scheme_editor::modern
