// The bank library window of the original-look editor.
#include "kx/client/bank_editor/original/library_window.hpp"

#include <algorithm>

#include "kx/client/bank_editor/speech_bank_picker.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/focus_widgets.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::bank_editor {
namespace {

namespace fe = frontend;
using bank_library::BankPanel;

// Draws the bank library window and carries out its buttons. bank_library_window sets up the modal
// and its scroll area, and window_body fills it and acts on clicks at once, through the panel's
// editor, the storage functions or the page. Dialogs are opened by setting flags or a draft in the
// BankPanel, which the page reads later. Errors from the editor go into the shared status text,
// and the answer tells the caller whether the user wants to leave.
constexpr float kWindowWidth = 460.0f;
constexpr float kLibraryFieldWidth = 380.0f;
constexpr float kBodyMargin = 120.0f;
constexpr float kLeastBody = 100.0f;
constexpr std::uint64_t kCatalogueFileCharacters = 4'096;
constexpr std::uint64_t kSourceFolderCharacters = 255;

// Returns the response so that describe_label can find the label's accessible node.
ui::Response library_label(ui::Ui& ui, std::string text) { return ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// Gives a drawn label extra text for assistive technology without showing it on screen.
void describe_label(const ui::Ui& ui, const ui::Response& r, std::string text) {
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.description = std::move(text); });
}

template <class Draw>
void library_row(ui::Ui& body, Draw&& draw) {
    ui::Ui row = body.new_child([] {
        ui::UiOptions o;
        o.layout = ui::UiLayout{false, true};
        return o;
    }());
    draw(row);
    // The row's extent is reserved in the body, so that the next widget starts below its lowest
    // control.
    body.reserve({row.min_rect().width(), row.min_rect().max.y - body.cursor().y});
}

// Undo can change the banks and sounds under the selection, so the same selection is put through
// select again. With no bank selected it passes false, and 0 stands in for the identity.
void reselect_after_undo(BankPanel& panel) {
    panel.select(panel.selected_bank.has_value(), panel.selected_bank.value_or(0), panel.selected_sound);
}

// The library file's full path, or why the user storage folder is unusable.
std::string library_file_line(const OriginalBankView& view) {
    auto folder = view.storage().host.storage.folder(bank_library::kBankStorageUnavailable);
    // The error takes the place of the path in the label, so an unusable folder is explained right
    // where the path would stand.
    if (!folder) return std::move(folder.error());
    return (*folder / kBankLibraryFile).string();
}

