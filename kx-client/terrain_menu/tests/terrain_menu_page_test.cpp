// The modern terrain page through the running menu, opened from the
// workshop over a blank drawing: keyboard painting with its hold on the
// menu's input, the third button, back in each of the page's modes, the
// bitmap dialog's outcomes, the save name's refusals and the replace card.
#include "kx/client/terrain_menu/terrain_menu_page.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_menu/terrain_menu_rules.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/terrain/mono_image.hpp"

#include "modern_menu_rig.hpp"

namespace kx::client::terrain_menu {
namespace {

using desktop::ShellPage;
using menu::Request;
using menu::Screen;

ui::Id page_child(std::string_view name) { return ui::Id::child_str(ui::Id::from_text("menu-terrain"), name); }

std::size_t drawn_bits(const desktop::TerrainPanel& t) {
    std::size_t n = 0;
    for (std::uint8_t b : *t.editor.current->drawing) n += static_cast<std::size_t>(__builtin_popcount(b));
    return n;
}

struct TerrainPageRig : menu::testing::Hub {
    TerrainPageRig() {
        shell->menu.queue(Request::open(Screen::Workshop));
        frame();
        click(ui::Id::from_text_and_byte("menu-workshop-tool", 0));
        settle();
        EXPECT_EQ(shell->page(), ShellPage::ResourceEditor);
        // The saved library as read (empty) and a blank drawing in the editor.
        desktop::TerrainPanel& t = shell->terrain;
        t.named_library_requested = true;
        t.library_loaded = true;
        t.named_library = std::make_shared<terrain_editor::Library>();
        auto image =
            terrain::MonoImage::create(1920, 696, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(1920) * 696));
        auto document = terrain_editor::TerrainDocument::from_drawing(*image, t.draft);
        EXPECT_TRUE(document) << document.error();
        t.editor.select(std::move(*document));
        settle();
        EXPECT_TRUE(labelled("Use terrain"));
        EXPECT_TRUE(t.pending.empty()) << "pending";
        EXPECT_TRUE(shell->source_worker.idle()) << "worker";
        EXPECT_FALSE(disabled(page_child("save")));
    }
    // The toggled state of the node labelled so, if there is one.
    std::optional<bool> toggled(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label) return node.toggled;
        return std::nullopt;
    }
    bool disabled(ui::Id id) const {
        const auto* node = last.accessibility_update ? last.accessibility_update->find(id) : nullptr;
        return node != nullptr && node->disabled;
    }
    // Frames until every job the page started has ended.
    void settle() {
        for (int i = 0; i < 20 && (!shell->source_worker.idle() || !shell->terrain.pending.empty()); ++i) {
            desktop::testing::wait_for_job(*shell, ctx);
            frame();
        }
        frame();
    }
    menu::TerrainMenuState& page() { return shell->menu.terrain_page; }
    desktop::TerrainPanel& terrain() { return shell->terrain; }
    // A click on the node of this label.
    void press_label(std::string_view label) {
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
    // The canvas given the menu's focus, then Enter: keyboard painting.
    void enter_keyboard_painting() {
        shell->menu.focus.focus = page_child("canvas");
        frame();
        key(ui::Key::Enter);
        ASSERT_TRUE(page().keyboard_paint);
    }
    std::optional<std::pair<std::string, std::string>> notice() const {
        if (!shell->menu.notice) return std::nullopt;
        return std::pair{shell->menu.notice->title, shell->menu.notice->detail};
    }
    void frame_with_dialog(ui::DialogResult result) {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = menu::testing::kWindow;
        raw.dialog_result = std::move(result);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
        time += 0.1;
    }
};

// In keyboard painting the canvas keeps the menu's keys: the arrows move
// the brush cursor, not the menu's focus; Enter stamps with the tool and X
// erases, each one undo step; the third button does not use the terrain.
// Escape ends only the mode; pointer motion ends it too. Out of the mode,
// the third button is Use terrain.
TEST(TerrainMenuPage, KeyboardPaintingHoldsTheMenuInput) {
    TerrainPageRig r;
    ASSERT_NO_FATAL_FAILURE(r.enter_keyboard_painting());
    EXPECT_EQ(r.page().cursor, (menu::CanvasPoint{960, 348}));
    r.frame();
    for (ui::Key k : {ui::Key::ArrowUp, ui::Key::ArrowUp, ui::Key::ArrowLeft, ui::Key::ArrowDown, ui::Key::ArrowDown,
                      ui::Key::ArrowDown, ui::Key::ArrowRight, ui::Key::ArrowRight})
        r.key(k);
    EXPECT_EQ(r.page().cursor, (menu::CanvasPoint{972, 360}));
    EXPECT_EQ(r.shell->menu.focus.focus, page_child("canvas")) << "the arrows moved the menu's focus";
    EXPECT_EQ(r.page().brush_size, 30) << "a direction reached the size row";

    r.key(ui::Key::Enter);
    const std::size_t stamped = drawn_bits(r.terrain());
    EXPECT_GT(stamped, 0u);
    EXPECT_TRUE(r.terrain().editor.current->drawing_image().pixel(972, 360));
    EXPECT_EQ(r.terrain().editor.undo.size(), 1u);
    r.key(ui::Key::ArrowLeft);
    r.key(ui::Key::X);
    EXPECT_LT(drawn_bits(r.terrain()), stamped);
    EXPECT_FALSE(r.terrain().editor.current->drawing_image().pixel(960, 360));
    EXPECT_EQ(r.terrain().editor.undo.size(), 2u);

    r.key(ui::Key::F1);
    EXPECT_EQ(r.shell->page(), ShellPage::ResourceEditor);
    EXPECT_TRUE(r.terrain().pending.empty()) << "the third button acted while painting";
    r.key(ui::Key::Escape);
    EXPECT_FALSE(r.page().keyboard_paint);
    EXPECT_EQ(r.shell->page(), ShellPage::ResourceEditor);

    ASSERT_NO_FATAL_FAILURE(r.enter_keyboard_painting());
    r.frame({ui::Event::pointer_moved({20, 20})});
    EXPECT_FALSE(r.page().keyboard_paint) << "pointer motion ends keyboard painting";
    r.frame();
    r.frame();
    r.key(ui::Key::F1);
    EXPECT_FALSE(r.terrain().pending.empty()) << "the third button did not use the terrain";
}

// Back: on the page it leaves; in keyboard painting, in a choice list, in
// the replace card (as Keep) and in an overlay opened by Browse it only
// closes that mode; in the overlay opened to pick and use it leaves.
TEST(TerrainMenuPage, BackInEachMode) {
    enum class Mode { Page, Keyboard, Choice, Replace, Browse, PickAndUse };
    const struct {
        Mode mode;
        bool leaves;
    } cases[] = {{Mode::Page, true},     {Mode::Keyboard, false}, {Mode::Choice, false},
                 {Mode::Replace, false}, {Mode::Browse, false},   {Mode::PickAndUse, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TerrainPageRig r;
        switch (c.mode) {
            case Mode::Page: break;
            case Mode::Keyboard: ASSERT_NO_FATAL_FAILURE(r.enter_keyboard_painting()); break;
            case Mode::Choice: r.page().choice_dialog = menu::MenuScroll{}; break;
            case Mode::Replace:
                r.terrain().pending_overwrite = {"Hill", *r.terrain().editor.current};
                r.page().pending_save_name = "Hill";
                break;
            case Mode::Browse: r.page().browser = menu::TerrainChooserState{}; break;
            case Mode::PickAndUse: r.page().browser = menu::TerrainChooserState{.pick_and_use = true}; break;
        }
        r.key(ui::Key::Escape);
        r.frame();
        EXPECT_EQ(r.shell->page() != ShellPage::ResourceEditor, c.leaves);
        if (c.leaves) {
            r.frame();
            EXPECT_EQ(r.shell->menu.current_screen(), Screen::Workshop) << "back went further than the workshop";
        }
        EXPECT_FALSE(r.page().keyboard_paint);
        EXPECT_FALSE(r.page().choice_dialog);
        EXPECT_FALSE(r.terrain().pending_overwrite);
        EXPECT_FALSE(r.page().pending_save_name);
        EXPECT_EQ(drawn_bits(r.terrain()), 0u);
    }
}

// The bitmap dialog: still open it keeps the wait; closed without a file it
// ends it quietly; a path without an ordinary UTF-8 file name is refused
// with the import fields as they were; an accepted path names the import.
TEST(TerrainMenuPage, FileDialogOutcomes) {
    TerrainPageRig r;
    r.click(page_child("import"));
    EXPECT_TRUE(r.page().awaiting_file_dialog);
    r.frame();
    EXPECT_TRUE(r.page().awaiting_file_dialog) << "no answer yet";
    r.frame_with_dialog({});
    EXPECT_FALSE(r.page().awaiting_file_dialog);
    EXPECT_FALSE(r.notice());

    for (const std::string bad : {"/home/me/..", "hill.bmp", "/home/me/\xFF.bmp"}) {
        r.terrain().import_name = "before.bmp";
        r.page().awaiting_file_dialog = true;
        r.frame_with_dialog({bad});
        EXPECT_FALSE(r.page().awaiting_file_dialog);
        EXPECT_EQ(r.notice(),
                  (std::pair<std::string, std::string>{"Can't import this bitmap", std::string(kUnusablePath)}))
            << bad;
        EXPECT_EQ(r.terrain().import_name, "before.bmp");
        r.shell->menu.notice.reset();
    }
    r.page().awaiting_file_dialog = true;
    r.frame_with_dialog({"/home/me/pictures/hill.bmp"});
    EXPECT_EQ(r.terrain().import_folder, "/home/me/pictures");
    EXPECT_EQ(r.terrain().import_name, "hill.bmp");
    EXPECT_EQ(r.terrain().import_format, 2);
}

// Save refuses a name outside the rule, and any name while the library is
// unread, keeping the name field; Keep in the replace card forgets the
// save and no "Terrain saved" follows.
TEST(TerrainMenuPage, SaveRefusalsAndKeep) {
    TerrainPageRig r;
    const struct {
        std::string name;
        bool library;
        std::string_view detail;
    } cases[] = {{"-hill", true, kSaveNameRule},
                 {std::string(33, 'h'), true, kSaveNameRule},
                 {"my_hill", true, kSaveNameRule},
                 {"Hill 2", false, kLibraryNotReady}};
    for (const auto& c : cases) {
        r.terrain().name_entry = c.name;
        r.terrain().library_loaded = c.library;
        r.click(page_child("save"));
        if (!c.library) {
            // Save is disabled while the library is unread: nothing starts.
            EXPECT_FALSE(r.page().pending_save_name) << c.name;
            continue;
        }
        EXPECT_EQ(r.notice(), (std::pair<std::string, std::string>{"Can't save", std::string(c.detail)})) << c.name;
        EXPECT_EQ(r.terrain().name_entry, c.name);
        EXPECT_FALSE(r.page().pending_save_name);
        r.shell->menu.notice.reset();
    }
    r.terrain().library_loaded = true;

    r.terrain().pending_overwrite = {"Hill", *r.terrain().editor.current};
    r.page().pending_save_name = "Hill";
    r.frame();
    ASSERT_TRUE(r.labelled("Keep"));
    r.press_label("Keep");
    r.frame();
    EXPECT_FALSE(r.terrain().pending_overwrite);
    EXPECT_FALSE(r.page().pending_save_name);
    EXPECT_FALSE(r.notice() && r.notice()->first == "Terrain saved");
    EXPECT_TRUE(r.terrain().named_library->entries.empty());
}

// The saved-terrain list shows the names as stored and marks the selected
// one ignoring ASCII case; a chosen row becomes the selection and the name.
TEST(TerrainMenuPage, SavedTerrainRowsAndTheirMark) {
    TerrainPageRig r;
    auto library = std::make_shared<terrain_editor::Library>();
    for (const char* name : {"Dune", "Hill"})
        library->entries.push_back({name, std::make_shared<const std::vector<std::uint8_t>>()});
    r.terrain().named_library = library;
    r.terrain().selected_named_terrain = "HILL";
    r.click(page_child("saved"));
    ASSERT_TRUE(r.page().choice_dialog);
    EXPECT_EQ(r.page().choice_list, 2);
    r.frame();
    EXPECT_EQ(r.toggled("Hill"), true);
    EXPECT_EQ(r.toggled("Dune"), false);
    r.press_label("Dune");
    EXPECT_FALSE(r.page().choice_dialog);
    EXPECT_EQ(r.terrain().selected_named_terrain, "Dune");
    EXPECT_EQ(r.terrain().name_entry, "Dune");
}

// The type: with no terrain yet a decimal shape code follows it in its
// lowest bit; over a drawn terrain, whose code cannot take it, the settings
// alone change and the drafts follow the terrain. In the same frame as a
// click, the third button yields to the clicked action.
// Every text the page shows is read out too, with a card over it as well.
TEST(TerrainMenuPage, EveryTextThePageDrawsHasANode) {
    for (const bool replace : {false, true}) {
        TerrainPageRig r;
        if (replace) {
            r.terrain().pending_overwrite = {"Hill", *r.terrain().editor.current};
            r.page().pending_save_name = "Hill";
        }
        r.frame();
        r.frame();
        for (const std::string& missing : r.unheard()) ADD_FAILURE() << (replace ? "replace: " : "page: ") << missing;
    }
}

TEST(TerrainMenuPage, TypeChangesAndTheThirdButtonYields) {
    TerrainPageRig r;
    desktop::TerrainPanel& t = r.terrain();
    std::optional<terrain_editor::TerrainDocument> drawn = std::move(t.editor.current);
    t.editor.current.reset();
    t.code_profile = terrain_editor::TerrainCodeProfile::Decimal;
    t.landscape_code_text = "12";
    const ui::Id kind = page_child("kind");
    r.click(ui::Id::with(kind, std::size_t{1}));
    EXPECT_TRUE(t.draft.cavern);
    EXPECT_EQ(t.landscape_code_text, "13");
    r.click(ui::Id::with(kind, std::size_t{0}));
    EXPECT_FALSE(t.draft.cavern);
    EXPECT_EQ(t.landscape_code_text, "12");

    t.editor.current = std::move(drawn);
    r.click(ui::Id::with(kind, std::size_t{1}));
    ASSERT_TRUE(t.editor.current);
    EXPECT_TRUE(t.editor.current->settings.cavern);
    EXPECT_TRUE(t.draft.cavern);
    EXPECT_FALSE(r.notice()) << r.notice()->second;
    r.settle();

    r.shell->menu.notice.reset();
    const auto centre = r.centre(page_child("new"));
    ASSERT_TRUE(centre);
    r.frame({ui::Event::pointer_moved(*centre), ui::Event::button(*centre, ui::PointerButton::Primary, true),
             ui::Event::button(*centre, ui::PointerButton::Primary, false), ui::Event::key(ui::Key::F1, true),
             ui::Event::key(ui::Key::F1, false)});
    EXPECT_EQ(t.code_profile, terrain_editor::TerrainCodeProfile::OriginalText) << "New terrain did not run";
    EXPECT_TRUE(t.landscape_code_text.empty());
    EXPECT_EQ(r.shell->page(), ShellPage::ResourceEditor);
}

// A save the page started is reported once it has ended: "Terrain saved"
// with the name when the library lists it (ASCII case aside) and the
// editor's terrain is the stored one, else "Can't save" with the notice.
TEST(TerrainMenuPage, TheSavedOutcome) {
    const struct {
        std::string listed;
        bool stored;
        std::pair<std::string, std::string> shown;
    } cases[] = {{"hill 2", true, {"Terrain saved", "Hill 2"}},
                 {"Dune", true, {"Can't save", "The disk is full."}},
                 {"Hill 2", false, {"Can't save", "The disk is full."}}};
    for (const auto& c : cases) {
        TerrainPageRig r;
        desktop::TerrainPanel& t = r.terrain();
        auto library = std::make_shared<terrain_editor::Library>();
        library->entries.push_back({c.listed, std::make_shared<const std::vector<std::uint8_t>>()});
        t.named_library = library;
        if (c.stored) t.editor.saved = *t.editor.current;
        t.notice = "The disk is full.";
        r.page().pending_save_name = "Hill 2";
        r.frame();
        EXPECT_FALSE(r.page().pending_save_name) << c.listed;
        EXPECT_EQ(r.notice(), c.shown) << c.listed;
        r.shell->menu.notice.reset();
        r.frame();
        EXPECT_FALSE(r.notice()) << "reported twice";
    }
}

}  // namespace
}  // namespace kx::client::terrain_menu
