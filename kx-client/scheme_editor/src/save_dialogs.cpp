// The scheme dialogs over the original-look scheme window, drawn in their
// stacking order: the save-as dialog, the reserved-name message above it,
// the delete confirmation and the replace confirmation.
#include "kx/client/scheme_editor/save_dialogs.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/open_scheme_dialog.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::scheme_editor {

namespace {

using shell::EditorKind;
using Kind = content::SchemeOperation::Kind;
using frontend::DialogUnits;

// Cue number passed to the frontend callback when the save-as dialog is confirmed.
constexpr std::uint8_t kConfirmCue = 0;
constexpr std::uint8_t kReservedCue = 15;
constexpr std::uint16_t kReservedName = 99;
constexpr std::string_view kNameHint =
    "Enter a scheme name of one to twenty characters. Longer names can be saved in Scheme files and tools.";

// Takes the text from the menu's string table, with the built-in wording for an id that has none.
std::string text_or(const SchemeEditorView& view, std::uint16_t id, std::string_view fallback) {
    return view.menu.frontend_string(id).value_or(std::string(fallback));
}

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. For "é",
// bytes C3 A9, C3 counts and A9 does not, giving 1 where size() would give 2.
std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Switches the row off around this one button and restores it afterwards, so the buttons that
// follow keep their own state.
ui::Response dialog_push_button(ui::Ui& row, ui::Id id, std::string_view caption, bool enabled) {
    const bool was_enabled = row.enabled();
    if (!enabled) row.set_enabled(false);
    ui::Button b{ui::WidgetText(caption)};
    b.id = id;
    const ui::Response r = std::move(b).ui(row);
    row.set_enabled(was_enabled);
    frontend::paint_original_focus_frame(row, r, ui::Color32::kBlack, true);
    return r;
}

ui::Ui button_row(ui::Ui& body) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return body.new_child(options);
}

bool editor_exists(const SchemeEditorView& view, EditorKind kind) {
    return kind == EditorKind::Weapons ? view.schemes.weapons.has_value() : view.schemes.options.has_value();
}

// What Cancel, Escape or the router's Back do to the save-as dialog.
void cancel_save_as(const SchemeEditorView& view) {
    view.schemes.save_waiting_for_library.reset();
    // Just a library load is abandoned here; any other pending operation keeps running. The record
    // is cleared first, then the worker's job is cancelled if it is still busy and a cancel
    // callback exists.
    if (view.schemes.pending.kind == Kind::LibraryLoad) {
        view.schemes.pending = {};
        if (!view.worker_idle() && view.cancel_job) view.cancel_job();
    }
    view.schemes.pending_replace.reset();
    view.page.save_as_open = false;
    // The preset row picks this up on a later pass, once its window is enabled and the worker
    // idle.
    view.page.focus_save_as = true;
}

