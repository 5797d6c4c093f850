// The sound bank library and editor page, its two prompts and the
// add-effect drop-down, over the shell's one bank panel.
#include "kx/client/bank_editor/bank_library_page.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::bank_editor {
namespace {

using bank_library::BankPanel;
using bank_library::UserBank;

// How long the page waits before it draws itself again while the worker is busy. Without this
// scheduled repaint an untouched window could go on showing a job that has already ended.
constexpr ui::Duration kBusyRepaint{0, 100'000'000};
constexpr float kHeadingSize = 22.0f;
constexpr float kSmallSize = 11.0f;

// An empty `size` leaves the text's own size unset; headings and small print pass one of the two
// constants above.
void page_label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt) {
    ui::WidgetText t{std::string(text)};
    t.size = size;
    ui::Label(std::move(t)).ui(ui);
}

// A button that brings itself into view while it holds the focus; drawn
// disabled unless `enabled`.
ui::Response page_button(ui::Ui& ui, std::string_view text, bool enabled = true) {
    // The wanted state is combined with the state already in force, so a button inside a disabled
    // page stays disabled even when `enabled` is true. The old state is put back right after
    // drawing, because the following widgets share this `ui`.
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    ui.set_enabled(was);
    const ui::Rect clip = ui.clip_rect();
    // Scrolls when the focus arrives, and afterwards as long as a corner of the focused button
    // lies outside the visible area. Testing the two opposite corners is enough for an upright
    // rectangle.
    if (r.has_focus() && (r.gained_focus || !(clip.contains(r.rect.min) && clip.contains(r.rect.max))))
        r.scroll_to_me(0xFF);
    return r;
}

// A caption and a one-line field; a change sets `dirty` when given.
void labelled_text_field(ui::Ui& ui, std::string_view caption, std::string_view key, std::string& text,
                         std::size_t limit, bool* dirty) {
    const ui::Response label = ui::Label(ui::WidgetText(std::string(caption))).ui(ui);
    // Typing changes `text` itself, which for bank fields is the panel's copy. The working library
    // sees it only when commit_metadata runs.
    ui::StringBuffer buffer(text);
    ui::TextEdit editor = ui::TextEdit::singleline(buffer);
    editor.id = ui::Id::from_text(key);
    editor.char_limit = limit;
    // Ties the caption to the field, so that assistive technology can announce the field by its
    // caption.
    const ui::Response r = std::move(editor).ui(ui).labelled_by(label.id);
    // The flag is only raised here. It is lowered by whoever commits, drops or replaces the text,
    // so a change made in one field is not forgotten when the next one is drawn.
    if (r.changed && dirty) *dirty = true;
    const ui::Rect clip = ui.clip_rect();
    if (r.has_focus() && (r.gained_focus || !(clip.contains(r.rect.min) && clip.contains(r.rect.max))))
        r.scroll_to_me(0xFF);
}

ui::UiOptions row_options() {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return options;
}

ui::UiOptions id_options(ui::Id id) {
    ui::UiOptions options;
    options.id = id;
    return options;
}

// Draws into a child and then claims the child's space in the parent, so what follows starts below
// the row. The height runs from the parent's cursor to the row's bottom: with the cursor at y =
// 100 and the row ending at 128, 28 points are reserved.
template <class Draw>
void page_row(ui::Ui& ui, Draw&& draw) {
    ui::Ui row = ui.new_child(row_options());
    draw(row);
    ui.reserve({row.min_rect().width(), row.min_rect().max.y - ui.cursor().y});
}

// Selects the current bank and sound a second time. Revert and undo use it to bring the panel's
// text fields back in line with the working library. With no bank selected the first argument is
// false and the 0 is a mere filler.
void reselect(BankPanel& panel) {
    panel.select(panel.selected_bank.has_value(), panel.selected_bank.value_or(0), panel.selected_sound);
}

