// What the shell keeps of the user's sound banks for the bank pages, the
// setup and the team pages: the editor model, the resolver built from the
// last saved or loaded library, the selection with its metadata edit
// buffers, the one bank job in flight with the state it was started from,
// the user WAV folder, and the flags the pages start the first load and
// enable "Start match" by. The status line is the bank editor slot's notice.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kx/client/bank_library/library.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/client/bank_library/vari_vedide.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::bank_editor {
struct OriginalBankResources;  // the original-look editor's cache of the bank editor program's resources
}

namespace kx::client::bank_library {

inline constexpr std::string_view kBankStorageMagic{"KXBANKS\0", 8};
inline constexpr std::string_view kBankStorageUnavailable =
    "User storage is unavailable; existing banks and assignments retained.";
inline constexpr std::string_view kBankSourceChanged =
    "Bank operation source changed. Current banks, selected sample and assignments retained.";
inline constexpr std::string_view kBankStartStatus =
    "Save user banks to keep edits after restarting. Original sounds remain read-only.";
inline constexpr std::string_view kDefaultBankName = "My voices";
inline constexpr std::uint8_t kNoPreviewChannel = 255;
inline constexpr std::uint8_t kEffectsChannel = 1;

// The kinds of bank job, at most one at a time.
namespace pending {
struct LoadLibrary {};
struct SaveLibrary {
    BankLibrary library;  // the snapshot being written
};
struct InspectWaveFolder {};
struct ReplaceSound {
    std::string file;
    std::uint64_t bank = 0;
    std::size_t phrase = 0;
};
struct PreviewCandidate {
    std::string file;
    std::uint8_t channel = kSpeechChannel;
};
struct PlaySound {
    std::string path;
    std::optional<std::string> fallback;
    std::optional<std::string> failure;  // the first read's failure, once the fallback is read
    std::uint8_t channel = kSpeechChannel;
};
}  // namespace pending
using PendingBankOperation =
    std::variant<std::monostate, pending::LoadLibrary, pending::SaveLibrary, pending::InspectWaveFolder,
                 pending::ReplaceSound, pending::PreviewCandidate, pending::PlaySound>;

inline bool no_bank_job(const PendingBankOperation& p) { return std::holds_alternative<std::monostate>(p); }

// What a bank job's result depends on, recorded when it starts.
struct BankOperationSource {
    std::optional<std::uint64_t> selected_bank;
    BankLibrary working;
    BankLibrary saved;
    std::string wave_folder_text;
    std::string wave_file_text;
    std::optional<std::filesystem::path> data_folder;
    std::optional<std::filesystem::path> storage;
    std::shared_ptr<const assets::NativeDirectory> data_directory;
    std::uint64_t data_generation = 0;
    std::shared_ptr<const assets::NativeDirectory> wave_directory;
    std::size_t selected_sound = 0;
};

// What Save as prepared while its overwrite question is open.
struct BankCopyRequest {
    std::optional<std::uint64_t> selected_bank;
    BankLibrary working;
    VariVedide prepared;
    std::string bank_name_text;
    std::string phrase_name_text;
    std::string phrase_description_text;
    std::shared_ptr<const assets::NativeDirectory> data_directory;
    std::optional<std::filesystem::path> data_folder;
    std::uint64_t data_generation = 0;
    std::size_t selected_sound = 0;
};

// The bank metadata being edited in the original-look editor's dialog,
// with what it was taken from: applied only while all of that still holds.
struct MetadataDraft {
    BankLibrary library_snapshot;
    std::string bank_name;
    std::string sound_name;
    std::string sound_description;
    std::optional<std::filesystem::path> data_folder_path;
    std::uint64_t bank = 0;
    std::size_t sound = 0;
    std::shared_ptr<const assets::NativeDirectory> data_index;
    std::uint64_t data_generation = 0;
};

// The most recent bank speech a match played: the cue's caption, and whether
// the default bank stood in for the team's own.
struct MatchBankSpeech {
    std::string cue;
    bool default_fallback = false;
};

inline constexpr std::array<std::string_view, 15> kSupportedEffects = {
    "Twang1.wav",        "Twang2.wav",        "Twang3.wav",        "Twang4.wav",        "Twang5.wav",
    "Twang6.wav",        "KelboPop.wav",      "RevivOpring.wav",   "Splash.wav",        "Splish.wav",
    "KelboDiePart1.wav", "KelboDiePart2.wav", "KelboDiePart3.wav", "KelboDiePart4.wav", "KelboDiePart5.wav"};

struct BankPanel {
    VariVedide editor;
    std::shared_ptr<const BankAudioResolver> resolver = empty_resolver();  // of the saved library

    std::optional<std::uint64_t> selected_bank;
    std::size_t selected_sound = 0;
    std::string bank_name_text{kDefaultBankName};
    std::string phrase_name_text;
    std::string phrase_description_text;
    bool metadata_dirty = false;

    PendingBankOperation pending;
    std::optional<BankOperationSource> operation_source;
    bool load_requested = false;  // a load of the saved library was asked for this run
    bool library_ready = false;   // no library load is outstanding
    bool reload_after_save = false;

    std::string wave_folder_text;
    std::string wave_file_text;
    std::shared_ptr<const assets::NativeDirectory> wave_directory;
    bool wave_folder_loaded = false;

    std::string speech_bank_choice;
    std::optional<std::string> pending_assignment;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> overwrite_request;  // (source, target)
    std::optional<BankCopyRequest> copy_request;
    std::string new_scheme_name;
    std::optional<std::string> audio_failure;
    bool focus_open_banks = false;                     // the team picker's "Open sound banks" takes the focus once
    std::optional<MatchBankSpeech> last_match_speech;  // kept past the match for the bank page
    std::optional<std::uint64_t> return_focus;         // the widget focused while no bank dialog was open
    bool refocus_pending = false;
    bool dialog_focus_pending = false;
    std::uint8_t preview_channel = kNoPreviewChannel;

    // The original-look window's dialog and focus flags.
    bool library_open = false;
    bool refocus_samples_page = false;
    bool delete_scheme_open = false;
    bool save_as_open = false;
    bool refocus_delete_button = false;
    bool refocus_save_as_button = false;
    bool wave_dialog_open = false;
    bool open_saved_open = false;
    bool open_saved_unsaved = false;
    bool refocus_wave_button = false;
    bool refocus_open_button = false;
    bool unsaved_dialog_open = false;
    std::optional<MetadataDraft> metadata_draft;
    bool catalogue_load_here = false;  // the running catalogue load was started from the bank library window
    std::shared_ptr<bank_editor::OriginalBankResources> original_resources;

    // Selects a bank of the working library and one of its phrases and
    // refills the edit buffers; a missing bank clears the selection.
    void select(bool some, std::uint64_t bank, std::size_t phrase);
    // The selected bank of the working library, or null.
    const UserBank* selected() const;
    // Working edits not in the saved library, or edit buffers not committed.
    bool unsaved() const { return editor.has_unsaved_changes() || metadata_dirty; }

    // The resolver of the empty library, before anything was loaded.
    static std::shared_ptr<const BankAudioResolver> empty_resolver();
};

// The three metadata texts of two edits are equal only when all three are
// byte-equal.
inline bool same_metadata(std::string_view name_a, std::string_view phrase_a, std::string_view description_a,
                          std::string_view name_b, std::string_view phrase_b, std::string_view description_b) {
    return name_a == name_b && phrase_a == phrase_b && description_a == description_b;
}

}  // namespace kx::client::bank_library
