// The scheme editors' storage through the shell and the library job pattern,
// over a real storage folder: one pending job of any kind, cancellation
// before the temporary file, between it and the rename and after the rename,
// files that fail to decode or do not exist, a job that ends without a
// result, and a copy saved from the window and loaded back after a restart.
#include "kx/client/content/scheme_storage.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::content {
namespace {

using desktop::DesktopShell;
namespace fs = std::filesystem;

std::vector<std::uint8_t> option_defaults() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}

// A store that runs a step once the real store's job save has returned.
struct AfterSave final : desktop::ContentStore {
    // Must be set before the first call: all three overrides pass straight on to it.
    std::unique_ptr<desktop::ContentStore> inner;
    // Called without a test for emptiness, so the wrapper is used only when there is a step to
    // run.
    std::function<void()> after;
    std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override { return inner->load(); }
    std::expected<void, std::string> save(std::span<const std::uint8_t> b) override { return inner->save(b); }
    std::expected<void, std::string> save_for_job(std::span<const std::uint8_t> b,
                                                  const std::atomic<bool>& c) override {
        // The result is taken before the step runs. A cancellation raised in the step therefore
        // comes after the rename and cannot change what the inner save has returned.
        auto saved = inner->save_for_job(b, c);
        after();
        return saved;
    }
};

// The real stores, with a watch before the rename or after the save.
struct WatchedStores final : desktop::ShellStores {
    // Both are looked at when a store is opened, so a test sets them before it starts the job.
    // Left empty, the stores behave as the real ones do.
    std::function<void()> before_rename;
    std::function<void()> after_save;
    std::expected<std::unique_ptr<desktop::ContentStore>, std::string> open_content(
        const fs::path& folder, std::string_view name, std::uint64_t bound,
        const desktop::ContentOptions& options) override {
        auto store = ShellStores::open_content(folder, name, bound, options);
        // An error or a null store goes back as it came; the code below dereferences the store.
        if (!store || !*store) return store;
        // The watch exists on the concrete store only. The cast is to a reference, so a store of
        // another type would throw std::bad_cast and not be skipped.
        if (before_rename) dynamic_cast<profile_store::ContentStore&>(**store).watch_before_rename(before_rename);
        if (!after_save) return store;
        // The wrapper takes over the real store, already fitted with the rename watch if one was
        // asked for, so both steps can be used together.
        auto wrapped = std::make_unique<AfterSave>();
        wrapped->inner = std::move(*store);
        wrapped->after = after_save;
        return std::unique_ptr<desktop::ContentStore>(std::move(wrapped));
    }
};

struct SchemeRig {
    // Declared first and so destroyed last: the folder is still there while the shell and its
    // stores go away.
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    // Started jobs wait here as bodies until a test runs them, which lets it act between the start
    // and the job, or drop the job altogether.
    source::worker_testing::ManualSpawner jobs;
    // Shared with the shell, so a test can still set the watches after the shell has been built.
    std::shared_ptr<WatchedStores> stores = std::make_shared<WatchedStores>();
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;

    SchemeRig() {
        dir.mkdir("storage");
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        // The fakes' stores and spawner are replaced before the environment is moved into the
        // shell; afterwards env can no longer reach it.
        env.stores = stores;
        env.spawner = jobs.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        // Every test begins with a supported option draft and a valid name, but with neither a
        // weapon scheme nor a loaded library.
        shell->schemes.options = OptionEditor::from_bytes(option_defaults()).value();
        shell->schemes.scheme_copy_name = "Alpha";
    }
    // Runs the started job and applies its result.
    void finish() {
        // Running the job does not touch the schemes yet. Its result waits in the worker until the
        // poll, so a test can look at the state in between by calling the two steps itself.
        jobs.run_next();
        shell->poll_data_jobs(ctx);
    }
    fs::path library() const { return dir.path() / "storage" / std::string(kSchemeLibraryFile); }
    // Gives an empty vector when the file does not exist, as an unopened stream has nothing to
    // read.
    std::vector<std::uint8_t> stored() const {
        std::ifstream in(library(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST(SchemeStorage, AnotherSubsystemsPendingJobRefusesTheStart) {
    SchemeRig r;
    // Started but never run, so the worker stays busy with a result that has nothing to do with
    // schemes.
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("terrain")}; }));
    r.shell->start_scheme_library_load();
    EXPECT_EQ(r.shell->schemes.notice, "The previous data operation is still finishing. Wait before retrying.");
    // The refused start must leave no operation behind, or a later poll could take the other job's
    // result for its own. The one body still queued is the other job's.
    EXPECT_EQ(r.shell->schemes.pending.kind, SchemeOperation::Kind::None);
    EXPECT_EQ(r.jobs.bodies->size(), 1u);
}

