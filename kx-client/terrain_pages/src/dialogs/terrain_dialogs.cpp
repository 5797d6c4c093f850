// The two text-entry dialogs are one design over their templates; Enter in
// the field acts on the template's default button. A refusal (Cancel, Enter
// on a default Cancel, Escape or a click outside) counts only where the
// template offers a Cancel. The confirmation's message comes from the data
// folder: it is walked once for "%%" and its first "%s" and never used as a
// format.
#include "kx/client/terrain_pages/dialogs/terrain_dialogs.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_pages/dialogs/modal_frame.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::terrain_pages {

namespace {

using frontend::DialogUnits;
using frontend_menu::DialogTemplate;

// Both text dialogs share this limit: it goes to the field as its character limit, so it bounds
// landscape codes as well as terrain names.
constexpr std::uint64_t kDialogTextLimit = 32;
constexpr float kTitleSize = 22.0f;
// In this code the accept cue goes with a confirmed landscape code, the delete cue with a
// confirmed deletion, the cancel cue with a refused text dialog, and the drop cue with a
// confirmation answered by No, Escape or a click outside.
constexpr std::uint8_t kAcceptCue = 0;
constexpr std::uint8_t kDeleteCue = 20;
constexpr std::uint8_t kCancelCue = 21;
constexpr std::uint8_t kDropCue = 25;

// Everything in which the two text-entry dialogs differ. Numbers name a template, its controls or
// its strings; the texts and rectangles beside them stand in when the menu bundle has no such
// entry, so a dialog can be drawn without a template.
struct TextDialog {
    std::string_view id;
    std::uint16_t dialog;
    std::uint16_t title_string;
    std::string_view title;
    std::uint16_t prompt_string;
    std::string_view prompt;
    std::uint32_t field_control;
    std::string_view field_id;
    DialogUnits field_fallback;
    std::string_view field_name;
    // Has no built-in text beside it: when the bundle lacks this string, the field's accessible
    // description is left as it is.
    std::uint16_t field_description;
    std::string_view ok_id;
    DialogUnits ok_fallback;
    std::string_view cancel_id;
    DialogUnits cancel_fallback;
    // Takes effect only in a frame in which focus was asked for, so a draft is selected on such a
    // request and not while the user is typing.
    bool select_all;
    bool default_focus;
};

// Accept is on the left and Cancel on the right here, the reverse of the save dialog. Cancel ends
// at 113 + 66 = 179, which leaves the same 7 units at the right of a 186-unit dialog as OK has at
// the left.
constexpr TextDialog kCodeDialog{"original-terrain-code140",
                                 140,
                                 704,
                                 "Landscape code",
                                 745,
                                 "Enter a landscape code",
                                 1056,
                                 "terrain-code-draft",
                                 {7, 17, 172, 12},
                                 "Landscape code draft",
                                 629,
                                 "terrain-code-ok",
                                 {7, 34, 66, 14},
                                 "terrain-code-cancel",
                                 {113, 34, 66, 14},
                                 true,
                                 false};
constexpr TextDialog kSaveDialog{"original-terrain-name139",
                                 139,
                                 703,
                                 "Save named terrain as",
                                 742,
                                 "Enter a terrain name",
                                 1014,
                                 "terrain-save-draft",
                                 {31, 17, 123, 12},
                                 "Terrain save name",
                                 626,
                                 "terrain-name-ok",
                                 {109, 34, 70, 14},
                                 "terrain-name-cancel",
                                 {7, 34, 70, 14},
                                 false,
                                 true};
// Sizes in dialog units for a missing template. The fallback rectangles of the dialogs are laid
// out for them, so a change here has to go together with those.
constexpr std::int32_t kTextDialogWidth = 186;
constexpr std::int32_t kTextDialogHeight = 55;
constexpr std::int32_t kAttentionWidth = 226;
constexpr std::int32_t kAttentionHeight = 86;

// Without a template the built-in layout has a Cancel, so the answer is yes; a template that was
// found decides for itself. The same test enables the button, admits a refusal and lets Escape
// close the dialog, which keeps the three in agreement.
bool cancel_offered(const std::optional<DialogTemplate>& dialog) {
    return !dialog || dialog->cancel_button().has_value();
}

// The default button: control 1 without a template, none when the template has none.
std::uint32_t default_button_of(const std::optional<DialogTemplate>& dialog) {
    // A template without a default button gives 0, which matches neither OK (1) nor Cancel (2), so
    // Enter in the field then does nothing.
    return dialog ? dialog->default_button().value_or(0) : 1;
}

// An absent or empty text leaves the node's description untouched instead of clearing it.
void describe(const ui::Context& ctx, const ui::Response& r, std::optional<std::string> text) {
    if (!text || text->empty()) return;
    ctx.edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.description = std::move(*text); });
}

