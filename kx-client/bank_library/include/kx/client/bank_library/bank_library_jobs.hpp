// The sound banks' storage operations over what they touch of the shell: the
// load and the save of "sound-banks-v1.kxlib" as library jobs
// (content/library_job.hpp), their apply step with the operation-source rule,
// and the bank sound job's request and result. The shell's members of the
// same names forward here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/content/editor_slot.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/source/inspection.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::bank_library {

// The bank panel, the game-data folder a bank operation records, the bank
// editor's operation slot, the library job host, and Back once a save that
// the page waited for is in. The fields are references, so the operations
// take the view as const and write through it.
struct BankStorageView {
    BankPanel& panel;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    desktop::EditorSlot& editor;
    content::LibraryHost host;
    std::function<void()> go_back;
};

inline content::LibraryHost library_host(const BankStorageView& view) { return view.host; }

// Records what the pending operation's result depends on.
void bank_operation_source(const BankStorageView& view);
// The recorded source still matches the shell's.
bool bank_source_unchanged(const BankPanel& panel,
                           const std::shared_ptr<const assets::NativeDirectory>& data_directory);
void load_bank_library(const BankStorageView& view);
void save_bank_library(const BankStorageView& view);
// The first load, once, while the worker is free.
void request_saved_banks(const BankStorageView& view);
// A finished load or save applied; false for a result of another job.
bool finish_bank_storage(const BankStorageView& view, const source::Inspection& inspection);
// A failed or cancelled bank job (no failure text: cancelled); false when none was pending.
bool fail_bank_library_job(const BankStorageView& view, const std::string* failure);
void request_bank_sound(const BankStorageView& view);
void finish_sound_replacement(const BankStorageView& view, source::inspection::BankSoundBytes& sound);

}  // namespace kx::client::bank_library
