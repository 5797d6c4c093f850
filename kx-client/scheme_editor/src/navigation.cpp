// The scheme editors' navigation: the starting drafts, apply for this run
// and the back dialogs.
#include "kx/client/scheme_editor/navigation.hpp"

#include <string_view>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/schemes.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::scheme_editor {

namespace {

using shell::EditorKind;

// Fills the copy name only when it is empty, so the name field does not start blank.
constexpr std::string_view kSaveAsDefault = "My_scheme";
constexpr std::string_view kOptionsKept = "Option edits retained. Library edits do not select a match scheme.";
constexpr std::string_view kWeaponsApplied = "Weapon changes applied for this run.";
constexpr float kTitleSize = 22.0f;

// Bytes 16 to 23 of a weapon scheme: "WEPFILE" and a zero byte.
bool weapon_signature(const std::vector<std::uint8_t>& bytes) {
    // The length is given because a view built from the bare literal would stop at the zero byte.
    // It would hold 7 characters and never equal the 8 bytes read from the scheme.
    static constexpr std::string_view kSignature{"WEPFILE\0", 8};
    // The last byte compared is number 23, so at least 24 bytes are needed before the read below.
    if (bytes.size() < 24) return false;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + 16, 8) == kSignature;
}

// The size must match exactly, so a longer record is refused just like a short one, even with the
// right signature.
bool weapon_record_usable(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() == formats::schemes::kWeaponSchemeBytes && weapon_signature(bytes);
}

// The three flags go together. With options_question left set, options_back_dialog would draw the
// dialog again on the next frame. The page's focus memory is kept, because Continue restores from
// it.
void close_option_dialog(const SchemeEditorView& view) {
    view.options_question = false;
    view.page.option_dialog_shown = false;
    view.page.option_focus_request = false;
}

// This also drops the saved focus, so a caller that still needs it must copy it first, as
// weapons_back_dialog does.
void close_weapon_dialog(const SchemeEditorView& view) {
    view.weapons_question = false;
    view.page.weapon_dialog = WeaponBackDialog::Closed;
    view.page.weapon_saved_focus.reset();
    view.page.weapon_focus_request = false;
}

// None is the result of every frame in which no button was pressed, and the dialog then stays
// open.
enum class BackChoice : std::uint8_t { None, Apply, Discard, Continue };

// The dialog's three buttons in one row; "Continue editing" takes the focus
// while asked to, or (`focus_when_free`) whenever nothing holds it.
struct BackDialogTexts {
    // The modal's id and those of its three buttons are made from this text, so the two dialogs
    // need different ones.
    std::string_view id;
    std::string_view title;
    std::string_view body;
};

// The row's enabled state is put back after the button, so an Apply that is off does not turn off
// the two buttons after it.
ui::Response dialog_button(ui::Ui& row, ui::Id id, std::string_view caption, bool enabled) {
    const bool was_enabled = row.enabled();
    if (!enabled) row.set_enabled(false);
    ui::Button button{ui::WidgetText(caption)};
    button.id = id;
    const ui::Response r = std::move(button).ui(row);
    row.set_enabled(was_enabled);
    frontend::paint_original_focus_frame(row, r, ui::Color32::kBlack, true);
    return r;
}

