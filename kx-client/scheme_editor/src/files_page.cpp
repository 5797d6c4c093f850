// The plain scheme files page and its user-copy section, drawn top to
// bottom with the toolkit's plain widgets every frame. Every action that
// starts a job is off while one runs; Cancel is the only control that acts
// on a running job.
#include "kx/client/scheme_editor/files_page.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/scheme_editor/navigation.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/presets.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::scheme_editor {

namespace {

using content::SchemeKind;

// Kind 1 means weapons and every other value means options. The helpers below repeat this test and
// none of them rejects an unknown kind, so a kind of 2 would draw the options page.
SchemeKind files_kind(std::uint8_t kind) { return kind == 1 ? SchemeKind::Weapons : SchemeKind::Options; }
shell::EditorKind files_editor_kind(std::uint8_t kind) {
    return kind == 1 ? shell::EditorKind::Weapons : shell::EditorKind::Options;
}

// A missing worker_idle callback counts as idle, so a view without one keeps its controls enabled.
bool files_idle(const SchemeFilesView& view) { return !view.editor.worker_idle || view.editor.worker_idle(); }

// Scheme_editor_area dereferences the editor without asking again, so this must be true before it
// is called.
bool files_has_editor(const SchemeFilesView& view, std::uint8_t kind) {
    return kind == 1 ? view.storage.schemes.weapons.has_value() : view.storage.schemes.options.has_value();
}

// Options and weapons keep separate focus memories, so moving between the two pages does not mix
// their focus.
FocusMemory& files_focus(const SchemeFilesView& view, std::uint8_t kind) {
    return kind == 1 ? view.editor.page.weapon_focus : view.editor.page.option_focus;
}

ui::Response files_label(ui::Ui& ui, std::string text) { return ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// A button, off unless `enabled`; true when pressed.
bool files_button(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind, std::string text, bool enabled) {
    // The earlier state is put back instead of plain true, so a button inside a parent that is
    // already off stays off. Passing `enabled` as true never switches anything on.
    const bool was = ui.enabled();
    if (!enabled) ui.set_enabled(false);
    const ui::Response r = ui::Button(ui::WidgetText(std::move(text))).ui(ui);
    ui.set_enabled(was);
    keep_focus_visible(ui, r, files_focus(view, kind));
    return enabled && r.clicked;
}

// A single-line field under its label, at most `limit` characters, off
// while a job runs.
void files_text_field(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind, std::string caption,
                      std::string& text, std::size_t limit, bool idle) {
    // The label is drawn first because the field's accessible node needs its id for labelled_by.
    const ui::Response label = files_label(ui, std::move(caption));
    const bool was = ui.enabled();
    if (!idle) ui.set_enabled(false);
    ui::StringBuffer buffer(text);
    ui::TextEdit edit = ui::TextEdit::singleline(buffer);
    edit.char_limit = limit;
    const ui::Response r = std::move(edit).ui(ui);
    ui.set_enabled(was);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.labelled_by = {label.id}; });
    keep_focus_visible(ui, r, files_focus(view, kind));
}

// A row laid out left to right, advancing the parent past it.
template <class Draw>
void files_row(ui::Ui& parent, std::string_view key, Draw&& draw) {
    // The key is joined to the parent's id, so two parents may use the same key, but two rows
    // under one parent need different keys.
    ui::UiOptions options;
    options.id = ui::Id::with(parent.id(), ui::Id::from_text(key));
    options.layout = ui::UiLayout{false, true};
    ui::Ui row = parent.new_child(options);
    draw(row);
    // Drawing in the child does not move the parent's cursor. The size is known only once `draw`
    // has run, and without this reserve the next widget would land on top of the row.
    parent.reserve(row.min_rect().size());
}