// None leaves the dialog open for another frame; the callers close it by changing the panel's
// state, since the drawing function closes nothing itself.
enum class Answer : std::uint8_t { None, Accept, Refuse };

// Draws one frame of the dialog and reports what the user did in it. The text is edited in place,
// so the caller's draft follows each keystroke even without an answer, and `focus` is a request
// that is used up here.
Answer text_entry_dialog(const ui::Context& ctx, const frontend::MenuPanel& menu, const TextDialog& d,
                         std::string& text, bool& focus, bool ok_enabled, std::string_view description) {
    const std::optional<DialogTemplate> dialog = frontend_dialog(menu, d.dialog);
    bool ok = false;
    bool cancel = false;
    bool enter = false;
    const bool dismissed = original_modal_frame(ctx, ui::Id::from_text(d.id), [&](ui::Ui& ui) {
        const ui::Response title = ui::Label(ui::WidgetText(frontend_string_or(menu, d.title_string, d.title))).ui(ui);
        // The description is the last refusal's message, which reaches the screen reader through
        // the title; with no refusal it is empty and changes nothing.
        describe(ctx, title, std::string(description));
        frontend::original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
        const frontend::Layout layout(dialog, kTextDialogWidth, kTextDialogHeight, ui);
        (void)frontend::frontend_ui::default_font_label_owned(
            ui, frontend::dialog_control_rect(layout, 1015, {7, 7, 172, 8}),
            frontend_string_or(menu, d.prompt_string, d.prompt));

        const ui::Rect field_rect = frontend::dialog_control_rect(layout, d.field_control, d.field_fallback);
        ui::Ui field = ui::child_region(ui, ui::Id::with(ui.id(), d.field_id), field_rect);
        const ui::Id field_id = ui::Id::from_text(d.field_id);
        // The request is cleared as it is read, so focus is taken for one frame. Left set, it
        // would pull focus back to the field in every frame and the buttons could not be reached
        // by keyboard.
        const bool take_focus = std::exchange(focus, false);
        if (take_focus && d.select_all) ui::TextEdit::select_all(ctx, field_id);
        // Copied before the editor runs, because the editor changes `text` itself and the widget
        // report below needs both the old and the new value.
        const std::string before = text;
        ui::StringBuffer buffer(text);
        ui::TextEdit edit = ui::TextEdit::singleline(buffer);
        edit.id = field_id;
        edit.char_limit = kDialogTextLimit;
        edit.desired_width = field_rect.width();
        const ui::Response r = std::move(edit).ui(field);
        if (take_focus) r.request_focus();
        ctx.register_widget(r.id, r.rect, ui::WidgetInfo::text_edit(std::string(d.field_name), true, before, text));
        describe(ctx, r, menu.frontend_string(d.field_description));
        frontend::paint_original_focus_frame(field, r, ui::Color32::kBlack, true);
        if (d.default_focus) frontend::restore_remembered_focus(field, r);
        layout.register_control(d.field_control, r);
        // Enter counts only while the field has focus; on a focused button it is left for that
        // button. It is consumed before the buttons are drawn, so one press cannot act twice.
        if (r.has_focus())
            ctx.with_input([&](ui::InputState& input) {
                enter = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Enter) > 0;
            });

        const ui::Response ok_button =
            frontend::original_push_button(ui, frontend::dialog_control_rect(layout, 1, d.ok_fallback), d.ok_id,
                                           frontend_string_or(menu, 743, "OK"), ok_enabled, false);
        describe(ctx, ok_button, menu.frontend_string(627));
        layout.register_control(1, ok_button);
        const ui::Response cancel_button =
            frontend::original_push_button(ui, frontend::dialog_control_rect(layout, 2, d.cancel_fallback), d.cancel_id,
                                           frontend_string_or(menu, 744, "Cancel"), cancel_offered(dialog), false);
        describe(ctx, cancel_button, menu.frontend_string(628));
        layout.register_control(2, cancel_button);
        layout.finish(ui);
        ok = ok_button.clicked;
        cancel = cancel_button.clicked;
    });
    // OK is tested first, so it wins over a refusal in the same frame. With default button 1,
    // Enter accepts only while OK is enabled, else the result is None; with default button 2,
    // Enter refuses even if OK is enabled.
    const std::uint32_t default_button = default_button_of(dialog);
    if (ok || (enter && default_button == 1 && ok_enabled)) return Answer::Accept;
    const bool refused = cancel || (enter && default_button == 2) || dismissed;
    return refused && cancel_offered(dialog) ? Answer::Refuse : Answer::None;
}

