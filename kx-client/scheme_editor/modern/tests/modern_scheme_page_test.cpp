// The modern scheme page through the running menu: opened from the
// workshop and from the Play page's cards, the choice list and its picks,
// row edits with Undo, Apply from Play and from the workshop, the
// unapplied-changes question on Escape, saving with its name rules and the
// replace question, Delete, the frame's first steps, the weapon list
// beside its fields, the Scheme caption, and rows out of view reached by
// the keys while only rows in view show.
#include "kx/client/scheme_editor/modern/modern_scheme_page.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/content/option_editor.hpp"
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/option_words.hpp"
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
    // A text the page reads out: a control's label or a text row's value.
    bool shows(std::string_view text) const {
        if (!last.accessibility_update) return false;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return true;
        return false;
    }
    bool disabled(ui::Id id) const {
        const auto* node = last.accessibility_update ? last.accessibility_update->find(id) : nullptr;
        return node != nullptr && node->disabled;
    }
    // Frames until the running job's result reached the page.
    void finish_job() {
        desktop::testing::wait_for_job(*shell, ctx);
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
    ASSERT_TRUE(r.labelled("Scheme: Choose a scheme"));
    EXPECT_FALSE(r.shell->schemes.options);
    r.click(ui::Id::with(page_id(false), "picker"));
    r.press("Default");
    r.frame();
    EXPECT_TRUE(r.labelled("Scheme: Default"));
    ASSERT_TRUE(r.shell->schemes.options);
    EXPECT_EQ(r.shell->schemes.options->draft(), defaults());
    const std::int32_t turn = r.option_word(0);
    r.click(ui::Id::with(page_id(false), "option", std::uint16_t{0}));
    r.key(ui::Key::ArrowRight);
    EXPECT_GT(r.option_word(0), turn);
    EXPECT_EQ(r.shell->schemes.options->undo_drafts().size(), 1u);
    r.frame();
    EXPECT_TRUE(r.labelled("Scheme: Custom")) << "an edited draft is no longer the defaults";
    r.click(ui::Id::with(page_id(false), "undo"));
    EXPECT_EQ(r.option_word(0), turn);
    r.click(ui::Id::with(page_id(false), "option", std::uint16_t{0}));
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
    const ui::Id stockpiling = ui::Id::with(page_id(false), "option", std::uint16_t{22});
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

// The caption stands over the Scheme field, at the top bar's left edge.
TEST(ModernSchemePage, SchemeCaptionAboveTheField) {
    PageRig r;
    r.open_from_setup(EditorKind::Options);
    r.frame();
    const auto* field = r.last.accessibility_update->find(ui::Id::with(page_id(false), "picker"));
    ASSERT_TRUE(field && field->bounds);
    std::optional<ui::Pos2> caption;
    for (const auto& s : r.last.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == "Scheme") caption = t->pos;
    ASSERT_TRUE(caption) << "no caption painted";
    EXPECT_LT(caption->y, field->bounds->top);
    EXPECT_NEAR(caption->x, field->bounds->left, 1.0);
}

// Keys and pads reach rows below the view: each row the focus lands on is
// scrolled fully into the editor area, below the top bar and above the
// bottom bar, down to the last option row of the left column and the last
// weapon of the list.
TEST(ModernSchemePage, FocusedRowsScrollIntoView) {
    struct Case {
        EditorKind kind;
        ui::Id first, last;
        int steps;
    };
    const bool weapons = true;
    for (const Case& c : {Case{EditorKind::Options, ui::Id::with(page_id(!weapons), "option", std::uint16_t{22}),
                               ui::Id::with(page_id(!weapons), "option", std::uint16_t{31}), 15},
                          Case{EditorKind::Weapons, ui::Id::with(page_id(weapons), "weapon", std::uint8_t{0}),
                               ui::Id::with(page_id(weapons), "weapon", std::uint8_t{37}), 37}}) {
        PageRig r;
        r.open_from_setup(c.kind);
        const bool w = c.kind == EditorKind::Weapons;
        r.click(c.first);
        const auto* top = r.last.accessibility_update->find(ui::Id::with(page_id(w), "picker"));
        const auto* bottom = r.last.accessibility_update->find(ui::Id::with(page_id(w), "save-as"));
        ASSERT_TRUE(top && top->bounds && bottom && bottom->bounds);
        const double view_top = top->bounds->bottom, view_bottom = bottom->bounds->top;
        for (int i = 0; i < c.steps; ++i) {
            r.key(ui::Key::ArrowDown);
            r.frame();
            ASSERT_TRUE(r.shell->menu.focus.focus);
            const auto* row = r.last.accessibility_update->find(*r.shell->menu.focus.focus);
            ASSERT_TRUE(row && row->bounds) << "step " << i;
            EXPECT_GT(row->bounds->top, view_top) << "step " << i;
            EXPECT_LT(row->bounds->bottom, view_bottom) << "step " << i;
        }
        EXPECT_EQ(r.shell->menu.focus.focus, c.last);
        const menu::MenuScroll& scroll = w ? r.shell->menu.scheme_page.weapon_list : r.shell->menu.scheme_page.groups;
        EXPECT_GT(scroll.offset, 0.0f);
    }
}

// A pick from the choice list scrolls nothing, and the page shows only rows
// wholly in view: with the pointer over the topmost row shown (which the
// pointer focuses) the wheel brings the rows below up, Turn time among
// them, and a focused row the wheel carried away is not left on show
// above the view.
TEST(ModernSchemePage, APickScrollsNothingAndOnlyRowsInViewShow) {
    PageRig r;
    r.open_from_setup(EditorKind::Options);
    r.click(ui::Id::with(page_id(false), "picker"));
    r.press("Default");
    for (int i = 0; i < 3; ++i) r.frame();
    EXPECT_EQ(r.shell->menu.scheme_page.groups.offset, 0.0f);
    const auto* top = r.last.accessibility_update->find(ui::Id::with(page_id(false), "picker"));
    const auto* bottom = r.last.accessibility_update->find(ui::Id::with(page_id(false), "save-as"));
    ASSERT_TRUE(top && top->bounds && bottom && bottom->bounds);
    const double view_top = top->bounds->bottom, view_bottom = bottom->bounds->top;
    const auto row = [&](std::size_t w) {
        const auto* n = r.last.accessibility_update->find(ui::Id::with(page_id(false), "option", std::uint16_t(w)));
        return n != nullptr && n->bounds ? n : nullptr;
    };
    bool turn_time = false;
    for (int notch = 0; notch < 40 && !turn_time; ++notch) {
        const ui::AccessNode* topmost = nullptr;
        for (std::size_t w = 0; w < option_word_table().size(); ++w) {
            const auto* n = row(w);
            if (!n) continue;
            EXPECT_GE(n->bounds->top, view_top) << "word " << w << " after " << notch << " notches";
            EXPECT_LE(n->bounds->bottom, view_bottom) << "word " << w << " after " << notch << " notches";
            if (!topmost || n->bounds->top < topmost->bounds->top) topmost = n;
        }
        ASSERT_TRUE(topmost) << "no row shown";
        const ui::Pos2 at{static_cast<float>((topmost->bounds->left + topmost->bounds->right) / 2),
                          static_cast<float>((topmost->bounds->top + topmost->bounds->bottom) / 2)};
        r.frame({ui::Event::pointer_moved(at)});
        r.frame({ui::Event{ui::Event::MouseWheel{{0, -40}, ui::WheelUnit::Point, 0, {}}}});
        r.frame();
        turn_time = row(1) != nullptr;
    }
    EXPECT_TRUE(turn_time) << "the wheel never brought Turn time into view";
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
    r.click(ui::Id::with(page_id(true), "weapon-field", std::uint8_t{2}, std::uint16_t{5006}));
    r.key(ui::Key::ArrowRight);
    EXPECT_EQ(weapon_word(r.shell->schemes.weapons->draft(), 2, 1), 2);
    EXPECT_EQ(r.shell->schemes.weapons->undo_drafts().size(), 1u);
    r.shell->menu.scheme_page.fields.offset = 30.0f;
    r.click(ui::Id::with(page_id(true), "weapon", std::uint8_t{3}));
    EXPECT_EQ(r.shell->menu.scheme_page.fields.offset, 0.0f);

    // A check-box word no box can show reads as its 32 bits.
    for (const auto& [word, shown] : {std::pair{2, "0x00000002"}, std::pair{-1, "0xffffffff"}}) {
        const weapon_editor::WordEdit edit{3, 3, word};
        ASSERT_TRUE(r.shell->schemes.weapons->edit_words({&edit, 1}));
        r.frame();
        EXPECT_TRUE(r.shows(std::string("Unidentified control: ") + shown)) << word;
    }
}

// Every text the option and weapon pages show is read out too.
TEST(ModernSchemePage, EveryTextThePagesDrawHasANode) {
    for (const EditorKind kind : {EditorKind::Options, EditorKind::Weapons}) {
        PageRig r;
        r.open_from_setup(kind);
        r.frame();
        for (const std::string& missing : r.unheard())
            ADD_FAILURE() << (kind == EditorKind::Weapons ? "weapons: " : "options: ") << missing;
    }
}

// Edits by input control: the check-box words whole, the sliders through
// their range check, and ids of no field ignored.
TEST(ModernSchemePage, WeaponEditsGoByControlId) {
    auto editor = weapon_editor::WeaponEditor::from_bytes(weapons_all(1)).value();
    struct Case {
        std::uint16_t control;
        std::int32_t value;
        bool accepted;
        std::uint8_t word;  // the word that changes, 35 for none
    };
    for (const Case& c : std::vector<Case>{{5016, 7, true, 3},  // check box: whole word, any bits
                                           {5071, -1, true, 14},
                                           {5006, 9, true, 1},     // Weapon delay, 0..9
                                           {5006, 10, false, 35},  // refused by its range
                                           {5021, 3, true, 35},    // word 4 has no field
                                           {5007, 3, true, 35},    // a readout, not an input
                                           {5176, 3, true, 35},
                                           {5000, 3, true, 35}}) {
        const auto before = editor.draft();
        const auto done = edit_weapon_field(editor, 6, c.control, c.value);
        EXPECT_EQ(done.has_value(), c.accepted) << c.control;
        for (std::uint8_t w = 0; w < kWeaponWords; ++w)
            EXPECT_EQ(weapon_word(editor.draft(), 6, w), w == c.word ? c.value : weapon_word(before, 6, w))
                << c.control << " word " << int(w);
    }
}

content::SchemeCopy copy_of(std::string name, content::SchemeKind kind, std::vector<std::uint8_t> bytes) {
    return content::SchemeCopy::make(std::move(name), kind, std::move(bytes)).value();
}

ui::Id option_id(std::string_view child) { return ui::Id::with(page_id(false), child); }
// A button of one of the page's modal cards, by its place in the row.
ui::Id modal_button(std::string_view modal, std::size_t index) { return ui::Id::with(option_id(modal), index); }

// Save as… stores the draft under the typed name and says so; a name saved
// already (in any case) asks first: Keep it leaves the old copy and drops
// the save, Replace writes the draft over it.
TEST(ModernSchemePage, SaveAsSavesAndAsksBeforeReplacing) {
    PageRig r;
    r.open_from_setup(EditorKind::Options);
    r.click(option_id("save-as"));
    r.shell->schemes.scheme_copy_name = "Calm";
    r.click(option_id("save"));
    EXPECT_EQ(r.shell->menu.scheme_page.saving_name, "Calm");
    r.finish_job();
    ASSERT_TRUE(r.shell->menu.notice);
    EXPECT_EQ(r.shell->menu.notice->title, "Scheme saved");
    EXPECT_EQ(r.shell->menu.notice->detail, "Calm");
    EXPECT_FALSE(r.shell->menu.scheme_page.save_as_open);
    EXPECT_TRUE(r.labelled("Scheme: Calm"));
    const std::vector<std::uint8_t> first = r.shell->schemes.options->draft();

    r.click(ui::Id::with(page_id(false), "option", std::uint16_t{22}));
    r.frame();
    EXPECT_TRUE(r.labelled("Scheme: Custom"));
    r.click(option_id("save-as"));
    r.shell->schemes.scheme_copy_name = "CALM";
    r.click(option_id("save"));
    r.frame();
    ASSERT_TRUE(r.shell->schemes.pending_replace);
    r.click(modal_button("overwrite", 1));  // Keep it
    EXPECT_FALSE(r.shell->schemes.pending_replace);
    EXPECT_FALSE(r.shell->menu.scheme_page.saving_name);
    EXPECT_EQ(r.shell->schemes.library->find(content::SchemeKind::Options, "Calm")->payload, first);

    r.click(option_id("save"));
    r.frame();
    ASSERT_TRUE(r.labelled("Replace"));
    r.click(modal_button("overwrite", 0));
    r.finish_job();
    EXPECT_EQ(r.shell->menu.notice->title, "Scheme saved");
    ASSERT_EQ(r.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(r.shell->schemes.library->copies[0].payload, r.shell->schemes.options->draft());
}

// Delete sits beside Undo and Redo only while the draft is a saved copy;
// it asks, Keep it keeps the copy, Delete saves the library without it.
// While a job runs Undo, Redo, Delete and Apply are off and Cancel is not.
TEST(ModernSchemePage, DeleteAsksAndIsOffWhileAJobRuns) {
    PageRig r;
    r.shell->schemes.library = content::SchemeLibrary{{copy_of("Calm", content::SchemeKind::Options, defaults())}};
    r.open_from_setup(EditorKind::Options);
    ASSERT_TRUE(r.labelled("Scheme: Calm"));

    std::atomic<bool> release{false};
    ASSERT_TRUE(r.shell->source_worker.start([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return source::JobResult{std::string("held")};
    }));
    r.frame();
    for (const std::string_view child : {"undo", "redo", "delete", "apply"})
        EXPECT_TRUE(r.disabled(option_id(child))) << child;
    EXPECT_FALSE(r.disabled(option_id("cancel")));
    release = true;
    r.finish_job();

    r.click(option_id("delete"));
    ASSERT_TRUE(r.shell->menu.scheme_page.delete_name);
    r.click(modal_button("ask", 1));  // Keep it
    EXPECT_FALSE(r.shell->menu.scheme_page.delete_name);
    EXPECT_EQ(r.shell->schemes.library->copies.size(), 1u);
    r.click(option_id("delete"));
    r.click(modal_button("ask", 0));  // Delete
    EXPECT_EQ(r.shell->schemes.notice, "Deleting the saved scheme…");
    r.finish_job();
    EXPECT_TRUE(r.shell->schemes.library->copies.empty());
    EXPECT_TRUE(r.labelled("Scheme: Custom"));
    EXPECT_FALSE(r.centre(option_id("delete"))) << "no saved copy, no Delete";
}

// The list: the saved copies of the page's kind in library order, Default
// (weapons only with the original defaults), then the supplied files; a
// saved copy picked is the current name even when another copy holds the
// same bytes, and a pick while a job runs only remembers its label.
TEST(ModernSchemePage, ChoicesAndPicks) {
    PageRig r;
    const std::vector<std::uint8_t> calm = defaults();
    r.shell->schemes.library = content::SchemeLibrary{{copy_of("Alpha", content::SchemeKind::Options, calm),
                                                       copy_of("Arms", content::SchemeKind::Weapons, weapons_all(1)),
                                                       copy_of("Beta", content::SchemeKind::Options, calm)}};
    r.open_from_setup(EditorKind::Options);
    const ModernSchemeView view{
        .editor = desktop::scheme_editor_view(*r.shell),
        .storage = content::SchemeStorageView{r.shell->schemes, desktop::library_host(*r.shell)},
        .state = r.shell->menu.scheme_page,
        .weapon_defaults = {},
        .leave_workshop = {},
        .check_save = {},
        .storage_available = {},
        .remember_applied = {},
    };
    const std::vector<std::string> supplied{"User/Schemes/Wild.opt"};
    const auto labels = [](const std::vector<SchemeChoice>& choices) {
        std::vector<std::string> out;
        for (const SchemeChoice& c : choices) out.push_back(std::to_string(c.kind) + ":" + c.label);
        return out;
    };
    EXPECT_EQ(labels(scheme_choices(view, content::SchemeKind::Options, supplied)),
              (std::vector<std::string>{"1:Alpha", "1:Beta", "0:Default", "2:User/Schemes/Wild.opt"}));
    EXPECT_EQ(labels(scheme_choices(view, content::SchemeKind::Weapons, {})), (std::vector<std::string>{"1:Arms"}));

    EXPECT_TRUE(r.labelled("Scheme: Alpha")) << "the first copy with the draft's bytes";
    r.click(option_id("picker"));
    r.press("Beta");
    EXPECT_EQ(r.shell->schemes.notice, "Beta selected.");
    r.frame();
    EXPECT_TRUE(r.labelled("Scheme: Beta")) << "the copy picked, while the draft is still its bytes";
    EXPECT_FALSE(r.shell->menu.scheme_page.picker_open);

    std::atomic<bool> release{false};
    ASSERT_TRUE(r.shell->source_worker.start([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return source::JobResult{std::string("held")};
    }));
    r.shell->menu.scheme_page.picker_open = true;
    r.press("Default");
    EXPECT_EQ(r.shell->menu.scheme_page.remembered_label, "Default");
    EXPECT_EQ(r.shell->schemes.notice, "Beta selected.") << "nothing picked while a job runs";
    release = true;
    r.finish_job();
}

// The original game's reserved weapon scheme name is refused, in any case,
// with its own text (or ours), and the original look's message stays
// hidden for the next time.
TEST(ModernSchemePage, ReservedWeaponNameIsRefused) {
    for (const bool with_text : {false, true}) {
        PageRig r;
        auto assets = std::make_shared<frontend_menu::MenuAssets>();
        assets->base_table.emplace();
        (*assets->base_table)[99] = "Standard";
        if (with_text) (*assets->base_table)[157] = "That name belongs to the game.";
        r.shell->frontend.panel.bundle = assets;
        r.open_from_setup(EditorKind::Weapons);
        r.click(ui::Id::with(page_id(true), "save-as"));
        r.shell->schemes.scheme_copy_name = " STANDARD ";
        r.click(ui::Id::with(page_id(true), "save"));
        ASSERT_TRUE(r.shell->menu.notice);
        EXPECT_EQ(r.shell->menu.notice->title, "Can't save");
        EXPECT_EQ(r.shell->menu.notice->detail,
                  with_text ? "That name belongs to the game." : "Choose a different name for the saved user scheme.");
        EXPECT_FALSE(r.shell->schemes.scheme_name_cue_played);
        EXPECT_FALSE(r.shell->menu.scheme_page.saving_name);
        EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::None);
    }
}

// Before anything else a frame drops an operation whose job ended without
// its result, and takes a save parked for the library: dropped while the
// library is missing, checked against the saved names once it is there.
TEST(ModernSchemePage, StaleOperationAndParkedSave) {
    PageRig r;
    r.open_from_setup(EditorKind::Options);
    r.shell->schemes.pending.kind = content::SchemeOperation::Kind::LibraryLoad;
    r.shell->schemes.notice = "The library could not be read.";
    r.frame();
    EXPECT_EQ(r.shell->schemes.pending.kind, content::SchemeOperation::Kind::None);
    EXPECT_EQ(r.shell->schemes.notice,
              "The library could not be read. Previous complete draft and selection retained.");

    const content::SchemeSaveRequest request{"Calm", r.shell->schemes.options->draft(), r.shell->scheme_save_source(),
                                             content::SchemeKind::Options, false};
    r.shell->schemes.scheme_copy_name = "Calm";
    const auto library = r.shell->schemes.library;
    r.shell->schemes.library.reset();
    r.shell->menu.scheme_page.library_requested = true;
    r.shell->schemes.save_waiting_for_library = request;
    r.frame();
    EXPECT_FALSE(r.shell->schemes.save_waiting_for_library);
    EXPECT_TRUE(r.shell->source_worker.idle()) << "without the library the parked save goes";

    r.shell->schemes.library = content::SchemeLibrary{{copy_of("calm", content::SchemeKind::Options, defaults())}};
    r.shell->schemes.save_waiting_for_library = request;
    r.frame();
    EXPECT_FALSE(r.shell->schemes.save_waiting_for_library);
    EXPECT_TRUE(r.shell->schemes.pending_replace) << "a saved name asks first";
}

// Apply from the workshop keeps the scheme for the coming battles and
// writes it into the battle setup chosen before; a record that cannot be
// written leaves the scheme selected for this run and says why.
TEST(ModernSchemePage, WorkshopApplyWritesTheBattleSetup) {
    for (const bool writable : {true, false}) {
        PageRig r;
        r.shell->restored_setup = desktop::BattleSetup{};
        if (!writable) r.shell->play_setup_location.reset();
        ASSERT_EQ(r.shell->play_setup_location.has_value(), writable);
        r.shell->menu.queue(Request::open(Screen::Workshop));
        r.frame();
        r.click(ui::Id::from_text_and_byte("menu-workshop-tool", 2));
        r.settle();
        r.click(option_id("picker"));
        r.press("Default");
        r.click(ui::Id::with(page_id(false), "option", std::uint16_t{22}));
        const std::vector<std::uint8_t> draft = r.shell->schemes.options->draft();
        r.click(option_id("apply"));
        r.frame();
        EXPECT_EQ(r.shell->page(), ShellPage::Home);
        EXPECT_EQ(r.shell->workshop_schemes[0], draft);
        if (!writable) {
            EXPECT_EQ(r.shell->schemes.notice, "Selected for this run; not saved: user storage is unavailable");
            EXPECT_FALSE(r.shell->restored_setup->options);
            continue;
        }
        EXPECT_EQ(r.shell->schemes.notice, "Applied. Your next battles use this scheme.");
        const auto stored = desktop::read_play_setup(*r.shell->play_setup_location);
        ASSERT_TRUE(stored && *stored);
        ASSERT_TRUE((*stored)->options);
        EXPECT_EQ((*stored)->options->bytes, draft);
    }
}

}  // namespace
}  // namespace kx::client::scheme_editor::modern