TEST(SchemeStorage, LoadsReportAMissingFileAndKeepTheLibraryOnADecodeFailure) {
    SchemeRig r;
    r.shell->start_scheme_library_load();
    EXPECT_EQ(r.shell->schemes.notice, "Loading saved user schemes…");
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "No saved user scheme library yet.");
    // A missing file counts as an empty library and not as a failure. The lines below dereference
    // it, hence the assertion.
    ASSERT_TRUE(r.shell->schemes.library);

    // Added in memory only, so that the failing load has something it could lose.
    r.shell->schemes.library->copies.push_back(
        SchemeCopy::make("Kept", SchemeKind::Options, option_defaults()).value());
    const SchemeLibrary before = *r.shell->schemes.library;
    // At 64 bytes the file is longer than the 48 of an empty library, so it is the content that is
    // refused here and not a short length.
    r.dir.write("storage/schemes-v1.kxschemes", std::string(64, 'x'));
    r.shell->start_scheme_library_load();
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Invalid or oversized native scheme library; previous schemes retained.");
    EXPECT_EQ(r.shell->schemes.library, before);
    // The failed load stays pending until a scheme page drops it.
    EXPECT_TRUE(drop_stale_scheme_operation(r.shell->schemes, r.shell->source_worker.idle()));
    // Dropping the operation adds to the notice and does not replace it, so the reason for the
    // failure stays readable.
    EXPECT_EQ(r.shell->schemes.notice,
              "Invalid or oversized native scheme library; previous schemes retained. Previous complete draft and "
              "selection retained.");
}

TEST(SchemeStorage, CancellationBeforeTheRenameKeepsTheOldFile) {
    SchemeRig r;
    // With a library already in memory the save starts at once; without one it would have to load
    // the file first.
    r.shell->schemes.library = SchemeLibrary{};
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.finish();
    ASSERT_EQ(r.shell->schemes.notice,
              "Complete user schemes saved for restart. Match selection is unchanged until Apply.");
    // The bytes on disk after a completed save; both cancelled saves below must leave exactly
    // these.
    const auto first = r.stored();

    // Before the first byte: nothing is written, no slot is left.
    const OptionWordEdit e{1, 20};
    // The draft moves away from what was saved, so a save that got through in spite of the
    // cancellation would show in the file.
    ASSERT_TRUE(r.shell->schemes.options->edit({&e, 1}));
    r.shell->start_scheme_save(SchemeKind::Options, false);
    // The job has been started but its body has not run, so it finds the cancellation already set
    // when it begins.
    r.shell->source_worker.cancel();
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Loading cancelled. Previous resources retained.");
    EXPECT_EQ(r.stored(), first);

    // With the temporary file written and not yet renamed.
    r.stores->before_rename = [&] { r.shell->source_worker.cancel(); };
    // The watch fires inside this save, on the way to the rename, so the cancellation arrives
    // while the job is already at work.
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Loading cancelled. Previous resources retained.");
    EXPECT_EQ(r.stored(), first);
    // The temporary file's name begins with .schemes and the library's own does not, so any match
    // would be a leftover of the cancelled save.
    for (const auto& entry : fs::directory_iterator(r.dir.path() / "storage"))
        EXPECT_FALSE(entry.path().filename().native().starts_with(".schemes")) << entry.path();
    // The library in memory follows the file: it still holds the defaults and not the draft with
    // word 1 at 20.
    EXPECT_EQ(r.shell->schemes.library->copies[0].payload, option_defaults());  // the library in memory as it was
}

