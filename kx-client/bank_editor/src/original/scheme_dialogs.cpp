// The Save-as and delete dialogs over the shell's bank panel.
#include "kx/client/bank_editor/original/scheme_dialogs.hpp"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/focus_widgets.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::bank_editor {
namespace {

namespace fe = frontend;
using bank_library::BankPanel;

constexpr std::uint32_t kSchemeNameLabel = 1015;
constexpr std::uint32_t kCreateControl = 1;
constexpr std::uint32_t kCancelControl = 2;
constexpr std::size_t kSchemeNameCharacters = 32;
// Size of the dialog body when there is no template; the built-in button row further down is
// placed to fit it.
constexpr ui::Vec2 kBuiltInSchemeDialog{279.0f, 95.0f};

// Fixed in advance because the dialog asks whether the field has the focus before the field is
// drawn. The region, the text field and that test must use the same id.
const ui::Id kSchemeFieldId = ui::Id::from_str_index("dialog-template-control", kSchemeNameField);

void scheme_label(ui::Ui& ui, std::string text) { (void)ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// Replaces the label that assistive tools read, so a button that shows "OK" can be announced as
// "Create scheme".
void name_control(const ui::Ui& ui, const ui::Response& r, std::string label) {
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.label = std::move(label); });
}

ui::Response scheme_caption_button(ui::Ui& ui, std::string_view key, ui::Rect rect, std::string caption, bool enabled) {
    fe::frontend_ui::CaptionButtonSpec spec;
    spec.font = fe::frontend_ui::frontend_font(ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.caption = std::move(caption);
    return fe::frontend_ui::caption_button(ui, ui::Id::from_text(key), spec);
}

// Enter presses OK only while the template, if any, makes control 1 (or no
// button) its default.
bool enter_creates(const SchemeDialogView& view, bool idle) {
    if (!idle) return false;
    if (const frontend_menu::DialogTemplate* t = view.new_scheme_template) {
        const std::optional<std::uint32_t> def = t->default_button();
        // If the template's default is control 2, Enter in the name field does not create a
        // scheme.
        if (def && *def != kCreateControl) return false;
    }
    return true;
}

void create_scheme(const SchemeDialogView& view) {
    BankPanel& panel = view.storage.panel;
    // Works on a copy, so the name stays fixed while save_bank_as changes the storage that the
    // panel belongs to.
    const std::string name = panel.new_scheme_name;
    if (auto made = bank_library::save_bank_as(view.storage, name); !made) {
        // On failure the dialog stays open with the typed name intact, and the notice is shown
        // under its controls.
        view.storage.editor.notice = std::move(made.error());
        return;
    }
    panel.save_as_open = false;
    // The samples page picks this up when it is next drawn and returns the focus to the button
    // that opened the dialog.
    panel.refocus_save_as_button = true;
}

// Leaves the typed name in the panel untouched; closing only hides the dialog and sends the focus
// back.
void close_new_scheme(BankPanel& panel) {
    panel.save_as_open = false;
    panel.refocus_save_as_button = true;
}

void new_scheme_dialog(const SchemeDialogView& view, ui::Ui& root) {
    BankPanel& panel = view.storage.panel;
    const bool idle = view.worker_idle();
    const frontend_menu::DialogTemplate* t = view.new_scheme_template;
    // The body only records what was asked for. The storage is changed after the modal has
    // finished drawing.
    bool create = false;
    bool cancel = false;
    const bool dismissed = fe::original_modal(root, ui::Id::from_text(kNewSchemeDialog), [&](ui::Ui& body) {
        if (t) fe::original_template_fonts(body, t->font);
        const ui::Vec2 size = t ? ui::Vec2{static_cast<float>(fe::dialog_units_to_points_x(t->rect.width)),
                                           static_cast<float>(fe::dialog_units_to_points_y(t->rect.height))}
                                : kBuiltInSchemeDialog;
        const ui::Rect region = body.reserve(size);
        const fe::Layout layout(t ? std::optional(*t) : std::nullopt, region.min);

        (void)fe::frontend_ui::default_font_label(
            body, fe::dialog_control_rect(layout, kSchemeNameLabel, {7, 7, 150, 8}), "Scheme name:");

        const bool field_focused = body.ctx().focused() == kSchemeFieldId;
        if (field_focused && enter_creates(view, idle))
            body.ctx().with_input([&](ui::InputState& in) {
                // Enter is consumed before the text field is drawn, so the field does not handle
                // the same key press as well.
                if (in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Enter) > 0) create = true;
            });
        const ui::Rect field_rect = fe::dialog_control_rect(layout, kSchemeNameField, {7, 17, 172, 12});
        // The name can't be edited while the worker is busy, but the cancel button stays usable in
        // both layouts.
        ui::Ui cell = ui::child_region(body, kSchemeFieldId, field_rect, {.clip = true, .disabled = !idle});
        ui::StringBuffer buffer(panel.new_scheme_name);
        ui::TextEdit edit = ui::TextEdit::singleline(buffer);
        edit.id = kSchemeFieldId;
        edit.char_limit = kSchemeNameCharacters;
        edit.desired_width = field_rect.width();
        const ui::Response field = std::move(edit).ui(cell);
        name_control(body, field, "New sound-bank scheme name");
        fe::paint_original_focus_frame(cell, field, ui::Color32::kBlack, false);
        layout.register_control(kSchemeNameField, field);
        if (t) fe::restore_remembered_focus(body, field);

        if (t) {
            const ui::Response ok =
                scheme_caption_button(body, "original-new-bank-create",
                                      fe::dialog_control_rect(layout, kCreateControl, {109, 34, 50, 14}), "OK", idle);
            name_control(body, ok, "Create scheme");
            layout.register_control(kCreateControl, ok);
            const ui::Response no = scheme_caption_button(
                body, "original-new-bank-cancel", fe::dialog_control_rect(layout, kCancelControl, {27, 34, 50, 14}),
                "Cancel", true);
            name_control(body, no, "Cancel new scheme");
            layout.register_control(kCancelControl, no);
            // Keeps a request already made with Enter; assigning the click alone would lose it.
            create = create || ok.clicked;
            cancel = no.clicked;
        } else {
            // With the built-in size of 279 by 95 this gives a row of 259 by 22 with a margin of
            // 10 on both sides.
            const ui::Rect row_rect{{region.min.x + 10.0f, region.min.y + 64.0f},
                                    {region.min.x + 269.0f, region.min.y + 86.0f}};
            ui::Ui row = ui::child_region(body, ui::Id::from_text("original-new-bank-actions"), row_rect,
                                          {.layout = ui::UiLayout{false, true}});
            cancel = fe::focus_visible_button(row, "Cancel new scheme").clicked;
            // The button stands on the left of the "or" on purpose. The other way round, pressing
            // Enter would skip the call and the button would be missing for that frame.
            create = fe::focus_visible_button_enabled(row, "Create scheme", idle).clicked || create;
        }
        layout.finish(body);
        scheme_label(body, view.storage.editor.notice);
    });
    // Creating takes precedence if both were asked for in one frame. A dismissal counts as a
    // cancel.
    if (create && idle)
        create_scheme(view);
    else if (cancel || dismissed)
        close_new_scheme(panel);
}

