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
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::content {
namespace {

using desktop::DesktopShell;
namespace fs = std::filesystem;

std::vector<std::uint8_t> default_options() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}

// A store that runs a step once the real store's job save has returned.
struct AfterSave final : desktop::ContentStore {
    std::unique_ptr<desktop::ContentStore> inner;
    std::function<void()> after;
    std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override { return inner->load(); }
    std::expected<void, std::string> save(std::span<const std::uint8_t> b) override { return inner->save(b); }
    std::expected<void, std::string> save_for_job(std::span<const std::uint8_t> b,
                                                  const std::atomic<bool>& c) override {
        auto saved = inner->save_for_job(b, c);
        after();
        return saved;
    }
};

// The real stores, with a watch before the rename or after the save.
struct WatchedStores final : desktop::ShellStores {
    std::function<void()> before_rename;
    std::function<void()> after_save;
    std::expected<std::unique_ptr<desktop::ContentStore>, std::string> open_content(
        const fs::path& folder, std::string_view name, std::uint64_t bound,
        const desktop::ContentOptions& options) override {
        auto store = ShellStores::open_content(folder, name, bound, options);
        if (!store || !*store) return store;
        if (before_rename) dynamic_cast<profile_store::ContentStore&>(**store).watch_before_rename(before_rename);
        if (!after_save) return store;
        auto wrapped = std::make_unique<AfterSave>();
        wrapped->inner = std::move(*store);
        wrapped->after = after_save;
        return std::unique_ptr<desktop::ContentStore>(std::move(wrapped));
    }
};

struct SchemeRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    source::worker_testing::ManualSpawner jobs;
    std::shared_ptr<WatchedStores> stores = std::make_shared<WatchedStores>();
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;

    SchemeRig() {
        dir.mkdir("storage");
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.stores = stores;
        env.spawner = jobs.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->schemes.options = OptionEditor::from_bytes(default_options()).value();
        shell->schemes.option_name = "Alpha";
    }
    // Runs the started job and applies its result.
    void finish() {
        jobs.run_next();
        shell->poll_data_jobs(ctx);
    }
    fs::path library() const { return dir.path() / "storage" / std::string(kSchemeLibraryFile); }
    std::vector<std::uint8_t> stored() const {
        std::ifstream in(library(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST(SchemeStorage, AnotherSubsystemsPendingJobRefusesTheStart) {
    SchemeRig r;
    ASSERT_TRUE(r.shell->source_worker.start([] { return source::JobResult{std::string("terrain")}; }));
    r.shell->start_scheme_library_load();
    EXPECT_EQ(r.shell->schemes.notice, "The previous data operation is still finishing. Wait before retrying.");
    EXPECT_EQ(r.shell->schemes.pending.kind, SchemeOperation::Kind::None);
    EXPECT_EQ(r.jobs.bodies->size(), 1u);
}

TEST(SchemeStorage, LoadsReportAMissingFileAndKeepTheLibraryOnADecodeFailure) {
    SchemeRig r;
    r.shell->start_scheme_library_load();
    EXPECT_EQ(r.shell->schemes.notice, "Loading the saved scheme library…");
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "No saved scheme library yet. New copies start a library.");
    ASSERT_TRUE(r.shell->schemes.library);

    r.shell->schemes.library->copies.push_back(SchemeCopy::make("Kept", SchemeKind::Options, default_options()).value());
    const SchemeLibrary before = *r.shell->schemes.library;
    r.dir.write("storage/schemes-v1.kxschemes", std::string(64, 'x'));
    r.shell->start_scheme_library_load();
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Invalid or oversized native scheme library; previous schemes retained.");
    EXPECT_EQ(r.shell->schemes.library, before);
    EXPECT_EQ(r.shell->schemes.pending.kind, SchemeOperation::Kind::None);
}

TEST(SchemeStorage, CancellationBeforeTheRenameKeepsTheOldFile) {
    SchemeRig r;
    r.shell->schemes.library = SchemeLibrary{};
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.finish();
    ASSERT_EQ(r.shell->schemes.notice, "Scheme library saved. Saved copies are available after restarting.");
    const auto first = r.stored();

    // Before the first byte: nothing is written, no slot is left.
    const OptionWordEdit e{1, 20};
    ASSERT_TRUE(r.shell->schemes.options->edit({&e, 1}));
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.shell->source_worker.cancel();
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Loading cancelled. Previous resources retained.");
    EXPECT_EQ(r.stored(), first);

    // With the temporary file written and not yet renamed.
    r.stores->before_rename = [&] { r.shell->source_worker.cancel(); };
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Loading cancelled. Previous resources retained.");
    EXPECT_EQ(r.stored(), first);
    for (const auto& entry : fs::directory_iterator(r.dir.path() / "storage"))
        EXPECT_FALSE(entry.path().filename().native().starts_with(".schemes")) << entry.path();
    EXPECT_EQ(r.shell->schemes.library->copies[0].payload, default_options());  // the library in memory as it was
}

TEST(SchemeStorage, ASaveCancelledAfterItsRenameStandsAsSaved) {
    SchemeRig r;
    r.shell->schemes.library = SchemeLibrary{};
    r.stores->after_save = [&] { r.shell->source_worker.cancel(); };
    r.shell->start_scheme_save(SchemeKind::Options, false);
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "Scheme library saved. Saved copies are available after restarting.");
    ASSERT_EQ(r.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(SchemeLibrary::decode(r.stored()).value(), *r.shell->schemes.library);
}

TEST(SchemeStorage, AJobThatEndsWithoutAResultFreesTheWorker) {
    SchemeRig r;
    r.shell->start_scheme_library_load();
    r.jobs.bodies->pop_front();  // the thread ends without sending
    r.shell->poll_data_jobs(r.ctx);
    EXPECT_EQ(r.shell->schemes.notice, "Data inspection stopped before returning a result.");
    r.shell->start_scheme_library_load();
    EXPECT_EQ(r.shell->schemes.notice, "Loading the saved scheme library…");
}

TEST(SchemeStorage, SavesRefuseWithoutASchemeOrStorageAndWriteLegacyCopies) {
    SchemeRig r;
    r.shell->start_scheme_save(SchemeKind::Weapons, false);
    EXPECT_EQ(r.shell->schemes.notice, "Load a scheme before saving");
    r.shell->schemes.option_name = "Al pha";
    r.shell->start_scheme_save(SchemeKind::Options, true);
    EXPECT_EQ(r.shell->schemes.notice,
              "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.");

    r.shell->schemes.option_name = "Basic";
    r.shell->start_scheme_save(SchemeKind::Options, true);
    EXPECT_EQ(r.shell->schemes.notice, "Saving user copy atomically; previous file remains until commit…");
    r.finish();
    EXPECT_EQ(r.shell->schemes.notice, "User copy Basic.opt saved.");
    EXPECT_EQ(fs::file_size(r.dir.path() / "storage" / "Basic.opt"), 135u);
    EXPECT_FALSE(r.shell->schemes.library);  // a legacy copy leaves the library alone

    r.shell->schemes.options.reset();
    r.shell->start_legacy_user_load(SchemeKind::Options, "basic");
    r.finish();  // the folder is case-sensitive: another name is another file
    EXPECT_EQ(r.shell->schemes.notice, "The saved scheme no longer exists. The library is unchanged.");
    r.shell->start_legacy_user_load(SchemeKind::Options, "Basic");
    r.finish();
    ASSERT_TRUE(r.shell->schemes.options);
    EXPECT_EQ(r.shell->schemes.options->draft(), default_options());

    r.shell->storage = std::unexpected(std::string("no home"));
    r.shell->start_scheme_save(SchemeKind::Options, false);
    EXPECT_EQ(r.shell->schemes.notice, "User storage is unavailable; drafts remain usable for this run.");
}

// The shell as the program runs it: real services and stores, the worker's
// own threads, and frames driving the poll.
struct RunningShell {
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};

    explicit RunningShell(const fs::path& storage) {
        desktop::ShellEnvironment env;
        env.storage = storage;
        env.services = std::make_shared<desktop::ShellServices>();
        env.stores = std::make_shared<desktop::ShellStores>();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    void frames_until_idle() {
        for (int i = 0; i < 2000; ++i) {
            ui::RawInput raw;
            raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
            (void)desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
            if (shell->source_worker.idle() && shell->schemes.pending.kind == SchemeOperation::Kind::None) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the scheme job did not finish";
    }
};

TEST(SchemeStorage, ACopySavedFromTheWindowOpensAgainAfterARestart) {
    testkit::TempDir dir;
    {
        RunningShell first(dir.path() / "storage");
        first.shell->schemes.options = OptionEditor::from_bytes(default_options()).value();
        const OptionWordEdit e{1, 45};
        ASSERT_TRUE(first.shell->schemes.options->edit({&e, 1}));
        first.shell->schemes.option_name = "Alpha";
        first.shell->start_scheme_save(SchemeKind::Options, false);  // the library loads first, then saves
        first.frames_until_idle();
        EXPECT_EQ(first.shell->schemes.notice, "Scheme library saved. Saved copies are available after restarting.");
    }
    RunningShell second(dir.path() / "storage");
    second.shell->start_scheme_library_load();
    second.frames_until_idle();
    EXPECT_EQ(second.shell->schemes.notice, "Scheme library loaded: 1 user copies.");
    ASSERT_TRUE(second.shell->schemes.library);
    ASSERT_EQ(second.shell->schemes.library->copies.size(), 1u);
    EXPECT_EQ(second.shell->schemes.library->copies[0].name, "Alpha");
    second.shell->open_scheme_copy(SchemeKind::Options, "alpha");
    ASSERT_TRUE(second.shell->schemes.options);
    EXPECT_EQ(base::load_u32le(second.shell->schemes.options->draft().data() + 7 + 4), 45u);
    EXPECT_EQ(second.shell->schemes.option_name, "Alpha");
}

}  // namespace
}  // namespace kx::client::content