// A header button that opens and closes the body below it; the open mark
// is kept under the child "open" of the header's id, the body's region is
// its child "body". Closed at first.
template <class Body>
void files_disclosure(ui::Ui& ui, std::string_view title, Body&& body) {
    // All ids come from the title under the parent's id. A changed title therefore starts closed
    // again, and two sections of one parent must not share a title.
    const ui::Id id = ui::Id::with(ui.id(), ui::Id::from_text(title));
    const ui::Id open_key = ui::Id::child_str(id, "open");
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    ui::Button header{ui::WidgetText(std::string(title))};
    // With an id of its own the header stays the same widget when controls above it come and go,
    // as Cancel does while a job runs.
    header.id = ui::Id::child_str(id, "button");
    header.selected = open;
    const ui::Response r = std::move(header).ui(ui);
    // The node reports the state the header was drawn with; a click in this frame shows in
    // `expanded` on the next one.
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        n.label = std::string(title);
        n.expanded = open;
    });
    // The flip is stored and also used at once, so the body appears or goes in the frame of the
    // click.
    if (r.clicked) {
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    if (!open) return;
    ui::UiOptions options;
    options.id = ui::Id::child_str(id, "body");
    // The body's height is unknown before it is drawn, so it gets 100000 units of room. Afterwards
    // the parent moves on by the height really used: a body 240 high takes 240.
    options.max_rect = ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), 100000.0f});
    ui::Ui inner = ui.new_child(options);
    body(inner);
    (void)ui.allocate_exact_size({ui.available_width(), inner.min_rect().height()}, ui::Sense::hover());
}

// The scheme files of the game data a kind reads: files (not folders) whose
// names end in ".opt" or ".wep", letters in any case, in index order.
std::vector<std::string_view> supplied_scheme_paths(const assets::NativeDirectory& data, std::uint8_t kind) {
    const std::string_view extension = kind == 1 ? ".wep" : ".opt";
    // The result holds views, not copies, so it must not outlive the directory's entries.
    std::vector<std::string_view> out;
    for (const auto& [key, entry] : data.entries()) {
        // With kind 1, "ARMS.WEP" is taken, while "arms.opt" and a folder named "old.wep" are
        // passed over.
        if (!entry.is_directory() && base::ends_with_ignoring_ascii_case(entry.text, extension))
            out.push_back(entry.text);
    }
    return out;
}

// A read of a game-data scheme file started, with the notice that says so;
// the worker's refusal otherwise.
void start_scheme_file_read(const SchemeFilesView& view, std::uint8_t kind, std::string path,
                            std::string_view started_text) {
    // Without game data or a read callback nothing starts and the notice stays as it was.
    if (!view.game_data || !view.editor.read_supplied) return;
    // The answer has two layers. An empty one leaves the notice alone; a filled one holds either
    // success, which shows `started_text`, or an error, which is shown instead. Success means only
    // that the read began.
    const auto started = view.editor.read_supplied(files_editor_kind(kind), std::move(path));
    if (!started) return;
    view.storage.schemes.notice = *started ? std::string(started_text) : started->error();
}

// Undo and Redo, the editor's rows, the diagnostic line and Apply.
void scheme_editor_area(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind, bool idle) {
    // The editor of this kind must exist, since the lines below dereference it. Scheme_files_page
    // returns early when it does not.
    content::SchemeStorage& schemes = view.storage.schemes;
    const bool weapons = kind == 1;
    // Both histories are read before the row is drawn, so pressing Undo enables Redo from the next
    // frame on.
    const bool can_undo = weapons ? !schemes.weapons->undo_drafts().empty() : !schemes.options->undo_drafts().empty();
    const bool can_redo = weapons ? !schemes.weapons->redo_drafts().empty() : !schemes.options->redo_drafts().empty();
    files_row(ui, "history", [&](ui::Ui& row) {
        if (files_button(view, row, kind, "Undo", can_undo && idle))
            weapons ? schemes.weapons->undo() : schemes.options->undo();
        if (files_button(view, row, kind, "Redo", can_redo && idle))
            weapons ? schemes.weapons->redo() : schemes.options->redo();
    });
    if (weapons)
        raw_weapon_row_words(view.editor, ui);
    else
        raw_option_word_panel(view.editor, ui);
    // The diagnostic is asked for after Undo, Redo and the rows have run, so it describes the
    // draft as they left it.
    const std::optional<std::string> problem = weapons
                                                   ? (schemes.weapons ? schemes.weapons->diagnostic() : std::nullopt)
                                                   : (schemes.options ? schemes.options->diagnostic() : std::nullopt);
    if (problem)
        files_label(
            ui, fmt::format("Gameplay projection unavailable: {}. Complete editable bytes are retained.", *problem));
    // Apply comes last because it may leave the page. The status region is already drawn by then,
    // so a notice set here shows on the next frame. The button needs only an idle worker, not a
    // changed draft.
    if (files_button(view, ui, kind, weapons ? "Apply weapon changes" : "Apply option changes", idle))
        weapons ? apply_weapons(view.editor) : apply_options(view.editor);
}

}  // namespace

