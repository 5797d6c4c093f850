// The "Sound bank library and editor" page, drawn with the toolkit's plain
// widgets where the classic menus have no bank editor program to borrow
// from: the status line and the last match's bank audio, the speech cue
// browser, the user banks with their phrases and metadata, the phrase's
// sound, the added effects, the user WAV folder, save and reload, and the
// way back to the team form. Also the two prompts that wait for a button
// (unsaved changes on leaving, and replacing a bank by Save as), which the
// original-look editor draws as well.
#pragma once

#include <functional>
#include <string>

#include "kx/client/bank_editor/speech_bank_picker.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kBankCancelled =
    "Bank operation cancelled; prior banks, assignments and playback retained.";

// The team assignment's view, Back's mark that the unsaved-changes prompt is
// up, the speech cue browser drawn into the page, its status line, the
// audio device's retry request, whether the sound-bank editor screen shows,
// whether it was opened from a team form, and the cancel of the source
// worker's running job.
struct BankPageView {
    TeamBankView team;
    bool& unsaved_prompt_shown;
    std::function<void(ui::Ui&)> cue_browser;
    const std::string& browser_status;
    std::function<void()> retry_audio;
    std::function<bool()> on_bank_screen;
    std::function<bool()> returns_to_team;
    std::function<void()> cancel_job;
};

// Each draws itself only while its own state asks for it.
void bank_unsaved_prompt(const BankPageView& view, ui::Ui& root);
void bank_overwrite_prompt(const BankPageView& view, ui::Ui& root);

// One frame of the page in the hub's region.
void bank_library_page(const BankPageView& view, ui::Ui& ui);

// The add-effect drop-down: a chosen effect is added to the selected bank
// and selected.
void add_effect_dropdown(bank_library::BankPanel& panel, std::string& status, ui::Ui& ui);

}  // namespace kx::client::bank_editor