TEST(SchemeStorage, ASaveCancelledAfterItsRenameStandsAsSaved) {
    SchemeRig r;
    r.shell->schemes.library = SchemeLibrary{};
    // Runs once the real save has returned, when the new file is already in place.
    r.stores->after_save = [&] { r.shell->source_worker.cancel(); };
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice,
              "Complete user schemes saved for restart. Match selection is unchanged until Apply.");
    // Memory and disk must agree. Reporting this save as cancelled would leave the library in
    // memory without a copy that the file already holds.
    ASSERT_EQ(r.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(SchemeLibrary::decode(r.stored()).value(), *r.shell->schemes.library);
}

TEST(SchemeStorage, AJobThatEndsWithoutAResultFreesTheWorker) {
    SchemeRig r;
    r.shell->start_scheme_library_load();
    r.jobs.bodies->pop_front();  // the thread ends without sending
    // The poll has to notice that no result can come any more and end the operation; otherwise the
    // next start would be refused as still finishing.
    r.shell->poll_data_jobs(r.ctx);
    EXPECT_EQ(r.shell->schemes.notice, "Data inspection stopped before returning a result.");
    r.shell->start_scheme_library_load();
    EXPECT_EQ(r.shell->schemes.notice, "Loading saved user schemes…");
}

TEST(SchemeStorage, SavesRefuseWithoutASchemeOrStorageAndWriteLegacyCopies) {
    SchemeRig r;
    // The rig sets up no weapon scheme, so this is refused although the name and the storage are
    // fine.
    r.shell->start_scheme_save(SchemeKind::Weapons, false);
    EXPECT_EQ(r.shell->schemes.notice, "Load a scheme before saving");
    r.shell->schemes.scheme_copy_name = "Al pha";
    // The name is checked when the save is asked for, before any job is started.
    r.shell->start_scheme_save(SchemeKind::Options, true);
    EXPECT_EQ(r.shell->schemes.notice,
              "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.");

    r.shell->schemes.scheme_copy_name = "Basic";
    r.shell->start_scheme_save(SchemeKind::Options, true);
    // The notice at the start promises nothing yet; only the finished job reports the export and
    // the file's name.
    EXPECT_EQ(r.shell->schemes.notice, "Saving user copy atomically; previous file remains until commit…");
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Exact legacy bytes exported to user storage as Basic.opt; original untouched.");
    // Just the payload, 7 + 4 * 32 bytes, with none of the library's framing around it.
    EXPECT_EQ(fs::file_size(r.dir.path() / "storage" / "Basic.opt"), 135u);
    EXPECT_FALSE(r.shell->schemes.library);  // a legacy copy leaves the library alone

    // Emptied so that only a load that succeeds can bring the draft back.
    r.shell->schemes.options.reset();
    r.shell->start_legacy_user_load(SchemeKind::Options, "basic");
    r.finish();  // the folder is case-sensitive: another name is another file
    EXPECT_EQ(r.shell->schemes.notice, "No legacy user copy with that name. Previous draft retained.");
    // With the exact spelling the file is found, and the load creates an editor where there was
    // none.
    r.shell->start_legacy_user_load(SchemeKind::Options, "Basic");
    r.finish();
    ASSERT_TRUE(r.shell->schemes.options);
    EXPECT_EQ(r.shell->schemes.options->draft(), option_defaults());

    // Replaces the folder the shell was built with. The save is refused by a fixed text, and the
    // reason held in the error does not appear in it.
    r.shell->storage = std::unexpected(std::string("no home"));
    r.shell->start_scheme_save(SchemeKind::Options, false);
    EXPECT_EQ(r.shell->schemes.notice, "User storage is unavailable; drafts remain usable for this run.");
}

