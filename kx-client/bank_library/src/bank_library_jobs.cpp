// The shell's sound-bank operations: the load and the save of
// "sound-banks-v1.kxlib" as library jobs (content/library_job.hpp), their
// apply step with the operation-source rule, and the bank sound job's
// request and result. A match always plays the last saved or loaded library:
// the shared resolver is rebuilt only when a load or a save completes, never
// from unsaved edits.
#include "kx/client/bank_library/bank_library_jobs.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/bank_library/bank_jobs.hpp"
#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/bank_library/codec.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/source/job_context.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::bank_library {

std::shared_ptr<const BankAudioResolver> BankPanel::empty_resolver() {
    static const std::shared_ptr<const BankAudioResolver> empty = BankAudioResolver::create(BankLibrary{}).value();
    return empty;
}

namespace {

constexpr std::uint64_t kBankStoreBound = 33'554'432;
constexpr std::string_view kRetainedSuffix = " Previous valid banks and assignments retained.";

content::LibraryFile bank_library_file() {
    return {codec::kFileName, kBankStoreBound, content::LibraryHeader{kBankStorageMagic, codec::kVersion},
            kBankStorageUnavailable};
}

std::expected<void, std::string> verify_banks(std::span<const std::uint8_t> bytes) {
    if (auto decoded = BankLibrary::decode(bytes); !decoded) return std::unexpected(std::move(decoded.error()));
    return {};
}

struct BankLibraryLoad {
    content::LibraryFile file() const { return bank_library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_banks(bytes); }
    void started(const BankStorageView& view) const {
        view.panel.pending = BankOperationKind::Load;
        bank_operation_source(view);
        view.panel.library_ready = false;
        view.editor.notice = "Loading saved sound banks…";
    }
};

struct BankLibrarySave {
    BankLibrary snapshot;
    content::LibraryFile file() const { return bank_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return BankLibrary::encode(snapshot); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_banks(bytes); }
    void started(const BankStorageView& view) {
        view.panel.pending = BankOperationKind::Save;
        view.panel.pending_save = std::move(snapshot);
        bank_operation_source(view);
        view.editor.operation = desktop::EditorOperation::Running;
        view.editor.notice = "Saving sound banks atomically…";
    }
};

bool same_library(const BankLibrary& a, const BankLibrary& b) { return a.next_identity == b.next_identity && a == b; }

}  // namespace

void bank_operation_source(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    panel.source = BankOperationSource{view.data_directory, panel.sound_folder, panel.selected, panel.editor.saved(),
                                       panel.editor.working()};
}

bool bank_source_unchanged(const BankPanel& panel,
                           const std::shared_ptr<const assets::NativeDirectory>& data_directory) {
    if (!panel.source) return false;
    const BankOperationSource& s = *panel.source;
    if (s.data_directory != data_directory || s.sound_folder != panel.sound_folder || s.selected != panel.selected)
        return false;
    if (panel.pending == BankOperationKind::Save) return same_library(s.saved, panel.editor.saved());
    return same_library(s.working, panel.editor.working());
}

void load_bank_library(const BankStorageView& view) {
    view.panel.load_requested = true;
    if (auto started = content::start_library_job(view, BankLibraryLoad{}); !started) {
        view.editor.notice = std::move(started.error());
        view.panel.library_ready = true;
    }
}

void save_bank_library(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (panel.unapplied_edit) {
        if (panel.selected) {
            const BankMetadataEdit& e = *panel.unapplied_edit;
            if (auto applied = panel.editor.edit_metadata(*panel.selected, e.name, e.phrase, e.display_name,
                                                          e.description);
                !applied) {
                view.editor.notice = std::move(applied.error());
                return;
            }
        }
        panel.unapplied_edit.reset();
    }
    if (auto started = content::start_library_job(view, BankLibrarySave{panel.editor.working()}); !started)
        view.editor.notice = std::move(started.error());
}

void request_saved_banks(const BankStorageView& view) {
    if (view.panel.load_requested || !view.host.worker.idle()) return;
    load_bank_library(view);
}