// Returns nothing when the bundle, its dialogs or this id is absent; the layout then works from
// the fallback size.
std::optional<frontend_menu::DialogTemplate> dialog_template(const SchemeEditorView& view, std::uint16_t id) {
    if (!view.menu.bundle || !view.menu.bundle->dialogs) return std::nullopt;
    const auto it = view.menu.bundle->dialogs->find(id);
    if (it == view.menu.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// The dialog body laid out from an original template: its size reserved,
// its font installed.
frontend::Layout template_layout(const SchemeEditorView& view, ui::Ui& body, std::uint16_t id, DialogUnits fallback) {
    // The fonts must be set from the layout just built, since a missing template means no template
    // font either.
    frontend::Layout layout(dialog_template(view, id), fallback.width, fallback.height, body);
    frontend::original_template_fonts(body, layout.dialog() ? layout.dialog()->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(body);
    return layout;
}

// The rectangle of the whole dialog in points, from the template's size or, without one, from the
// fallback. Width and height are read as signed 16-bit numbers before the conversion from dialog
// units.
ui::Rect template_body(const frontend::Layout& layout, DialogUnits fallback) {
    const std::int32_t width =
        layout.dialog() ? static_cast<std::int16_t>(layout.dialog()->rect.width) : fallback.width;
    const std::int32_t height =
        layout.dialog() ? static_cast<std::int16_t>(layout.dialog()->rect.height) : fallback.height;
    return ui::Rect::from_min_size(layout.origin(), {static_cast<float>(frontend::dialog_units_to_points_x(width)),
                                                     static_cast<float>(frontend::dialog_units_to_points_y(height))});
}

// Places a button on a template control. It is registered with the layout just when enabled, so a
// disabled one is not among the controls the layout knows.
ui::Response template_button(ui::Ui& body, const frontend::Layout& layout, ui::Id id, std::uint32_t control,
                             DialogUnits fallback, std::string caption, bool enabled) {
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(body);
    spec.enabled = enabled;
    spec.rect = frontend::dialog_control_rect(layout, control, fallback);
    spec.caption = std::move(caption);
    const ui::Response r = frontend::frontend_ui::caption_button(body, id, spec);
    if (enabled) layout.register_control(control, r);
    return r;
}

// Save as (template 194).
constexpr DialogUnits kSaveAsSize{0, 0, 233, 47};
// The rectangles below are x, y, width and height in dialog units, passed along as fallbacks for
// the template's controls.
constexpr DialogUnits kSaveAsCaption{7, 8, 120, 8};
constexpr DialogUnits kSaveAsName{7, 24, 75, 14};
constexpr DialogUnits kSaveAsOk{134, 7, 92, 14};
constexpr DialogUnits kSaveAsCancel{134, 24, 92, 14};
constexpr std::uint32_t kNameControl = 2245;

// Edits the stored copy name in place, so the text outlives the frame and the OK step reads it
// from the same string.
ui::Response name_field(const SchemeEditorView& view, ui::Ui& body, const frontend::Layout& layout, bool enabled) {
    std::string& name = view.schemes.scheme_copy_name;
    // Kept because the edit below changes the string directly, and the widget information needs
    // both the old and the new text.
    const std::string before = name;
    ui::UiOptions options;
    options.max_rect = frontend::dialog_control_rect(layout, kNameControl, kSaveAsName);
    ui::Ui cell = body.new_child(options);
    if (!enabled) cell.set_enabled(false);
    ui::StringBuffer buffer(name);
    ui::TextEdit edit(buffer);
    edit.id = ui::Id::from_str_index("dialog-template-control", kNameControl);
    edit.desired_width = options.max_rect->width();
    // The same limit that the dialog checks before it allows a save.
    edit.char_limit = kSaveAsNameLimit;
    const ui::Response r = std::move(edit).ui(cell);
    cell.ctx().register_widget(r.id, r.rect, ui::WidgetInfo::text_edit("Scheme user-copy name", enabled, before, name));
    frontend::paint_original_focus_frame(cell, r, ui::Color32::kBlack, true);
    if (enabled) layout.register_control(kNameControl, r);
    return r;
}

// Draws the save-as dialog and starts a save on OK or Enter. The covered flag means another dialog
// lies on top: this one then leaves the focus alone and ignores being dismissed, so a dismissal
// meant for the upper dialog does not close both.
void save_as_dialog(const SchemeEditorView& view, ui::Ui& root, EditorKind kind, bool covered) {
    const ui::Id modal = ui::Id::from_text("original-scheme-save-as-dialog");
    bool cancelled = false;
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        const frontend::Layout layout = template_layout(view, body, 194, kSaveAsSize);
        (void)frontend::sized_label(body, frontend::dialog_control_rect(layout, 1268, kSaveAsCaption),
                                    text_or(view, 197, "Save as"));
        const ui::Response field = name_field(view, body, layout, view.worker_idle());
        // Measured after the name field has run, so a character typed in this frame already
        // counts.
        const std::size_t length = characters(view.schemes.scheme_copy_name);
        const bool name_fits = length >= 1 && length <= kSaveAsNameLimit;
        // A save needs a fitting name, an idle worker and an open editor of this kind to take the
        // bytes from.
        const bool can_save = name_fits && view.worker_idle() && editor_exists(view, kind);
        const ui::Response ok = template_button(body, layout, ui::Id::child_str(modal, "confirm-scheme-save-as"), 1,
                                                kSaveAsOk, text_or(view, 743, "Save user scheme"), can_save);
        const ui::Response cancel = template_button(body, layout, ui::Id::child_str(modal, "cancel-scheme-save-as"), 2,
                                                    kSaveAsCancel, text_or(view, 19, "Cancel save"), true);
        if (!name_fits) ui::Label(ui::WidgetText(std::string(kNameHint))).ui(body);
        ui::Label(ui::WidgetText(view.schemes.notice)).ui(body);
        if (!covered) frontend::restore_remembered_focus(body, field);
        layout.finish(body);

        // Enter confirms just when control 1 is the template's default button; without a template
        // OK is taken as the default.
        const bool ok_is_default = !layout.dialog() || layout.dialog()->default_button() == 1u;
        bool enter = false;
        if (field.has_focus() && can_save && ok_is_default)
            body.ctx().with_input([&](ui::InputState& i) { enter = i.count_and_consume_key({}, ui::Key::Enter) > 0; });
        // Comes before the reserved-name test, so the confirm cue is asked for even when the name
        // is then refused.
        if ((frontend::response_is_held(body, ok) || enter) && view.frontend_cue) view.frontend_cue(kConfirmCue);
        if (ok.clicked || enter) {
            // This return leaves the lambda alone. The cancelled flag stays false and the dialog
            // remains open beneath the reserved-name message.
            if (scheme_name_reserved(view, kind)) return;
            if (auto asked = view.request_save(kind); !asked) view.schemes.notice = std::move(asked.error());
        }
        cancelled = cancel.clicked;
    });
    // Cancel counts even when the dialog is covered; a plain dismissal does not.
    if (cancelled || (dismissed && !covered)) cancel_save_as(view);
}

// Scheme name unavailable (template 222), over the image 290 when loaded.
constexpr DialogUnits kReservedSize{0, 0, 225, 82};
constexpr DialogUnits kReservedText{6, 1, 213, 78};
constexpr DialogUnits kReservedOk{149, 65, 70, 14};
constexpr std::uint16_t kReservedImage = 290;

// Shown while scheme_name_cue_played is set. The flag serves both as "the cue has sounded" and
// "the message is up", so clearing it at the end closes the message and lets the cue sound again
// at the next refusal.
void reserved_message(const SchemeEditorView& view, ui::Ui& root) {
    const ui::Id modal = ui::Id::from_text("original-scheme-reserved-message");
    bool closed = false;
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::Label(ui::WidgetText(text_or(view, 156, "Scheme name unavailable"))).ui(body);
        const frontend::Layout layout = template_layout(view, body, 222, kReservedSize);
        // The picture is painted before the text and button so that they lie on top of it. Without
        // the image the message still works.
        if (const auto image = view.menu.menu_images.find(kReservedImage); image != view.menu.menu_images.end())
            body.painter().image(image->second.id(), template_body(layout, kReservedSize), {{0, 0}, {1, 1}},
                                 ui::Color32::kWhite);
        (void)frontend::sized_label(body, frontend::dialog_control_rect(layout, 1220, kReservedText),
                                    text_or(view, 157, "Choose a different name for the saved user scheme."));
        const ui::Response ok = template_button(body, layout, ui::Id::child_str(modal, "original222-ok"), 1,
                                                kReservedOk, text_or(view, 743, "OK"), true);
        frontend::restore_remembered_focus(body, ok);
        layout.finish(body);
        closed = ok.clicked;
    });
    if (closed || dismissed) view.schemes.scheme_name_cue_played = false;
}

