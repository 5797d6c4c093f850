// The sound bank page's speech cue browser over the shell: the catalogue's
// load, a cue chosen and previewed from a speech bank folder or the default
// bank (its completion is apply_speech_cue), Stop and the audio retry; and
// the page itself, built over the shell's bank, team and browser state.
#include <fmt/format.h>

#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/bank_editor/bank_library_page.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::desktop {
namespace {

// Lays out the browser anew on each call and starts a preview when asked. The page reads and
// writes the catalogue selection and the file name texts kept in the shell. A preview click
// resolves the selected cue to paths, hands one of them to the source worker and leaves a
// SpeechRequest in the shell that describes the job. Refusals and progress are written to
// settings_notice, which is drawn near the end of the page and also passed to the bank page as its
// status.
constexpr float kBrowserHeading = 22.0f;

ui::UiOptions browser_row_options() {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return options;
}

void browser_label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// The flag is combined with the parent's own state, so a button inside a disabled ui stays
// disabled, and that state is put back for the widgets that follow. Scrolling happens just on the
// frame focus arrives; otherwise a focused button would keep pulling the view back.
ui::Response browser_button(ui::Ui& ui, std::string_view text, bool enabled) {
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    ui.set_enabled(was);
    if (r.has_focus() && r.gained_focus) r.scroll_to_me(0xFF);
    return r;
}

// Edits text in place through the buffer. A key gives the editor a fixed id; without one the
// editor keeps the id it has by default. The caption is tied to the editor through labelled_by.
void browser_field(ui::Ui& ui, std::string_view caption, std::optional<std::string_view> key, std::string& text,
                   std::size_t limit, bool enabled) {
    const ui::Response label = ui::Label(ui::WidgetText(std::string(caption))).ui(ui);
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    ui::StringBuffer buffer(text);
    ui::TextEdit editor = ui::TextEdit::singleline(buffer);
    if (key) editor.id = ui::Id::from_text(*key);
    editor.char_limit = limit;
    const ui::Response r = std::move(editor).ui(ui).labelled_by(label.id);
    ui.set_enabled(was);
    if (r.has_focus() && r.gained_focus) r.scroll_to_me(0xFF);
}

}  // namespace

// Each check writes its reason to settings_notice and returns before the pending request is
// touched, so a refused preview leaves requests.speech as it was.
void DesktopShell::preview_speech_cue() {
    // The selection test also covers an empty catalogue, where selection 0 is not below size 0,
    // and keeps the index below in range.
    if (!catalogue || !catalogue->catalogue || catalogue->selection >= catalogue->catalogue->cues.size()) {
        settings_notice = "Load a speech cue catalogue first.";
        return;
    }
    const preview::BankCue& cue = catalogue->catalogue->cues[catalogue->selection];
    auto paths = cue.preview_paths(file_names.bank_source_folder);
    if (!paths) {
        settings_notice = std::move(paths.error());
        return;
    }
    if (!data_directory) {
        settings_notice = "Choose a game-data folder before previewing speech.";
        return;
    }
    SpeechRequest request;
    // The page and the bank folder text are recorded as they are at the start, so the completion
    // can tell whether the user has since moved on.
    request.page = route();
    request.bank = bank_selection;
    request.entry = {cue.name, cue.wav.text(), cue.cue_description};
    request.default_path = paths->second.text();
    if (paths->first) request.selected_path = paths->first->text();
    // The request carries both paths, but the worker is given one: the path from the chosen folder
    // if there is one, otherwise the default bank's.
    const std::string& opened = request.selected_path ? *request.selected_path : request.default_path;
    if (auto started = source_worker.audio(data_directory, opened, kSpeechChannel); !started) {
        settings_notice = std::move(started.error());
        return;
    }
    // Reached only once the worker has accepted the job; the state below describes that running
    // job.
    note_job_started();
    audio_origin = true;
    requests.speech = std::move(request);
    settings_notice = "Opening speech cue…";
}