// The shell as the program runs it: real services and stores, the worker's
// own threads, and frames driving the poll.
struct RunningShell {
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    // The same 1280 by 800 as the screen rectangle given to each frame below.
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};

    // No spawner is set, so the worker uses its own threads and the tests must wait for it. The
    // folder passed in need not exist yet: the restart test does not create it.
    explicit RunningShell(const fs::path& storage) {
        desktop::ShellEnvironment env;
        env.storage = storage;
        env.services = std::make_shared<desktop::ShellServices>();
        env.stores = std::make_shared<desktop::ShellStores>();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    void frames_until_idle() {
        // At least 2 ms a round gives a job four seconds or more before the wait is given up.
        for (int i = 0; i < 2000; ++i) {
            ui::RawInput raw;
            raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
            (void)desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
            // Both are asked because they can differ: a failed load, for one, leaves the worker
            // idle while its operation is still pending.
            if (shell->source_worker.idle() && shell->schemes.pending.kind == SchemeOperation::Kind::None) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Marks the test as failed but does not stop it, so the caller's own expectations still
        // run and show the state it was left in.
        ADD_FAILURE() << "the scheme job did not finish";
    }
};

TEST(SchemeStorage, ACopySavedFromTheWindowOpensAgainAfterARestart) {
    testkit::TempDir dir;
    {
        // The inner scope destroys the first shell before the second one opens the folder, so
        // nothing but the file can carry the copy over.
        RunningShell first(dir.path() / "storage");
        first.shell->schemes.options = OptionEditor::from_bytes(option_defaults()).value();
        // The value 45 in word 1 is the mark looked for after the restart.
        const OptionWordEdit e{1, 45};
        ASSERT_TRUE(first.shell->schemes.options->edit({&e, 1}));
        first.shell->schemes.scheme_copy_name = "Alpha";
        first.shell->start_scheme_save(SchemeKind::Options, false);  // the library loads first, then saves
        first.frames_until_idle();
        EXPECT_EQ(first.shell->schemes.notice,
                  "Complete user schemes saved for restart. Match selection is unchanged until Apply.");
    }
    RunningShell second(dir.path() / "storage");
    second.shell->start_scheme_library_load();
    second.frames_until_idle();
    EXPECT_EQ(second.shell->schemes.notice, "Saved schemes restored. Choose a preset explicitly; Setup is unchanged.");
    ASSERT_TRUE(second.shell->schemes.library);
    // The assertion guards the access to the first copy below.
    ASSERT_EQ(second.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(second.shell->schemes.library->copies[0].name, "Alpha");
    // Found in spite of the different case. Opening it fills the option editor and sets the copy
    // name to the stored spelling, not to the one asked for.
    second.shell->open_scheme_copy(SchemeKind::Options, "alpha");
    ASSERT_TRUE(second.shell->schemes.options);
    // Word 1 follows the 7 signature bytes and the 4 bytes of word 0, so it is read at byte 11.
    EXPECT_EQ(base::load_u32le(second.shell->schemes.options->draft().data() + 7 + 4), 45u);
    EXPECT_EQ(second.shell->schemes.scheme_copy_name, "Alpha");
}

// Builds a record without going through the editor, so no range is checked and no undo step is
// made. The word must be below 32.
std::vector<std::uint8_t> option_word(std::size_t word, std::int32_t value) {
    std::vector<std::uint8_t> record = option_defaults();
    // As an unsigned value the shifts give the plain two's complement bytes, lowest first: 30
    // becomes 30, 0, 0, 0, and -1 becomes four bytes of 0xFF.
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) record[7 + 4 * word + i] = static_cast<std::uint8_t>(u >> (8 * i));
    return record;
}

weapon_editor::WeaponEditor weapon_document(std::int32_t delay) {
    testkit::WepFile scheme;
    // All rows are filled alike first, so documents made with different delays differ in that one
    // word alone.
    for (auto& row : scheme.rows) row.fill(1);
    scheme.rows[0][1] = delay;
    return weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme)).value();
}

