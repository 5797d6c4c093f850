// The original-look bank editor's screen: its frame preamble, resources,
// focus memory, layout, windows, own dialogs and Escape.
#include "kx/client/bank_editor/original/bank_window.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/bank_editor/original/bank_resources.hpp"
#include "kx/client/bank_editor/original/library_window.hpp"
#include "kx/client/bank_editor/original/samples_page.hpp"
#include "kx/client/bank_editor/original/scheme_dialogs.hpp"
#include "kx/client/bank_editor/original/sound_file_dialog.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/focus_widgets.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::bank_editor {

// Draws the bank editor's screen for one frame and answers its Escape key. original_bank_page
// settles the running job, starts the restoring and loading steps, refreshes the resources, then
// draws the editor area and after it the dialogs that the panel's flags and requests ask for. What
// has to outlast a frame sits in the BankPanel: a dialog closes by clearing its flag or draft,
// often raising a refocus flag so that a later frame can put the focus back. original_bank_escape
// walks the same flags in a fixed order. The resource cache also lives in the panel and is created
// on first use, so the returned reference depends on the panel keeping it.
OriginalBankResources& OriginalBankView::resources() const {
    std::shared_ptr<OriginalBankResources>& cache = panel().original_resources;
    if (!cache) cache = std::make_shared<OriginalBankResources>();
    return *cache;
}

