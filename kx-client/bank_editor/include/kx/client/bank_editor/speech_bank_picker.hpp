// Which speech banks a team may be given, the check that a bank has a
// speech sound that plays, writing a bank's name into the open team form,
// the round trip through the bank editor ("Assign saved bank and return to
// team" parks the name, Back applies it) and the picker the team forms draw.
// A user bank is named by its identity ("KXB-…"), never by its display
// name; an original bank by its folder under Data/Wav/Speech, or "Default".
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/bank_library/bank_library_jobs.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::team_library {
struct TeamPanel;
}

namespace kx::client::bank_editor {

inline constexpr std::size_t kCheckedCandidates = 256;
inline constexpr std::string_view kTeamBankAssigned =
    "Speech bank assigned. Save the team library to keep this assignment.";
inline constexpr std::string_view kPickerBankAssigned =
    "Saved/original bank assigned to the team. Keep/apply team edits, and save teams for restart.";
inline constexpr std::string_view kUnsafeBankName =
    "Choose an available speech bank with a safe name of 1–32 Windows-1252 bytes.";

// The banks' operations' view, the team editor's panel with its status line,
// whether the source worker is idle, and "Open sound banks": the shell state
// copied, stepped back, the bank editor opened (the refusal's text; the
// state is put back then).
struct TeamBankView {
    bank_library::BankStorageView storage;
    team_library::TeamPanel& team;
    std::string& team_notice;
    std::function<bool()> worker_idle;
    std::function<std::expected<void, std::string>()> open_sound_banks;
};

// The saved banks' identity names and the data folder's original banks
// ("Default" for the WAVs directly in Data/Wav/Speech), byte-wise ascending,
// without duplicates.
std::vector<std::string> speech_bank_choices(const bank_library::BankLibrary& saved,
                                             const assets::NativeDirectory* data);

// A bank has a speech sound that plays: success, or the sentence to show.
// Opens at most 256 data-folder streams on the calling thread.
[[nodiscard]] std::expected<void, std::string> check_speech_bank(const bank_library::BankPanel& panel,
                                                                 const assets::NativeDirectory* data,
                                                                 std::string_view name);

// The check, the safe-name rules and the team form's edit through the team
// editor; on success the form holds the name and the team status says so.
[[nodiscard]] std::expected<void, std::string> assign_team_speech_bank(const TeamBankView& view, std::string_view name);

// "Assign saved bank and return to team": the selected bank parked and Back run.
void assign_selected_bank(const TeamBankView& view);
// Back's share: the parked name, if any, written into the team form. An
// error leaves the user in the bank editor with the name dropped.
[[nodiscard]] std::expected<void, std::string> assign_speech_bank(const TeamBankView& view);

// The picker inside a team form: the choices, "Assign available speech
// bank", "Open sound banks" and the bank editor's status line.
void team_speech_bank_picker(const TeamBankView& view, ui::Ui& ui);

}  // namespace kx::client::bank_editor