// A read scheme reaches the editor shown, as one undoable step, and never
// over unapplied edits unless the read may replace them.
TEST(SchemeReads, OptionReadsGoIntoTheShownEditorOnlyOverAppliedDrafts) {
    SchemeRig r;
    // The editor can only be opened from further inside the shell; both steps are asserted because
    // every later expectation depends on them.
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    // Handed straight to finish_option_load below, as if a job had just read it; no job runs in
    // this test.
    source::inspection::Options read{option_word(1, 30), "Options/Calm.opt", 135};
    SchemeStorage& s = r.shell->schemes;

    s.options.reset();
    EXPECT_FALSE(r.shell->services->finish_option_load(*r.shell, read));  // off the editor: the setup's
    ASSERT_TRUE(r.shell->shell.open_editor(shell::EditorKind::Options));
    ASSERT_TRUE(r.shell->services->finish_option_load(*r.shell, read));
    ASSERT_TRUE(s.options);
    // With no editor there yet, the read becomes the document the editor is opened with.
    EXPECT_EQ(s.options->draft(), read.bytes);
    EXPECT_EQ(s.notice, "Option scheme loaded losslessly as an undoable preset.");

    read.bytes = option_word(1, 40);  // over an applied draft: one undo step
    ASSERT_TRUE(r.shell->services->finish_option_load(*r.shell, read));
    EXPECT_EQ(s.options->draft(), read.bytes);
    // One step and not two: the first read opened the editor and recorded nothing, and only the
    // second replaced a draft.
    EXPECT_EQ(s.options->undo_drafts().size(), 1u);

    const OptionWordEdit e{1, 50};  // unapplied edits stay
    ASSERT_TRUE(s.options->edit({&e, 1}));
    const auto edited = s.options->draft();
    read.bytes = option_word(1, 60);
    // The answer is true although the draft stays. It says that the read was dealt with here, not
    // that it was taken over.
    ASSERT_TRUE(r.shell->services->finish_option_load(*r.shell, read));
    EXPECT_EQ(s.options->draft(), edited);
    EXPECT_EQ(s.notice, "Unapplied option changes retained. Finish editing before loading another scheme.");

    s.replace_on_read = true;  // once allowed, and only once
    ASSERT_TRUE(r.shell->services->finish_option_load(*r.shell, read));
    EXPECT_EQ(s.options->draft(), read.bytes);
    // The permission is used up by the read it allowed, so the next one is again held back by
    // unapplied edits.
    EXPECT_FALSE(s.replace_on_read);

    r.shell->editors.scheme.options_question = true;  // the back dialog holds the draft
    // Permission is given here as well, to show that the open question outweighs it. It is spent
    // all the same, so it cannot let a later read through unexpectedly.
    s.replace_on_read = true;
    read.bytes = option_word(1, 70);
    ASSERT_TRUE(r.shell->services->finish_option_load(*r.shell, read));
    // Still the 60 from the read that was allowed, not the 70 offered just now.
    EXPECT_EQ(s.options->draft(), option_word(1, 60));
    EXPECT_FALSE(s.replace_on_read);
    // Taken back so that the next read is judged by its bytes alone.
    r.shell->editors.scheme.options_question = false;

    read.bytes = {'O', 'P', 'T'};  // not an option scheme: the editor stays
    ASSERT_TRUE(r.shell->services->finish_option_load(*r.shell, read));
    // Three bytes cannot even hold the signature. The read still counts as dealt with, and the
    // failure shows only in the notice and the unchanged draft.
    EXPECT_EQ(s.options->draft(), option_word(1, 60));
    EXPECT_NE(s.notice, "Option scheme loaded losslessly as an undoable preset.");
}