// Needs a pending name, which scheme_save_as_page checks before calling.
void delete_confirmation(const SchemeEditorView& view, ui::Ui& root, EditorKind kind) {
    const ui::Id modal = ui::Id::from_text("original-scheme-delete-choice");
    // Copied out, so the name used for the question and the deletion does not depend on the page
    // state during the frame.
    const std::string name = *view.page.pending_scheme_delete;
    bool remove = false;
    bool keep = false;
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::Label(ui::WidgetText(fmt::format("Delete saved user scheme {}?", name))).ui(body);
        ui::Ui row = button_row(body);
        remove = dialog_push_button(row, ui::Id::child_str(modal, "delete"), "Delete saved scheme", true).clicked;
        const ui::Response kept = dialog_push_button(row, ui::Id::child_str(modal, "keep"), "Keep scheme", true);
        // The focus starts on the button that keeps the scheme, not on the one that deletes it.
        frontend::restore_remembered_focus(row, kept);
        keep = kept.clicked;
        body.reserve(row.min_rect().size());
    });
    // Clicking starts the deletion through the callback. A failure to start goes to the notice,
    // and the question closes either way.
    if (remove) {
        if (auto started = view.delete_copy(kind, name))
            view.schemes.notice = "Saving the updated user scheme library…";
        else
            view.schemes.notice = std::move(started.error());
    }
    if (remove || keep || dismissed) {
        view.page.pending_scheme_delete.reset();
        // Asks for the focus on the Delete button; if no copy is shown by then, the preset row
        // hands it on to the scheme tools button.
        view.page.focus_delete = true;
    }
}

