// One frame of the workshop's "Speech banks" page, in its order: a bank job
// that ended without a result settled, the saved library and the remembered
// WAV folder, the catalogue, the file dialog's answer and a waiting pick,
// the rows and options, the name field, the saved notice, the page itself,
// one open dialog, and at the end the frame's one action.
#include "kx/client/bank_editor/modern_bank_page.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu/menu_choice_dialog.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::bank_editor {
namespace {

namespace fs = std::filesystem;
using bank_library::BankPanel;
using bank_library::BankStorageView;
using menu::BankDialog;
using menu::BankFieldKey;
using menu::BankPageState;
using menu::MenuFrame;

// Codes pushed to `frame.cues`: when the bank list is dismissed, when saving under a name is
// refused, when a list or dialog opens, and when a save has gone through.
constexpr std::uint8_t kCueDismissed = 2;
constexpr std::uint8_t kCueRefused = 6;
constexpr std::uint8_t kCueOpened = 7;
constexpr std::uint8_t kCueSaved = 9;

// One entry of the bank list. The key tells the two kinds apart: a number is a user bank's
// identity, a text is an original bank's folder name.
struct BankOption {
    std::string label;
    BankFieldKey key;
};

// What the frame will do at its end. Controls only set a value of this type while they are drawn,
// a later one replacing an earlier one, so at most one action runs per frame and the library does
// not change while the page is being painted.
enum class Action : std::uint8_t { None, Picker, SelectCue, Toggle, Play, Replace, Restore, Delete, Save, Close };

// This state belongs to the menu and outlives the frame; it holds what must be remembered between
// frames, such as open dialogs, the typed name and a waiting pick.
BankPageState& state_of(const ModernBankView& view) { return view.menu.bank_page; }
bool worker_idle(const ModernBankView& view) { return view.storage.host.worker.idle(); }
// Null covers two cases: no function to ask for the catalogue, and a function that has no
// catalogue to give yet.
const preview::BankCatalogue* catalogue_of(const ModernBankView& view) {
    return view.storage.catalogue ? view.storage.catalogue() : nullptr;
}

// User banks come first in library order, then the original ones. The order matters to the list
// dialog, whose answer is an index into this vector.
std::vector<BankOption> bank_options(const ModernBankView& view) {
    std::vector<BankOption> options;
    for (const bank_library::UserBank& bank : view.storage.panel.editor.working().banks)
        options.push_back({bank.name, bank.identity});
    for (const std::string& name : bank_library::original_speech_banks(view.storage.data_directory.get()))
        options.push_back({name.empty() ? std::string("Default") : name, name});
    return options;
}

// Goes by the bank that `selected()` finds, not by the stored identity alone. Without one the
// current original bank's folder is the key, so there is a key in either case.
BankFieldKey current_key(const ModernBankView& view) {
    const BankPanel& panel = view.storage.panel;
    if (panel.selected()) return *panel.selected_bank;
    return view.storage.speech_bank_folder;
}

// Space and the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return. The
// comparison does not depend on the locale.
bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Blanks inside the text stay: "  My bank " becomes "My bank". A text of blanks alone becomes
// empty.
std::string trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

void refuse(MenuFrame& frame, std::string title, std::string detail) {
    menu::show_menu_notice(frame, std::move(title), std::move(detail));
}

// The file the host's dialog chose: its folder inspected when it is not the
// one already inspected, and the pick kept until the worker is free.
void take_picked_file(const ModernBankView& view, MenuFrame& frame, const std::string& chosen) {
    BankPanel& panel = view.storage.panel;
    const fs::path path(chosen);
    const std::string name = path.filename().string();
    const std::string parent = path.parent_path().string();
    // "/snd/a.wav" splits into "a.wav" and "/snd" and passes. A path that ends in a slash has no
    // file name, and a bare "a.wav" has no folder, so both are refused. Both parts must be valid
    // UTF-8 because they go into the panel's text fields.
    const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    if (!plain || parent.empty() || !base::utf8_valid(name) || !base::utf8_valid(parent)) {
        refuse(frame, "Can't use that file", "That file's path cannot be used.");
        return;
    }
    // Tested before anything is stored, so a refused pick leaves folder, file name and inspected
    // directory as they were.
    if (!worker_idle(view)) {
        refuse(frame, "Can't use that file", "Wait for the current bank operation.");
        return;
    }
    panel.wave_file_text = name;
    // The folders are compared as normalized text: "/snd/./x" equals "/snd/x", but links are not
    // followed. When in doubt the folder is simply inspected again.
    if (!panel.wave_directory ||
        fs::path(panel.wave_folder_text).lexically_normal() != fs::path(parent).lexically_normal()) {
        panel.wave_folder_text = parent;
        // The old directory is dropped before the new one is read. If the inspection fails, the
        // waiting pick finds no directory and is given up instead of being looked for in the
        // previous folder.
        panel.wave_directory.reset();
        bank_library::inspect_wave_folder(view.storage);
    }
    // Kept whether or not an inspection was needed. modern_bank_status carries out the replacement
    // once the worker is free and no bank job is pending.
    state_of(view).picked_wav = name;
}

void open_file_dialog(const ModernBankView& view, MenuFrame& frame) {
    const BankPanel& panel = view.storage.panel;
    std::optional<std::string> start;
    // With an error code the check does not throw when the folder is missing or unreadable; the
    // dialog is then opened without a starting folder.
    std::error_code ec;
    if (!panel.wave_folder_text.empty() && fs::is_directory(panel.wave_folder_text, ec)) start = panel.wave_folder_text;
    // This only sends the request. The answer arrives with the input of a later frame, and
    // `wav_dialog_waiting` makes modern_bank_status look for it.
    frame.ui.ctx().send_viewport_cmd(
        {ui::ViewportCommand::PickFile{"Replace with WAV", "WAV sound", {"wav", "WAV"}, std::move(start)}});
    state_of(view).wav_dialog_waiting = true;
}

void play_original_cue(const ModernBankView& view) {
    BankPanel& panel = view.storage.panel;
    std::string& status = view.storage.editor.notice;
    const preview::BankCatalogue* catalogue = catalogue_of(view);
    if (catalogue == nullptr) {
        status = "The speech cue catalogue is still loading.";
        return;
    }
    // The index may be left over from a longer list. With 10 cues, 9 is the last that can be
    // played and 10 already ends here.
    if (panel.selected_sound >= catalogue->cues.size()) {
        status = "Choose a cue first.";
        return;
    }
    auto paths = catalogue->cues[panel.selected_sound].preview_paths(view.storage.speech_bank_folder);
    if (!paths) {
        status = std::move(paths.error());
        return;
    }
    // The first path is optional, the second is present whenever the call succeeds. With both, the
    // first is played and the second is the fallback; with the second alone, it is played itself.
    std::string first = paths->first ? paths->first->text() : paths->second.text();
    std::optional<std::string> fallback;
    // A fallback is given only if it differs from the path tried first, since trying the same file
    // twice would gain nothing.
    if (paths->second.text() != first) fallback = paths->second.text();
    bank_library::play_original_sound(view.storage, std::move(first), std::move(fallback));
}

// Saves under the typed name. The selected bank's own name saves the library as it stands; another
// name goes through save_bank_as, which may raise the question whether to replace a bank. Both
// paths leave the success notice to a later frame.
void save(const ModernBankView& view, MenuFrame& frame) {
    BankPanel& panel = view.storage.panel;
    BankPageState& st = state_of(view);
    const std::string name = trimmed(st.bank_name_field);
    // Letter case in ASCII and outer blanks do not count: with "Home" selected, "home " still
    // saves that bank and makes no second one.
    if (const bank_library::UserBank* bank = panel.selected();
        bank && base::equal_ignoring_ascii_case(bank->name, name)) {
        bank_library::save_bank_library(view.storage);
        // Only remembers the name. modern_bank_status shows the notice after the save job has
        // ended, because its outcome is not known yet.
        st.saved_notice = name;
        // Without a key the name field is filled again on the next frame, from the bank then
        // selected.
        st.bank_field_key.reset();
        return;
    }
    if (auto made = bank_library::save_bank_as(view.storage, name); !made) {
        // The user may have chosen to save and close. After a refusal the page has to stay open,
        // so that wish is withdrawn too.
        st.leave_after_bank_save = false;
        frame.cues.push_back(kCueRefused);
        refuse(frame, "Can't save", std::move(made.error()));
        return;
    }
    // Success can also mean that a bank of this name exists and the question is now open. Saving
    // then waits for the answer, and the overwrite dialog starts it after the copy.
    if (!panel.overwrite_request) bank_library::save_bank_library(view.storage);
    st.saved_notice = name;
    st.bank_field_key.reset();
}

void close_page(const ModernBankView& view, MenuFrame& frame) {
    // With unsaved changes the page does not close; the dialog opened here decides on a later
    // frame whether to save, discard or stay.
    if (view.storage.panel.unsaved()) {
        frame.cues.push_back(kCueOpened);
        state_of(view).bank_dialog = BankDialog::Unsaved;
        return;
    }
    bank_library::stop_edited_sound_preview(view.storage);
    view.leave_modern_workshop();
}

void select_option(const ModernBankView& view, const BankOption& option) {
    BankPanel& panel = view.storage.panel;
    BankPageState& st = state_of(view);
    // The list is closed and the cue list goes back to its top before anything can be refused, as
    // the old scroll position belongs to the previous bank's rows.
    st.bank_list_open = false;
    st.cue_scroll.offset = 0.0f;
    // Pending texts are committed to the bank they were typed for before the selection moves. A
    // refusal keeps that bank selected and puts the reason in the notice; without a selected bank
    // the flag is just cleared.
    if (panel.metadata_dirty) {
        if (panel.selected_bank) {
            if (auto applied =
                    panel.editor.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                               panel.phrase_name_text, panel.phrase_description_text);
                !applied) {
                view.storage.editor.notice = std::move(applied.error());
                return;
            }
        }
        panel.metadata_dirty = false;
    }
    // The preview belongs to the bank being left, so it is stopped before the selection changes.
    bank_library::stop_edited_sound_preview(view.storage);
    if (const auto* identity = std::get_if<std::uint64_t>(&option.key)) {
        panel.select(true, *identity, 0);
        return;
    }
    // An original bank is chosen by its folder alone. The user bank must be deselected, because
    // current_key and cue_rows prefer a selected user bank over the folder.
    view.storage.speech_bank_folder = std::get<std::string>(option.key);
    panel.selected_bank.reset();
    panel.selected_sound = 0;
    panel.metadata_dirty = false;
}