TEST(SchemeReads, WeaponReadsGoIntoTheShownEditorOnlyOverAppliedDrafts) {
    SchemeRig r;
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    ASSERT_TRUE(r.shell->shell.open_editor(shell::EditorKind::Weapons));
    SchemeStorage& s = r.shell->schemes;
    // Weapon reads bring an editor that is already parsed, where option reads bring raw bytes, so
    // bytes that do not decode cannot get this far. The lambda expects true every time, also when
    // the draft is kept.
    auto read = [&](std::int32_t delay) {
        source::inspection::Weapons w{"Weapons/Calm.wep", 5344,
                                      std::make_shared<weapon_editor::WeaponEditor>(weapon_document(delay))};
        EXPECT_TRUE(r.shell->services->finish_weapon_load(*r.shell, w));
    };
    read(2);
    ASSERT_TRUE(s.weapons);
    EXPECT_EQ(s.weapons->draft(), weapon_document(2).draft());
    EXPECT_EQ(s.notice, "Weapon scheme loaded as an undoable complete preset.");
    // The first read filled the empty editor; this one replaces its draft and is recorded as the
    // single undo step.
    read(3);
    EXPECT_EQ(s.weapons->draft(), weapon_document(3).draft());
    EXPECT_EQ(s.weapons->undo_drafts().size(), 1u);

    const weapon_editor::WordEdit e{0, 1, 9};
    // Edited but not applied, which is what must stop the next read.
    ASSERT_TRUE(s.weapons->edit_words({&e, 1}));
    const auto edited = s.weapons->draft();
    read(4);
    EXPECT_EQ(s.weapons->draft(), edited);
    EXPECT_EQ(s.notice, "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.");
    // The same read as the refused one; only the permission is new.
    s.replace_on_read = true;
    read(4);
    EXPECT_EQ(s.weapons->draft(), weapon_document(4).draft());
}

// Deleting needs the loaded library and a copy still in it; what is left is
// saved as one job and the library in memory changes with the result.
TEST(SchemeStorage, DeletingACopySavesTheLibraryWithoutIt) {
    SchemeRig r;
    SchemeStorage& s = r.shell->schemes;
    // Until the library has been loaded there is no telling what the file holds, and saving the
    // rest would write a library that was never read.
    EXPECT_EQ(r.shell->delete_original_user_scheme(SchemeKind::Options, "Alpha").error(),
              "Wait for the saved scheme library.");
    s.library = SchemeLibrary{};
    // Each put returns a new library, which replaces the old one; nothing is written to disk here.
    for (const char* name : {"Alpha", "Édith"})
        s.library =
            SchemeLibrary::put(*s.library, SchemeCopy::make(name, SchemeKind::Options, option_defaults()).value())
                .value();
    EXPECT_EQ(r.shell->delete_original_user_scheme(SchemeKind::Weapons, "Alpha").error(),
              "The saved scheme no longer exists. The library is unchanged.");  // another kind
    // A refused deletion queues nothing.
    EXPECT_EQ(r.jobs.bodies->size(), 0u);

    // A marker text: the deletion reports through its return value and leaves the notice alone
    // when it starts.
    s.notice = "Kept.";
    ASSERT_TRUE(r.shell->delete_original_user_scheme(SchemeKind::Options, "éDITH"));  // the name's case-folded key
    EXPECT_EQ(s.notice, "Kept.");
    // The library is loaded this time, but the first deletion's save is still pending, and that is
    // refused with the same text.
    EXPECT_EQ(r.shell->delete_original_user_scheme(SchemeKind::Options, "Alpha").error(),
              "Wait for the saved scheme library.");
    // Both copies stay visible while the save is under way, so a failed or cancelled save would
    // have nothing to put back.
    EXPECT_EQ(s.library->copies.size(), 2u);  // until the save finished
    r.finish();
    ASSERT_EQ(s.library->copies.size(), 1u);
    EXPECT_EQ(s.library->copies[0].name, "Alpha");
    // The file was written from the same reduced library that memory now holds.
    EXPECT_EQ(SchemeLibrary::decode(r.stored()).value(), *s.library);
}