// The prompt's frame: a title, a text and a row of buttons whose last is
// the safe one. The answer's index, or none.
std::optional<std::size_t> prompt(ui::Ui& root, BankPanel& panel, std::string_view id, std::string_view title,
                                  std::string_view text, std::span<const std::string_view> buttons,
                                  std::optional<std::size_t> needs_idle, bool idle) {
    // Stays empty on the frames in which no button is clicked; the callers then return and ask
    // again on the next frame.
    std::optional<std::size_t> answer;
    // Neither Escape nor a click outside answers: only a button does.
    (void)frontend::original_modal(root, ui::Id::from_text(id), [&](ui::Ui& body) {
        page_label(body, title, kHeadingSize);
        page_label(body, text);
        page_row(body, [&](ui::Ui& row) {
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                // An empty `needs_idle` differs from every index, so all buttons are enabled. With
                // `needs_idle` = 0 and a busy worker, button 0 is disabled and buttons 1 and 2
                // stay usable.
                const ui::Response r = page_button(row, buttons[i], needs_idle != i || idle);
                // The focus goes to the last button when the prompt has just opened or when
                // nothing holds the focus, so a hasty Enter gives the answer that changes nothing.
                if (i + 1 == buttons.size() && (panel.dialog_focus_pending || !row.ctx().focused())) r.request_focus();
                if (r.clicked) answer = i;
            }
        });
    });
    // Cleared after one drawing; left set, it would pull the focus back to the last button each
    // frame and the keyboard could not reach the others.
    panel.dialog_focus_pending = false;
    return answer;
}

// The panel keeps the focused widget's id as a plain number, recorded by bank_library_page before
// a prompt came up. With nothing recorded the focus stays where it is.
void give_focus_back(const BankPanel& panel, const ui::Context& ctx) {
    if (panel.return_focus) ctx.set_focus(ui::Id::from_value(*panel.return_focus));
}

// Finds a bank by identity, not by name or position. The result is null without a selection and
// when the library no longer holds that identity. It points into `library.banks`, so look it up
// again after any edit instead of keeping it.
const UserBank* bank_in(const bank_library::BankLibrary& library, std::optional<std::uint64_t> identity) {
    if (!identity) return nullptr;
    const auto found = std::find_if(library.banks.begin(), library.banks.end(),
                                    [&](const UserBank& b) { return b.identity == *identity; });
    return found == library.banks.end() ? nullptr : &*found;
}

// True means the caller may go on, which includes having nothing to commit. On a refusal the
// reason goes to `status` and the typed text stays marked as dirty, so callers must leave the
// selection alone.
bool commit_metadata(BankPanel& panel, std::string& status) {
    if (!panel.metadata_dirty || !panel.selected_bank) return true;
    // The typed texts belong to the bank and sound selected now, so this has to run before
    // `select` moves to another one. Bank name, phrase name and description go in as a single
    // edit.
    if (auto kept = panel.editor.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                               panel.phrase_name_text, panel.phrase_description_text);
        !kept) {
        status = std::move(kept.error());
        return false;
    }
    panel.metadata_dirty = false;
    return true;
}

void audio_history(const BankPageView& view, ui::Ui& ui) {
    BankPanel& panel = view.team.storage.panel;
    // The section gets an id derived from its parent's id and a fixed text, which keeps it the
    // same from frame to frame although the labels in it come and go.
    ui::Ui history = ui.new_child(id_options(ui::Id::with(ui.id(), ui::Id::from_text("bank-audio-history"))));
    if (panel.audio_failure)
        page_label(history, fmt::format("Most recent committed audio failure: {}", *panel.audio_failure));
    if (page_button(history, "Dismiss committed audio notice").clicked) {
        // Dismissing clears the failure and the last match speech together. The `else` keeps the
        // speech line from being read in the frame that has just reset it.
        panel.audio_failure.reset();
        panel.last_match_speech.reset();
    } else if (panel.last_match_speech) {
        page_label(history, fmt::format("Last match bank speech: {} ({})", panel.last_match_speech->cue,
                                        panel.last_match_speech->default_fallback ? "default fallback" : "selected"));
    }
    ui.reserve({history.min_rect().width(), history.min_rect().max.y - ui.cursor().y});
}

void bank_choice(BankPanel& panel, std::string& status, ui::Ui& ui) {
    const ui::Response caption = ui::Label(ui::WidgetText("User bank to edit")).ui(ui);
    const auto& banks = panel.editor.working().banks;
    const UserBank* selected = bank_in(panel.editor.working(), panel.selected_bank);
    // The row callback only notes the pick. It is acted on after the drop-down has returned, when
    // the loop over `banks` is finished and the selection may change.
    std::optional<std::uint64_t> chosen;
    const ui::DropdownResponse d = ui::choice_dropdown(
        ui, ui::Id::from_text("native-bank-choice"),
        ui::WidgetText(selected ? selected->name : std::string("Choose a user bank")), [&](ui::Ui& rows) {
            for (const UserBank& bank : banks)
                if (ui::choice_dropdown_row(rows, selected == &bank, ui::WidgetText(bank.name)).clicked)
                    chosen = bank.identity;
        });
    (void)d.field.labelled_by(caption.id);
    // Picking the bank that is already selected does nothing. Selecting it again would go back to
    // sound 0 and touch text that is still being typed.
    if (!chosen || (selected && *chosen == selected->identity)) return;
    // A refused commit ends the pick: the old bank stays selected, its typed text is kept and the
    // status line tells why.
    if (panel.metadata_dirty && panel.selected_bank && !commit_metadata(panel, status)) return;
    // Needed for the case without a selected bank: a name typed then has raised the flag, and
    // there was no bank to commit it to.
    panel.metadata_dirty = false;
    panel.select(true, *chosen, 0);
}