// The card's edges and the size unit `u` by which the page's distances are multiplied, so the page
// scales as a whole. With u = 16, t = 100 and b = 740 the cue list is 224 wide and runs from y =
// 173.6 to 648.8.
struct Layout {
    float u = 16.0f;
    float l = 0, t = 0, r = 0, b = 0;
    ui::Rect list() const { return {{l, t + 4.6f * u}, {l + 14.0f * u, b - 5.7f * u}}; }
};

// The cue list: marked rows in a clipped, scrolled region. Gives the row
// clicked this frame, if any.
std::optional<std::size_t> cue_list(const ModernBankView& view, MenuFrame& frame, const Layout& lay,
                                    const std::vector<CueView>& rows, bool user_bank, bool catalogue_loaded) {
    BankPageState& st = state_of(view);
    const float u = lay.u;
    const ui::Rect area = lay.list();
    const ui::Id page_id = ui::Id::from_text("workshop-banks");
    if (rows.empty()) {
        // "Loading" is shown only for an original bank whose catalogue has not arrived. A user
        // bank brings its own phrases, so when it has none the list is really empty.
        const std::string_view empty = !user_bank && !catalogue_loaded ? std::string_view("Loading speech cues…")
                                                                       : std::string_view("No speech cues");
        const auto style = menu::MenuTextStyle::body(menu::kLabelBrown);
        const ui::Vec2 size = menu::measure_menu_text(frame.ui.ctx(), empty, style, 0.85f * u);
        // Half the measured width is taken off the area's centre, which centres the text sideways;
        // it sits one unit below the area's top.
        menu::paint_heard_menu_text(frame.ui, ui::Id::child_str(page_id, "no-cues"), empty, style,
                                    area.center().x - size.x / 2.0f, area.min.y + u, 0.85f * u);
        return std::nullopt;
    }
    const float offset = menu::menu_scroll_offset(st.cue_scroll, frame, area);
    ui::Ui inner = menu::menu_scrolled_ui(frame.ui, ui::Id::child_str(page_id, "cues"), area, offset);
    // The rows get a frame of their own that draws into the clipped and scrolled `inner` while
    // passing on the page's focus, cues and time. The values are matched by position, so they must
    // follow the order of MenuFrame's fields.
    MenuFrame rows_frame{inner,        frame.focus, frame.animations, frame.cues,
                         frame.notice, u,           frame.device,     frame.time,
                         {},           {},          frame.modal_open, frame.paint_art};
    std::optional<std::size_t> clicked;
    const float content = 2.0f * u * static_cast<float>(rows.size());
    // Only the rows in view, one more on either side for the keys to move
    // into, and the focused row take part; the others show nothing.
    const float pitch = 2.0f * u;
    // With u = 16 the pitch is 32. An offset of 100 in an area 475.2 high gives first = 3 − 1 = 2
    // and last = 18 + 1 = 19. At offset 0 the subtraction gives −1, which is raised to 0 because a
    // negative float must not be converted to an unsigned type.
    const std::size_t first = static_cast<std::size_t>(std::max(0.0f, std::floor(offset / pitch) - 1.0f));
    const std::size_t last =
        static_cast<std::size_t>(std::max(0.0f, std::ceil((offset + area.height()) / pitch) + 1.0f));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The id uses the cue's own index, not its place in the sorted list, so the focus stays
        // with the same cue when a changed label moves the row.
        const ui::Id id = ui::Id::with_number_text_number(page_id, "cue", rows[i].index);
        if ((i < first || i > last) && frame.focus.current != id) continue;
        const float y = area.min.y + pitch * static_cast<float>(i) - offset;
        // A row fills 1.85 of the 2 units of pitch, which leaves a gap to the next. Its width of
        // 13.1 units out of the area's 14 leaves a strip free on the right.
        const ui::Rect rect{{lay.l, y}, {lay.l + 13.1f * u, y + 1.85f * u}};
        const menu::MenuInteraction in = menu::menu_marked_row(rows_frame, id, rect, rows[i].label, rows[i].changed,
                                                               rows[i].index == view.storage.panel.selected_sound);
        // Scrolls only when the focus was moved to this row and the pointer is not on it.
        // Following the pointer would shift the rows under it.
        if (in.focus_arrived && !in.hovered && frame.focus.focus_moved) {
            const float top = 2.0f * u * static_cast<float>(i);
            const float margin = 0.4f * u;
            // Moves just far enough to show the row with a margin. With u = 16 and an area 475.2
            // high, row 20 starts at 640; from an offset of 0 the list goes to 640 + 32 + 6.4 −
            // 475.2 = 203.2.
            if (top - margin < st.cue_scroll.offset)
                st.cue_scroll.offset = top - margin;
            else if (top + 2.0f * u + margin > st.cue_scroll.offset + area.height())
                st.cue_scroll.offset = top + 2.0f * u + margin - area.height();
            // When the rows are shorter than the area, the upper limit would be negative; it is
            // raised to 0 because `clamp` needs a valid range.
            st.cue_scroll.offset = std::clamp(st.cue_scroll.offset, 0.0f, std::max(content - area.height(), 0.0f));
            // This frame's rows are placed by the old offset, so another frame is needed to show
            // the new one.
            frame.ui.ctx().request_repaint();
        }
        // Reports the position in `rows`, not the cue's index in the bank; the caller translates
        // it through `rows[i].index`.
        if (in.activated) clicked = i;
    }
    menu::menu_scroll_bar(st.cue_scroll, frame.ui.painter(), area, u, content);
    return clicked;
}

}  // namespace