// The shell's option editor shown, as a save page asks from it.
void show_option_editor(SchemeRig& r) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(r.shell->shell.enter(0));
    ASSERT_TRUE(r.shell->shell.hotseat());
    ASSERT_TRUE(r.shell->shell.open_editor(shell::EditorKind::Options));
}

TEST(SchemeSaveRequests, RefusalsAndASaveParkedWhileTheLibraryLoads) {
    SchemeRig r;
    show_option_editor(r);
    SchemeStorage& s = r.shell->schemes;
    // Keeps the worker busy, so the first request is refused before its scheme or name matters.
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("x")}; }));
    EXPECT_EQ(r.shell->request_scheme_copy_save(SchemeKind::Options, false).error(),
              "Wait for the current scheme operation.");
    // Running and polling the other job frees the worker; from here on the refusals are about the
    // request itself.
    r.jobs.run_next();
    r.shell->poll_data_jobs(r.ctx);
    EXPECT_EQ(r.shell->request_scheme_copy_save(SchemeKind::Weapons, false).error(), "Load a scheme before saving.");
    s.scheme_copy_name = "Al pha";
    EXPECT_EQ(r.shell->request_scheme_copy_save(SchemeKind::Options, false).error(),
              "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.");

    s.scheme_copy_name = "Alpha";
    // The request succeeds although nothing can be saved yet: without the library it is not known
    // whether the name is taken. It is parked, and the load is started in its place.
    ASSERT_TRUE(r.shell->request_scheme_copy_save(SchemeKind::Options, false));
    EXPECT_EQ(s.notice, "Checking saved scheme names before saving…");
    ASSERT_TRUE(s.save_waiting_for_library);
    EXPECT_EQ(s.pending.kind, SchemeOperation::Kind::LibraryLoad);
    // Completes the load only. The parked request is still there afterwards and waits for someone
    // to take it up.
    r.finish();
    ASSERT_TRUE(s.library);
    // Taken out and cleared in one step, so the same request cannot be started a second time.
    const SchemeSaveRequest parked = *std::exchange(s.save_waiting_for_library, std::nullopt);
    // The loaded library is empty and the name therefore free, so the check goes on to the save,
    // which the next finish completes.
    ASSERT_TRUE(r.shell->check_scheme_copy_save(parked));
    r.finish();
    EXPECT_EQ(s.notice, "Complete user schemes saved for restart. Match selection is unchanged until Apply.");
    ASSERT_EQ(s.library->copies.size(), 1u);
}

// A name saved already (also an accented twin in another case) asks for
// Replace; the same name of the other kind does not. Replace saves in place.
TEST(SchemeSaveRequests, CaseTwinsOfTheSameKindAskForReplace) {
    SchemeRig r;
    show_option_editor(r);
    SchemeStorage& s = r.shell->schemes;
    // One copy of each kind, so that a twin of the same kind and a namesake of the other can both
    // be tried.
    s.library = SchemeLibrary{{SchemeCopy::make("Édith", SchemeKind::Options, option_defaults()).value(),
                               SchemeCopy::make("Wind", SchemeKind::Weapons, testkit::wepfile({})).value()}};
    const OptionWordEdit e{1, 33};
    // Moves the draft away from the stored payload, so the replacement can be told from the old
    // copy.
    ASSERT_TRUE(s.options->edit({&e, 1}));
    s.scheme_copy_name = "éDITH";
    ASSERT_TRUE(r.shell->request_scheme_copy_save(SchemeKind::Options, false));
    EXPECT_EQ(s.notice, "An existing user scheme has that name. Confirm Replace or keep it.");
    ASSERT_TRUE(s.pending_replace);
    // Asking starts no job; nothing is written until the question is answered.
    EXPECT_TRUE(r.shell->source_worker.idle());
    // The question is cleared as its request is taken out, so it is answered once.
    ASSERT_TRUE(r.shell->confirm_scheme_copy_save(*std::exchange(s.pending_replace, std::nullopt)));
    r.finish();
    ASSERT_EQ(s.library->copies.size(), 2u);
    EXPECT_EQ(s.library->copies[0].payload, s.options->draft());  // in place

    // Matches only the weapon copy Wind, so the option scheme is saved without a question and
    // added as the third copy.
    s.scheme_copy_name = "wind";
    ASSERT_TRUE(r.shell->request_scheme_copy_save(SchemeKind::Options, false));
    EXPECT_FALSE(s.pending_replace);
    r.finish();
    EXPECT_EQ(s.library->copies.size(), 3u);
}