void phrase_choice(BankPanel& panel, std::string& status, const UserBank& bank, ui::Ui& ui) {
    const ui::Response caption = ui::Label(ui::WidgetText("Phrase or effect")).ui(ui);
    // The selected index can lie past the end, for instance 0 in a bank without phrases. The field
    // then shows its prompt text instead of reading a phrase that does not exist.
    const bool exists = panel.selected_sound < bank.phrases.size();
    std::optional<std::size_t> chosen;
    const ui::DropdownResponse d = ui::choice_dropdown(
        ui, ui::Id::from_text("native-bank-phrase"),
        ui::WidgetText(exists ? bank.phrases[panel.selected_sound].display_name : std::string("Choose a phrase")),
        [&](ui::Ui& rows) {
            for (std::size_t i = 0; i < bank.phrases.size(); ++i) {
                const auto& p = bank.phrases[i];
                if (ui::choice_dropdown_row(rows, i == panel.selected_sound,
                                            ui::WidgetText(fmt::format("{} · {}", p.display_name, p.filename)))
                        .clicked)
                    chosen = i;
            }
        });
    (void)d.field.labelled_by(caption.id);
    if (!chosen || *chosen == panel.selected_sound) return;
    // The phrase texts are committed under the old index first. After `select` they would be taken
    // for the newly chosen phrase's name and description.
    if (!commit_metadata(panel, status)) return;
    panel.select(true, bank.identity, *chosen);
}

void phrase_section(const BankPageView& view, const UserBank& bank, ui::Ui& ui) {
    const bank_library::BankStorageView& storage = view.team.storage;
    BankPanel& panel = storage.panel;
    std::string& status = storage.editor.notice;
    phrase_choice(panel, status, bank, ui);
    // The choice may have changed the selection.
    const UserBank* current = bank_in(panel.editor.working(), panel.selected_bank);
    // A bank without phrases, or an index past its last phrase, ends the section here; the fields
    // and buttons below need an existing phrase.
    if (!current || panel.selected_sound >= current->phrases.size()) return;
    const bank_library::Phrase& phrase = current->phrases[panel.selected_sound];
    page_label(ui, fmt::format("{} · {} · fixed WAV mapping", phrase.filename,
                               phrase.category == bank_library::SoundCategory::Speech ? "Speech" : "Effect"));
    labelled_text_field(ui, "Phrase display name", "native-phrase-name", panel.phrase_name_text,
                        bank_library::kDisplayNameMaxBytes, &panel.metadata_dirty);
    labelled_text_field(ui, "Phrase description", "native-phrase-description", panel.phrase_description_text,
                        bank_library::kDescriptionMaxBytes, &panel.metadata_dirty);
    // Identity and index are copied as values because the buttons below edit the library that
    // `current` and `phrase` point into. The edits must not depend on those pointers.
    const std::uint64_t identity = current->identity;
    const std::size_t index = panel.selected_sound;
    page_row(ui, [&](ui::Ui& row) {
        // The flag is tested first, so this button is drawn only while there are edits to keep.
        // The refusal text is already in `status`, which is why the result is dropped.
        if (panel.metadata_dirty && page_button(row, "Keep bank metadata edits").clicked)
            (void)commit_metadata(panel, status);
        if (page_button(row, "Revert bank field edits").clicked) reselect(panel);
        if (page_button(row, "Preview edited sound").clicked) bank_library::play_selected_phrase(storage);
        // Starts out as success, so `status` is overwritten only when one of the three sound edits
        // below was asked for and refused.
        std::expected<void, std::string> done;
        if (page_button(row, "Remove sound from user bank").clicked) done = panel.editor.remove_sound(identity, index);
        if (page_button(row, "Reset to imported sound").clicked)
            done = panel.editor.restore_original_sound(identity, index);
        if (page_button(row, "Restore default sound").clicked)
            done = panel.editor.restore_default_sound(identity, index);
        if (!done) status = std::move(done.error());
    });
}

