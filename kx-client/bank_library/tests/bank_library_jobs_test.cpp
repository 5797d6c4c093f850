// The sound-bank load and save jobs through the shell's own worker and poll:
// the empty library when nothing is stored, a restored library and the
// resolver rebuilt from it, a clashing name refused before a save, edits
// during a load (dropped) and during a save (kept), a save refused by a newer
// file, and candidate WAVs read by the bank sound job and applied.
#include <filesystem>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_library/codec.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "bank_fixtures.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using namespace bank_library::testing_banks;
using bank_library::BankLibrary;
using Bytes = std::vector<std::uint8_t>;

// Drives the shell through whole load and save jobs and checks what ends up in the panel, the
// notice and the file store. A test puts encoded bytes into the rig's in-memory files or a library
// into the editor, starts a job, and calls wait() to let the shell take the result. What a test
// changes between the start and wait() counts as an edit made while the job runs. A failed job
// stays pending until settle_bank_job() moves its message into the bank notice.
constexpr std::string_view kBankFile = "sound-banks-v1.kxlib";

// Both banks own a "Hi.wav", so a sound belongs to its bank and not to the file name alone. Each
// call allocates new catalogue and WAV bytes, so comparing a result with a fresh two_banks() holds
// only because equality looks at contents, not pointers.
BankLibrary two_banks() {
    BankLibrary library;
    library.banks = {bank_of(1, "Mine", {"Hi.wav", "Bye.wav"}), bank_of(2, "Theirs", {"Hi.wav"})};
    // Overwrites the original that bank_of stored under this key, while original_sounds keeps its
    // entry. The 1'044 bytes are 44 of header and 500 samples, which is 250 stereo frames.
    library.banks[0].sounds[bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, "Hi.wav")] =
        bank_library::UserSound{user_wav(1'044, 7)};
    // Has to lie above each identity in use, here 1 and 2, or the codec refuses the library.
    library.next_identity = 3;
    return library;
}

// The shell is declared last and so destroyed first, while the rig and the context it was used
// with still exist. Passing false gives the shell an error in place of a storage folder.
struct BankJobs {
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    explicit BankJobs(bool storage = true) {
        auto env = rig.environment(storage ? std::expected<std::filesystem::path, std::string>("/tmp/kx-bank-jobs")
                                           : std::unexpected(std::string("no home")),
                                   std::nullopt, std::nullopt);
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    bank_library::BankPanel& panel() { return shell->bank_panel; }
    const std::string& notice() const { return shell->editors.bank.notice; }
    void wait() { testing::wait_for_job(*shell, ctx); }
};

TEST(BankLibraryJobs, ALoadWithoutAFileGivesTheEmptyLibraryAndAStoredOneIsRestored) {
    BankJobs j;
    // The editor starts with two banks, so the empty result below shows that the load replaced
    // them and did not merely find nothing.
    j.panel().editor = bank_library::VariVedide(two_banks());
    j.shell->load_bank_library();
    EXPECT_EQ(j.notice(), "Loading saved sound banks…");
    EXPECT_FALSE(j.panel().library_ready);
    j.wait();
    EXPECT_EQ(j.notice(), "Saved sound banks restored. Edits and assignments remain in this application.");
    EXPECT_TRUE(j.panel().library_ready);
    EXPECT_TRUE(j.panel().editor.working().banks.empty());
    EXPECT_EQ(j.panel().editor.working().next_identity, 1u);

    j.rig.files->files[std::string(kBankFile)] = BankLibrary::encode(two_banks()).value();
    // Bank 2 is also in the stored library, so the selection survives the load.
    j.panel().selected_bank = 2;
    j.shell->load_bank_library();
    j.wait();
    EXPECT_EQ(j.panel().editor.working(), two_banks());
    // A load makes a new starting point: there is nothing left to undo back to the library before
    // it.
    EXPECT_TRUE(j.panel().editor.undo_history().empty());
    EXPECT_EQ(j.panel().selected_bank, std::optional<std::uint64_t>(2));
    EXPECT_EQ(j.panel().resolver->library(), two_banks());

    // Corrupt bytes keep the editor and the resolver.
    Bytes corrupt = BankLibrary::encode(two_banks()).value();
    // The last byte belongs to the closing checksum, so the body is intact and only the comparison
    // with the checksum fails.
    corrupt.back() ^= 1;
    j.rig.files->files[std::string(kBankFile)] = corrupt;
    // Held to compare the pointer afterwards: a refused load must not even rebuild the resolver
    // with equal contents.
    const auto resolver = j.panel().resolver;
    j.shell->load_bank_library();
    j.wait();
    EXPECT_EQ(j.shell->data_notice, BankLibrary::decode(corrupt).error());  // the job's own verification refused it
    EXPECT_FALSE(bank_library::no_bank_job(j.panel().pending));             // until a bank page settles it
    // Joins the job's error with the text on what was kept, puts both into the bank notice and
    // ends the pending job.
    j.shell->settle_bank_job();
    EXPECT_EQ(j.notice(), BankLibrary::decode(corrupt).error() +
                              " Previous banks, assignments, user data and valid playback retained.");
    EXPECT_EQ(j.panel().resolver, resolver);
    EXPECT_EQ(j.panel().editor.working(), two_banks());
    EXPECT_TRUE(j.panel().library_ready);
}

TEST(BankLibraryJobs, AnEditDuringALoadDropsItsResultAndDuringASaveKeepsIt) {
    BankJobs j;
    j.rig.files->files[std::string(kBankFile)] = BankLibrary::encode(two_banks()).value();
    j.shell->load_bank_library();
    // Replaces the working library after the load has started. Applying the stored banks now would
    // silently throw this edit away, so the load's result is dropped instead.
    j.panel().editor = bank_library::VariVedide(BankLibrary{{bank_of(5, "Other", {"Hi.wav"})}, 6});
    j.wait();
    EXPECT_EQ(j.notice(), "Bank operation source changed. Current banks, selected sample and assignments retained.");
    EXPECT_EQ(j.panel().editor.working().banks.size(), 1u);
    // A dropped result still ends the load, so the panel becomes ready again.
    EXPECT_TRUE(j.panel().library_ready);

    j.panel().editor = bank_library::VariVedide(two_banks());
    ASSERT_TRUE(j.panel().editor.duplicate(1, "Copy"));
    // A copy of the library as it stands when the save starts. The file, saved() and the resolver
    // are all compared with this copy, not with the later working state.
    const BankLibrary saving = j.panel().editor.working();
    j.shell->save_bank_library();
    EXPECT_EQ(j.notice(), "Saving sound banks atomically…");
    ASSERT_TRUE(j.panel().editor.delete_bank(2));  // not part of the running save
    j.wait();
    EXPECT_EQ(j.notice(), "Sound banks saved. Saved banks are available after restarting.");
    EXPECT_EQ(BankLibrary::decode(j.rig.files->files.at(std::string(kBankFile))).value(), saving);
    EXPECT_EQ(j.panel().editor.saved(), saving);
    // The history is emptied by the finished save although the deletion was made while it ran; the
    // deletion itself stays in the working library, as the last check shows.
    EXPECT_TRUE(j.panel().editor.undo_history().empty());
    EXPECT_EQ(j.panel().resolver->library(), saving);
    EXPECT_NE(j.panel().editor.working(), saving);
}

TEST(BankLibraryJobs, RefusedSavesKeepTheSnapshotUndoAndResolver) {
    BankJobs j;
    j.panel().editor = bank_library::VariVedide(two_banks());
    ASSERT_TRUE(j.panel().editor.duplicate(1, "Copy"));
    const auto resolver = j.panel().resolver;

    // A typed name that clashes with another bank.
    j.panel().select(true, 1, 0);
    j.panel().bank_name_text = "theirs";
    // Marks the typed name as not yet committed. The save commits it first, and "theirs" meets
    // bank 2's "Theirs" once case is ignored.
    j.panel().metadata_dirty = true;
    j.shell->save_bank_library();
    EXPECT_EQ(j.notice(), "A saved or working bank already uses that name (case-insensitive).");
    EXPECT_TRUE(j.panel().metadata_dirty);
    // An idle worker and no file show that the refusal came before a job was started.
    EXPECT_TRUE(j.shell->source_worker.idle());
    EXPECT_FALSE(j.rig.files->files.contains(std::string(kBankFile)));
    // Without this the next save would stop at the same name clash and never reach the store.
    j.panel().metadata_dirty = false;

    // The store refuses the write once the job runs (a newer record on disk).
    const std::string newer =
        "Saved sound banks were saved by a newer version and have been kept unchanged. Move it aside to save.";
    // The fake store reports this error for the bank file, so the save passes its own checks,
    // becomes pending and fails only when the job runs.
    j.rig.files->content_save_errors[std::string(kBankFile)] = newer;
    j.shell->save_bank_library();
    EXPECT_TRUE(std::holds_alternative<bank_library::pending::SaveLibrary>(j.panel().pending));
    j.wait();
    j.shell->settle_bank_job();
    EXPECT_EQ(j.notice(), newer + " Previous banks, assignments, user data and valid playback retained.");
    EXPECT_FALSE(j.rig.files->files.contains(std::string(kBankFile)));
    // The duplicate is still an unsaved change with its one undo step, so the user can try the
    // save again.
    EXPECT_EQ(j.panel().editor.saved(), two_banks());
    EXPECT_EQ(j.panel().editor.undo_history().size(), 1u);
    EXPECT_EQ(j.panel().resolver, resolver);
    EXPECT_TRUE(bank_library::no_bank_job(j.panel().pending));

    BankJobs none(false);
    none.shell->save_bank_library();
    EXPECT_EQ(none.notice(), "User storage is unavailable; existing banks and assignments retained.");
    none.shell->load_bank_library();
    EXPECT_EQ(none.notice(), "User storage is unavailable; existing banks and assignments retained.");
    // A load that cannot start must not leave the panel waiting for a result, so it counts as
    // ready, and the request is marked as made.
    EXPECT_TRUE(none.panel().library_ready);
    EXPECT_TRUE(none.panel().load_requested);
}

}  // namespace
}  // namespace kx::client::desktop
