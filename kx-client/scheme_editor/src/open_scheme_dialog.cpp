// The scheme files and tools window's content, top to bottom: the supplied
// file to open, the user copies (saved in the library, or legacy files), the
// open draft's raw fields, and Cancel and Return at the foot.
#include "kx/client/scheme_editor/open_scheme_dialog.hpp"

#include <algorithm>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/scheme_editor/presets.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::scheme_editor {

namespace {

using frontend::frontend_ui::classic_button;
using shell::EditorKind;

constexpr float kFieldWidth = 450.0f;
// Upper bound for the scroll area over the supplied files. In a shorter window the height left
// over is used instead, but not less than 1.
constexpr float kListHeight = 105.0f;
constexpr std::uint8_t kWeaponOpenCue = 24;

// One set of texts for each scheme kind. open_scheme_file_dialog picks the set once per frame, so
// the title, the list and the return button agree on the kind.
struct DialogTexts {
    std::string_view title, file_caption, list_title, back;
};
constexpr DialogTexts kOptionTexts{"Open options scheme", "Option scheme filename", "Option schemes",
                                   "Return to options"};
constexpr DialogTexts kWeaponTexts{"Open weapon scheme", "Weapon scheme filename", "Weapon schemes",
                                   "Return to weapon settings"};

// Any kind other than Weapons maps to Options, the same two-way split the rest of the dialog
// makes.
content::SchemeKind storage_kind_of(EditorKind kind) {
    return kind == EditorKind::Weapons ? content::SchemeKind::Weapons : content::SchemeKind::Options;
}

// True while a draft of this kind is open. Saving and exporting a user copy need one, so their
// buttons are greyed without it.
bool editor_of_kind(const SchemeEditorView& view, EditorKind kind) {
    return kind == EditorKind::Weapons ? view.schemes.weapons.has_value() : view.schemes.options.has_value();
}

void label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// The caller adds its buttons and then reserves the row's min_rect in the parent, so that what
// follows is placed below the row.
ui::Ui button_row_of(ui::Ui& ui) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return ui.new_child(options);
}

// Steps 2 to 6: the supplied file named or chosen from the list, and its read.
void supplied_section(const SchemeEditorView& view, ui::Ui& ui, EditorKind kind, const DialogTexts& texts, bool idle,
                      bool unapplied) {
    // A reference into the page state, one string per kind. The text field and the list both write
    // to it, so a typed name and a picked name are the same value and last from frame to frame.
    std::string& file_name = kind == EditorKind::Weapons ? view.page.weapon_file_name : view.page.option_file_name;
    (void)frontend::original_text_edit(ui, texts.file_caption, "original-scheme-file-path", file_name,
                                       kSchemeFileNameLimit, kFieldWidth, idle);

    const std::vector<std::string> files =
        view.supplied_schemes ? view.supplied_schemes(kind) : std::vector<std::string>{};
    // An unset callback counts as closed data. The flag decides both the hint under an empty list
    // and whether the open button is enabled.
    const bool data_open = view.game_data_open && view.game_data_open();
    ui::UiOptions list_options;
    list_options.id = ui::Id::from_text("original-scheme-file-list");
    ui::Ui list = ui.new_child(list_options);
    ui::ScrollAreaOptions scroll;
    scroll.max_height = std::clamp(ui.available_height(), 1.0f, kListHeight);
    // A row is highlighted only when the name in the field equals a list entry exactly; a
    // half-typed name highlights nothing.
    const std::optional<std::string> selected =
        std::ranges::find(files, file_name) != files.end() ? std::optional(file_name) : std::nullopt;
    const std::optional<std::size_t> chosen = ui::ScrollArea(scroll).show(
        list, [&](ui::Ui& rows) { return frontend::original_list_box(rows, texts.list_title, files, selected, idle); });
    ui.reserve(list.min_rect().size());
    // The text field was already drawn above, so a name picked here appears in it on the next
    // frame.
    if (chosen && *chosen < files.size()) file_name = files[*chosen];
    if (files.empty())
        label(ui, data_open ? "No supplied schemes were found. Enter a filename above or use a saved user copy below."
                            : "Choose original data in Settings to open a supplied scheme. Saved user copies are "
                              "available below.");

    // An unapplied draft blocks the read, and the label below the button tells the user why.
    if (classic_button(ui, "Open supplied scheme", idle && !unapplied && data_open).clicked && view.read_supplied) {
        // Played before the read is asked for, so it sounds even when the read is then refused.
        if (kind == EditorKind::Weapons && view.frontend_cue) view.frontend_cue(kWeaponOpenCue);
        // There are three outcomes. An empty result changes nothing, a held success marks the read
        // as running, and a held error puts its text in the notice.
        if (auto started = view.read_supplied(kind, file_name); started && *started) {
            // Records where the read was started and for which kind. read_mark_here compares both
            // later to decide whether this window may offer Cancel.
            view.page.supplied_read = SuppliedReadMark{view.from_setup && view.from_setup(), kind};
            view.schemes.notice = "Loading complete supplied scheme…";
        } else if (started) {
            view.schemes.notice = std::move(started->error());
        }
    }
    if (unapplied) label(ui, "Keep, undo or discard current edits before importing another document.");
}