// Needs a pending replacement, as the name is read from it straight away. The current notice
// becomes the description of the question for assistive tools.
void replace_confirmation(const SchemeEditorView& view, ui::Ui& root, bool tools_open) {
    const ui::Id modal = ui::Id::from_text("original-scheme-overwrite");
    const std::string name = view.schemes.pending_replace->name;
    bool replace = false;
    bool keep = false;
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        const ui::Response question =
            ui::Label(ui::WidgetText(fmt::format("Replace saved user scheme {}?", name))).ui(body);
        body.ctx().edit_accessible_node(question.id,
                                        [&](ui::AccessNode& node) { node.description = view.schemes.notice; });
        ui::Ui row = button_row(body);
        replace = dialog_push_button(row, ui::Id::child_str(modal, "replace"), "Replace saved user scheme",
                                     view.worker_idle())
                      .clicked;
        const ui::Response kept =
            dialog_push_button(row, ui::Id::child_str(modal, "keep"), "Keep existing user scheme", true);
        frontend::restore_remembered_focus(row, kept);
        keep = kept.clicked;
        body.reserve(row.min_rect().size());
    });
    if (replace && view.schemes.pending_replace) {
        // The request is taken out of the shared state before confirm_save runs. The callback
        // therefore finds that slot empty, and a new request it may place there survives, because
        // the reset below skips the replace case.
        const content::SchemeSaveRequest request = *std::exchange(view.schemes.pending_replace, std::nullopt);
        if (auto confirmed = view.confirm_save(request); !confirmed) view.schemes.notice = std::move(confirmed.error());
    }
    if (keep || (dismissed && !replace)) view.schemes.pending_replace.reset();
    // The focus goes to the Save as button unless the tools window is open, since that window is
    // then still on top of the row.
    if (replace || keep || dismissed) view.page.focus_save_as = !tools_open;
}

void close_tools(const SchemeEditorView& view) {
    view.page.scheme_tools_open = false;
    view.page.focus_scheme_tools = true;
}

// The scheme files and tools window: its content scrolls inside the box.
void tools_window(const SchemeEditorView& view, ui::Ui& root, EditorKind kind, bool covered) {
    // The file dialog reports through its return value that the user wants to go back; this or an
    // uncovered dismissal closes the window.
    const ui::Id modal = ui::Id::from_text("original-scheme-tools");
    bool returned = false;
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::ScrollAreaOptions scroll;
        // Keeps the scroll height positive when the body has no room left: an available height of
        // -5 becomes 1.
        scroll.max_height = std::max(body.available_height(), 1.0f);
        ui::ScrollArea(scroll).show(body,
                                    [&](ui::Ui& content) { returned = open_scheme_file_dialog(view, content, kind); });
    });
    if (returned || (dismissed && !covered)) close_tools(view);
}

}  // namespace