// "Copy as entered bank name": onto another bank of that name by the
// copy-over question, else a new copy.
void copy_selected(BankPanel& panel, std::string& status) {
    // The names are compared with A to Z folded to lower case and all other bytes left as they
    // are: "Team A" and "TEAM a" count as the same name. The caller must have made sure that a
    // bank is selected.
    const std::string folded = [&] {
        std::string s = panel.bank_name_text;
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }();
    for (const UserBank& bank : panel.editor.working().banks) {
        std::string name = bank.name;
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (name != folded) continue;
        // Another bank of that name leads to a question. If the match is the selected bank itself,
        // the loop ends and `duplicate` decides whether the name can be used.
        if (bank.identity != *panel.selected_bank) {
            // Source first, target second; bank_overwrite_prompt unpacks the pair in this order.
            // Nothing is copied until the prompt is answered.
            panel.overwrite_request = std::pair{*panel.selected_bank, bank.identity};
            panel.dialog_focus_pending = true;
            return;
        }
        break;
    }
    auto copied = panel.editor.duplicate(*panel.selected_bank, panel.bank_name_text);
    if (!copied) {
        status = std::move(copied.error());
        return;
    }
    panel.select(true, *copied, 0);
}

// Undo may change or remove what is selected, so the selection is made again afterwards to refresh
// the panel's fields.
void undo(BankPanel& panel) {
    panel.editor.undo();
    reselect(panel);
}

}  // namespace

void bank_unsaved_prompt(const BankPageView& view, ui::Ui& root) {
    const bank_library::BankStorageView& storage = view.team.storage;
    BankPanel& panel = storage.panel;
    if (!panel.unsaved_dialog_open) return;
    static constexpr std::string_view kButtons[] = {"Save banks and return", "Discard bank changes and return",
                                                    "Continue bank editing"};
    // Only saving needs the worker, so only button 0 waits for it. Discarding and going on with
    // the edit can be chosen while a job runs.
    const std::optional<std::size_t> answer =
        prompt(root, panel, "bank-unsaved-return", "Unsaved sound bank changes",
               "Save changes, discard them, or keep editing.", kButtons, 0, storage.host.worker.idle());
    if (!answer) return;
    panel.unsaved_dialog_open = false;
    view.unsaved_prompt_shown = false;
    if (*answer == 0) {
        bank_library::save_bank_library(storage);
        // The request to save may not have started a job. The editor is marked as waiting only
        // when a save is really pending, since otherwise no result would come to end the wait.
        if (std::holds_alternative<bank_library::pending::SaveLibrary>(panel.pending)) storage.editor.waiting = true;
    } else if (*answer == 1) {
        // The edits are dropped before going back, so that the way back does not meet unsaved
        // changes and ask again.
        bank_library::discard_bank_edits(storage);
        storage.go_back();
    } else {
        // Staying in the editor also gives up the bank name parked for the team form; a later Back
        // would otherwise still apply it.
        panel.pending_assignment.reset();
        give_focus_back(panel, root.ctx());
    }
}

void bank_overwrite_prompt(const BankPageView& view, ui::Ui& root) {
    const bank_library::BankStorageView& storage = view.team.storage;
    BankPanel& panel = storage.panel;
    if (!panel.overwrite_request) return;
    // The target can be missing from the working library, in which case the title is drawn with an
    // empty name.
    const UserBank* target = bank_in(panel.editor.working(), panel.overwrite_request->second);
    static constexpr std::string_view kButtons[] = {"Replace named bank", "Keep existing bank"};
    const std::optional<std::size_t> answer = prompt(
        root, panel, "bank-copy-overwrite", fmt::format("Replace bank {}?", target ? target->name : std::string()),
        "Copy the current submitted bank edits over this bank. Its team assignments keep their identity. Undo "
        "remains available until saving.",
        kButtons, std::nullopt, true);
    if (!answer) return;
    // The request is taken out before anything is done with it, so the prompt closes after either
    // answer, also when the copy is then refused.
    const auto [source, target_identity] = *std::exchange(panel.overwrite_request, std::nullopt);
    // Tells bank_library_page to give the focus back once the prompts are done. It covers the path
    // after a copy, on which this function does not do so itself.
    panel.refocus_pending = true;
    if (*answer == 1) {
        give_focus_back(panel, root.ctx());
        return;
    }
    if (auto copied = bank_library::copy_bank_over(storage, source, target_identity); !copied) {
        storage.editor.notice = std::move(copied.error());
        return;
    }
    // The selection moves to the bank just written, at the sound index that was selected in the
    // source.
    panel.select(true, target_identity, panel.selected_sound);
    storage.editor.notice = "Bank copied with its target assignment identity retained. Save the library to commit it.";
}

