// The shell's sound-bank storage operations: the load and the save of
// "sound-banks-v1.kxlib" as library jobs (content/library_job.hpp), their
// apply step with the operation-source rule, the settling of a job that
// ended without a result, and "Cancel bank operation". A match always plays
// the last saved or loaded library: the shared resolver is rebuilt only when
// a load or a save completes, never from unsaved edits.
#include "kx/client/bank_library/bank_library_jobs.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/client/bank_library/bank_jobs.hpp"
#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/bank_library/codec.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/source/job_context.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::bank_library {

// Built on first use and shared by every caller. value() would throw if an empty library were ever
// refused by create().
std::shared_ptr<const BankAudioResolver> BankPanel::empty_resolver() {
    static const std::shared_ptr<const BankAudioResolver> empty = BankAudioResolver::create(BankLibrary{}).value();
    return empty;
}

// Searches the working library by identity on each call. Null means no selection or an identity
// that no longer names a bank. The pointer leads into the working library, so it must not be kept
// across an edit, an undo or a reload.
const UserBank* BankPanel::selected() const {
    if (!selected_bank) return nullptr;
    for (const UserBank& bank : editor.working().banks)
        if (bank.identity == *selected_bank) return &bank;
    return nullptr;
}

// Moves the selection and refills the text buffers from the working library, which drops typed
// metadata that was not committed. An identity that names no bank clears the selection but still
// stores `phrase` as given, without a range check.
void BankPanel::select(bool some, std::uint64_t bank, std::size_t phrase) {
    const UserBank* found = nullptr;
    if (some)
        for (const UserBank& b : editor.working().banks)
            if (b.identity == bank) found = &b;
    metadata_dirty = false;
    if (found == nullptr) {
        selected_bank.reset();
        selected_sound = phrase;
        return;
    }
    selected_bank = bank;
    bank_name_text = found->name;
    const std::size_t n = found->phrases.size();
    // Clamped to the bank's last phrase: with 5 phrases a request for 9 selects 4. A bank without
    // phrases selects 0, fails the test below and leaves the two phrase texts as they were.
    selected_sound = n == 0 ? 0 : std::min(phrase, n - 1);
    if (selected_sound < n) {
        phrase_name_text = found->phrases[selected_sound].display_name;
        phrase_description_text = found->phrases[selected_sound].description;
    }
}