bool finish_bank_storage(const BankStorageView& view, const source::Inspection& inspection) {
    BankPanel& panel = view.panel;
    auto result = content::library_result(inspection, codec::kFileName);
    if (!result) return false;
    if (result->saved ? panel.pending != BankOperationKind::Save : panel.pending != BankOperationKind::Load)
        return false;
    const bool unchanged = bank_source_unchanged(view.panel, view.data_directory);
    const BankOperationKind kind = std::exchange(panel.pending, BankOperationKind::None);
    std::optional<BankLibrary> snapshot = std::exchange(panel.pending_save, std::nullopt);
    panel.source.reset();
    if (kind == BankOperationKind::Save) view.editor.operation = desktop::EditorOperation::None;
    const bool leave = std::exchange(view.editor.waiting, false);
    if (!unchanged) {
        panel.library_ready = true;
        view.editor.notice = std::string(kBankSourceChanged);
        return true;
    }
    if (kind == BankOperationKind::Load) {
        panel.library_ready = true;
        BankLibrary library;
        if (*result->bytes) {
            auto decoded = BankLibrary::decode(**result->bytes);
            if (!decoded) {
                view.editor.notice = decoded.error() + std::string(kRetainedSuffix);
                return true;
            }
            library = std::move(*decoded);
        }
        auto resolver = BankAudioResolver::create(library);
        if (!resolver) {
            view.editor.notice = resolver.error() + std::string(kRetainedSuffix);
            return true;
        }
        panel.editor = VariVedide(std::move(library));
        panel.resolver = std::move(*resolver);
        if (panel.selected) {
            const auto& banks = panel.editor.working().banks;
            const bool kept = std::any_of(banks.begin(), banks.end(),
                                          [&](const UserBank& b) { return b.identity == *panel.selected; });
            if (!kept) panel.selected.reset();
        }
        view.editor.notice = "Saved sound banks restored. Edits and assignments remain in this application.";
        return true;
    }
    auto resolver = BankAudioResolver::create(*snapshot);
    if (!resolver) {
        view.editor.notice = std::move(resolver.error());
        return true;
    }
    panel.editor.saved_snapshot(std::move(*snapshot));
    panel.resolver = std::move(*resolver);
    panel.library_ready = true;
    view.editor.notice = "Sound banks saved. Saved banks are available after restarting.";
    if (leave) view.go_back();
    return true;
}

bool fail_bank_library_job(const BankStorageView& view, const std::string* failure) {
    BankPanel& panel = view.panel;
    if (panel.pending == BankOperationKind::None) return false;
    const BankOperationKind kind = std::exchange(panel.pending, BankOperationKind::None);
    panel.pending_save.reset();
    panel.source.reset();
    if (kind == BankOperationKind::Load) panel.library_ready = true;
    if (kind == BankOperationKind::Sound) panel.sound_request.reset();
    view.editor.operation = desktop::EditorOperation::None;
    view.editor.waiting = false;
    view.editor.notice = failure ? *failure : std::string(source::kCancelledText);
    return true;
}

void request_bank_sound(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (!panel.sound_request || panel.pending != BankOperationKind::None) return;
    if (!panel.sound_folder) {
        view.editor.notice = "Choose a user PCM WAV file.";
        panel.sound_request.reset();
        return;
    }
    auto started = source::bank_sound_bytes(view.host.worker, panel.sound_folder, panel.sound_request->file);
    if (!started) {
        view.editor.notice = started.error() + " Previous banks, assignments, user data and valid playback retained.";
        panel.sound_request.reset();
        return;
    }
    view.host.note_started();
    panel.pending = BankOperationKind::Sound;
    bank_operation_source(view);
}

void finish_sound_replacement(const BankStorageView& view, source::inspection::BankSoundBytes& sound) {
    BankPanel& panel = view.panel;
    if (panel.pending != BankOperationKind::Sound || !panel.sound_request) return;
    auto wanted = assets::AssetPath::parse(panel.sound_request->file);
    if (!wanted || wanted->text() != sound.source) return;  // another file's result: the request stays pending
    const bool unchanged = bank_source_unchanged(view.panel, view.data_directory);
    const BankSoundRequest request = std::move(*panel.sound_request);
    panel.sound_request.reset();
    panel.pending = BankOperationKind::None;
    panel.source.reset();
    if (!unchanged) {
        panel.library_ready = true;
        view.editor.notice = std::string(kBankSourceChanged);
        return;
    }
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(sound.bytes));
    if (!request.bank) {
        panel.candidate = std::move(bytes);
        view.editor.notice =
            "Candidate user WAV preview playing. The current phrase and bank assignment are unchanged.";
        return;
    }
    auto replaced = panel.editor.replace_sound(*request.bank, request.phrase, std::move(bytes));
    if (!replaced) {
        view.editor.notice = std::move(replaced.error());
        return;
    }
    view.editor.notice = fmt::format("User sound retained: {} Hz, {} channels, {} frames. Save the bank to commit it.",
                                     replaced->sample_rate, replaced->channels, replaced->frames);
}

}  // namespace kx::client::bank_library