// This also works with no editor open: Save and Export are then off, while Reload, Import and the
// preset lists can still bring a scheme in. The copy name is one string shared by both kinds.
void scheme_user_copy_section(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind) {
    content::SchemeStorage& schemes = view.storage.schemes;
    const SchemeKind scheme_kind = files_kind(kind);
    // The state is read once, so every control of this section sees the same answer even after an
    // action further down has started a job.
    const bool idle = files_idle(view);
    const bool has_editor = files_has_editor(view, kind);
    files_label(ui, "User copies use the application storage folder. Names cannot contain paths.");
    files_text_field(view, ui, kind, "Scheme user-copy name", schemes.scheme_copy_name, kUserCopyNameLimit, idle);

    // At most one of the four a frame; saves replace a copy of the same
    // kind and name without asking.
    enum class Action : std::uint8_t { None, Reload, Save, Export, Import };
    // The buttons only record a choice. The job starts after the row is finished, so starting it
    // cannot change what the row draws.
    Action action = Action::None;
    files_row(ui, "user-copy-actions", [&](ui::Ui& row) {
        if (files_button(view, row, kind, "Reload saved scheme library", idle)) action = Action::Reload;
        // The button call must stand before the test of `action`. The other way round, a press on
        // Reload would skip drawing Save for that frame.
        if (files_button(view, row, kind, "Save user scheme copy", idle && has_editor) && action == Action::None)
            action = Action::Save;
        if (files_button(view, row, kind, "Export legacy user copy", idle && has_editor) && action == Action::None)
            action = Action::Export;
        if (files_button(view, row, kind, "Import legacy user copy", idle) && action == Action::None)
            action = Action::Import;
    });
    switch (action) {
        case Action::Reload: content::start_scheme_library_load(view.storage); break;
        case Action::Save: content::start_scheme_save(view.storage, scheme_kind, false); break;
        case Action::Export: content::start_scheme_save(view.storage, scheme_kind, true); break;
        case Action::Import:
            content::start_legacy_user_load(view.storage, scheme_kind, schemes.scheme_copy_name);
            break;
        case Action::None: break;
    }
    // Cancel is drawn only while a job runs. As `idle` dates from the start of the section, a job
    // started just above gets its Cancel button on the next frame.
    if (!idle && files_button(view, ui, kind, "Cancel scheme operation", true) && view.editor.cancel_job)
        view.editor.cancel_job();

    // These pointers lead into the library's own list and hold only until that list changes, so
    // they are gathered anew each frame. With no library loaded the section is still drawn, but
    // empty.
    std::vector<const content::SchemeCopy*> copies;
    if (schemes.library)
        for (const content::SchemeCopy& copy : schemes.library->copies)
            if (copy.kind == scheme_kind) copies.push_back(&copy);
    files_disclosure(ui, "Saved user presets", [&](ui::Ui& body) {
        const content::SchemeCopy* chosen = nullptr;
        // The choice is carried out after the loop, so every button is drawn first. These buttons
        // do not require an unchanged draft, unlike the supplied files below.
        for (const content::SchemeCopy* copy : copies)
            if (files_button(view, body, kind, "Use preset " + copy->name, idle)) chosen = copy;
        if (!chosen) return;
        const std::vector<std::uint8_t> bytes = chosen->payload;  // the library may change under the preset
        auto done = apply_supplied_preset(schemes, files_editor_kind(kind), bytes);
        schemes.notice = done ? std::string("Preset loaded as an undoable complete draft.") : std::move(done.error());
    });

    if (!view.game_data) return;
    const std::vector<std::string_view> supplied = supplied_scheme_paths(*view.game_data, kind);
    // Reading a supplied file is offered only while the draft has no changes. This is asked after
    // the saved presets were handled, so a preset used in this frame is already counted.
    const bool clean = !content::scheme_draft_changed(schemes, scheme_kind);
    files_disclosure(ui, "Supplied scheme presets", [&](ui::Ui& body) {
        std::optional<std::string_view> chosen;
        for (const std::string_view path : supplied)
            if (files_button(view, body, kind, std::string(path), idle && clean)) chosen = path;
        // The chosen view borrows from the directory, so the read is given a string of its own.
        if (chosen) start_scheme_file_read(view, kind, std::string(*chosen), "Loading supplied preset…");
    });
}