// Dropping the draft is what closes the dialog. The code in use, `landscape_code_text`, was never
// touched by the typing, so it needs no restoring.
void refuse_code_dialog(const desktop::TerrainJobs& jobs) {
    desktop::TerrainPanel& t = jobs.terrain;
    t.code_dialog_draft.reset();
    t.code_dialog_error.clear();
    t.focus_code_button = true;
    jobs.request_frontend_cue(kCancelCue);
}

// Needs an open draft, as it is dereferenced at once. A code that does not parse keeps the draft
// and the dialog, stores the message and asks for focus, which also selects the whole text for
// retyping. An empty code skips the parsing and is accepted.
void accept_code_dialog(const desktop::TerrainJobs& jobs) {
    desktop::TerrainPanel& t = jobs.terrain;
    const std::string& text = *t.code_dialog_draft;
    if (!text.empty()) {
        const auto checked = t.code_dialog_profile == 3 ? terrain_editor::TerrainCodeProvenance::parse_windows1252(text)
                                                        : terrain_editor::TerrainCodeProvenance::parse_text(text);
        if (!checked) {
            t.code_dialog_error = checked.error();
            t.focus_code_field = true;
            return;
        }
    }
    // The draft is moved out before it is reset; `text` above refers to the same string and must
    // not be used from here on.
    t.landscape_code_text = std::move(*t.code_dialog_draft);
    t.code_dialog_draft.reset();
    // The dialog holds the profile as a plain number; limiting it to 3 keeps the cast within that
    // bound, so 5 would become 3.
    t.code_profile = static_cast<terrain_editor::TerrainCodeProfile>(std::min<std::uint8_t>(t.code_dialog_profile, 3));
    t.focus_code_button = true;
    // Text and profile are stored before this call, because it receives only `jobs` and two zeros
    // and has no other way to get the accepted code.
    desktop::start_terrain_generation(jobs, 0, 0);
    jobs.request_frontend_cue(kAcceptCue);
}

// The attention dialog over the save dialog is open while a refused name's
// message is held.
bool attention_open(const desktop::TerrainPanel& t) { return t.name_field_open && t.name_error.has_value(); }

// Clearing the message closes the attention dialog only. The save dialog under it stays open with
// the typed name, and its field gets focus again.
void close_attention(desktop::TerrainPanel& t) {
    t.name_error.reset();
    t.focus_name_field = true;
}

// Takes back one layer at a time: with the attention dialog open the first refusal closes just
// that, without a cue, and a second one closes the save dialog.
void refuse_save_dialog(const desktop::TerrainJobs& jobs) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (attention_open(t)) return close_attention(t);
    t.name_field_open = false;
    t.name_error.reset();
    t.focus_save_button = true;
    jobs.request_frontend_cue(kCancelCue);
}

void save_dialog(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx) {
    desktop::TerrainPanel& t = jobs.terrain;
    // Saving needs a current document, an idle worker and no pending terrain operation. Typing is
    // still possible while OK is disabled.
    const bool ok_enabled = t.pending.empty() && jobs.source_worker.idle() && t.editor.current.has_value();
    const Answer answer = text_entry_dialog(ctx, menu, kSaveDialog, t.name_entry, t.focus_name_field, ok_enabled,
                                            t.name_error.value_or(std::string()));
    if (answer == Answer::Refuse) return refuse_save_dialog(jobs);
    // While a refusal's message is showing, an accept from the dialog beneath it is ignored, so
    // the message has to be closed before the name is tried again.
    if (answer != Answer::Accept || attention_open(t)) return;
    desktop::prepare_named_terrain_entry(jobs);
    // The flag is read again after the call because the call may close the dialog. If it is still
    // set, the dialog stays with whatever message was stored.
    if (!t.name_field_open) {
        t.name_error.reset();
        t.focus_save_button = true;
    }
}

