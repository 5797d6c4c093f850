// The bank pages' shared changes of the library as a whole: deleting the
// selected bank (saved at once), discarding the working edits, Save as
// (a new bank from the speech cue catalogue, a copy of the selected bank,
// or an overwrite prepared for the page to confirm) and the confirmed copy.
// Save as works on a copy of the editor, so a refusal changes nothing.
#include <algorithm>

#include "kx/base/ascii.hpp"
#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::bank_library {
namespace {

// Turns an optional identity into select()'s flag and number. The 0 is a filler that is not looked
// up when the flag is false.
void reselect(BankPanel& panel, std::optional<std::uint64_t> bank, std::size_t phrase) {
    panel.select(bank.has_value(), bank.value_or(0), phrase);
}

}  // namespace

// Deletes from the working library and then starts a save. If the deletion is refused, the
// selection and typed texts stay, though the preview has already stopped. If the save cannot
// start, the deletion remains as an unsaved edit.
void delete_selected_bank(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (!panel.selected_bank) return;
    stop_edited_sound_preview(view);
    if (auto deleted = panel.editor.delete_bank(*panel.selected_bank); !deleted) {
        view.editor.notice = std::move(deleted.error());
        return;
    }
    // Cleared before the save, so save_bank_library() does not try to commit typed texts to a bank
    // that is gone.
    panel.selected_bank.reset();
    panel.selected_sound = 0;
    panel.metadata_dirty = false;
    save_bank_library(view);
}

void discard_bank_edits(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    stop_edited_sound_preview(view);
    panel.editor.cancel();
    panel.metadata_dirty = false;
    // The request names banks by identity, and its target may have existed only in the edits just
    // discarded.
    panel.overwrite_request.reset();
    // Refills the text buffers from the restored library, and clears the selection when the
    // selected bank was itself an unsaved edit.
    reselect(panel, panel.selected_bank, panel.selected_sound);
}

// Success has two meanings. Either a new bank was made, committed to the editor and selected, or
// the name belongs to another bank and only an overwrite request was prepared, with the editor
// untouched until copy_bank_over() is called.
std::expected<void, std::string> save_bank_as(const BankStorageView& view, std::string_view name) {
    BankPanel& panel = view.panel;
    if (!view.host.worker.idle()) return std::unexpected(std::string("Wait for the current bank operation."));
    if (auto valid = validate_bank_name(name); !valid) return std::unexpected(std::move(valid.error()));
    VariVedide copy = panel.editor;
    // Typed texts are applied to the copy only, so the new bank starts from what the user sees
    // while a later refusal leaves the real editor and its buffers alone.
    if (panel.metadata_dirty && panel.selected_bank) {
        if (auto applied = copy.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                              panel.phrase_name_text, panel.phrase_description_text);
            !applied)
            return std::unexpected(std::move(applied.error()));
    }
    std::expected<std::uint64_t, std::string> made = std::unexpected(std::string());
    if (panel.selected_bank) {
        // Names are compared without ASCII case, so "Alpha" and "ALPHA" are the same bank. The
        // selected bank's own name is refused; another bank's name leads to the overwrite request.
        const std::string folded = base::ascii_lower(name);
        const auto& banks = copy.working().banks;
        const auto same = std::find_if(banks.begin(), banks.end(),
                                       [&](const UserBank& b) { return base::ascii_lower(b.name) == folded; });
        if (same != banks.end() && same->identity == *panel.selected_bank)
            return std::unexpected(std::string("Choose a different name for the copied scheme."));
        if (same != banks.end()) {
            // Read before `copy` is moved into the request, because `same` points into the copy's
            // banks.
            const std::uint64_t target = same->identity;
            // Keeps both the untouched working library, to detect later edits, and the prepared
            // copy that already contains the typed texts.
            panel.copy_request = BankCopyRequest{
                panel.selected_bank,    panel.editor.working(),        std::move(copy),     panel.bank_name_text,
                panel.phrase_name_text, panel.phrase_description_text, view.data_directory, view.data_folder,
                view.data_generation,   panel.selected_sound};
            panel.overwrite_request = std::pair{*panel.selected_bank, target};
            panel.dialog_focus_pending = true;
            return {};
        }
        made = copy.duplicate(*panel.selected_bank, name);
    } else {
        const preview::BankCatalogue* catalogue = view.catalogue ? view.catalogue() : nullptr;
        if (catalogue == nullptr)
            return std::unexpected(
                std::string("Load a speech cue catalogue through Bank library, metadata and sound files first."));
        made = copy.create(name, *catalogue, view.speech_bank_folder);
    }
    if (!made) return std::unexpected(std::move(made.error()));
    // A duplicate keeps the selected phrase index; a bank made from the catalogue starts at phrase
    // 0.
    const std::size_t phrase = panel.selected_bank ? panel.selected_sound : 0;
    // The editor has to be replaced before select(), which looks up the new identity in
    // panel.editor.
    panel.editor = std::move(copy);
    panel.select(true, *made, phrase);
    view.editor.notice = "User scheme created. Save the library to retain it after restart.";
    return {};
}

std::expected<void, std::string> copy_bank_over(const BankStorageView& view, std::uint64_t source,
                                                std::uint64_t target) {
    BankPanel& panel = view.panel;
    // The request is consumed at once, so after any refusal Save as has to prepare a new one.
    // Without a request the copy is made directly in the current editor.
    std::optional<BankCopyRequest> request = std::exchange(panel.copy_request, std::nullopt);
    if (!request) return panel.editor.copy_over(source, target);
    const bool same_folder = request->data_folder.has_value() == view.data_folder.has_value() &&
                             (!request->data_folder || *request->data_folder == *view.data_folder);
    // The prepared copy replaces the whole editor below, so an edit made since it was taken would
    // be lost. Folder, data, library, selection and typed texts must therefore all match what the
    // request recorded.
    const bool unchanged =
        request->data_directory == view.data_directory && same_folder &&
        request->data_generation == view.data_generation && request->working == panel.editor.working() &&
        request->selected_bank == panel.selected_bank && request->selected_sound == panel.selected_sound &&
        same_metadata(request->bank_name_text, request->phrase_name_text, request->phrase_description_text,
                      panel.bank_name_text, panel.phrase_name_text, panel.phrase_description_text);
    if (!unchanged)
        return std::unexpected(std::string("Bank or metadata changed. Open Save as again before replacing it."));
    // The copy runs inside the request's own editor; a refusal returns with panel.editor
    // unchanged.
    if (auto copied = request->prepared.copy_over(source, target); !copied) return copied;
    panel.editor = std::move(request->prepared);
    // Uncommitted texts were already applied to the prepared copy by save_bank_as(), so nothing
    // typed is left to commit.
    panel.metadata_dirty = false;
    return {};
}

}  // namespace kx::client::bank_library