void delete_scheme_dialog(const SchemeDialogView& view, ui::Ui& root) {
    BankPanel& panel = view.storage.panel;
    const bool idle = view.worker_idle();
    const bank_library::UserBank* bank = panel.selected();
    bool remove = false;
    bool keep = false;
    const bool dismissed = fe::original_modal(root, ui::Id::from_text(kDeleteSchemeDialog), [&](ui::Ui& body) {
        // The bank can be null when nothing is selected, in which case the name is left blank.
        scheme_label(body, fmt::format("Remove user bank {} from the working library?", bank ? bank->name : ""));
        scheme_label(body, "Saving the library commits this change. Original sounds remain available.");
        const bool was = body.enabled();
        // Only the removal is blocked while the worker is busy. The earlier state is restored
        // before the next button, so the user can still back out.
        body.set_enabled(was && idle);
        remove = ui::Button(ui::WidgetText("Remove user bank")).ui(body).clicked;
        body.set_enabled(was);
        const ui::Response k = ui::Button(ui::WidgetText("Keep user bank")).ui(body);
        fe::restore_remembered_focus(body, k);
        keep = k.clicked;
    });
    if (remove && idle) {
        if (panel.selected_bank) {
            if (auto gone = panel.editor.delete_bank(*panel.selected_bank); gone) {
                // The selection would otherwise name a bank that no longer exists. Clearing the
                // dirty flag also discards edits meant for it, which would be refused or misplaced
                // at the next change of selection.
                panel.selected_bank.reset();
                panel.selected_sound = 0;
                panel.metadata_dirty = false;
                // After a successful removal the focus goes to the bank files button at the top of
                // the page. When nothing was removed it returns to Delete.
                panel.refocus_samples_page = true;
            } else {
                view.storage.editor.notice = std::move(gone.error());
                panel.refocus_delete_button = true;
            }
        }
        // Closes the dialog after a failure too; the notice then carries the reason.
        panel.delete_scheme_open = false;
    } else if (keep || dismissed) {
        panel.delete_scheme_open = false;
        panel.refocus_delete_button = true;
    }
}

}  // namespace

void bank_scheme_dialogs(const SchemeDialogView& view, ui::Ui& root) {
    // The open flags are left as they are away from the bank screen, so a dialog that was open
    // shows again on return.
    if (!view.on_bank_screen()) return;
    if (view.storage.panel.save_as_open) new_scheme_dialog(view, root);
    if (view.storage.panel.delete_scheme_open) delete_scheme_dialog(view, root);
}

}  // namespace kx::client::bank_editor