void add_effect_dropdown(BankPanel& panel, std::string& status, ui::Ui& ui) {
    std::optional<std::string_view> chosen;
    (void)ui::choice_dropdown(ui, ui::Id::from_text("native-bank-add-effect"),
                              ui::WidgetText("Add supported gameplay effect"), [&](ui::Ui& rows) {
                                  for (const std::string_view effect : bank_library::kSupportedEffects)
                                      if (ui::choice_dropdown_row(rows, false, ui::WidgetText(effect)).clicked)
                                          chosen = effect;
                              });
    // A pick made while no bank is selected is dropped, as there is nothing to add the effect to.
    if (!chosen || !panel.selected_bank) return;
    // The effect's name is handed over twice, so a new effect starts out with the same text in
    // both places.
    if (auto added = panel.editor.add_effect(*panel.selected_bank, *chosen, *chosen); !added) {
        status = std::move(added.error());
        return;
    }
    const UserBank* bank = bank_in(panel.editor.working(), panel.selected_bank);
    // Takes the last phrase as the one just added: a bank that grew from 12 to 13 phrases gets
    // index 12 selected. The bank was looked up afresh because the edit changed the library.
    panel.select(true, *panel.selected_bank, bank && !bank->phrases.empty() ? bank->phrases.size() - 1 : 0);
}