// Draws one frame of the dialog and returns the button pressed in it. Acting on the choice and
// closing are left to the caller. `focus_request` is cleared here once it has been served.
BackChoice back_dialog(const SchemeEditorView& view, ui::Ui& root, const BackDialogTexts& texts, bool& focus_request,
                       bool focus_when_free) {
    BackChoice choice = BackChoice::None;
    const ui::Id modal = ui::Id::from_text(texts.id);
    // A dismissal (Escape, a press beside the box) decides nothing: the
    // dialog waits for one of its buttons.
    (void)frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::Label(ui::WidgetText(texts.title).with_size(kTitleSize)).ui(body);
        ui::Label(ui::WidgetText(texts.body)).ui(body);
        ui::UiOptions options;
        options.layout = ui::UiLayout{false, true};
        ui::Ui row = body.new_child(options);
        // Apply follows the same idle rule as apply_options and apply_weapons, which would do
        // nothing during a job. The other two stay on, so a long job does not trap the user in the
        // dialog.
        if (dialog_button(row, ui::Id::child_str(modal, "apply"), "Apply and return", view.worker_idle()).clicked)
            choice = BackChoice::Apply;
        if (dialog_button(row, ui::Id::child_str(modal, "discard"), "Discard and return", true).clicked)
            choice = BackChoice::Discard;
        const ui::Response keep = dialog_button(row, ui::Id::child_str(modal, "continue"), "Continue editing", true);
        body.reserve(row.min_rect().size());
        // Both dialogs take the focus on opening. If it is later lost, only the one with
        // `focus_when_free` takes it again; neither pulls it away from another button.
        const bool take = focus_request || (focus_when_free && !root.ctx().focused());
        if (take) {
            keep.request_focus();
            focus_request = false;
        }
        // The button is fully visible only if both its top left and bottom right corners lie in
        // the clip area, so one corner outside is enough to scroll.
        if (keep.has_focus() && !(root.clip_rect().contains(keep.rect.min) && root.clip_rect().contains(keep.rect.max)))
            keep.scroll_to_me(1);
        if (keep.clicked) choice = BackChoice::Continue;
    });
    return choice;
}

}  // namespace

// Coming from setup, the editor is rebuilt from the setup's record. Otherwise existing drafts stay
// as they are.
void open_scheme_editor(const SchemeEditorView& view, EditorKind kind, const SchemeEditorStart& start) {
    if (kind != EditorKind::Options && kind != EditorKind::Weapons) return;
    SchemePageState& page = view.page;
    close_option_dialog(view);
    page.option_focus = {};
    std::string& name = view.schemes.scheme_copy_name;
    if (name.empty()) name = kSaveAsDefault;
    if (!start.from_setup) return;
    if (kind == EditorKind::Options) {
        // The old editor goes first, so a missing or refused record leaves none at all instead of
        // the draft of an earlier visit.
        view.schemes.options.reset();
        // Two things are tested: that a record was handed over, and that it holds bytes.
        if (start.option_record && *start.option_record)
            if (auto editor = content::OptionEditor::from_bytes(**start.option_record))
                view.schemes.options = std::move(*editor);
        return;
    }
    close_weapon_dialog(view);
    page.weapon_focus = {};
    view.schemes.weapons.reset();
    // Unlike options, a weapon record must pass the size and signature check before an editor is
    // built from it.
    if (start.weapon_record && *start.weapon_record && weapon_record_usable(**start.weapon_record))
        if (auto editor = weapon_editor::WeaponEditor::from_bytes(**start.weapon_record))
            view.schemes.weapons = std::move(*editor);
}

// The editors themselves remain; each is only told to discard. Either may be missing.
void discard_scheme_drafts(const SchemeEditorView& view) {
    if (view.schemes.options) view.schemes.options->discard();
    if (view.schemes.weapons) view.schemes.weapons->discard();
    close_option_dialog(view);
    close_weapon_dialog(view);
    view.page.weapon_focus = {};
}

void apply_options(const SchemeEditorView& view) {
    // While a job runs, or with no editor, this returns without a notice and the draft stays
    // pending.
    if (!view.worker_idle() || !view.schemes.options) return;
    const std::optional<EditorKind> shown = view.shown_editor();
    if (shown == EditorKind::Options && view.from_setup()) {
        // The setup must accept the draft before the editor marks it applied. On a refusal the
        // draft is still pending, an open dialog stays open, and the notice gives the reason.
        if (auto applied = view.apply_option_edits(view.schemes.options->draft()); !applied) {
            view.schemes.notice = std::move(applied.error());
            return;
        }
        (void)view.schemes.options->apply();
        close_option_dialog(view);
        view.focus_card(EditorKind::Options);
    } else if (shown == EditorKind::Options) {
        (void)view.schemes.options->apply();
        close_option_dialog(view);
        view.go_back();
    }
    // This is also reached when the options editor is not the one shown. In that case nothing was
    // applied and only the notice changes.
    view.schemes.notice = kOptionsKept;
}