// Steps 7 to 13: the user copies, saved in the library or as legacy files.
void user_copy_section(const SchemeEditorView& view, ui::Ui& ui, EditorKind kind, bool idle, bool unapplied) {
    (void)ui.separator();
    label(ui, "User schemes");
    (void)frontend::original_text_edit(ui, "Scheme user-copy name", "original-scheme-file-name",
                                       view.schemes.scheme_copy_name, kUserCopyNameLimit, kFieldWidth, idle);
    const bool editor = editor_of_kind(view, kind);
    // Turns a refused save or export into the notice; a success leaves the notice as it was.
    const auto refused = [&](std::expected<void, std::string> done) {
        if (!done) view.schemes.notice = std::move(done.error());
    };
    {
        ui::Ui row = button_row_of(ui);
        if (classic_button(row, "Reload saved scheme library", idle).clicked && view.load_library) view.load_library();
        if (classic_button(row, "Save user scheme copy", idle && editor).clicked) refused(view.request_save(kind));
        ui.reserve(row.min_rect().size());
    }

    const content::SchemeKind k = storage_kind_of(kind);
    bool any = false;
    // An absent library and one without copies of this kind both leave "any" false; the message
    // after the loop tells the two apart.
    if (view.schemes.library) {
        for (const content::SchemeCopy& copy : view.schemes.library->copies) {
            if (copy.kind != k) continue;
            any = true;
            // Not held back by unapplied edits, unlike the two imports, because a preset goes into
            // the open draft as a step that can be undone.
            if (!classic_button(ui, "Use preset " + copy.name, idle).clicked) continue;
            // If the payload is refused, the loop ends before the selection is set, so the earlier
            // selection stays.
            if (auto applied = apply_supplied_preset(view.schemes, kind, copy.payload); !applied) {
                view.schemes.notice = std::move(applied.error());
                break;
            }
            view.schemes.selection = content::SchemeSelection{copy.name, copy.kind, copy.payload};
            view.schemes.notice = "User scheme selected as an undoable draft. Apply to use it.";
            break;  // the library may be read again next frame
        }
    }
    if (!any)
        label(ui, view.schemes.library ? "No saved user copies for this scheme type. Save the current scheme to "
                                         "create one."
                                       : "Reload the saved scheme library to list user copies. Your current draft is "
                                         "retained.");
    {
        ui::Ui row = button_row_of(ui);
        // Import is refused over unapplied edits, while export only reads the draft and so needs
        // just an open one.
        if (classic_button(row, "Import legacy user copy", idle && !unapplied).clicked && view.load_legacy)
            view.load_legacy(kind);
        if (classic_button(row, "Export legacy user copy", idle && editor).clicked && view.request_legacy_save)
            refused(view.request_legacy_save(kind));
        ui.reserve(row.min_rect().size());
    }
    if (view.storage_folder)
        if (auto folder = view.storage_folder()) label(ui, *folder);
    label(ui, "User-copy names stay inside application storage. Supplied files remain read-only.");
}