void bank_library_page(const BankPageView& view, ui::Ui& ui) {
    const bank_library::BankStorageView& storage = view.team.storage;
    BankPanel& panel = storage.panel;
    std::string& status = storage.editor.notice;
    const ui::Context& ctx = ui.ctx();

    // Both prompts come before the page because an answer can leave the screen. The check after
    // them then stops the frame before the page touches anything.
    bank_overwrite_prompt(view, ui);
    bank_unsaved_prompt(view, ui);
    if (!view.on_bank_screen()) return;
    // This has to come before the focus is recorded below; otherwise the id of a button in the
    // closed prompt could take the place of the control to return to.
    if (std::exchange(panel.refocus_pending, false)) give_focus_back(panel, ctx);
    // The focus is recorded only while no prompt is up, so the stored id remains that of the
    // control used last before the prompt opened.
    if (!panel.unsaved_dialog_open && !panel.overwrite_request) {
        const std::optional<ui::Id> focused = ctx.focused();
        panel.return_focus = focused ? std::optional(focused->value()) : std::nullopt;
    }
    bank_library::settle_bank_job(storage);
    // The remembered WAV folder first: read while a load runs, it would
    // change the load's source and the load would be refused.
    bank_library::restore_wave_folder(storage);
    bank_library::request_saved_banks(storage);
    // While a prompt is up the page behind it takes no input.
    const bool was = ui.enabled();
    // The helpers combine their own state with this one, so a single switch covers all their
    // buttons. Both ways out of the function below put the old value back.
    if (panel.unsaved_dialog_open || panel.overwrite_request) ui.set_enabled(false);

    page_label(ui, "Sound bank library and editor", kHeadingSize);
    // Drawn above most of the controls that write to `status`, so a refusal from one of them
    // becomes readable on the next frame.
    page_label(ui, status);
    audio_history(view, ui);
    view.cue_browser(ui);
    if (page_button(ui, "Enable or retry bank audio").clicked) {
        view.retry_audio();
        ctx.request_repaint();
    }
    if (page_button(ui, "Stop user bank preview").clicked) bank_library::stop_edited_sound_preview(storage);
    // While a job runs the function ends inside this block. The editing controls below are not
    // drawn, so they cannot change the library under the job.
    if (!view.team.worker_idle()) {
        page_label(ui, "Bank operation in progress…");
        // A running save gets no cancel button; other operations can be given up.
        if (!std::holds_alternative<bank_library::pending::SaveLibrary>(panel.pending) &&
            page_button(ui, "Cancel bank operation").clicked) {
            // Settled like every other ended job: nothing waits on it any more.
            view.cancel_job();
            panel.pending = std::monostate{};
            panel.operation_source.reset();
            panel.reload_after_save = false;
            storage.editor.waiting = false;
            panel.pending_assignment.reset();
            panel.library_ready = true;
            status = std::string(kBankCancelled);
        }
        ctx.request_repaint_after(kBusyRepaint);
        ui.set_enabled(was);
        return;
    }

    ui.separator();
    page_label(ui, "User banks", kHeadingSize);
    // The bank name shares its flag with the two phrase fields, and commit_metadata writes all
    // three. Creating and copying a bank read the same text as the new name.
    labelled_text_field(ui, "User bank name (1–32 ASCII bytes)", "native-bank-name", panel.bank_name_text,
                        bank_library::kBankNameMaxBytes, &panel.metadata_dirty);
    const preview::BankCatalogue* catalogue = storage.catalogue();
    page_row(ui, [&](ui::Ui& row) {
        // Creating needs the loaded catalogue. The second test repeats the condition of the
        // button's state so that the dereference below does not rely on how a disabled button
        // reports clicks.
        if (page_button(row, "Create user bank from catalogue", catalogue != nullptr).clicked && catalogue) {
            if (auto made = panel.editor.create(panel.bank_name_text, *catalogue, storage.speech_bank_folder); !made)
                status = std::move(made.error());
            else
                panel.select(true, *made, 0);
        }
        if (page_button(row, "Copy as entered bank name", panel.selected_bank.has_value()).clicked &&
            panel.selected_bank)
            copy_selected(panel, status);
        if (page_button(row, "Delete user bank", panel.selected_bank.has_value()).clicked && panel.selected_bank) {
            if (auto deleted = panel.editor.delete_bank(*panel.selected_bank); !deleted) {
                status = std::move(deleted.error());
            } else {
                // The identity no longer exists and the typed texts belonged to it, so selection,
                // index and flag are cleared together. A flag left set would announce edits for a
                // deleted bank.
                panel.selected_bank.reset();
                panel.selected_sound = 0;
                panel.metadata_dirty = false;
            }
        }
        if (page_button(row, "Undo bank change", !panel.editor.undo_history().empty()).clicked) undo(panel);
    });
    bank_choice(panel, status, ui);
    // Looked up after bank_choice, which may just have selected another bank, so the section shows
    // the new choice in the same frame.
    if (const UserBank* bank = bank_in(panel.editor.working(), panel.selected_bank)) phrase_section(view, *bank, ui);
    page_row(ui, [&](ui::Ui& row) { add_effect_dropdown(panel, status, row); });
    page_label(ui,
               "Effects overlays are a native extension. Original names.wdb speech filenames and opaque metadata are "
               "retained; list order does not assign gameplay cue IDs.",
               kSmallSize);
    // Folder and file name are not part of a bank. They pass no flag, so typing here does not
    // count as an unsaved bank change.
    labelled_text_field(ui, "User sound folder (outside game data)", "user-sound-root", panel.wave_folder_text, 4'096,
                        nullptr);
    if (page_button(ui, "Inspect user sound folder").clicked) bank_library::inspect_wave_folder(storage);
    labelled_text_field(ui, "User WAV filename relative to that folder", "user-sound-file", panel.wave_file_text, 4'096,
                        nullptr);
    // A typed folder is not enough: the preview and the replacement work from the inspected
    // directory. Replacing needs a selected bank as well.
    const bool inspected = panel.wave_directory != nullptr;
    if (page_button(ui, "Preview candidate user WAV", inspected).clicked && inspected)
        bank_library::preview_candidate_wav(storage);
    if (page_button(ui, "Replace phrase with user WAV", inspected && panel.selected_bank.has_value()).clicked &&
        inspected && panel.selected_bank)
        bank_library::replace_phrase_with_wav(storage);
    page_label(ui,
               "Integer PCM WAV: 8/16/24/32 bit, at most 8 channels, 192 kHz, 120 seconds and 16 MiB. Nothing is "
               "written into original data.",
               kSmallSize);
    page_row(ui, [&](ui::Ui& row) {
        if (page_button(row, "Save sound bank library").clicked) bank_library::save_bank_library(storage);
        if (page_button(row, "Discard edits and reload saved banks").clicked) bank_library::load_bank_library(storage);
    });
    // Asked after the controls have run, so an edit made in this frame already shows here.
    page_label(ui, panel.unsaved() ? "Unsaved bank changes" : "Saved bank library unchanged");
    // The question about the way back comes first, so the button is drawn only when the editor was
    // entered from a team form.
    if (view.returns_to_team() && page_button(ui, "Assign saved bank and return to team").clicked)
        assign_selected_bank(view.team);
    page_label(ui, view.browser_status);
    ui.set_enabled(was);
}

}  // namespace kx::client::bank_editor