void DesktopShell::speech_cue_browser(ui::Ui& ui) {
    // Sampled once, so the controls below agree with each other for the whole frame.
    const bool idle = source_worker.idle();
    const bool data = data_directory != nullptr;
    ui::Label(ui::WidgetText("Sound banks").with_size(kBrowserHeading)).ui(ui);
    browser_label(ui, "Browse the speech cue names, WAV filenames and descriptions supplied with the game.");
    browser_field(ui, "Catalogue filename", std::nullopt, file_names.cue_catalogue, 4'096, idle);
    if (browser_button(ui, "Load speech cue catalogue", data && idle).clicked) load_speech_catalogue();
    if (!idle) {
        ui::Ui row = ui.new_child(browser_row_options());
        browser_label(row, "◌");
        // Asks for another frame while the worker is busy, so the page follows the job without
        // waiting for input.
        ui.ctx().request_repaint();
        // The worker is asked again because it may have finished since idle was sampled.
        if (browser_button(row, "Cancel loading", true).clicked && !source_worker.idle()) source_worker.cancel();
        // The child row does not move the parent's cursor, so its width and its height below the
        // cursor are reserved by hand. Without this the next widget would be drawn over the row.
        ui.reserve({row.min_rect().width(), row.min_rect().max.y - ui.cursor().y});
    }
    browser_label(ui, data_notice);
    if (!catalogue || !catalogue->catalogue) return;
    browser_label(ui, catalogue->summary);
    const std::vector<preview::BankCue>& cues = catalogue->catalogue->cues;
    if (cues.empty()) {
        browser_label(ui, "This catalogue contains no speech cues.");
        return;
    }
    std::size_t& selected = catalogue->selection;
    // Writes back to the stored selection: with 5 cues, a leftover selection of 9 becomes 4. The
    // empty case must have returned already, since size() - 1 would wrap around at zero.
    selected = std::min(selected, cues.size() - 1);
    (void)ui::choice_dropdown(
        ui, ui::Id::from_text("speech-cue-choice"), ui::WidgetText(cues[selected].name), [&](ui::Ui& rows) {
            for (std::size_t i = 0; i < cues.size(); ++i)
                if (ui::choice_dropdown_row(rows, i == selected, ui::WidgetText(cues[i].name)).clicked) selected = i;
        });
    browser_label(ui, fmt::format("WAV filename: {}", cues[selected].wav.text()));
    browser_label(ui, cues[selected].cue_description);
    browser_field(ui, "Speech bank folder (leave empty for the default bank)", "speech-bank-folder",
                  file_names.bank_source_folder, 255, idle);
    // A preview's completion holds while the folder text is the one it was started with.
    bank_selection = file_names.bank_source_folder;
    {
        ui::Ui row = ui.new_child(browser_row_options());
        // The click counts only while the route shows the sound bank editor.
        if (browser_button(row, "Preview speech cue", data && idle).clicked &&
            route().shows_editor(shell::EditorKind::SoundBanks))
            preview_speech_cue();
        if (browser_button(row, "Stop speech preview", true).clicked) {
            services->stop_speech_preview(*this);
            settings_notice = "Speech preview stopped.";
        }
        if (browser_button(row, "Retry audio device", true).clicked) {
            // Only raises a flag; the repaint request brings the next frame without waiting for
            // input.
            settings.device_retry = true;
            ui.ctx().request_repaint();
        }
        ui.reserve({row.min_rect().width(), row.min_rect().max.y - ui.cursor().y});
    }
    browser_label(ui, settings_notice);
    if (audio_host.last_error != platform::kNoAudioError)
        browser_label(
            ui, std::string(platform::audio_error_text(static_cast<platform::AudioError>(audio_host.last_error))));
    browser_label(ui, "Preview only. Team bank assignment and bank editing are still in development.");
}

// The callbacks hold a plain pointer and read the shell when they are called, so the shell must
// outlive the view and stay at the same address.
bank_editor::BankPageView bank_page_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return bank_editor::BankPageView{
        .team = team_bank_view(shell),
        .unsaved_prompt_shown = shell.editors.bank.dialog_shown,
        .cue_browser = [s](ui::Ui& ui) { s->speech_cue_browser(ui); },
        .browser_status = shell.settings_notice,
        .retry_audio = [s] { s->settings.device_retry = true; },
        .on_bank_screen = [s] { return s->route().shows_editor(shell::EditorKind::SoundBanks); },
        .returns_to_team = [s] { return s->editors.bank.snapshot.has_value(); },
        .cancel_job = [s] { s->source_worker.cancel(); },
    };
}

}  // namespace kx::client::desktop