// Builds the list for the selected user bank, or for the catalogue when no user bank is selected.
// Each row keeps its index from before the sorting, and that index is what `selected_sound` refers
// to. With neither source the list is empty.
std::vector<CueView> cue_rows(const BankPanel& panel, const preview::BankCatalogue* catalogue) {
    std::vector<CueView> rows;
    if (const bank_library::UserBank* bank = panel.selected()) {
        rows.reserve(bank->phrases.size());
        for (std::size_t i = 0; i < bank->phrases.size(); ++i) {
            const bank_library::Phrase& p = bank->phrases[i];
            const bank_library::PhraseKey key = p.key();  // one folded name for both lookups
            const auto sound = bank->sounds.find(key);
            const auto original = bank->original_sounds.find(key);
            // Null when the phrase has no sound or when its sound is of another kind than an
            // original one, such as a WAV put in by the user.
            const auto* now =
                sound != bank->sounds.end() ? std::get_if<bank_library::OriginalSound>(&sound->second) : nullptr;
            // Unchanged means that the current sound is an original one and has the same path as
            // the imported one. If either entry is missing the row counts as changed, and "Restore
            // original" is offered for it.
            const bool same =
                now && original != bank->original_sounds.end() && now->path.text() == original->second.text();
            rows.push_back({p.display_name, p.description, i, !same});
        }
    } else if (catalogue != nullptr) {
        rows.reserve(catalogue->cues.size());
        for (std::size_t i = 0; i < catalogue->cues.size(); ++i)
            rows.push_back({catalogue->cues[i].name, catalogue->cues[i].cue_description, i, false});
    }
    // Labels are compared by character code, so capitals come before small letters: "Zap" stands
    // before "apple".
    const auto by_label = [](const CueView& a, const CueView& b) { return a.label < b.label; };
    // The rows are rebuilt each frame, so the sort is skipped when they are already in order. The
    // stable sort keeps rows with equal labels in bank order, which stops them from changing
    // places between frames.
    if (!std::is_sorted(rows.begin(), rows.end(), by_label)) std::stable_sort(rows.begin(), rows.end(), by_label);
    return rows;
}