// Draws the file loader, the user copies, the status line and then the editor. The status follows
// the first two so that a notice they set shows in the same frame.
void scheme_files_page(const SchemeFilesView& view, ui::Ui& ui, std::uint8_t kind) {
    content::SchemeStorage& schemes = view.storage.schemes;
    const bool weapons = kind == 1;
    const bool idle = files_idle(view);
    // An operation whose job ended unseen is dropped, and the notice says
    // what was kept.
    (void)content::drop_stale_scheme_operation(schemes, idle);

    files_label(ui, weapons ? "Weapon schemes" : "Options schemes");
    files_label(ui,
                "Edit complete user copies. Original files remain read-only. Editable settings do not imply "
                "implemented weapon gameplay.");
    // Each kind has its own filename, so typing one leaves the other page's name alone.
    std::string& file_name = weapons ? view.weapon_file_name : view.option_file_name;
    files_text_field(view, ui, kind, weapons ? "Weapon scheme filename" : "Option scheme filename", file_name,
                     kSchemeFileNameLimit, idle);
    const bool clean = !content::scheme_draft_changed(schemes, files_kind(kind));
    // The button is drawn even without game data, but off. A changed draft also turns it off, so a
    // load cannot be started over pending edits.
    if (files_button(view, ui, kind, weapons ? "Load weapon scheme" : "Load option scheme",
                     view.game_data && idle && clean))
        start_scheme_file_read(view, kind, file_name, "Loading complete legacy scheme…");

    scheme_user_copy_section(view, ui, kind);

    {
        // The region is drawn every frame under a fixed id, even with an empty notice, so
        // assistive tools follow one lasting node. Polite waits for a pause in speech, and atomic
        // has the whole notice read, not just the changed part.
        ui::Ui status = ui::child_region(ui, ui::Id::from_text("scheme-operation-status"));
        const ui::Response r = files_label(status, schemes.notice);
        status.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
            node.value = schemes.notice;
            node.live = ui::Live::Polite;
            node.live_atomic = true;
        });
        ui.reserve(status.min_rect().size());
    }

    if (!files_has_editor(view, kind)) {
        // Only options can start from built-in defaults; a weapon editor has to come from a file
        // or a user copy.
        if (!weapons && files_button(view, ui, kind, "New frontend default options", idle)) {
            // Either step refused: no editor, and the notice stays.
            if (auto defaults = formats::ImportedOptions::frontend_defaults())
                if (auto editor = content::OptionEditor::from_bytes(defaults->bytes()))
                    schemes.options = std::move(*editor);
        }
        // The question is asked again because the button above may just have made an editor, which
        // is then drawn in this same frame.
        if (!files_has_editor(view, kind)) {
            files_label(ui, "Choose a checked supplied scheme or a saved user copy.");
            return;
        }
    }
    scheme_editor_area(view, ui, kind, idle);
}

}  // namespace kx::client::scheme_editor