// Tells whether the typed weapon name is the reserved one, ignoring ASCII case, and if so raises
// the message by setting the flag. Options names are not checked, and without a reserved string in
// the menu every name passes.
bool scheme_name_reserved(const SchemeEditorView& view, EditorKind kind) {
    if (kind != EditorKind::Weapons) return false;
    const auto reserved = view.menu.frontend_string(kReservedName);
    if (!reserved || base::ascii_lower(*reserved) != base::ascii_lower(view.schemes.scheme_copy_name)) return false;
    // The exchange returns the flag's old value, so the cue sounds once per message. On the first
    // refusal the old value is false and the cue plays; a repeat while the message is up finds
    // true and stays silent, yet still returns true.
    const bool armed = !std::exchange(view.schemes.scheme_name_cue_played, true);
    if (armed && view.frontend_cue) view.frontend_cue(kReservedCue);
    return true;
}

// Draws the open dialogs from bottom to top, each told whether something above covers it. The
// order of the calls is the stacking order.
void scheme_save_as_page(const SchemeEditorView& view, ui::Ui& root, EditorKind kind) {
    // Draws nothing unless this kind's editor is the one shown, so the state shared by both pages
    // is not drawn twice.
    if (!view.shown_editor || view.shown_editor() != kind) return;
    // Read before the dialog runs, so a name refused during this frame covers the save-as dialog
    // from the next frame on.
    const bool reserved_shown = view.schemes.scheme_name_cue_played && kind == EditorKind::Weapons;
    if (view.page.save_as_open)
        save_as_dialog(view, root, kind, reserved_shown || view.schemes.pending_replace.has_value());
    // Tested again, because save_as_dialog may just have set it. If the message has no weapons
    // save-as dialog to lie on, the stale flag is cleared.
    if (view.schemes.scheme_name_cue_played) {
        if (kind == EditorKind::Weapons && view.page.save_as_open)
            reserved_message(view, root);
        else
            view.schemes.scheme_name_cue_played = false;
    }
    if (view.page.scheme_tools_open)
        tools_window(view, root, kind, view.page.pending_scheme_delete || view.schemes.pending_replace);
    // Tested after the tools window, so a question raised in there during this frame appears at
    // once.
    if (view.page.pending_scheme_delete) delete_confirmation(view, root, kind);
    if (view.schemes.pending_replace) replace_confirmation(view, root, view.page.scheme_tools_open);
}

// Closes one layer per call and returns true, or returns false when no dialog was open. With a
// delete question over the tools window, the first call drops the question and the second closes
// the tools.
bool scheme_dialogs_escape(const SchemeEditorView& view) {
    if (view.schemes.scheme_name_cue_played && view.page.save_as_open) {
        view.schemes.scheme_name_cue_played = false;
        return true;
    }
    // Dropping the replacement leaves the dialog beneath open; the focus follows the same rule as
    // in replace_confirmation.
    if (view.schemes.pending_replace) {
        view.schemes.pending_replace.reset();
        view.page.focus_save_as = !view.page.scheme_tools_open;
        return true;
    }
    if (view.page.pending_scheme_delete) {
        view.page.pending_scheme_delete.reset();
        view.page.focus_delete = true;
        return true;
    }
    // Reached just when nothing tested above is open, so the full cancel, including a waiting
    // library load, applies to the save-as dialog itself.
    if (view.page.save_as_open) {
        cancel_save_as(view);
        return true;
    }
    if (view.page.scheme_tools_open) {
        close_tools(view);
        return true;
    }
    return false;
}

}  // namespace kx::client::scheme_editor