void modern_bank_status(const ModernBankView& view, MenuFrame& frame, ui::Rect page) {
    const BankStorageView& storage = view.storage;
    BankPanel& panel = storage.panel;
    BankPageState& st = state_of(view);
    const ui::Context& ctx = frame.ui.ctx();

    // 1-3: a lost job settled, the saved library, the remembered folder, the catalogue.
    bank_library::settle_bank_job(storage);
    // The copy request belongs to the overwrite question. Once no question is open it has no more
    // use and is dropped.
    if (!panel.overwrite_request) panel.copy_request.reset();
    // The remembered folder first: read while a load runs, it would change
    // the load's source and the load would be refused.
    bank_library::restore_wave_folder(storage);
    // Waits for a free worker and runs on the first frame that finds one, as long as no load has
    // been requested.
    if (!panel.load_requested && worker_idle(view)) bank_library::load_bank_library(storage);
    // The worker is asked again, so if the load above has just occupied it, the catalogue waits
    // for a later frame. The flag stops a second request while the first has not delivered.
    if (catalogue_of(view) == nullptr && !st.catalogue_requested && worker_idle(view) && storage.data_directory) {
        view.load_speech_catalogue();
        st.catalogue_requested = true;
    }

    // 4-5: the file dialog's answer and a pick waiting for the worker.
    if (st.wav_dialog_waiting) {
        std::optional<ui::DialogResult> answer;
        // The result is taken out of the input, so one answer is handled once.
        ctx.with_input([&](ui::InputState& in) { answer = std::exchange(in.dialog_result, std::nullopt); });
        if (!answer) {
            // The dialog's answer need not come with any input to this window, so the page keeps
            // looking for it at short intervals.
            ctx.request_repaint_after(ui::Duration{0, 100'000'000});
        } else {
            st.wav_dialog_waiting = false;
            // An answer without a path means that no file was chosen; the wait ends and nothing
            // else changes.
            if (answer->path) take_picked_file(view, frame, *answer->path);
        }
    }
    // A free worker alone is not enough: the folder inspection may have ended without its result
    // being taken over yet. Only when no job is pending does `wave_directory` tell how it went.
    if (st.picked_wav && worker_idle(view) && bank_library::no_bank_job(panel.pending)) {
        if (panel.wave_directory) {
            // The file name is set again from the pick, because the replacement reads the panel's
            // field and that may have changed during the wait.
            panel.wave_file_text = *st.picked_wav;
            bank_library::replace_phrase_with_wav(storage);
        }
        // The pick is dropped in either case; without a directory the inspection gave nothing to
        // replace from, and keeping it would repeat the attempt each frame.
        st.picked_wav.reset();
    }

    // 6-8: rows, options, hints, the name field.
    const preview::BankCatalogue* catalogue = catalogue_of(view);
    // From here on the frame works with values taken once: rows, options, key and the flags below.
    // Controls and the action at the end thus agree with each other, even if a call in between
    // changes the panel.
    const std::vector<CueView> rows = cue_rows(panel, catalogue);
    const std::vector<BankOption> options = bank_options(view);
    const BankFieldKey key = current_key(view);
    const bool user_bank = panel.selected() != nullptr;
    const bool unsaved = panel.unsaved();
    const bool playing = bank_library::edited_sound_playing(storage);
    const bool idle = worker_idle(view);
    std::string overwrite_target;
    if (panel.overwrite_request)
        for (const auto& bank : panel.editor.working().banks)
            if (bank.identity == panel.overwrite_request->second) overwrite_target = bank.name;
    frame.prompts = {{0, "Select"}, {1, "Close"}};
    // The field is filled only when the bank has changed or the key was reset. Filling it each
    // frame would wipe out what the user is typing.
    if (!st.bank_field_key || *st.bank_field_key != key) {
        st.bank_name_field = user_bank ? panel.selected()->name : std::string(bank_library::kDefaultBankName);
        st.bank_field_key = key;
    }

    // 9: the saved notice once the save has settled.
    if (st.saved_notice && idle && !panel.overwrite_request &&
        !std::holds_alternative<bank_library::pending::SaveLibrary>(panel.pending)) {
        const std::string name = *std::exchange(st.saved_notice, std::nullopt);
        // The save has ended but changes are still unsaved, so it did not take effect for all of
        // them. No success is shown and the page stays open.
        if (unsaved) {
            st.leave_after_bank_save = false;
        } else {
            menu::show_menu_notice(frame, "Speech bank saved", name);
            frame.cues.push_back(kCueSaved);
            // Leaving ends the frame at once, so nothing more of the page is drawn or acted on
            // after it.
            if (std::exchange(st.leave_after_bank_save, false)) {
                view.leave_modern_workshop();
                return;
            }
        }
    }

    // 10: the page.
    const float u = frame.u;
    const ui::Rect card = menu::paint_menu_title_card(frame, page, {56.0f * u, page.height()}, "Speech banks",
                                                      std::nullopt, view.menu.editor_opened_at);
    Layout lay{u, card.min.x, card.min.y, card.max.x, card.max.y};
    const ui::Painter& painter = frame.ui.painter();
    // Taken before the page is drawn. It keeps a Back press meant for the open dialog from also
    // closing the page.
    const bool dialog_open = st.bank_list_open || panel.overwrite_request || st.bank_dialog != BankDialog::None;
    // Spans the drawing of the page's own controls. It is ended before the dialog is drawn, so
    // that the dialog is not handled as part of the page beneath it.
    menu::PageUnderModal under_dialog(frame);
    Action action = Action::None;
    std::size_t clicked_row = 0;

    menu::paint_heard_menu_text(frame.ui, ui::Id::from_text("picker-caption"), "Bank",
                                menu::MenuTextStyle::body(menu::kLabelBrown), lay.l, lay.t, 0.78f * u);
    // Stays "Default" when no option has the current key, for instance while the data folder is
    // not available. The delete question uses the same text as the bank's name.
    std::string shown = "Default";
    for (const BankOption& o : options)
        if (o.key == key) {
            shown = o.label;
            break;
        }
    const ui::Rect picker{{lay.l, lay.t + 1.2f * u}, {lay.r, lay.t + 3.8f * u}};
    if (menu::menu_choice_field(frame, ui::Id::from_text("picker"), picker, "Bank", shown, idle).activated)
        action = Action::Picker;

    const bool catalogue_loaded = catalogue != nullptr;
    if (auto clicked = cue_list(view, frame, lay, rows, user_bank, catalogue_loaded)) {
        // A click on the row already selected plays or stops it; a click on another row selects
        // that one without playing it.
        clicked_row = rows[*clicked].index;
        action = clicked_row == panel.selected_sound ? Action::Toggle : Action::SelectCue;
    }

    // `rows` is sorted by label, so the selected cue has to be searched for by its stored index.
    // The pointer stays null when the index matches no row, and Play and Replace are then
    // disabled.
    const CueView* chosen = nullptr;
    for (const CueView& row : rows)
        if (row.index == panel.selected_sound) chosen = &row;
    const float x = lay.l + 14.6f * u;
    float y = lay.t + 4.6f * u;
    if (chosen != nullptr) {
        const auto title_style = menu::MenuTextStyle::display(menu::kInk);
        const float size = menu::fit_menu_text_size(ctx, chosen->label, title_style, 1.5f * u, lay.r - x);
        menu::paint_heard_menu_text(frame.ui, ui::Id::from_text("chosen-cue"), chosen->label, title_style, x, y, size);
        // `y` moves down past what was drawn, so the buttons follow directly below a title with or
        // without a description.
        y += 2.2f * u;
        if (!chosen->detail.empty()) {
            const float high =
                menu::paint_menu_paragraph(painter, chosen->detail, menu::kLabelBrown, x, y, lay.r - x, 0.9f * u);
            menu::register_menu_widget(frame.ui, ui::Id::from_text("chosen-cue-detail"), {{x, y}, {lay.r, y + high}},
                                       ui::WidgetType::Label, chosen->detail, true);
            y += high + u;
        }
    }
    const ui::Rect play{{x, y}, {x + 7.0f * u, y + 2.6f * u}};
    // The count before drawing Play shows whether the row itself added a cue. If that was the
    // activation cue it is taken back, so the menu's sound does not mix with the preview; cues
    // from other controls are left alone.
    const std::size_t cues_before = frame.cues.size();
    if (menu::menu_option_row(frame, ui::Id::from_text("play"), play, playing ? "Stop" : "Play", 0, chosen != nullptr)
            .activated) {
        action = Action::Play;
        if (frame.cues.size() > cues_before && frame.cues.back() == menu::kCueActivate) frame.cues.pop_back();
    }
    const ui::Rect replace{{x + 7.8f * u, y}, {x + 18.8f * u, y + 2.6f * u}};
    const bool replace_enabled = chosen != nullptr && user_bank && idle;
    const menu::MenuInteraction replace_in =
        menu::menu_option_row(frame, ui::Id::from_text("replace"), replace, "Replace with WAV…", 2, replace_enabled);
    if (replace_in.activated) action = Action::Replace;
    // A disabled row still reports the pointer and the focus. Trying it on an original bank
    // therefore explains that a copy is needed, while a busy worker brings up no such notice.
    if (!replace_enabled && !user_bank && (replace_in.pointer != 0 || (replace_in.focused && frame.focus.activate)))
        refuse(frame, "Save a copy first", "The game's own banks stay unchanged");
    // Offered only for a phrase that differs from its imported sound, since for the others there
    // is nothing to restore.
    if (user_bank && chosen != nullptr && chosen->changed) {
        const ui::Rect restore{{x + 19.6f * u, y}, {x + 28.6f * u, y + 2.6f * u}};
        if (menu::menu_option_row(frame, ui::Id::from_text("restore"), restore, "Restore original", 4, idle).activated)
            action = Action::Restore;
    }

    menu::editor_value_note(frame.ui, {{lay.l, lay.b - 5.1f * u}, {lay.r, lay.b - 3.3f * u}}, storage.editor.notice,
                            !idle, u);
    menu::register_menu_widget(frame.ui, ui::Id::from_text("workshop-banks-status"),
                               {{lay.l, lay.b - 5.1f * u}, {lay.r, lay.b - 3.3f * u}}, ui::WidgetType::Label,
                               storage.editor.notice, true);
    if (user_bank &&
        menu::menu_option_row(frame, ui::Id::from_text("delete"),
                              {{lay.l, lay.b - 2.8f * u}, {lay.l + 8.0f * u, lay.b}}, "Delete bank", 5, idle)
            .activated)
        action = Action::Delete;
    // The bottom controls are placed from right to left. With u = 16, l = 0 and r = 896, Close
    // starts at 776, Save at 619.2 and the name field at 379.2. On a narrow card the field stops
    // at l + 9u, clear of Delete, which ends at l + 8u.
    const float close_left = lay.r - 7.5f * u;
    const float save_left = close_left - 9.8f * u;
    const float name_left = std::max(save_left - 15.0f * u, lay.l + 9.0f * u);
    const ui::Rect name_rect{{name_left, lay.b - 2.6f * u}, {save_left - 0.8f * u, lay.b - 0.2f * u}};
    {
        const auto style = menu::MenuTextStyle::body(menu::kLabelBrown);
        const ui::Vec2 size = menu::measure_menu_text(ctx, "Save as", style, 0.85f * u);
        menu::paint_heard_menu_text(frame.ui, ui::Id::from_text("name-caption"), "Save as", style,
                                    name_left - 0.5f * u - size.x, name_rect.center().y - size.y / 2.0f, 0.85f * u);
    }
    (void)menu::menu_text_edit(frame, ui::Id::from_text("name"), name_rect, st.bank_name_field, "Bank name", 32, false);
    // A user bank can be saved as soon as the worker is free. Saving from an original bank also
    // needs the loaded catalogue.
    const bool save_enabled = idle && (user_bank || catalogue_loaded);
    if (menu::menu_option_row(frame, ui::Id::from_text("save"),
                              {{save_left, lay.b - 2.8f * u}, {save_left + 9.0f * u, lay.b}}, "Save bank", 0,
                              save_enabled)
            .activated)
        action = Action::Save;
    if (menu::menu_option_row(frame, ui::Id::from_text("close"), {{close_left, lay.b - 2.8f * u}, {lay.r, lay.b}},
                              "Close", 2, true)
            .activated)
        action = Action::Close;
    // Back closes the page only if no control acted and no dialog is open. The press is used up
    // here, so nothing after it sees it a second time.
    if (action == Action::None && !dialog_open && frame.focus.back) {
        frame.focus.back = false;
        action = Action::Close;
    }

    under_dialog.end();
    // The one open dialog.
    if (st.bank_list_open) {
        std::vector<menu::MenuListEntry> entries;
        // One entry per option in the same order, so the outcome's index can be used on `options`
        // directly.
        for (const BankOption& o : options) entries.push_back({o.label, true, o.key == key});
        const menu::ListOutcome outcome =
            menu::menu_choice_dialog(frame, ui::Id::from_text("picker-list"), picker, entries, st.bank_list);
        if (outcome.kind == menu::ListOutcome::Kind::Dismissed) {
            frame.cues.push_back(kCueDismissed);
            st.bank_list_open = false;
        } else if (outcome.kind == menu::ListOutcome::Kind::Chosen && outcome.index < options.size()) {
            // Closing the list is left to select_option, which does so even when it then refuses
            // the change.
            select_option(view, options[outcome.index]);
        }
        // An open dialog discards whatever the page beneath it asked for. It also matters after a
        // choice: the values gathered at the start of the frame still describe the previous bank.
        action = Action::None;
    } else if (panel.overwrite_request) {
        const menu::ModalButton buttons[2] = {{"Replace", 0}, {"Keep it", 2}};
        const menu::ModalDecision d = menu::menu_modal_card(
            frame, ui::Id::from_text("overwrite"), "Replace bank?",
            fmt::format("A saved bank is already called {}. Replace its sounds with these?", overwrite_target), buttons,
            1);
        if (d.decided) {
            // Taken out before the copy, so the question closes whatever the answer and whatever
            // the copy returns.
            const auto [source, target] = *std::exchange(panel.overwrite_request, std::nullopt);
            if (d.index == 0) {
                if (auto copied = bank_library::copy_bank_over(storage, source, target); !copied) {
                    storage.editor.notice = std::move(copied.error());
                } else {
                    panel.select(true, target, panel.selected_sound);
                    // The save that save() held back for the question. The name it remembered then
                    // leads to the success notice once the job has ended.
                    bank_library::save_bank_library(storage);
                }
            } else {
                // Declining ends the whole save: no copy, no success notice and no leaving
                // afterwards.
                panel.copy_request.reset();
                st.saved_notice.reset();
                st.leave_after_bank_save = false;
            }
        }
        action = Action::None;
    } else if (st.bank_dialog == BankDialog::Unsaved) {
        const menu::ModalButton buttons[3] = {{"Save", 0}, {"Discard", 2}, {"Keep editing", 2}};
        const menu::ModalDecision d =
            menu::menu_modal_card(frame, ui::Id::from_text("ask"), "Unsaved changes",
                                  "Save this bank before closing, discard the changes, or keep editing.", buttons, 2);
        // Cleared before the answer is read, because answer 0 sets an action of its own.
        action = Action::None;
        if (d.decided) {
            st.bank_dialog = BankDialog::None;
            if (d.index == 0) {
                // Saving goes through the same action as the Save button, with its name rules and
                // questions. The flag lets the page close later, when the save has gone through.
                st.leave_after_bank_save = true;
                action = Action::Save;
            } else if (d.index == 1) {
                // The edits are dropped before leaving, and the return skips the action, which
                // would work on a page already left.
                bank_library::discard_bank_edits(storage);
                view.leave_modern_workshop();
                return;
            }
        }
    } else if (st.bank_dialog == BankDialog::Delete) {
        const std::uint8_t answer =
            menu::confirm_delete_saved(frame, ui::Id::from_text("ask"), "bank", "banks", st.delete_name);
        action = Action::None;
        // Either answer closes the question; while undecided it stays open for the next frame.
        // Only a confirmation deletes the bank.
        if (answer != menu::kDeleteUndecided) st.bank_dialog = BankDialog::None;
        if (answer == menu::kDeleteConfirmed) bank_library::delete_selected_bank(storage);
    }

    // The frame's action.
    const auto play_or_stop = [&] {
        // Uses the playing state from the start of the frame, the one the button's "Stop" or
        // "Play" label was drawn from, so a click does what the label said.
        if (playing) {
            bank_library::stop_edited_sound_preview(storage);
            return;
        }
        bank_library::stop_edited_sound_preview(storage);
        if (user_bank)
            bank_library::play_selected_phrase(storage);
        else
            play_original_cue(view);
    };
    switch (action) {
        case Action::None: break;
        case Action::Picker:
            frame.cues.push_back(kCueOpened);
            st.bank_list_open = true;
            // The list opens with fresh state, without the position left from its last use.
            st.bank_list = {};
            break;
        case Action::SelectCue:
            bank_library::stop_edited_sound_preview(storage);
            // A user bank's phrase is selected through the panel together with its bank. For an
            // original bank there is no identity to give, so only the index is set.
            if (user_bank)
                panel.select(true, *panel.selected_bank, clicked_row);
            else
                panel.selected_sound = clicked_row;
            break;
        case Action::Toggle:
        case Action::Play: play_or_stop(); break;
        case Action::Replace: open_file_dialog(view, frame); break;
        case Action::Restore:
            bank_library::stop_edited_sound_preview(storage);
            // The identity can be read without a test because this action is set only while a user
            // bank is selected.
            if (auto restored = panel.editor.restore_original_sound(*panel.selected_bank, panel.selected_sound);
                !restored)
                storage.editor.notice = std::move(restored.error());
            break;
        case Action::Delete:
            frame.cues.push_back(kCueOpened);
            st.bank_dialog = BankDialog::Delete;
            // The name is stored because the question lasts over several frames, while `shown`
            // ends with this one.
            st.delete_name = shown;
            break;
        case Action::Save: save(view, frame); break;
        case Action::Close: close_page(view, frame); break;
    }
}

}  // namespace kx::client::bank_editor
