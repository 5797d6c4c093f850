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
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/scheme_editor/open_scheme_dialog.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::scheme_editor {

namespace {

using shell::EditorKind;
using Kind = content::SchemeOperation::Kind;

constexpr std::uint8_t kConfirmCue = 0;
constexpr std::uint8_t kReservedCue = 15;
constexpr std::uint16_t kReservedName = 99;
constexpr std::string_view kNameHint =
    "Enter a scheme name of one to twenty characters. Longer names can be saved in Scheme files and tools.";

std::string text_or(const SchemeEditorView& view, std::uint16_t id, std::string_view fallback) {
    return view.menu.frontend_string(id).value_or(std::string(fallback));
}

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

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
    if (view.schemes.pending.kind == Kind::LibraryLoad) {
        view.schemes.pending = {};
        if (!view.worker_idle() && view.cancel_job) view.cancel_job();
    }
    view.schemes.pending_replace.reset();
    view.page.save_as_open = false;
    view.page.focus_save_as = true;
}

void save_as_dialog(const SchemeEditorView& view, ui::Ui& root, EditorKind kind) {
    const ui::Id modal = ui::Id::from_text("original-scheme-save-as-dialog");
    std::string& name = view.schemes.scheme_copy_name;
    (void)frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::Label(ui::WidgetText(text_or(view, 197, "Save as"))).ui(body);
        const ui::Response field =
            frontend::original_text_edit(body, "Scheme user-copy name", "original-scheme-save-as-name", name,
                                         kSaveAsNameLimit, 150.0f, view.worker_idle());
        const std::size_t length = characters(name);
        const bool name_fits = length >= 1 && length <= kSaveAsNameLimit;
        const bool can_save = name_fits && view.worker_idle() && editor_exists(view, kind);
        ui::Ui row = button_row(body);
        const ui::Response ok = dialog_push_button(row, ui::Id::child_str(modal, "confirm-scheme-save-as"),
                                                   text_or(view, 743, "Save user scheme"), can_save);
        const ui::Response cancel = dialog_push_button(row, ui::Id::child_str(modal, "cancel-scheme-save-as"),
                                                       text_or(view, 19, "Cancel save"), true);
        body.reserve(row.min_rect().size());
        if (!name_fits) ui::Label(ui::WidgetText(std::string(kNameHint))).ui(body);
        ui::Label(ui::WidgetText(view.schemes.notice)).ui(body);

        bool enter = false;
        if (field.has_focus() && can_save)
            body.ctx().with_input([&](ui::InputState& i) { enter = i.count_and_consume_key({}, ui::Key::Enter) > 0; });
        if ((frontend::response_is_held(body, ok) || enter) && view.frontend_cue) view.frontend_cue(kConfirmCue);
        if (ok.clicked || enter) {
            if (scheme_name_reserved(view, kind)) return;
            if (auto asked = view.request_save(kind); !asked) view.schemes.notice = std::move(asked.error());
        }
        if (cancel.clicked) cancel_save_as(view);
    });
}

void reserved_message(const SchemeEditorView& view, ui::Ui& root) {
    const ui::Id modal = ui::Id::from_text("original-scheme-reserved-message");
    (void)frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::Label(ui::WidgetText(text_or(view, 156, "Scheme name unavailable"))).ui(body);
        ui::Label(ui::WidgetText(text_or(view, 157, "Choose a different name for the saved user scheme."))).ui(body);
        ui::Ui row = button_row(body);
        if (dialog_push_button(row, ui::Id::child_str(modal, "original222-ok"), text_or(view, 743, "OK"), true).clicked)
            view.schemes.scheme_name_cue_played = false;
        body.reserve(row.min_rect().size());
    });
}

void delete_confirmation(const SchemeEditorView& view, ui::Ui& root, EditorKind kind) {
    const ui::Id modal = ui::Id::from_text("original-scheme-delete-choice");
    const std::string name = *view.page.pending_scheme_delete;
    (void)frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::Label(ui::WidgetText(fmt::format("Delete saved user scheme {}?", name))).ui(body);
        ui::Ui row = button_row(body);
        const bool remove =
            dialog_push_button(row, ui::Id::child_str(modal, "delete"), "Delete saved scheme", true).clicked;
        const bool keep = dialog_push_button(row, ui::Id::child_str(modal, "keep"), "Keep scheme", true).clicked;
        body.reserve(row.min_rect().size());
        if (remove) {
            if (auto started = view.delete_copy(kind, name))
                view.schemes.notice = "Saving the updated user scheme library…";
            else
                view.schemes.notice = std::move(started.error());
        }
        if (remove || keep) {
            view.page.pending_scheme_delete.reset();
            view.page.focus_delete = true;
        }
    });
}

