// The original-look sound-bank editor through the frontend frame: a shell
// on the sound-bank editor with classic menus and the frontend's backdrop
// picture, a small game-data folder, jobs kept by hand, and the
// accessibility tree read back by label.
#pragma once

#include <gtest/gtest.h>

#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/page_requests.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "bank_fixtures.hpp"
#include "sound_rig.hpp"

namespace kx::client::bank_editor::testing {

using namespace bank_library::testing_banks;

// Puts a shell on the sound-bank editor and gives tests short calls to fill the panel, draw a
// frame and find controls by label. Each frame() stores its output in last, and the look-ups read
// the accessibility tree in it, so a test changes state, draws, then looks. act(), click() and
// key() draw their own frames. Time stands still unless a test changes the time field, which is
// how clicks are spaced for a double click.
struct OriginalBankRig : desktop::testing::SoundRig {
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1000, 700}};
    double time = 1.0;

    OriginalBankRig() {
        // The look-ups below read the accessibility tree, so it has to be on before the first
        // frame.
        ctx.set_accessibility_active(true);
        shell->menu.modern_menus = false;
        shell->settings.artwork_attempted = true;
        shell->startup_language_requested = true;
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and can't
        // be used in a constructor.
        EXPECT_TRUE(shell->shell.enter(2));
        EXPECT_TRUE(shell->shell.open_editor(shell::EditorKind::SoundBanks));
        panel().load_requested = true;  // the saved library as the test sets it
        panel().library_ready = true;
        panel().wave_folder_loaded = true;
        backdrop();
    }
    // The picture as the artwork installed for the folder in use.
    void backdrop() {
        // Ties the picture to the present folder and choice count. A test that adopts a folder
        // again must call backdrop() afterwards, or the two no longer match.
        shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
        shell->frontend.panel.menu_images.emplace(
            frontend::kBackdropImage, ctx.add_named_texture("menu-227", ui::ColorImage({640, 480}, {}), {}));
    }
    bank_library::BankPanel& panel() { return shell->bank_panel; }
    std::string& status() { return shell->editors.bank.notice; }
    // Replaces the whole editor, so the given library counts as unchanged and the undo history
    // starts empty.
    void library(bank_library::BankLibrary l) { panel().editor = bank_library::VariVedide(std::move(l)); }
    // Two banks, the first selected with its first phrase.
    void two_banks(bool select = true) {
        bank_library::BankLibrary l;
        l.banks = {bank_of(1, "First", {"A.wav", "B.wav"}), bank_of(2, "Second", {"C.wav"})};
        // One past the identities 1 and 2 used above, so a bank added later gets a new one.
        l.next_identity = 3;
        library(std::move(l));
        if (select) panel().select(true, 1, 0);
    }
    void catalogue_of_cues(const std::vector<std::string>& files) {
        auto loaded = preview::BankCatalogue::from_bytes(catalogue_of(files));
        // A failure here leaves only this helper; the calling test carries on. The same holds for
        // the ASSERTs in act() and click().
        ASSERT_TRUE(loaded);
        shell->catalogue =
            desktop::RetainedCatalogue{std::make_shared<const preview::BankCatalogue>(std::move(*loaded)), "", 0};
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.time = time;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    // The pointer leads into last, so it is valid only until the next frame(). An enabled match
    // wins over a disabled one; if all matches are disabled, the first is returned.
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        const ui::AccessNode* found = nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes) {
            // Matches the label, or the value where a node has no label, as with plain text.
            if (n.label != label && !(!n.label && n.value == label)) continue;
            if (!n.disabled) return &n;
            if (!found) found = &n;
        }
        return found;
    }
    // Unlike node(), prefers a label match anywhere in the tree to a value match and ignores
    // whether the node is disabled. Needs a frame drawn beforehand.
    std::optional<ui::Id> id_of(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return id;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.value == label) return id;
        return std::nullopt;
    }
    bool shown(std::string_view label) const { return node(label) != nullptr; }
    bool enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        return n != nullptr && !n->disabled;
    }
    bool focused(std::string_view label) const {
        const std::optional<ui::Id> id = id_of(label);
        return id && last.accessibility_update->focus == *id;
    }
    ui::Pos2 corner(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        EXPECT_TRUE(n && n->bounds) << label;
        // The failure is already recorded; returning the origin lets the test go on.
        if (!n || !n->bounds) return {};
        return {static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)};
    }
    ui::Vec2 size(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        if (!n || !n->bounds) return {};
        return {static_cast<float>(n->bounds->right - n->bounds->left),
                static_cast<float>(n->bounds->bottom - n->bounds->top)};
    }
    // A press through the reader's action, as a screen reader gives it.
    void act(std::string_view label) {
        // The first frame brings the tree up to date so the id is current, the second delivers the
        // press, and the third draws its result.
        frame();
        const std::optional<ui::Id> id = id_of(label);
        ASSERT_TRUE(id) << label;
        frame({ui::Event{ui::Event::AccessibilityAction{{*id, ui::action::kClick, {}}}}});
        frame();
    }
    void click(std::string_view label) {
        frame();
        frame();
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        // Copied because the frames below replace last, and the node with it.
        const ui::AccessBounds b = *n->bounds;
        const ui::Pos2 at{static_cast<float>(b.left + b.right) / 2.0f, static_cast<float>(b.top + b.bottom) / 2.0f};
        // Press and release go in separate frames at the same point, the centre of the control.
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
        frame();
    }
    void key(ui::Key k) {
        frame({ui::Event::key(k, true)});
        frame({ui::Event::key(k, false)});
    }
    // Looks at the shell's worker as a whole, so a job begun by another screen counts too.
    bool busy() const { return !shell->source_worker.idle(); }
};

}  // namespace kx::client::bank_editor::testing