// Anything changed between the request and its confirmation refuses it.
TEST(SchemeSaveRequests, AConfirmationAfterAChangeKeepsThePreviousCopy) {
    // Each entry changes one thing the request is held against: the name, the draft, the count of
    // folder choices, the data folder, the storage folder and the page shown.
    const std::vector<std::function<void(SchemeRig&)>> changes{
        [](SchemeRig& r) { r.shell->schemes.scheme_copy_name = "Alphb"; },
        [](SchemeRig& r) {
            const OptionWordEdit e{1, 34};
            ASSERT_TRUE(r.shell->schemes.options->edit({&e, 1}));
        },
        [](SchemeRig& r) { ++r.shell->folder_choice_count; },
        [](SchemeRig& r) { r.shell->data_folder = "/elsewhere"; },
        [](SchemeRig& r) { r.shell->storage = r.dir.path(); },
        [](SchemeRig& r) { r.shell->go_back(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A fresh rig for each change, so one refusal cannot hide behind an earlier change.
        SchemeRig r;
        show_option_editor(r);
        SchemeStorage& s = r.shell->schemes;
        // A copy of the same name is needed for the request to stop and ask; with a free name the
        // save would start before anything could change.
        s.library = SchemeLibrary{{SchemeCopy::make("Alpha", SchemeKind::Options, option_defaults()).value()}};
        ASSERT_TRUE(r.shell->request_scheme_copy_save(SchemeKind::Options, false));
        ASSERT_TRUE(s.pending_replace);
        changes[i](r);
        // The confirmation compares the request with the shell as it now stands. Without that,
        // Replace would overwrite the old copy with something other than what the question was
        // about.
        EXPECT_EQ(r.shell->confirm_scheme_copy_save(*s.pending_replace).error(),
                  "Scheme, name or source changed. Previous user scheme retained.")
            << i;
        // With no job queued, the file on disk is out of reach as well.
        EXPECT_TRUE(r.jobs.bodies->empty()) << i;
    }
}

TEST(SchemeSaveRequests, ALegacyCopyOnDiskAsksForReplace) {
    SchemeRig r;
    show_option_editor(r);
    SchemeStorage& s = r.shell->schemes;
    s.scheme_copy_name = "Basic";
    ASSERT_TRUE(r.shell->request_scheme_copy_save(SchemeKind::Options, true));  // missing: saved at once
    EXPECT_FALSE(s.pending_replace);
    r.finish();
    EXPECT_EQ(s.notice, "Exact legacy bytes exported to user storage as Basic.opt; original untouched.");
    EXPECT_FALSE(s.library);  // a legacy save needs no library
    // The same request again now finds Basic.opt in the storage folder. For a legacy copy it is
    // the folder that tells whether the name is taken, since no library was ever loaded.
    ASSERT_TRUE(r.shell->request_scheme_copy_save(SchemeKind::Options, true));
    EXPECT_TRUE(s.pending_replace);
    // The file stays as it is until Replace is confirmed.
    EXPECT_TRUE(r.jobs.bodies->empty());
}

}  // namespace
}  // namespace kx::client::content
