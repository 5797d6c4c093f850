// The shell's sound-bank operations: the load and the save of
// "sound-banks-v1.kxlib" as library jobs (content/library_job.hpp), their
// apply step with the operation-source rule, and the bank sound job's
// request and result. A match always plays the last saved or loaded library:
// the shared resolver is rebuilt only when a load or a save completes, never
// from unsaved edits.
#include <fmt/format.h>

#include "kx/client/bank_library/bank_jobs.hpp"
#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/bank_library/codec.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::bank_library {

std::shared_ptr<const BankAudioResolver> BankPanel::empty_resolver() {
    static const std::shared_ptr<const BankAudioResolver> empty = BankAudioResolver::create(BankLibrary{}).value();
    return empty;
}

}  // namespace kx::client::bank_library

namespace kx::client::desktop {
namespace {

using bank_library::BankOperationKind;

constexpr std::uint64_t kBankStoreBound = 33'554'432;
constexpr std::string_view kRetainedSuffix = " Previous valid banks and assignments retained.";

content::LibraryFile bank_library_file() {
    return {bank_library::codec::kFileName, kBankStoreBound,
            content::LibraryHeader{bank_library::kBankStorageMagic, bank_library::codec::kVersion},
            bank_library::kBankStorageUnavailable};
}

std::expected<void, std::string> verify_banks(std::span<const std::uint8_t> bytes) {
    if (auto decoded = bank_library::BankLibrary::decode(bytes); !decoded)
        return std::unexpected(std::move(decoded.error()));
    return {};
}

struct BankLibraryLoad {
    content::LibraryFile file() const { return bank_library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_banks(bytes); }
    void started(DesktopShell& shell) const {
        shell.bank_panel.pending = BankOperationKind::Load;
        shell.bank_operation_source();
        shell.bank_panel.library_ready = false;
        shell.editors.bank.notice = "Loading saved sound banks…";
    }
};

struct BankLibrarySave {
    bank_library::BankLibrary snapshot;
    content::LibraryFile file() const { return bank_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const {
        return bank_library::BankLibrary::encode(snapshot);
    }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_banks(bytes); }
    void started(DesktopShell& shell) {
        shell.bank_panel.pending = BankOperationKind::Save;
        shell.bank_panel.pending_save = std::move(snapshot);
        shell.bank_operation_source();
        shell.editors.bank.operation = EditorOperation::Running;
        shell.editors.bank.notice = "Saving sound banks atomically…";
    }
};

bool same_library(const bank_library::BankLibrary& a, const bank_library::BankLibrary& b) {
    return a.next_identity == b.next_identity && a == b;
}

}  // namespace

void DesktopShell::bank_operation_source() {
    bank_library::BankPanel& panel = bank_panel;
    panel.source = bank_library::BankOperationSource{data_directory, panel.sound_folder, panel.selected,
                                                     panel.editor.saved(), panel.editor.working()};
}

bool DesktopShell::bank_source_unchanged() const {
    const bank_library::BankPanel& panel = bank_panel;
    if (!panel.source) return false;
    const bank_library::BankOperationSource& s = *panel.source;
    if (s.data_directory != data_directory || s.sound_folder != panel.sound_folder || s.selected != panel.selected)
        return false;
    if (panel.pending == BankOperationKind::Save) return same_library(s.saved, panel.editor.saved());
    return same_library(s.working, panel.editor.working());
}

void DesktopShell::load_bank_library() {
    bank_panel.load_requested = true;
    if (auto started = content::start_library_job(*this, BankLibraryLoad{}); !started) {
        editors.bank.notice = std::move(started.error());
        bank_panel.library_ready = true;
    }
}

void DesktopShell::save_bank_library() {
    bank_library::BankPanel& panel = bank_panel;
    if (panel.unapplied_edit) {
        if (panel.selected) {
            const bank_library::BankMetadataEdit& e = *panel.unapplied_edit;
            if (auto applied = panel.editor.edit_metadata(*panel.selected, e.name, e.phrase, e.display_name,
                                                          e.description);
                !applied) {
                editors.bank.notice = std::move(applied.error());
                return;
            }
        }
        panel.unapplied_edit.reset();
    }
    if (auto started = content::start_library_job(*this, BankLibrarySave{panel.editor.working()}); !started)
        editors.bank.notice = std::move(started.error());
}

void DesktopShell::request_saved_banks() {
    if (bank_panel.load_requested || !source_worker.idle()) return;
    load_bank_library();
}

bool DesktopShell::finish_bank_storage(const source::Inspection& inspection) {
    bank_library::BankPanel& panel = bank_panel;
    auto result = content::library_result(inspection, bank_library::codec::kFileName);
    if (!result) return false;
    if (result->saved ? panel.pending != BankOperationKind::Save : panel.pending != BankOperationKind::Load)
        return false;
    const bool unchanged = bank_source_unchanged();
    const BankOperationKind kind = std::exchange(panel.pending, BankOperationKind::None);
    std::optional<bank_library::BankLibrary> snapshot = std::exchange(panel.pending_save, std::nullopt);
    panel.source.reset();
    if (kind == BankOperationKind::Save) editors.bank.operation = EditorOperation::None;
    const bool leave = std::exchange(editors.bank.waiting, false);
    if (!unchanged) {
        panel.library_ready = true;
        editors.bank.notice = std::string(bank_library::kBankSourceChanged);
        return true;
    }
    if (kind == BankOperationKind::Load) {
        panel.library_ready = true;
        bank_library::BankLibrary library;
        if (*result->bytes) {
            auto decoded = bank_library::BankLibrary::decode(**result->bytes);
            if (!decoded) {
                editors.bank.notice = decoded.error() + std::string(kRetainedSuffix);
                return true;
            }
            library = std::move(*decoded);
        }
        auto resolver = bank_library::BankAudioResolver::create(library);
        if (!resolver) {
            editors.bank.notice = resolver.error() + std::string(kRetainedSuffix);
            return true;
        }
        panel.editor = bank_library::VariVedide(std::move(library));
        panel.resolver = std::move(*resolver);
        if (panel.selected) {
            const auto& banks = panel.editor.working().banks;
            const bool kept = std::any_of(banks.begin(), banks.end(),
                                          [&](const bank_library::UserBank& b) { return b.identity == *panel.selected; });
            if (!kept) panel.selected.reset();
        }
        editors.bank.notice = "Saved sound banks restored. Edits and assignments remain in this application.";
        return true;
    }
    auto resolver = bank_library::BankAudioResolver::create(*snapshot);
    if (!resolver) {
        editors.bank.notice = std::move(resolver.error());
        return true;
    }
    panel.editor.saved_snapshot(std::move(*snapshot));
    panel.resolver = std::move(*resolver);
    panel.library_ready = true;
    editors.bank.notice = "Sound banks saved. Saved banks are available after restarting.";
    if (leave) go_back();
    return true;
}

bool DesktopShell::fail_bank_library_job(const std::string* failure) {
    bank_library::BankPanel& panel = bank_panel;
    if (panel.pending == BankOperationKind::None) return false;
    const BankOperationKind kind = std::exchange(panel.pending, BankOperationKind::None);
    panel.pending_save.reset();
    panel.source.reset();
    if (kind == BankOperationKind::Load) panel.library_ready = true;
    if (kind == BankOperationKind::Sound) panel.sound_request.reset();
    editors.bank.operation = EditorOperation::None;
    editors.bank.waiting = false;
    editors.bank.notice = failure ? *failure : std::string(source::kCancelledText);
    return true;
}

void DesktopShell::request_bank_sound() {
    bank_library::BankPanel& panel = bank_panel;
    if (!panel.sound_request || panel.pending != BankOperationKind::None) return;
    if (!panel.sound_folder) {
        editors.bank.notice = "Choose a user PCM WAV file.";
        panel.sound_request.reset();
        return;
    }
    auto started = source::bank_sound_bytes(source_worker, panel.sound_folder, panel.sound_request->file);
    if (!started) {
        editors.bank.notice = started.error() + " Previous banks, assignments, user data and valid playback retained.";
        panel.sound_request.reset();
        return;
    }
    note_job_started();
    panel.pending = BankOperationKind::Sound;
    bank_operation_source();
}

void DesktopShell::finish_sound_replacement(source::inspection::BankSoundBytes& sound) {
    bank_library::BankPanel& panel = bank_panel;
    if (panel.pending != BankOperationKind::Sound || !panel.sound_request) return;
    auto wanted = assets::AssetPath::parse(panel.sound_request->file);
    if (!wanted || wanted->text() != sound.source) return;  // another file's result: the request stays pending
    const bool unchanged = bank_source_unchanged();
    const bank_library::BankSoundRequest request = std::move(*panel.sound_request);
    panel.sound_request.reset();
    panel.pending = BankOperationKind::None;
    panel.source.reset();
    if (!unchanged) {
        panel.library_ready = true;
        editors.bank.notice = std::string(bank_library::kBankSourceChanged);
        return;
    }
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(sound.bytes));
    if (!request.bank) {
        panel.candidate = std::move(bytes);
        editors.bank.notice =
            "Candidate user WAV preview playing. The current phrase and bank assignment are unchanged.";
        return;
    }
    auto replaced = panel.editor.replace_sound(*request.bank, request.phrase, std::move(bytes));
    if (!replaced) {
        editors.bank.notice = std::move(replaced.error());
        return;
    }
    editors.bank.notice = fmt::format("User sound retained: {} Hz, {} channels, {} frames. Save the bank to commit it.",
                                      replaced->sample_rate, replaced->channels, replaced->frames);
}

}  // namespace kx::client::desktop