// Shows why a name was refused. OK, Escape and a click outside all mean the same here, as there is
// nothing to decline.
void attention_dialog(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx) {
    desktop::TerrainPanel& t = jobs.terrain;
    const std::optional<DialogTemplate> dialog = frontend_dialog(menu, 222);
    bool ok = false;
    const bool dismissed =
        original_modal_frame(ctx, ui::Id::from_text("original-terrain-name-attention222"), [&](ui::Ui& ui) {
            (void)ui::Label(
                ui::WidgetText(frontend_string_or(menu, 3533, "Terrain name unavailable")).with_size(kTitleSize))
                .ui(ui);
            frontend::original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
            const frontend::Layout layout(dialog, kAttentionWidth, kAttentionHeight, ui);
            // The background picture is stretched over the whole template, converted from dialog
            // units to points, or over 226 by 86 units without one. If the picture is absent, the
            // text and button are drawn on the plain frame.
            const std::int32_t w = dialog ? static_cast<std::int16_t>(dialog->rect.width) : kAttentionWidth;
            const std::int32_t h = dialog ? static_cast<std::int16_t>(dialog->rect.height) : kAttentionHeight;
            const ui::Rect area =
                ui::Rect::from_min_size(layout.origin(), {static_cast<float>(frontend::dialog_units_to_points_x(w)),
                                                          static_cast<float>(frontend::dialog_units_to_points_y(h))});
            if (const auto it = menu.menu_images.find(290); it != menu.menu_images.end())
                ui.painter().image(it->second.id(), area, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
            (void)frontend::frontend_ui::default_font_label_owned(
                ui, frontend::dialog_control_rect(layout, 1220, {6, 1, 213, 78}),
                frontend_string_or(menu, 507, t.name_error.value_or(std::string())));
            const ui::Response ok_button = frontend::original_push_button(
                ui, frontend::dialog_control_rect(layout, 1, {149, 65, 70, 14}), "terrain-attention222-ok",
                frontend_string_or(menu, 743, "OK"), true, false);
            frontend::restore_remembered_focus(ui, ok_button);
            layout.register_control(1, ok_button);
            layout.finish(ui);
            ok = ok_button.clicked;
        });
    if (ok || dismissed) close_attention(t);
}

// The bundle's string is used only if it exists and its percent signs can be handled; otherwise
// the built-in sentence is formatted. `builtin` must be a valid format with one place for the
// name, and braces in the name itself do no harm, as it is an argument.
std::string confirmation_message(const frontend::MenuPanel& menu, std::uint16_t string, std::string_view builtin,
                                 std::string_view name) {
    if (const std::optional<std::string> text = menu.frontend_string(string))
        if (auto message = substitute_terrain_name(*text, name)) return std::move(*message);
    return fmt::format(fmt::runtime(builtin), name);
}

// One of the two requests must be pending: without an overwrite, `pending_delete` is dereferenced
// unchecked.
void confirmation_dialog(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx) {
    desktop::TerrainPanel& t = jobs.terrain;
    const bool replace = t.pending_overwrite.has_value();
    // Refers into the pending request itself, so it holds only until that request is finished,
    // which happens after the dialog has been drawn.
    const std::string& name = replace ? t.pending_overwrite->first : *t.pending_delete;
    const std::string title = replace ? frontend_string_or(menu, 2242, "Replace saved terrain")
                                      : frontend_string_or(menu, 211, "Delete saved terrain");
    const std::string message = replace ? confirmation_message(menu, 506, "Replace saved terrain “{}”?", name)
                                        : confirmation_message(menu, 505, "Delete saved terrain “{}”?", name);
    bool yes = false;
    bool no = false;
    const bool dismissed = original_modal_frame(ctx, ui::Id::from_text("named-terrain-confirmation"), [&](ui::Ui& ui) {
        (void)ui::Label(ui::WidgetText(title).with_size(kTitleSize)).ui(ui);
        (void)ui::Label(ui::WidgetText(message)).ui(ui);
        // The buttons go into a child region whose size is reserved in the parent afterwards;
        // without that the measured dialog would not include them and its frame would end above
        // them.
        ui::UiOptions options;
        options.layout = ui::UiLayout{false, true};
        ui::Ui row = ui.new_child(options);
        // Yes starts work on the source worker and so waits until that is idle, while No is always
        // available.
        yes =
            frontend::frontend_ui::classic_button(row, frontend_string_or(menu, 140, "Yes"), jobs.source_worker.idle())
                .clicked;
        const ui::Response no_button =
            frontend::frontend_ui::classic_button(row, frontend_string_or(menu, 141, "No"), true);
        frontend::restore_remembered_focus(row, no_button);
        no = no_button.clicked;
        (void)ui.reserve(row.min_rect().size());
    });
    if (yes)
        finish_pending_terrain_request(jobs, true);
    else if (no || dismissed)
        finish_pending_terrain_request(jobs, false);
}

}  // namespace