namespace {

// Leaves 262,144 bytes above kEditUserAudioMaxBytes (33,554,432 - 33,292,288) for the texts and
// tables around the user audio.
constexpr std::uint64_t kBankStoreBound = 33'554'432;
constexpr std::string_view kRetainedSuffix = " Previous valid banks and assignments retained.";
constexpr std::string_view kFailedSuffix = " Previous banks, assignments, user data and valid playback retained.";

content::LibraryFile bank_library_file() {
    return {codec::kFileName, kBankStoreBound, content::LibraryHeader{kBankStorageMagic, codec::kVersion},
            kBankStorageUnavailable};
}

// Decodes only for the verdict and throws the library away; finish_load() decodes the bytes again
// when it applies them.
std::expected<void, std::string> verify_banks(std::span<const std::uint8_t> bytes) {
    if (auto decoded = BankLibrary::decode(bytes); !decoded) return std::unexpected(std::move(decoded.error()));
    return {};
}

// The load job. Its started() marks the panel as waiting for a load, and finish_bank_storage()
// accepts loaded bytes only while that mark stands.
struct BankLibraryLoad {
    content::LibraryFile file() const { return bank_library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_banks(bytes); }
    void started(const BankStorageView& view) const {
        view.panel.pending = pending::LoadLibrary{};
        bank_operation_source(view);
        view.panel.library_ready = false;
        view.editor.notice = "Loading saved sound banks…";
    }
};

// The save job, holding its own copy of the library so that edits made while it runs do not reach
// the file. started() moves the snapshot into the pending operation, from which finish_save()
// takes it as the new baseline, so encode() has to be called before started().
struct BankLibrarySave {
    BankLibrary snapshot;
    content::LibraryFile file() const { return bank_library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return BankLibrary::encode(snapshot); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_banks(bytes); }
    void started(const BankStorageView& view) {
        view.panel.pending = pending::SaveLibrary{std::move(snapshot)};
        bank_operation_source(view);
        view.editor.operation = desktop::EditorOperation::Running;
        view.editor.notice = "Saving sound banks atomically…";
    }
};

// The reason for a missing folder is dropped, since the result only serves the fingerprint, where
// absence compares equal to absence.
std::optional<std::filesystem::path> storage_folder(const BankStorageView& view) {
    auto folder = view.host.storage.folder(kBankStorageUnavailable);
    if (!folder) return std::nullopt;
    return std::move(*folder);
}

// Both absent, or equal paths.
bool same_path(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

// The ends every settled job shares.
void settle(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // Has to be asked before `pending` is cleared: a save is what set the operation to Running,
    // and other jobs must leave that field alone.
    if (std::holds_alternative<pending::SaveLibrary>(panel.pending))
        view.editor.operation = desktop::EditorOperation::None;
    panel.pending = std::monostate{};
    panel.operation_source.reset();
    panel.reload_after_save = false;
    // Withdraws a wish to leave the page after the save, which finish_save() would otherwise carry
    // out through go_back().
    view.editor.waiting = false;
    panel.pending_assignment.reset();
    // Set even when a load brought nothing, so the pages go on with the library they already had.
    panel.library_ready = true;
}

// The first phrase of the bank of this kind whose file name matches in any
// ASCII case; phrase 0 when none does.
std::size_t phrase_like(const UserBank& bank, const std::optional<std::pair<SoundCategory, std::string>>& phrase) {
    if (!phrase) return 0;
    for (std::size_t i = 0; i < bank.phrases.size(); ++i)
        if (bank.phrases[i].category == phrase->first &&
            base::equal_ignoring_ascii_case(bank.phrases[i].filename, phrase->second))
            return i;
    return 0;
}

// Applies a finished load. Decoding and building the resolver both come before the editor is
// replaced, so a refusal by either leaves banks, selection and playback as they were. Absent bytes
// are no error: they give an empty library.
void finish_load(const BankStorageView& view, const std::optional<std::vector<std::uint8_t>>& bytes) {
    BankPanel& panel = view.panel;
    panel.operation_source.reset();
    std::optional<std::pair<SoundCategory, std::string>> remembered;
    // Remembers the phrase by category and file name, and by value, because the library that holds
    // it is replaced below and the same phrase may sit at another index in the loaded one.
    if (const UserBank* bank = panel.selected(); bank && panel.selected_sound < bank->phrases.size()) {
        const Phrase& p = bank->phrases[panel.selected_sound];
        remembered.emplace(p.category, p.filename);
    }
    panel.pending = std::monostate{};
    panel.library_ready = true;
    BankLibrary library;
    if (bytes) {
        auto decoded = BankLibrary::decode(*bytes);
        if (!decoded) {
            view.editor.notice = decoded.error() + std::string(kRetainedSuffix);
            return;
        }
        library = std::move(*decoded);
    }
    // The resolver gets a copy, as the library itself still has to move into the editor.
    auto resolver = BankAudioResolver::create(library);
    if (!resolver) {
        view.editor.notice = resolver.error() + std::string(kRetainedSuffix);
        return;
    }
    panel.editor = VariVedide(std::move(library));
    panel.resolver = std::move(*resolver);
    const std::vector<UserBank>& banks = panel.editor.working().banks;
    // Keeps the selected bank if its identity survived the load, otherwise takes the first bank,
    // otherwise clears the selection. The remembered phrase is looked for only when the bank was
    // kept.
    const auto kept = std::find_if(banks.begin(), banks.end(), [&](const UserBank& b) {
        return panel.selected_bank && b.identity == *panel.selected_bank;
    });
    if (kept != banks.end())
        panel.select(true, kept->identity, phrase_like(*kept, remembered));
    else if (!banks.empty())
        panel.select(true, banks.front().identity, 0);
    else
        panel.select(false, 0, panel.selected_sound);
    view.editor.notice = "Saved sound banks restored. Edits and assignments remain in this application.";
}

// Applies a finished save. A SaveLibrary must be pending, or std::get throws;
// finish_bank_storage() checks that before it calls.
void finish_save(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // The baseline is the library that was handed to the job, not the current working one, which
    // may have been edited while the job ran. Such edits therefore still count as unsaved
    // afterwards.
    BankLibrary written = std::move(std::get<pending::SaveLibrary>(panel.pending).library);
    panel.pending = std::monostate{};
    view.editor.operation = desktop::EditorOperation::None;
    auto resolver = BankAudioResolver::create(written);
    bool saved = false;
    if (!resolver) {
        view.editor.notice = std::move(resolver.error());
        view.editor.waiting = false;
        panel.pending_assignment.reset();
    } else {
        panel.editor.saved_snapshot(std::move(written));
        panel.resolver = std::move(*resolver);
        panel.library_ready = true;
        view.editor.notice = "Sound banks saved. Saved banks are available after restarting.";
        saved = true;
    }
    panel.operation_source.reset();
    // The flag is cleared however the save went. The reload itself needs a successful save and no
    // unsaved edits, because finish_load() replaces the working library and would discard them.
    if (std::exchange(panel.reload_after_save, false) && saved && !panel.unsaved()) load_bank_library(view);
    // A refused resolver has already cleared `waiting`, so the page is left only after a save that
    // was applied.
    if (std::exchange(view.editor.waiting, false)) view.go_back();
}

}  // namespace

// Records what a job's result depends on: the data and storage folders, the libraries, the
// selection and the WAV texts. The libraries are stored as values, so later edits show up as a
// difference in bank_source_unchanged().
void bank_operation_source(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    panel.operation_source =
        BankOperationSource{panel.selected_bank,  panel.editor.working(), panel.editor.saved(), panel.wave_folder_text,
                            panel.wave_file_text, view.data_folder,       storage_folder(view), view.data_directory,
                            view.data_generation, panel.wave_directory,   panel.selected_sound};
}

// More than a query: on a mismatch it settles the job and writes the notice, so a caller that gets
// false has only to return. Without a recorded fingerprint there is nothing to compare and the
// answer is true.
bool bank_source_unchanged(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (!panel.operation_source) return true;
    const BankOperationSource& s = *panel.operation_source;
    bool same = s.data_directory == view.data_directory && same_path(s.data_folder, view.data_folder) &&
                s.data_generation == view.data_generation && s.wave_directory == panel.wave_directory;
    // A save holds its own snapshot, so editing and changing the selection while it runs are
    // allowed and only the saved baseline must be the same. For other jobs the working library and
    // the selection count too: choosing another phrase while a replacement WAV is being read drops
    // that WAV.
    if (same && std::holds_alternative<pending::SaveLibrary>(panel.pending))
        same = s.saved == panel.editor.saved();
    else if (same)
        same = s.working == panel.editor.working() && s.selected_bank == panel.selected_bank &&
               s.selected_sound == panel.selected_sound;
    // The WAV folder and file texts count for every kind of job, a save included.
    same = same && s.wave_folder_text == panel.wave_folder_text && s.wave_file_text == panel.wave_file_text &&
           same_path(s.storage, storage_folder(view));
    if (same) return true;
    settle(view);
    view.editor.notice = std::string(kBankSourceChanged);
    return false;
}

void load_bank_library(const BankStorageView& view) {
    // Set before the start and left set when the start is refused, so request_saved_banks() does
    // not try again on each call. A cancelled load clears it in fail_bank_library_job().
    view.panel.load_requested = true;
    if (auto started = content::start_library_job(view, BankLibraryLoad{}); !started) {
        view.editor.notice = std::move(started.error());
        view.panel.library_ready = true;
    }
}

void save_bank_library(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // Typed texts go into the working library first, so the snapshot taken below contains them. A
    // refused text stops the save before any job starts; texts typed with no bank selected are
    // dropped.
    if (panel.metadata_dirty) {
        if (panel.selected_bank) {
            if (auto applied =
                    panel.editor.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                               panel.phrase_name_text, panel.phrase_description_text);
                !applied) {
                view.editor.notice = std::move(applied.error());
                return;
            }
        }
        panel.metadata_dirty = false;
    }
    if (auto started = content::start_library_job(view, BankLibrarySave{panel.editor.working()}); !started)
        view.editor.notice = std::move(started.error());
}