// Fills the window from top to bottom. Conditions are tested twice, once to grey a button out and
// once before its action runs.
void window_body(const OriginalBankView& view, ui::Ui& body, LibraryWindowAnswer& answer) {
    BankPanel& panel = view.panel();
    std::string& status = view.status();
    const bool idle = !view.busy();
    const bool bank = panel.selected() != nullptr;
    const bool catalogue = view.storage().catalogue() != nullptr;

    library_label(body, "Sound bank library");
    library_label(body, library_file_line(view));
    library_row(body, [&](ui::Ui& row) {
        const ui::Response open = fe::focus_visible_button_enabled(row, "Open saved banks…", idle);
        // The exchange stands last, so the focus request stays pending while the button cannot
        // take the focus, for instance during a job.
        if (idle && open.interactive && std::exchange(panel.refocus_open_button, false)) open.request_focus();
        // Only the flag is set here. The page draws the dialog after this window, so it still
        // appears in the same frame.
        if (open.clicked && idle) panel.open_saved_open = true;
        if (fe::focus_visible_button_enabled(row, "Save sound bank library", idle).clicked && idle)
            bank_library::save_bank_library(view.storage());
        // A loaded catalogue is enough to save as, even with no bank selected.
        if (fe::focus_visible_button_enabled(row, "Save bank as…", idle && (bank || catalogue)).clicked && idle &&
            (bank || catalogue)) {
            // The library makes way for the save-as dialog. The page has already passed the scheme
            // dialogs in this frame, so that one shows from the next.
            panel.library_open = false;
            panel.save_as_open = true;
        }
    });
    if (fe::focus_visible_button_enabled(body, "Edit bank metadata…", idle && bank).clicked && idle && bank)
        take_metadata_draft(view);
    library_row(body, [&](ui::Ui& row) {
        const bool undo = idle && !panel.editor.undo_history().empty();
        if (fe::focus_visible_button_enabled(row, "Undo bank change", undo).clicked && undo) {
            panel.editor.undo();
            reselect_after_undo(panel);
        }
        // Starts out as success, so the status is left alone when neither button is clicked.
        std::expected<void, std::string> done;
        if (fe::focus_visible_button_enabled(row, "Reset to imported sound", idle && bank).clicked && idle && bank)
            done = panel.editor.restore_original_sound(*panel.selected_bank, panel.selected_sound);
        if (fe::focus_visible_button_enabled(row, "Remove selected sound", idle && bank).clicked && idle && bank)
            done = panel.editor.remove_sound(*panel.selected_bank, panel.selected_sound);
        if (!done) status = std::move(done.error());
    });
    body.separator();
    library_label(body, "Original speech catalogue");
    (void)fe::original_text_edit(body, "Catalogue filename", "original-bank-catalogue", view.catalogue_file,
                                 kCatalogueFileCharacters, kLibraryFieldWidth, idle);
    (void)fe::original_text_edit(body, "Source bank folder", "original-bank-source-folder",
                                 view.storage().speech_bank_folder, kSourceFolderCharacters, kLibraryFieldWidth, idle);
    const bool data = view.storage().data_directory != nullptr;
    if (fe::focus_visible_button_enabled(body, "Load speech cue catalogue", idle && data).clicked && idle && data) {
        view.load_speech_catalogue();
        // Being busy after the call is the sign that the load started. The flag marks it as this
        // window's own, which lets the cancel button further down appear for it.
        if (view.busy()) panel.catalogue_load_here = true;
    }
    describe_label(body, library_label(body, view.catalogue_summary()), view.storage().data_notice);
    if (const std::optional<std::string_view> effect = bank_effect_dropdown(body, idle && bank); effect && bank) {
        // Copied before the edit, so the later selection uses the identity that the effect was
        // added to.
        const std::uint64_t identity = *panel.selected_bank;
        if (auto added = panel.editor.add_effect(identity, *effect, *effect); !added) {
            status = std::move(added.error());
        } else if (const bank_library::UserBank* b = panel.selected(); b && !b->phrases.empty()) {
            // The new effect is looked for at the end of the list: with five sounds, index 4 is
            // selected. The test for an empty list keeps the unsigned subtraction from wrapping
            // round.
            panel.select(true, identity, b->phrases.size() - 1);
        }
    }
    // Not tied to idle, so the audio device can be retried during a job. The repaint gives a
    // changed audio status another frame to show in.
    if (fe::focus_visible_button(body, "Retry audio device").clicked) {
        view.page.retry_audio();
        body.ctx().request_repaint();
    }
    library_label(body, view.audio_status());
    describe_label(body, library_label(body, panel.unsaved() ? "Unsaved bank changes" : "Saved bank library unchanged"),
                   status);
    // The button is drawn for a bank job or for the catalogue load started here. When the page is
    // busy with something else, there is no button and that work cannot be cancelled from this
    // window.
    if (!idle && (!bank_library::no_bank_job(panel.pending) || panel.catalogue_load_here) &&
        fe::focus_visible_button(body, "Cancel bank operation").clicked) {
        // With no bank job pending, the condition above leaves the catalogue load as the job to
        // cancel.
        if (bank_library::no_bank_job(panel.pending)) {
            view.page.cancel_job();  // the catalogue load this window started
            panel.catalogue_load_here = false;
        } else {
            bank_library::cancel_bank_operation(view.storage());
        }
    }
    // The first test decides whether the button exists at all, the idle test whether it can be
    // pressed.
    if (view.page.returns_to_team() &&
        fe::focus_visible_button_enabled(body, "Assign saved bank and return to team", idle).clicked && idle)
        assign_selected_bank(view.page.team);
    const ui::Response done = fe::focus_visible_button(body, "Return to Sound Configuration");
    fe::restore_remembered_focus(body, done);
    answer.finished = done.clicked;
}

}  // namespace