namespace {

namespace fe = frontend;
using bank_library::BankPanel;

constexpr std::size_t kBankNameCharacters = 32;
constexpr std::size_t kSampleNameCharacters = 255;
constexpr std::size_t kSampleDescriptionCharacters = 4'096;
constexpr float kMetadataFieldWidth = 380.0f;
// Reserved at zero height to hold the metadata dialog at least this wide, 10 units more than its
// text fields.
constexpr float kMetadataWidth = 390.0f;

// The image test belongs here because editor_area fetches the backdrop with at(), which needs the
// key to be present.
bool bank_screen_shown(const OriginalBankView& view) {
    return view.page.on_bank_screen() && view.menu.menu_images.contains(fe::kBackdropImage);
}

// Covers the dialogs that block the samples page. The library, save-as and delete windows are left
// out, so focus_memory has to test those three itself.
bool bank_dialog_open(const BankPanel& panel) {
    return panel.unsaved_dialog_open || panel.overwrite_request || panel.metadata_draft || panel.wave_dialog_open ||
           panel.open_saved_open || panel.open_saved_unsaved;
}

void editor_label(ui::Ui& ui, std::string text) { (void)ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

template <class Draw>
void editor_row(ui::Ui& body, Draw&& draw) {
    ui::Ui row = body.new_child([] {
        ui::UiOptions o;
        o.layout = ui::UiLayout{false, true};
        return o;
    }());
    draw(row);
    // Takes the row's extent out of the body so that the next widget lands below it: with the
    // cursor at y 100 and the row's bottom at 124, 24 units are reserved.
    body.reserve({row.min_rect().width(), row.min_rect().max.y - body.cursor().y});
}

// The focused control is remembered while the editor is fully interactive,
// and given back once after a prompt closed.
void focus_memory(BankPanel& panel, const ui::Context& ctx) {
    // Leaving early while anything is open keeps a dialog's own buttons from replacing the
    // remembered control.
    if (bank_dialog_open(panel) || panel.library_open || panel.delete_scheme_open || panel.save_as_open) return;
    // The exchange comes first in the condition, so the request is used up even when no control
    // was remembered.
    if (std::exchange(panel.refocus_pending, false) && panel.return_focus)
        ctx.set_focus(ui::Id::from_value(*panel.return_focus));
    const std::optional<ui::Id> focused = ctx.focused();
    // With nothing focused the memory is emptied as well, so an old control does not come back
    // later.
    panel.return_focus = focused ? std::optional(focused->value()) : std::nullopt;
}

// Lays the editor out inside a scroll area on a black panel. The blocked flag is handed on to the
// samples page, which is drawn even under a dialog.
void editor_area(const OriginalBankView& view, ui::Ui& root, bool blocked) {
    const ui::TextureHandle& backdrop = view.menu.menu_images.at(fe::kBackdropImage);
    ui::Ui central = fe::black_central_panel(root);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    ui::ScrollArea(scroll).show(central, [&](ui::Ui& content) {
        // The content is at least as large as the editor: a larger window leaves room for
        // centring, a smaller one scrolls instead of squeezing the page.
        const ui::Vec2 size{std::max(content.available_width(), kBankEditorSize.x),
                            std::max(content.available_height(), kBankEditorSize.y)};
        const ui::Rect area = content.reserve(size);
        const ui::Pos2 corner = bank_editor_corner(area);
        // The backdrop starts 23 units above the editor region, so a corner at (100, 50) puts the
        // image at (100, 27). It is painted before the region so that the controls lie over it.
        fe::paint_image_pixel_snapped(content, backdrop, corner - ui::Vec2{0, 23});
        ui::Ui window =
            fe::classic_region(content, "original-bank-editor", ui::Rect::from_min_size(corner, kBankEditorSize));
        original_bank_samples_page(view, window, SamplesPageContext{blocked, corner});
    });
}

// Edited metadata text has its own flag, so both have to be asked before the working library may
// be replaced.
bool library_changed(const BankPanel& panel) { return panel.editor.has_unsaved_changes() || panel.metadata_dirty; }

// Asks before the saved library is loaded over the working one. The buttons only set local flags,
// which are acted on after the modal has been drawn.
void open_saved_dialog(const OriginalBankView& view, ui::Ui& root) {
    BankPanel& panel = view.panel();
    const bool idle = !view.busy();
    bool open = false;
    bool cancel = false;
    const bool dismissed = fe::original_modal(root, ui::Id::from_text("original-bank-open"), [&](ui::Ui& body) {
        fe::frontend_ui::apply_classic_style(body);
        editor_label(body, "Open saved user sound banks");
        editor_label(body, "sound-banks-v1.kxlib");
        editor_label(body,
                     "A valid saved library replaces the working library. A failed or cancelled load retains it.");
        editor_row(body, [&](ui::Ui& row) {
            open = fe::focus_visible_button_enabled(row, "Open user bank library", idle).clicked;
            // Cancel stays enabled during a job, so the dialog can still be left while Open is
            // greyed out.
            const ui::Response no = fe::focus_visible_button(row, "Cancel opening banks");
            fe::restore_remembered_focus(row, no);
            cancel = no.clicked;
        });
    });
    if (open && idle) {
        if (library_changed(panel)) {
            // open_saved_open stays set. The page tests open_saved_unsaved right after this call,
            // so the question about unsaved changes follows in the same frame.
            panel.open_saved_unsaved = true;
        } else {
            panel.open_saved_open = false;
            bank_library::load_bank_library(view.storage());
        }
    } else if (cancel || dismissed) {
        panel.open_saved_open = false;
        // Picked up by the library window, whose open button takes the focus once it is idle and
        // interactive.
        panel.refocus_open_button = true;
    }
}

// Second step of opening saved banks, reached when the working library has changes. Each way out
// clears both open flags, since leaving the first one set would bring the first dialog back.
void open_saved_unsaved_dialog(const OriginalBankView& view, ui::Ui& root) {
    BankPanel& panel = view.panel();
    const bool idle = !view.busy();
    bool save = false;
    bool discard = false;
    bool keep = false;
    const bool dismissed = fe::original_modal(root, ui::Id::from_text("original-bank-open-dirty"), [&](ui::Ui& body) {
        fe::frontend_ui::apply_classic_style(body);
        editor_label(body, "Save changes before opening saved banks?");
        // The status is shown inside the dialog because a save that does not start leaves the
        // dialog open.
        editor_label(body, view.status());
        editor_row(body, [&](ui::Ui& row) {
            save = fe::focus_visible_button_enabled(row, "Save banks then open", idle).clicked;
            discard = fe::focus_visible_button_enabled(row, "Open without saving changes", idle).clicked;
            const ui::Response k = fe::focus_visible_button(row, "Keep editing current banks");
            fe::restore_remembered_focus(row, k);
            keep = k.clicked;
        });
    });
    if (save && idle) {
        bank_library::save_bank_library(view.storage());
        // The save may be refused before any job exists, so the pending state decides. With
        // SaveLibrary pending, the dialogs close and reload_after_save asks for the load to follow
        // the save; otherwise they stay open for another choice.
        if (std::holds_alternative<bank_library::pending::SaveLibrary>(panel.pending)) {
            panel.reload_after_save = true;
            panel.open_saved_open = false;
            panel.open_saved_unsaved = false;
        }
    } else if (discard && idle) {
        panel.open_saved_open = false;
        panel.open_saved_unsaved = false;
        bank_library::load_bank_library(view.storage());
    } else if (keep || dismissed) {
        panel.open_saved_open = false;
        panel.open_saved_unsaved = false;
        panel.refocus_open_button = true;
    }
}

// Tells whether the draft still describes what is on screen: same data source and generation, same
// library content, same selection. A draft taken for sound 3 is refused once sound 4 is selected,
// and so is one taken before another edit of the library.
bool draft_matches(const OriginalBankView& view, const bank_library::MetadataDraft& draft) {
    const BankPanel& panel = view.panel();
    const bank_library::BankStorageView& s = view.storage();
    return s.data_directory == draft.data_index && s.data_folder == draft.data_folder_path &&
           s.data_generation == draft.data_generation && panel.editor.working() == draft.library_snapshot &&
           panel.selected_bank == draft.bank && panel.selected_sound == draft.sound;
}

// Writes the draft into the working library. Each refusal puts its reason into the status and
// keeps the draft, so the typed text survives and the dialog stays open to show the message.
void apply_metadata(const OriginalBankView& view) {
    BankPanel& panel = view.panel();
    std::string& status = view.status();
    if (view.busy()) {
        status = std::string(kWaitForBankOperation);
        return;
    }
    if (!panel.metadata_draft) {
        status = "Open bank metadata first.";
        return;
    }
    const bank_library::MetadataDraft& draft = *panel.metadata_draft;
    // Checked before the edit, because the draft names its sound by position and that position may
    // hold another sound after a change.
    if (!draft_matches(view, draft)) {
        status = std::string(kStaleMetadataDraft);
        return;
    }
    if (auto edited = panel.editor.edit_metadata(draft.bank, draft.bank_name, draft.sound, draft.sound_name,
                                                 draft.sound_description);
        !edited) {
        status = std::move(edited.error());
        return;
    }
    // draft refers into panel.metadata_draft, so these values are copied before the calls that
    // change the panel. It must not be read after the reset below.
    const std::uint64_t bank = draft.bank;
    const std::size_t sound = draft.sound;
    panel.select(true, bank, sound);
    panel.metadata_draft.reset();
    panel.refocus_samples_page = true;
    status = std::string(kMetadataApplied);
}

// Needs a draft to be present, as the body dereferences it without a test. The fields edit the
// draft in place, so typed text lasts from frame to frame and reaches the library through
// apply_metadata alone.
void metadata_dialog(const OriginalBankView& view, ui::Ui& root) {
    BankPanel& panel = view.panel();
    const bool idle = !view.busy();
    bool apply = false;
    bool cancel = false;
    const bool dismissed = fe::original_modal(root, ui::Id::from_text("original-bank-metadata"), [&](ui::Ui& body) {
        fe::frontend_ui::apply_classic_style(body);
        (void)body.reserve({kMetadataWidth, 0.0f});
        bank_library::MetadataDraft& draft = *panel.metadata_draft;
        editor_label(body, "Bank and selected sample");
        (void)fe::original_text_edit(body, "Bank display name", "bank-metadata-name", draft.bank_name,
                                     kBankNameCharacters, kMetadataFieldWidth, idle);
        (void)fe::original_text_edit(body, "Sample display name", "bank-metadata-sample", draft.sound_name,
                                     kSampleNameCharacters, kMetadataFieldWidth, idle);
        (void)fe::original_text_edit(body, "Sample description", "bank-metadata-description", draft.sound_description,
                                     kSampleDescriptionCharacters, kMetadataFieldWidth, idle);
        // The two information lines come from the snapshot taken with the draft, not from the live
        // library. A bank or sound that is not found there just leaves its line out.
        const auto& banks = draft.library_snapshot.banks;
        const auto bank = std::ranges::find(banks, draft.bank, &bank_library::UserBank::identity);
        if (bank != banks.end()) {
            // The identity is padded to sixteen upper-case hexadecimal digits: 42 appears as
            // KXB-000000000000002A.
            editor_label(body, fmt::format("Assignment: KXB-{:016X}", bank->identity));
            if (draft.sound < bank->phrases.size())
                editor_label(body, fmt::format("WAV: {}", bank->phrases[draft.sound].filename));
        }
        editor_label(body, view.status());
        editor_row(body, [&](ui::Ui& row) {
            apply = fe::focus_visible_button_enabled(row, "Apply metadata", idle).clicked;
            const ui::Response no = fe::focus_visible_button(row, "Cancel metadata");
            fe::restore_remembered_focus(row, no);
            cancel = no.clicked;
        });
    });
    // No idle test is needed here, since apply_metadata checks for a running job itself. Apply
    // also wins if the dialog is dismissed in the same frame.
    if (apply) {
        apply_metadata(view);
    } else if (cancel || dismissed) {
        panel.metadata_draft.reset();
        panel.refocus_samples_page = true;
    }
}

// Acts on the answer of the WAV dialog. An accepted file starts a replacement job, while leaving
// the dialog stops the preview of the edited sound.
void sound_file_outcome(const OriginalBankView& view, ui::Ui& root) {
    BankPanel& panel = view.panel();
    const SoundFileAnswer answer = bank_sound_file_dialog(view, root);
    if (answer.open) {
        bank_library::replace_phrase_with_wav(view.storage());
        // The dialog closes once the replacement is really pending; if it did not start, the
        // dialog stays open for another try.
        if (std::holds_alternative<bank_library::pending::ReplaceSound>(panel.pending)) {
            panel.wave_dialog_open = false;
            panel.refocus_wave_button = true;
        }
    } else if (answer.cancel || answer.dismissed) {
        bank_library::stop_edited_sound_preview(view.storage());
        panel.wave_dialog_open = false;
        panel.refocus_wave_button = true;
    }
}

}  // namespace

// Centres the editor in the area, rounding the offset down to a whole unit: 201 units of spare
// width give 100. With no spare room the offset is zero and the editor starts at the area's own
// corner.
ui::Pos2 bank_editor_corner(ui::Rect area) {
    return {area.min.x + std::floor(std::max(area.width() - kBankEditorSize.x, 0.0f) / 2.0f),
            area.min.y + std::floor(std::max(area.height() - kBankEditorSize.y, 0.0f) / 2.0f)};
}

// Draws the whole screen and returns true, or returns false before touching any job or state when
// the screen is not shown. The order of the steps matters, as later ones read what earlier ones
// changed.
bool original_bank_page(const OriginalBankView& view, ui::Ui& root) {
    if (!bank_screen_shown(view)) return false;
    BankPanel& panel = view.panel();
    const bank_library::BankStorageView& storage = view.storage();
    const ui::Context& ctx = root.ctx();

    // Comes first so that the rest of the frame sees the settled state of a job.
    bank_library::settle_bank_job(storage);
    // A copy request has meaning only while its overwrite question is open, so it goes when that
    // question is gone.
    if (!panel.overwrite_request) panel.copy_request.reset();
    // The remembered WAV folder before the first load: read while the load
    // runs, it would change the load's source and the load would be refused.
    bank_library::restore_wave_folder(storage);
    bank_library::request_saved_banks(storage);
    refresh_bank_resources(view.resources(), storage.data_directory, view.frontend_language(), ctx);

    // Read before anything is drawn, so a dialog opened during this frame blocks the samples page
    // from the next frame on.
    const bool blocked = bank_dialog_open(panel);
    // Runs before the controls are drawn and before this frame's clicks can open a dialog, so it
    // still sees the undisturbed focus.
    focus_memory(panel, ctx);
    editor_area(view, root, blocked);

    const OriginalBankResources& resources = view.resources();
    // The busy state is passed as a function so that the dialogs can ask at the moment they need
    // it, not get a value from the start of the frame.
    bank_scheme_dialogs(SchemeDialogView{storage, [&view] { return !view.busy(); }, view.page.on_bank_screen,
                                         resources.dialog(kNewSchemeTemplate)},
                        root);
    if (panel.library_open) {
        const LibraryWindowAnswer answer = bank_library_window(view, root);
        // The flag is tested again because the window may have closed itself to open save-as or
        // the metadata dialog. The samples page must not claim the focus then.
        if (panel.library_open && (answer.finished || answer.dismissed)) {
            panel.library_open = false;
            panel.refocus_samples_page = true;
        }
    }
    if (panel.open_saved_open && !panel.open_saved_unsaved) open_saved_dialog(view, root);
    // Has to follow the first dialog, which can raise this flag in the same frame.
    if (panel.open_saved_unsaved) open_saved_unsaved_dialog(view, root);
    if (panel.metadata_draft) metadata_dialog(view, root);
    if (panel.wave_dialog_open) sound_file_outcome(view, root);
    bank_overwrite_prompt(view.page, root);
    bank_unsaved_prompt(view.page, root);
    return true;
}

// Closes one layer for each press and returns true when the key was used. The order decides which
// flag counts when several are set, so a dialog opened over the library window closes before the
// library does.
bool original_bank_escape(const OriginalBankView& view) {
    BankPanel& panel = view.panel();
    // The key is used up but nothing changes: the unsaved prompt stays open and wants a button.
    if (panel.unsaved_dialog_open) return true;
    if (panel.overwrite_request) return false;  // the back action withdraws it
    if (panel.metadata_draft) {
        panel.metadata_draft.reset();
        panel.refocus_samples_page = true;
    } else if (panel.wave_dialog_open) {
        // Same steps as cancelling the dialog by button, so the preview does not play on after it
        // has closed.
        bank_library::stop_edited_sound_preview(view.storage());
        panel.wave_dialog_open = false;
        panel.refocus_wave_button = true;
    } else if (panel.open_saved_unsaved) {
        // Both flags go together; clearing this one alone would show the first open dialog again.
        panel.open_saved_unsaved = false;
        panel.open_saved_open = false;
        panel.refocus_open_button = true;
    } else if (panel.open_saved_open) {
        panel.open_saved_open = false;
        panel.refocus_open_button = true;
    } else if (panel.save_as_open) {
        panel.save_as_open = false;
        panel.refocus_save_as_button = true;
    } else if (panel.delete_scheme_open) {
        panel.delete_scheme_open = false;
        panel.refocus_delete_button = true;
    } else if (panel.library_open) {
        panel.library_open = false;
        panel.refocus_samples_page = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace kx::client::bank_editor
