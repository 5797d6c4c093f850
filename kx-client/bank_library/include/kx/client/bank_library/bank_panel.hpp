// What the shell keeps of the user's sound banks for the bank pages, the
// setup and the team pages: the editor model, the resolver built from the
// last saved or loaded library, the one pending bank operation with the
// state it was started from, and the flags the pages start the first load
// and enable "Start match" by.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/bank_library/library.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/client/bank_library/vari_vedide.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::bank_library {

inline constexpr std::string_view kBankStorageMagic{"KXBANKS\0", 8};
inline constexpr std::string_view kBankStorageUnavailable =
    "User storage is unavailable; existing banks and assignments retained.";
inline constexpr std::string_view kBankSourceChanged =
    "Bank operation source changed. Current banks, selected sample and assignments retained.";

enum class BankOperationKind : std::uint8_t { None, Load, Save, Sound };

// A candidate user WAV to read: its file in the user sound folder, and
// either the bank and phrase it replaces or none for a preview.
struct BankSoundRequest {
    std::string file;
    std::optional<std::uint64_t> bank;
    std::size_t phrase = 0;
};

// The page's name and phrase fields while they differ from the library.
struct BankMetadataEdit {
    std::string name;
    std::size_t phrase = 0;
    std::string display_name;
    std::string description;
};

// What a bank job's result depends on, recorded when it starts.
struct BankOperationSource {
    std::shared_ptr<const assets::NativeDirectory> data_directory;
    std::shared_ptr<const assets::NativeDirectory> sound_folder;
    std::optional<std::uint64_t> selected;
    BankLibrary saved;
    BankLibrary working;
};

struct BankPanel {
    VariVedide editor;
    std::shared_ptr<const BankAudioResolver> resolver = empty_resolver();
    BankOperationKind pending = BankOperationKind::None;
    std::optional<BankLibrary> pending_save;  // the snapshot the running save writes
    std::optional<BankSoundRequest> sound_request;
    std::optional<BankOperationSource> source;
    std::optional<std::uint64_t> selected;  // the bank open on the pages
    std::optional<BankMetadataEdit> unapplied_edit;
    std::shared_ptr<const assets::NativeDirectory> sound_folder;  // the user sound folder's index
    SharedBytes candidate;                                       // the last candidate preview's bytes
    bool load_requested = false;
    bool library_ready = false;

    // The resolver of the empty library, before anything was loaded.
    static std::shared_ptr<const BankAudioResolver> empty_resolver();
};

}  // namespace kx::client::bank_library