// Opens the metadata dialog by filling the draft, and does nothing during a job or without a
// selected bank.
void take_metadata_draft(const OriginalBankView& view) {
    BankPanel& panel = view.panel();
    if (view.busy() || !panel.selected()) return;
    const bank_library::BankStorageView& s = view.storage();
    // Besides the texts to edit, the draft records the library, selection and data source of this
    // moment. Applying it compares them with the current ones and refuses a draft that no longer
    // fits.
    panel.metadata_draft = bank_library::MetadataDraft{
        .library_snapshot = panel.editor.working(),
        .bank_name = panel.bank_name_text,
        .sound_name = panel.phrase_name_text,
        .sound_description = panel.phrase_description_text,
        .data_folder_path = s.data_folder,
        .bank = *panel.selected_bank,
        .sound = panel.selected_sound,
        .data_index = s.data_directory,
        .data_generation = s.data_generation,
    };
    // Closed so that the metadata dialog does not lie over the library window.
    panel.library_open = false;
}

// Returns the effect clicked in this frame, or nothing. The dropdown keeps no selection: its rows
// are drawn unselected and its value stays the prompt.
std::optional<std::string_view> bank_effect_dropdown(ui::Ui& ui, bool enabled) {
    std::optional<std::string_view> chosen;
    const bool was = ui.enabled();
    // Combined with the former state, so a dropdown in a disabled window is not enabled by
    // mistake. The old state is put back below for the widgets that follow.
    ui.set_enabled(was && enabled);
    const ui::DropdownResponse d =
        ui::choice_dropdown(ui, ui::Id::from_text("original-bank-effect"),
                            ui::WidgetText("Add supported gameplay effect"), [&](ui::Ui& rows) {
                                for (const std::string_view effect : bank_library::kSupportedEffects)
                                    if (ui::choice_dropdown_row(rows, false, ui::WidgetText(effect)).clicked)
                                        chosen = effect;
                            });
    ui.ctx().edit_accessible_node(d.field.id, [](ui::AccessNode& node) {
        node.label = "Gameplay effect to add";
        node.value = "Add supported gameplay effect";
    });
    ui.set_enabled(was);
    // A choice made while disabled is dropped, whatever the rows reported.
    return enabled ? chosen : std::nullopt;
}

LibraryWindowAnswer bank_library_window(const OriginalBankView& view, ui::Ui& root) {
    BankPanel& panel = view.panel();
    // Clears the mark once the load is over; left set, it would offer to cancel some later job
    // that this window did not start.
    if (view.panel().catalogue_load_here && !view.busy()) panel.catalogue_load_here = false;
    LibraryWindowAnswer answer;
    answer.dismissed = fe::original_modal(root, ui::Id::from_text(kBankLibraryWindow), [&](ui::Ui& body) {
        fe::frontend_ui::apply_classic_style(body);
        (void)body.reserve({kWindowWidth, 0.0f});
        const bool was = body.enabled();
        // The window stays visible under the open-saved dialogs but takes no input until they
        // close.
        if (panel.open_saved_open || panel.open_saved_unsaved) body.set_enabled(false);
        const float screen = root.ctx().content_rect().height();
        ui::ScrollAreaOptions options;
        // Leaves 120 units of the screen's height free but keeps at least 100 for the body: a
        // height of 600 gives 480, and one of 200 gives 100 instead of 80.
        options.max_height = std::max(screen - kBodyMargin, kLeastBody);
        ui::ScrollArea(options).show(body, [&](ui::Ui& inner) { window_body(view, inner, answer); });
        body.set_enabled(was);
    }, "Sound bank library dialog");
    return answer;
}

}  // namespace kx::client::bank_editor