// Step 14: the open draft's raw fields, in a section opened by its header.
void retained_fields_section(const SchemeEditorView& view, ui::Ui& ui, EditorKind kind, bool idle) {
    constexpr std::string_view kTitle = "Additional retained fields";
    // Built from the title alone, not from the parent or the kind, so the option and weapon
    // windows share one open or closed state.
    const ui::Id open_key = ui::Id::child_str(ui::Id::from_text(kTitle), "open");
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    // Enabled even while a job runs, so the fields can still be looked at. The flipped state is
    // used at once, in the same frame.
    if (classic_button(ui, kTitle, true).clicked) {
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    if (!open) return;
    ui::Ui body = ui.new_child({});
    // While a job runs the fields are shown but can't be edited.
    if (!idle) body.set_enabled(false);
    if (kind == EditorKind::Options && view.schemes.options) raw_option_word_panel(view, body);
    if (kind == EditorKind::Weapons && view.schemes.weapons) raw_weapon_row_words(view, body);
    ui.reserve(body.min_rect().size());
}

// Step 16: Cancel stops the running job and forgets what waits on it.
bool read_mark_here(const SchemeEditorView& view) {
    // True only if a supplied read is marked and the editor on screen has the mark's kind and was
    // reached the same way. Without a shown editor there is no match.
    const auto& mark = view.page.supplied_read;
    if (!mark || !view.shown_editor) return false;
    const std::optional<EditorKind> shown = view.shown_editor();
    // An unset from_setup counts as false here and when the mark is made, so the two still compare
    // equal.
    return shown && *shown == mark->kind && (view.from_setup && view.from_setup()) == mark->from_setup;
}

// The mark is tested against the pending operation first, because the step below may clear that
// operation and the test would then give another answer.
void cancel_operation(const SchemeEditorView& view, bool idle) {
    using Kind = content::SchemeOperation::Kind;
    if (view.schemes.pending.kind == Kind::None) view.page.supplied_read.reset();
    if (!idle && view.cancel_job) view.cancel_job();
    // The waiting save is forgotten in every case. The library load is dropped only if a save was
    // waiting on it; a load asked for by itself stays pending.
    if (std::exchange(view.schemes.save_waiting_for_library, std::nullopt) &&
        view.schemes.pending.kind == Kind::LibraryLoad) {
        view.schemes.pending = {};
    }
    view.schemes.pending_replace.reset();
}

}  // namespace

// Draws one frame and returns true in the frame Return is clicked. The idle and unapplied flags
// are read once, so all sections enable their buttons by the same state.
bool open_scheme_file_dialog(const SchemeEditorView& view, ui::Ui& ui, EditorKind kind) {
    const DialogTexts& texts = kind == EditorKind::Weapons ? kWeaponTexts : kOptionTexts;
    const bool idle = view.worker_idle();
    const bool unapplied = content::scheme_draft_changed(view.schemes, storage_kind_of(kind));
    const ui::Response title = ui::Label(ui::WidgetText(std::string(texts.title))).ui(ui);
    supplied_section(view, ui, kind, texts, idle, unapplied);
    user_copy_section(view, ui, kind, idle, unapplied);
    retained_fields_section(view, ui, kind, idle);
    // Done after the sections because they may set the notice in this frame; the title's
    // description then carries the newest text.
    ui.ctx().edit_accessible_node(title.id, [&](ui::AccessNode& node) { node.description = view.schemes.notice; });
    // Cancel is offered only for a pending scheme operation or a supplied read started from this
    // window, not for other work that keeps the worker busy.
    const bool busy_here = view.schemes.pending.kind != content::SchemeOperation::Kind::None || read_mark_here(view);
    if (!idle && busy_here && classic_button(ui, "Cancel scheme operation", true).clicked) cancel_operation(view, idle);
    const ui::Response back = classic_button(ui, texts.back, true);
    frontend::restore_remembered_focus(ui, back);
    return back.clicked;
}

}  // namespace kx::client::scheme_editor