// A running job is not cancelled: the one that runs may be the user's own
// library save, and Apply waits for it as "Apply options" does.
void apply_weapons(const SchemeEditorView& view) {
    if (!view.worker_idle() || !view.schemes.weapons) return;
    const std::optional<EditorKind> shown = view.shown_editor();
    // Apply_options still sets its notice in this case; here nothing happens at all.
    if (shown != EditorKind::Weapons) return;
    weapon_editor::WeaponEditor& editor = *view.schemes.weapons;
    if (view.from_setup()) {
        // As with options, a refusal returns before apply, so the edits and the dialog remain.
        if (auto applied = view.apply_weapon_edits(editor.draft()); !applied) {
            view.schemes.notice = std::move(applied.error());
            return;
        }
        (void)editor.apply();
        view.schemes.notice = kWeaponsApplied;
        close_weapon_dialog(view);
        view.page.weapon_focus = {};
        view.focus_card(EditorKind::Weapons);
        return;
    }
    (void)editor.apply();
    // The notice is set and `editor` used for the last time before go_back, which may change what
    // is shown.
    view.schemes.notice = kWeaponsApplied;
    view.go_back();
}

void options_back_dialog(const SchemeEditorView& view, ui::Ui& root) {
    SchemePageState& page = view.page;
    // Clearing the mark while no question is open lets the next question count as a new opening.
    if (!view.options_question) {
        page.option_dialog_shown = false;
        return;
    }
    // The focus is asked for only on the first frame. Asking every frame would hold it on
    // "Continue editing" and keep the keyboard from reaching the other buttons.
    if (!page.option_dialog_shown) {
        page.option_dialog_shown = true;
        page.option_focus_request = true;
    }
    const BackChoice choice = back_dialog(view, root,
                                          {"option-back-choice", "Unapplied option changes",
                                           "Apply for this run, discard pending changes, or continue editing."},
                                          page.option_focus_request, false);
    switch (choice) {
        case BackChoice::None: break;
        // If the setup refuses the draft, options_question is still set and the dialog is drawn
        // again on the next frame.
        case BackChoice::Apply: apply_options(view); break;
        case BackChoice::Discard: view.go_back(); break;
        case BackChoice::Continue:
            close_option_dialog(view);
            page.option_focus.restore = page.option_focus.last_focused;
            break;
    }
}

void weapons_back_dialog(const SchemeEditorView& view, ui::Ui& root) {
    SchemePageState& page = view.page;
    if (!view.weapons_question) {
        page.weapon_dialog = WeaponBackDialog::Closed;
        return;
    }
    if (page.weapon_dialog == WeaponBackDialog::Closed) {
        // The page's focus is noted on the first frame, before the dialog takes it, so that
        // Continue can give it back.
        page.weapon_saved_focus = page.weapon_focus.last_focused;
        page.weapon_dialog = page.weapon_saved_focus ? WeaponBackDialog::OpenWithSavedFocus : WeaponBackDialog::Open;
        page.weapon_focus_request = true;
    }
    const BackChoice choice = back_dialog(view, root,
                                          {"weapon-back-choice", "Unapplied weapon changes",
                                           "Apply changes for this run, discard them, or keep editing."},
                                          page.weapon_focus_request, true);
    switch (choice) {
        case BackChoice::None: break;
        case BackChoice::Apply: apply_weapons(view); break;
        case BackChoice::Discard: view.go_back(); break;
        case BackChoice::Continue: {
            // Copied first, because close_weapon_dialog resets the saved focus.
            const std::optional<ui::Id> saved = page.weapon_saved_focus;
            close_weapon_dialog(view);
            // If nothing was focused when the dialog opened, the page's latest remembered focus is
            // used instead, which may be empty too.
            page.weapon_focus.restore = saved ? saved : page.weapon_focus.last_focused;
            // Asks for another frame, so the return of the focus does not wait for the next input.
            root.ctx().request_repaint();
            break;
        }
    }
}

}  // namespace kx::client::scheme_editor