// "Delete %s (100%%)?" with the name "Hill" gives "Delete Hill (100%)?". A second "%s", another
// letter after the sign or a lone "%" at the end gives nothing, and the caller falls back. A
// message without "%s" is returned without the name. The inserted name is not scanned, so percent
// signs in it stay as they are.
std::optional<std::string> substitute_terrain_name(std::string_view message, std::string_view name) {
    std::string out;
    bool named = false;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '%') {
            out += message[i];
            continue;
        }
        // Checked before the next character is read, as a final "%" has none after it.
        if (i + 1 >= message.size()) return std::nullopt;
        const char next = message[++i];
        if (next == '%') {
            out += '%';
        } else if (next == 's' && !named) {
            out += name;
            named = true;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The draft's presence is the open flag, so there is no separate state to keep in step; an empty
// draft is still an open dialog.
void landscape_code_dialog(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (!t.code_dialog_draft) return;
    const bool ok_enabled = t.pending.empty() && jobs.source_worker.idle();
    const Answer answer = text_entry_dialog(ctx, menu, kCodeDialog, *t.code_dialog_draft, t.focus_code_field,
                                            ok_enabled, t.code_dialog_error);
    if (answer == Answer::Accept) accept_code_dialog(jobs);
    if (answer == Answer::Refuse) refuse_code_dialog(jobs);
}

// The order matters: a name refused in the save dialog shows its message in the same frame, above
// that dialog, and a confirmation raised there is also drawn at once.
void named_terrain_dialogs(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, const ui::Context& ctx) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (t.name_field_open) save_dialog(jobs, menu, ctx);
    if (attention_open(t)) attention_dialog(jobs, menu, ctx);
    // A message must not outlive the save dialog, or the attention dialog would appear as soon as
    // the save dialog was next opened.
    if (!t.name_field_open) t.name_error.reset();
    if (t.pending_overwrite || t.pending_delete) confirmation_dialog(jobs, menu, ctx);
}

// Settles at most one request per call, the deletion first, and does nothing if none is pending.
// The request is taken out before anything is done, so its confirmation closes whatever the
// outcome; a failure to start the work is reported through the notice.
void finish_pending_terrain_request(const desktop::TerrainJobs& jobs, bool carry_out) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (std::optional<std::string> deleted = std::exchange(t.pending_delete, std::nullopt)) {
        if (!carry_out) return jobs.request_frontend_cue(kDropCue);
        if (auto written = desktop::delete_named_terrain(jobs, *deleted); !written) t.notice = written.error();
        jobs.request_frontend_cue(kDeleteCue);  // after the write has the worker
        return;
    }
    auto replaced = std::exchange(t.pending_overwrite, std::nullopt);
    if (!replaced) return;
    if (!carry_out) return jobs.request_frontend_cue(kDropCue);
    if (auto written = desktop::write_named_terrain(jobs, std::move(replaced->first), std::move(replaced->second));
        !written)
        t.notice = written.error();
}

// The attention dialog needs no term of its own, since it is open only while the save dialog is.
bool terrain_modal_open(const desktop::TerrainPanel& t) {
    return t.files_open || t.code_dialog_draft || t.name_field_open || t.pending_overwrite || t.pending_delete;
}

// Closes at most one layer, the uppermost first. With a refused name over the save dialog over the
// files window, three presses close the message, the save dialog and then the window. True means
// that Escape was used up, even where nothing closed because the template has no Cancel or a job
// is running.
bool terrain_modal_escape(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (t.code_dialog_draft) {
        if (cancel_offered(frontend_dialog(menu, kCodeDialog.dialog))) refuse_code_dialog(jobs);
        return true;
    }
    if (t.pending_overwrite || t.pending_delete) {
        finish_pending_terrain_request(jobs, false);
        return true;
    }
    if (attention_open(t)) {
        close_attention(t);
        return true;
    }
    if (t.name_field_open) {
        if (cancel_offered(frontend_dialog(menu, kSaveDialog.dialog))) refuse_save_dialog(jobs);
        return true;
    }
    if (t.files_open) {
        // The files window stays open while the worker is busy, but the key still counts as
        // handled.
        if (jobs.source_worker.idle()) close_terrain_files_window(t);
        return true;
    }
    return false;
}

// Focus is sent back to the button for the files window, and a focus target kept for the end of a
// job is dropped so that it does not outlast the window.
void close_terrain_files_window(desktop::TerrainPanel& t) {
    t.files_open = false;
    t.focus_files_button = true;
    t.focus_after_job.reset();
}

}  // namespace kx::client::terrain_pages