void request_saved_banks(const BankStorageView& view) {
    // A busy worker leaves load_requested untouched, so a later call can still start the first
    // load.
    if (view.panel.load_requested || !view.host.worker.idle()) return;
    load_bank_library(view);
}

// False hands the inspection back to the caller: it does not concern this library file, or no job
// of that kind is waiting. True means it was consumed, including the case where the source had
// changed and the result was dropped.
bool finish_bank_storage(const BankStorageView& view, const source::Inspection& inspection) {
    BankPanel& panel = view.panel;
    auto result = content::library_result(inspection, codec::kFileName);
    if (!result) return false;
    // Matches the result's kind with the waiting job, so a save that completes after
    // cancel_bank_operation() cleared `pending` is not applied.
    const bool wanted = result->saved ? std::holds_alternative<pending::SaveLibrary>(panel.pending)
                                      : std::holds_alternative<pending::LoadLibrary>(panel.pending);
    if (!wanted) return false;
    if (!bank_source_unchanged(view)) return true;
    if (result->saved)
        finish_save(view);
    else
        finish_load(view, *result->bytes);
    return true;
}

// True means the ended job belonged to the banks. With a failure text only the notice is stored;
// the job stays pending so that settle_bank_job() can try a fallback or settle it.
bool fail_bank_library_job(const BankStorageView& view, const std::string* failure) {
    BankPanel& panel = view.panel;
    if (no_bank_job(panel.pending)) return false;
    if (failure) {
        view.data_notice = *failure;
        return true;
    }
    // Cancelled without a word from the job: a load is dropped for the next
    // page visit to retry; any other job is settled by the page.
    view.data_notice = std::string(source::kCancelledText);
    if (std::holds_alternative<pending::LoadLibrary>(panel.pending)) {
        panel.pending = std::monostate{};
        panel.operation_source.reset();
        panel.load_requested = false;
        panel.library_ready = true;
        view.data_notice = "Loading cancelled. Previous folder, setup and previews retained.";
    }
    return true;
}

