// The team statistics save of a decided series: the credit applied to the
// library in memory and to the file as it is now, the file replaced only
// while it still is what the save read, and the library in memory changed
// only after the rename.
#include "kx/client/results/team_statistics_save.hpp"

#include <system_error>

#include "kx/client/profile_store/content.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::results {

namespace tl = team_library;

namespace {

// Adds a decided competition's credit to two copies of the team library, the editor's working copy
// and the one read from storage, so that each keeps whatever else it holds. save_team_statistics
// checks that a save is due and calls write_credit, which computes both credited copies but writes
// only to storage. The library it loaded is the baseline, which ensure_team_library_unchanged
// compares with the file again before the write and from the hook in write_team_library_atomic.
// The shell receives the credited working copy last; a failure before that changes only the status
// text.
constexpr std::string_view kSlotsOccupied = "Profile temporary slots are occupied; previous save retained.";

std::unexpected<std::string> refuse_statistics(std::string_view text) { return std::unexpected(std::string(text)); }

// Steps 3 to 14 of the save; true when the file already held the credit and
// nothing was written. The in-memory library is not touched here.
std::expected<bool, std::string> write_credit(CompetitionShell& shell, const CompetitionRecord& record,
                                              tl::CreditedLibrary& in_memory) {
    // A running library job or a busy worker may be using the same library, so the save gives way
    // and leaves the retry to the user.
    if (shell.team_panel.library_job != tl::TeamLibraryJob::None || !shell.worker_idle())
        return refuse_statistics("Finish the active storage operation, then retry saving team statistics.");
    // The working copy goes first: if it cannot take the credit, storage is not opened at all. The
    // result is only handed back to the caller, which installs it after the file part has
    // succeeded.
    auto memory = tl::apply_competition_credit(*record.pending, shell.team_panel.editor.working(), *record.decided);
    if (!memory) return std::unexpected(std::move(memory.error()));
    in_memory = std::move(*memory);

    auto folder = shell.storage_dir(tl::kTeamStorageUnavailable);
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto store = profile_store::ContentStore::make(*folder, shell.data_roots(), tl::kLibraryFileName,
                                                   tl::kLibraryMaxBytes);
    if (!store) return std::unexpected(std::move(store.error()));
    store->with_header(desktop::ContentHeader::of(tl::kLibraryMagic, tl::kLibraryVersion));
    auto loaded = store->load();
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    // A load can succeed and still bring no content. The save then stops; it does not start a new
    // library file from the working copy.
    if (!*loaded)
        return refuse_statistics("The saved team library is absent. Competition statistics were not written.");
    auto baseline = tl::TeamLibrary::decode(**loaded);
    if (!baseline) return std::unexpected(std::move(baseline.error()));
    auto credited = tl::apply_competition_credit(*record.pending, *baseline, *record.decided);
    if (!credited) return std::unexpected(std::move(credited.error()));
    // The file can hold the credit while the shell still waits for the save. Ending here as a
    // success lets the caller bring the working copy up to date without crediting the file twice.
    if (credited->already_credited) return true;

    const std::vector<std::uint8_t> bytes = credited->library.encode();
    // Bytes that cannot be decoded must not replace a readable library, so they are decoded once
    // before they go out.
    if (auto again = tl::TeamLibrary::decode(bytes); !again) return std::unexpected(std::move(again.error()));
    if (auto same = ensure_team_library_unchanged(*store, *baseline); !same) return std::unexpected(same.error());
    // A size equal to the bound still passes.
    if (bytes.size() > store->bound()) return refuse_statistics("User content exceeds its storage limit.");
    if (auto outside = store->guard_originals(); !outside) return std::unexpected(outside.error());
    auto exists = store->directory_exists();
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (!*exists) {
        std::error_code ec;
        std::filesystem::create_directories(store->directory(), ec);
        if (ec) return std::unexpected(ec.message());
        // Creation without an error is not enough: the directory is asked for again, and the save
        // stops if it still does not count as one.
        auto made = store->directory_exists();
        if (!made) return std::unexpected(std::move(made.error()));
        if (!*made) return refuse_statistics("Profile storage must be a real directory.");
    }
    const std::filesystem::path destination = store->destination();
    if (auto file = profile_store::content::regular(destination); !file) return std::unexpected(file.error());
    if (auto newer = store->keep_newer_record(); !newer) return std::unexpected(newer.error());
    if (auto written = write_team_library_atomic(destination, bytes, *store, *baseline); !written)
        return std::unexpected(written.error().into_message(kSlotsOccupied));
    return false;
}

}  // namespace

// Loads and decodes the stored library afresh and compares decoded values, not bytes. A file that
// has gone counts as changed, while a load or decode failure keeps its own message.
std::expected<void, std::string> ensure_team_library_unchanged(profile_store::ContentStore& store,
                                                               const tl::TeamLibrary& baseline) {
    auto loaded = store.load();
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    if (!*loaded) return refuse_statistics(kLibraryChangedDuringSave);
    auto now = tl::TeamLibrary::decode(**loaded);
    if (!now) return std::unexpected(std::move(now.error()));
    if (*now != baseline) return refuse_statistics(kLibraryChangedDuringSave);
    return {};
}

std::expected<void, profile_store::ReplaceError> write_team_library_atomic(const std::filesystem::path& destination,
                                                                           std::span<const std::uint8_t> bytes,
                                                                           profile_store::ContentStore& store,
                                                                           const tl::TeamLibrary& baseline) {
    const auto unchanged = [&]() { return ensure_team_library_unchanged(store, baseline); };
    // The checks run in the order file kind, content, newer record, and the first failure becomes
    // the hook's result. write_credit has made them already, but the file may have changed since
    // then. Both lambdas hold references to the parameters, so they must not outlive this call.
    const auto before_rename = [&]() -> std::expected<void, std::string> {
        if (auto file = profile_store::content::regular(destination); !file) return std::unexpected(file.error());
        if (auto same = unchanged(); !same) return same;
        return store.keep_newer_record();
    };
    return profile_store::content::write_atomic(destination, bytes, before_rename, nullptr, unchanged);
}

void save_team_statistics(CompetitionShell& shell) {
    CompetitionRecord& record = shell.competition;
    // After a success awaiting_save is false, so a repeated call ends here and leaves the status
    // alone.
    if (!record.pending || !record.decided || !record.awaiting_save) return;
    tl::CreditedLibrary in_memory;
    auto written = write_credit(shell, record, in_memory);
    if (!written) {
        // awaiting_save stays true, so the same call can be made again.
        record.status = "Team statistics were not saved: " + written.error();
        return;
    }
    // This flag speaks of the working copy alone. If that copy had the credit and only the file
    // lacked it, the editor, form and selection stay as they are.
    if (!in_memory.already_credited) {
        tl::TeamPanel& panel = shell.team_panel;
        // The new editor must be in place before the form is filled, since the form is read from
        // its working library.
        panel.editor = tl::TeamEditor(std::move(in_memory.library));
        panel.pending_save.reset();
        // The selected team's fields are read again from its credited record.
        panel.form.reset();
        // If the new library has no such team, the selection is dropped too, so that no selection
        // is left beside an empty form.
        if (panel.selected) {
            if (auto team = panel.editor.working().team(*panel.selected))
                panel.form = tl::TeamFields::from_record((*team)->record);
            else
                panel.selected.reset();
        }
    }
    shell.team_notice = "Competition statistics saved with the team library.";
    record.awaiting_save = false;
    record.status = std::string(kStatisticsSaved);
}

}  // namespace kx::client::results
