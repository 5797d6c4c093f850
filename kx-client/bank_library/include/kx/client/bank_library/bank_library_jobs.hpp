// The sound banks' operations over what they touch of the shell: the load
// and the save of "sound-banks-v1.kxlib" as library jobs
// (content/library_job.hpp) with the operation-source rule, the settling of
// a bank job that ended without a result, the user WAV folder and its
// remembered file, the sound previews and replacements, and Save as. The
// shell's members of the same names forward here.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/content/editor_slot.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/source/inspection.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::platform {
class AudioHost;
}
namespace kx::client::preview {
struct BankCatalogue;
}

namespace kx::client::bank_library {

inline constexpr std::string_view kWaveFolderFile = "bank-editor-wave-directory.txt";
inline constexpr std::uint64_t kWaveFolderFileMaxBytes = 4'096;

// The bank panel, the game-data folder with its path and generation, the
// bank editor's slot (its notice is the status line, `waiting` the leave
// after a save), the shell's data status text, the library job host, the
// menu audio, the loaded speech cue catalogue with the source bank folder,
// and Back. The fields are references, so the operations take the view as
// const and write through it.
struct BankStorageView {
    BankPanel& panel;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    const std::optional<std::filesystem::path>& data_folder;
    const std::uint64_t& data_generation;
    desktop::EditorSlot& editor;
    std::string& data_notice;
    content::LibraryHost host;
    platform::AudioHost& audio;
    std::function<const preview::BankCatalogue*()> catalogue;
    std::string& speech_bank_folder;
    std::function<void()> go_back;
};

inline content::LibraryHost library_host(const BankStorageView& view) { return view.host; }

// Records what the pending operation's result depends on.
void bank_operation_source(const BankStorageView& view);
// True when the pending job's result may be applied; otherwise the job is
// settled with the source-changed status and false is returned.
bool bank_source_unchanged(const BankStorageView& view);
void load_bank_library(const BankStorageView& view);
void save_bank_library(const BankStorageView& view);
// The first load, once, while the worker is free.
void request_saved_banks(const BankStorageView& view);
// A finished load or save applied; false for a result of another job.
bool finish_bank_storage(const BankStorageView& view, const source::Inspection& inspection);
// The dispatch's part in a failed or cancelled job: the failure text goes
// to the data status text and the job waits for `settle_bank_job`; a load
// that ended without a result is dropped. False when no bank job was pending.
bool fail_bank_library_job(const BankStorageView& view, const std::string* failure);
// Each frame of a bank page: a job that ended without a result is retried
// with its default sound or settled with the data status text.
void settle_bank_job(const BankStorageView& view);
// "Cancel bank operation".
void cancel_bank_operation(const BankStorageView& view);

// The user WAV folder: its inspection, the inspected index applied and
// remembered, and the remembered folder read once a run.
void inspect_wave_folder(const BankStorageView& view);
void finish_wave_folder(const BankStorageView& view, source::inspection::BankAudioSource& inspected);
void restore_wave_folder(const BankStorageView& view);
// A bank sound read applied: played, previewed or adopted as the phrase's sound.
void finish_sound_replacement(const BankStorageView& view, source::inspection::BankSoundBytes& sound);

// The previews: bytes checked and played on a channel (true when a voice
// started), the selected phrase, the candidate WAV, the replacement, Stop.
bool play_edited_sound(const BankStorageView& view, std::uint8_t channel, SharedBytes bytes);
void play_selected_phrase(const BankStorageView& view);
void preview_candidate_wav(const BankStorageView& view);
// An original bank's sound read and played on Speech, its default sound the
// fallback when the read fails.
void play_original_sound(const BankStorageView& view, std::string path, std::optional<std::string> fallback);
void replace_phrase_with_wav(const BankStorageView& view);
void stop_edited_sound_preview(const BankStorageView& view);
// The bank playing on a preview channel, for the pages' Play and Stop.
bool edited_sound_playing(const BankStorageView& view);

// The shared steps of the modern workshop page and the dialogs.
void delete_selected_bank(const BankStorageView& view);
void discard_bank_edits(const BankStorageView& view);
[[nodiscard]] std::expected<void, std::string> save_bank_as(const BankStorageView& view, std::string_view name);
[[nodiscard]] std::expected<void, std::string> copy_bank_over(const BankStorageView& view, std::uint64_t source,
                                                              std::uint64_t target);

// The original speech banks of a game-data index: "" for the WAVs directly
// in Data/Wav/Speech, else the folder names one level below it.
std::set<std::string> original_speech_banks(const assets::NativeDirectory* directory);

}  // namespace kx::client::bank_library