// Handles a bank job that is still pending although the worker is idle, which means no result was
// applied. The source check comes first because it settles the job itself when something has
// changed.
void settle_bank_job(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (no_bank_job(panel.pending) || !view.host.worker.idle()) return;
    if (!bank_source_unchanged(view)) return;
    // Gives a phrase preview one second chance: when the chosen sound could not be read, its
    // default sound is read instead. The new request has no fallback and carries the first
    // failure, so it cannot repeat, and finish_sound_replacement() can report both outcomes.
    if (auto* play = std::get_if<pending::PlaySound>(&panel.pending);
        play && play->fallback && !play->failure && view.data_directory) {
        const std::string fallback = *play->fallback;
        // The fingerprint of the first read stays in force for the second. If this start is
        // refused, control falls through and the job is settled as failed.
        if (source::bank_sound_bytes(view.host.worker, view.data_directory, fallback)) {
            view.host.note_started();
            panel.pending = pending::PlaySound{fallback, std::nullopt, view.data_notice, play->channel};
            return;
        }
    }
    settle(view);
    view.editor.notice = view.data_notice + std::string(kFailedSuffix);
}

void cancel_bank_operation(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (view.host.worker.idle()) return;
    // A catalogue load started from a bank page is cancelled by the page
    // that keeps its origin; without a bank job there is nothing of ours.
    if (no_bank_job(panel.pending)) return;
    // settle() clears the pending operation, so a result that still arrives from the cancelled job
    // finds nothing waiting for it.
    view.host.worker.cancel();
    settle(view);
    view.editor.notice = "Bank operation cancelled. Working banks and selected sample retained.";
}

}  // namespace kx::client::bank_library