void replace_confirmation(const SchemeEditorView& view, ui::Ui& root, bool tools_open) {
    const ui::Id modal = ui::Id::from_text("original-scheme-overwrite");
    const std::string name = view.schemes.pending_replace->name;
    (void)frontend::original_modal(root, modal, [&](ui::Ui& body) {
        const ui::Response question =
            ui::Label(ui::WidgetText(fmt::format("Replace saved user scheme {}?", name))).ui(body);
        body.ctx().edit_accessible_node(question.id,
                                        [&](ui::AccessNode& node) { node.description = view.schemes.notice; });
        ui::Ui row = button_row(body);
        const bool replace = dialog_push_button(row, ui::Id::child_str(modal, "replace"), "Replace saved user scheme",
                                                view.worker_idle())
                                 .clicked;
        const bool keep =
            dialog_push_button(row, ui::Id::child_str(modal, "keep"), "Keep existing user scheme", true).clicked;
        body.reserve(row.min_rect().size());
        if (replace && view.schemes.pending_replace) {
            const content::SchemeSaveRequest request = *std::exchange(view.schemes.pending_replace, std::nullopt);
            if (auto confirmed = view.confirm_save(request); !confirmed)
                view.schemes.notice = std::move(confirmed.error());
        }
        if (keep) view.schemes.pending_replace.reset();
        if (replace || keep) view.page.focus_save_as = !tools_open;
    });
}

void close_tools(const SchemeEditorView& view) {
    view.page.scheme_tools_open = false;
    view.page.focus_scheme_tools = true;
}

// The scheme files and tools window: its content scrolls inside the box.
void tools_window(const SchemeEditorView& view, ui::Ui& root, EditorKind kind) {
    const ui::Id modal = ui::Id::from_text("original-scheme-tools");
    bool returned = false;
    const bool dismissed = frontend::original_modal(root, modal, [&](ui::Ui& body) {
        ui::ScrollAreaOptions scroll;
        scroll.max_height = std::max(body.available_height(), 1.0f);
        ui::ScrollArea(scroll).show(body,
                                    [&](ui::Ui& content) { returned = open_scheme_file_dialog(view, content, kind); });
    });
    if (returned || dismissed) close_tools(view);
}

}  // namespace

bool scheme_name_reserved(const SchemeEditorView& view, EditorKind kind) {
    if (kind != EditorKind::Weapons) return false;
    const auto reserved = view.menu.frontend_string(kReservedName);
    if (!reserved || base::ascii_lower(*reserved) != base::ascii_lower(view.schemes.scheme_copy_name)) return false;
    const bool armed = !std::exchange(view.schemes.scheme_name_cue_played, true);
    if (armed && view.frontend_cue) view.frontend_cue(kReservedCue);
    return true;
}

void scheme_save_as_page(const SchemeEditorView& view, ui::Ui& root, EditorKind kind) {
    if (!view.shown_editor || view.shown_editor() != kind) return;
    if (view.page.save_as_open) save_as_dialog(view, root, kind);
    if (view.schemes.scheme_name_cue_played) {
        if (kind == EditorKind::Weapons && view.page.save_as_open)
            reserved_message(view, root);
        else
            view.schemes.scheme_name_cue_played = false;
    }
    if (view.page.scheme_tools_open) tools_window(view, root, kind);
    if (view.page.pending_scheme_delete) delete_confirmation(view, root, kind);
    if (view.schemes.pending_replace) replace_confirmation(view, root, view.page.scheme_tools_open);
}

bool scheme_dialogs_escape(const SchemeEditorView& view) {
    if (view.schemes.scheme_name_cue_played && view.page.save_as_open) {
        view.schemes.scheme_name_cue_played = false;
        return true;
    }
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
