// The saved terrain and the named terrain library through the shell: the
// load and read starters, their jobs on a spawner the test holds, the apply
// step, failures and cancellation, and the whole road a user takes: generate
// on the setup, save, name, restart, restore and prepare by name.
#include "kx/client/terrain_work/terrain_storage.hpp"

#include <fstream>
#include <functional>
#include <stdexcept>
#include <variant>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace te = terrain_editor;
using Kind = TerrainOperationKind;
using kx::client::shell::EditorKind;
using source::SourcePoll;

TerrainDocument document(std::uint32_t variant) {
    testkit::LandscapeSpec spec = testkit::generated_landscape();
    spec.border_word = 0;
    spec.placements0[0].first += variant;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
    auto d = TerrainDocument::from_landscape(bytes, TerrainPanel::default_terrain_draft());
    EXPECT_TRUE(d) << d.error();
    return std::move(*d);
}

std::vector<std::uint8_t> record_of(std::uint32_t variant) { return *te::TerrainSave::encode(document(variant)); }

// A shell on disk stores in a temporary storage folder, its jobs on a manual spawner.
struct StorageFixture {
    testkit::TempDir dir;
    testing::Rig rig;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;

    StorageFixture() {
        dir.mkdir("storage");
        dir.mkdir("data");
        restart("data");
    }
    void restart(std::string_view data) {
        shell.reset();
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.stores = nullptr;  // the real stores: files on disk survive the restart
        env.spawner = spawner.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        auto opened = assets::NativeDirectory::open(dir / std::string(data), assets::kSourceWorkerLimits);
        ASSERT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir / std::string(data);
        shell->startup_language_requested = true;  // no language job between the terrain jobs
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.open_editor(EditorKind::Terrain));
    }
    void store(std::string_view name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir.path() / "storage" / std::string(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void library(const std::vector<te::LibraryEntry>& entries) {
        store(te::kTerrainLibraryFile, *te::Library::encode(entries));
    }
    // Runs every started job and applies what it reports.
    // Until the worker rests: a frontend cue that waited for it starts
    // once the job before it is polled.
    void run() {
        do {
            while (!spawner.bodies->empty()) spawner.run_next();
            shell->poll_data_jobs(ctx);
        } while (!spawner.bodies->empty());
    }
    TerrainPanel& t() { return shell->terrain; }
};

te::LibraryEntry entry(std::string name, std::uint32_t variant) {
    return {std::move(name), std::make_shared<const std::vector<std::uint8_t>>(record_of(variant))};
}

TEST(TerrainStorage, NoSavedFileLeavesTheEditorAndSaysSo) {
    StorageFixture f;
    f.t().editor.current = document(1);
    f.shell->load_saved_terrain();
    ASSERT_EQ(f.t().pending.kind, Kind::SavedLoad);
    EXPECT_EQ(f.t().notice, "Loading saved terrain…");
    ASSERT_TRUE(f.t().editor.operation);
    std::weak_ptr<TerrainPreparation> slot = f.t().pending.slot;
    f.run();
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_TRUE(slot.expired());
    EXPECT_FALSE(f.t().editor.operation);
    EXPECT_EQ(f.t().editor.current, document(1));
    EXPECT_EQ(f.t().notice, "No saved user terrain yet. Choose an original landscape or generate one.");
}

TEST(TerrainStorage, ReadFailuresKeepTheLibraryAndTheTerrain) {
    std::vector<std::uint8_t> broken = record_of(2);
    broken[600] ^= 1;  // the record's own checksum fails; the library's is sound
    struct Case {
        const char* name;
        std::vector<te::LibraryEntry> stored;
        std::optional<std::string> requested;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"deleted name", {entry("Alps", 1)}, "Beta", std::string(kNamedTerrainGoneText)},
        {"one invalid record, no name",
         {entry("Alps", 1), {"Bad", std::make_shared<const std::vector<std::uint8_t>>(broken)}},
         std::nullopt,
         "Saved terrain checksum does not match. Previous terrain retained."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageFixture f;
        auto previous = std::make_shared<const te::Library>(te::Library{{entry("Old", 3)}});
        f.t().named_library = previous;
        f.t().editor.current = document(4);
        f.library(c.stored);
        f.shell->read_named_terrains(c.requested);
        ASSERT_EQ(f.t().pending.kind, Kind::NamedRead);
        EXPECT_EQ(f.t().pending.terrain_requested, c.requested.has_value());
        f.run();
        EXPECT_EQ(f.t().notice, c.text);
        EXPECT_TRUE(f.t().pending.empty());
        EXPECT_FALSE(f.t().editor.operation);
        EXPECT_EQ(f.t().named_library, previous);
        EXPECT_EQ(f.t().editor.current, document(4));
    }
}

TEST(TerrainStorage, NoStorageFolderKeepsTheTerrainInMemory) {
    StorageFixture f;
    f.shell->storage = std::unexpected(std::string());
    f.t().editor.current = document(1);
    f.shell->load_saved_terrain();
    EXPECT_EQ(f.t().notice, "User storage is unavailable. Terrain can still be used for this run.");
    f.shell->read_named_terrains("Alps");
    EXPECT_EQ(f.t().notice, "User storage is unavailable. Terrain can still be used for this run.");
    EXPECT_TRUE(f.t().named_library_requested);
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_FALSE(f.t().editor.operation);
    EXPECT_EQ(f.spawner.bodies->size(), 0u);
    EXPECT_EQ(f.t().editor.current, document(1));
}

// A read started while the saved load runs does nothing; a cancellation that
// arrives after the job filled its slot drops the prepared terrain with the
// operation, and the editor keeps its terrain.
TEST(TerrainStorage, ABusyReadIsIgnoredAndACancelledLoadDropsItsSlot) {
    StorageFixture f;
    f.store(kSavedTerrainFile, record_of(5));
    f.t().editor.current = document(1);
    f.shell->load_saved_terrain();
    ASSERT_EQ(f.t().pending.kind, Kind::SavedLoad);
    f.shell->read_named_terrains("Alps");
    EXPECT_EQ(f.t().pending.kind, Kind::SavedLoad);
    EXPECT_EQ(f.t().notice, "Loading saved terrain…");
    EXPECT_FALSE(f.t().named_library_requested);
    EXPECT_EQ(f.spawner.bodies->size(), 1u);
    f.shell->load_saved_terrain();
    EXPECT_EQ(f.t().notice, "Wait for the current terrain operation or cancel it first.");

    std::weak_ptr<TerrainPreparation> slot = f.t().pending.slot;
    f.spawner.run_next();  // the slot is filled now
    f.shell->apply_inspection(f.ctx, SourcePoll{SourcePoll::Kind::Cancelled, std::nullopt});
    EXPECT_EQ(f.t().notice, "Loading cancelled. Previous resources retained.");
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_FALSE(f.t().editor.operation);
    EXPECT_EQ(f.t().editor.current, document(1));
    (void)f.shell->source_worker.poll();  // the job's own report is taken unapplied
    EXPECT_TRUE(slot.expired());
}

// The road the terrain pages take: a terrain generated on the setup with the
// sample data, saved, saved under a name, the shell restarted, the saved
// terrain restored and the named one prepared by its name in lower case.
TEST(TerrainStorage, SavedAndNamedTerrainsComeBackAfterARestart) {
    StorageFixture f;
    ASSERT_TRUE(testkit::write_sample_data(f.dir / "sample").has_value());
    f.restart("sample");
    TerrainPanel& panel = f.t();
    panel.code_profile = te::TerrainCodeProfile::Canonical;
    panel.landscape_code_text = "0000abcd3219";
    f.shell->start_terrain_generation(0, static_cast<std::uint8_t>(TerrainFollowUp::Save));
    f.spawner.run_next();
    f.shell->poll_data_jobs(f.ctx);  // accepted; the save follow-up starts
    ASSERT_TRUE(f.t().editor.current) << f.t().notice;
    ASSERT_EQ(f.t().pending.kind, Kind::Saving) << f.t().notice;
    const TerrainDocument generated = *f.t().editor.current;
    f.run();
    EXPECT_TRUE(f.t().pending.empty()) << f.t().notice;

    f.shell->read_named_terrains();
    f.run();
    // Without a file yet the library is there, empty, so a name can be saved.
    EXPECT_EQ(f.t().notice, "Named terrain library loaded. Apply selects a loaded landscape for Setup.");
    EXPECT_TRUE(f.t().library_loaded);
    ASSERT_TRUE(f.t().named_library);
    ASSERT_TRUE(f.shell->write_named_terrain("Alps", generated));
    EXPECT_EQ(f.t().pending.kind, Kind::NamedWrite);
    f.run();
    EXPECT_EQ(f.t().notice, "Named terrain library saved.");
    EXPECT_EQ(f.t().selected_named_terrain, "Alps");
    EXPECT_EQ(f.t().editor.saved, generated);
    ASSERT_EQ(f.t().named_library->entries.size(), 1u);

    f.restart("sample");
    EXPECT_FALSE(f.t().editor.current);
    f.shell->load_saved_terrain();
    f.run();
    EXPECT_EQ(f.t().notice, "Saved terrain restored to the editor. Apply to use it in Setup.");
    EXPECT_TRUE(f.t().preview.installed);
    EXPECT_EQ(f.t().landscape_code_text, "0000abcd3219");  // the drafts follow the restored terrain
    ASSERT_TRUE(f.t().editor.current);
    EXPECT_EQ(f.t().editor.current->identity(), generated.identity());
    EXPECT_EQ(*f.t().editor.current, generated);

    f.t().editor.current = document(7);
    f.shell->read_named_terrains("alps");
    f.run();
    EXPECT_EQ(f.t().notice, "Named terrain library loaded. Apply selects a loaded landscape for Setup.");
    ASSERT_TRUE(f.t().editor.current);
    EXPECT_EQ(f.t().editor.current->identity(), generated.identity());
    ASSERT_TRUE(f.t().named_library);
    EXPECT_EQ(f.t().named_library->entries.front().name, "Alps");
}

// Save on the name field: a bad name only shows the rule; a new name writes
// the library; a name already stored (in any case) waits for confirmation.
TEST(TerrainStorage, TheNameFieldsSaveChecksTheNameAndTheLibrary) {
    StorageFixture f;
    TerrainPanel& panel = f.t();
    f.t().editor.current = document(1);
    f.t().named_library = std::make_shared<const te::Library>(te::Library{{entry("Alps", 2)}});
    panel.name_field_open = true;
    panel.name_saves = true;

    panel.name_entry = " Alps";
    f.shell->prepare_named_terrain_entry();
    EXPECT_EQ(panel.name_error, "Use 1–32 letters or digits; spaces may follow the first character.");
    EXPECT_TRUE(panel.name_field_open);
    panel.name_entry = "Alps";
    f.shell->prepare_named_terrain_entry();  // the shown error holds the field
    EXPECT_TRUE(panel.name_field_open);
    f.run();  // the two cues

    panel.name_error.reset();
    panel.name_entry = "ALPS";
    f.shell->prepare_named_terrain_entry();
    EXPECT_FALSE(panel.name_field_open);
    EXPECT_EQ(panel.committed_name, "ALPS");
    ASSERT_TRUE(panel.pending_overwrite);
    EXPECT_EQ(panel.pending_overwrite->first, "ALPS");
    EXPECT_TRUE(f.t().pending.empty());
    f.run();

    panel.name_field_open = true;
    panel.name_entry = "Dunes 2";
    f.shell->prepare_named_terrain_entry();
    ASSERT_EQ(f.t().pending.kind, Kind::NamedWrite) << f.t().notice;
    f.run();
    ASSERT_EQ(f.t().named_library->entries.size(), 2u);
    EXPECT_EQ(f.t().named_library->entries[0].name, "Alps");
    EXPECT_EQ(f.t().named_library->entries[1].name, "Dunes 2");
}

TEST(TerrainStorage, NamedWritingFollowsTheNameRule) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {{"7", true},
                          {std::string(32, 'a'), true},
                          {"Alps 2", true},
                          {" Alps", false},
                          {std::string(33, 'a'), false},
                          {"my_alps", false},
                          {"", false},
                          {"Alps!", false}};
    for (const Case& c : cases) {
        StorageFixture f;
        f.t().named_library = std::make_shared<const te::Library>();
        auto written = f.shell->write_named_terrain(c.name, document(1));
        EXPECT_EQ(written.has_value(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(written.error(), "Use 1–32 letters or digits; spaces may follow the first character.");
            EXPECT_TRUE(f.t().pending.empty());
        }
        f.run();
    }
}

// What the write job stores: entries in stable lower-case order, a replace
// in another letter case keeping one entry under the new spelling, a full
// library taking a replace but refusing a 65th name, and a deletion.
TEST(TerrainStorage, NamedWritingReplacesSortsAndDeletes) {
    StorageFixture f;
    f.t().named_library = std::make_shared<const te::Library>(te::Library{{entry("beta", 1)}});
    ASSERT_TRUE(f.shell->write_named_terrain("alpha 2", document(2)));
    f.run();
    ASSERT_TRUE(f.shell->write_named_terrain("Alpha", document(3)));
    f.run();
    const auto names = [&] {
        std::vector<std::string> out;
        for (const te::LibraryEntry& e : f.t().named_library->entries) out.push_back(e.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alpha 2", "beta"}));

    ASSERT_TRUE(f.shell->write_named_terrain("BETA", document(4)));
    EXPECT_EQ(f.t().notice, "Saving the named terrain library…");
    EXPECT_EQ(f.t().named_library->entries.size(), 3u);  // unchanged until the job has finished
    f.run();
    EXPECT_EQ(f.t().notice, "Named terrain library saved.");
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alpha 2", "BETA"}));
    EXPECT_EQ(f.t().selected_named_terrain, "BETA");
    EXPECT_EQ(*f.t().named_library->entries[2].record, record_of(4));

    f.shell->read_named_terrains();  // the file holds what was written
    f.run();
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alpha 2", "BETA"}));

    ASSERT_TRUE(f.shell->write_named_terrain("ALPHA", std::nullopt));
    f.run();
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha 2", "BETA"}));
    EXPECT_FALSE(f.t().selected_named_terrain);

    std::vector<te::LibraryEntry> full;
    for (int i = 0; i < 64; ++i)
        full.push_back({"T" + std::to_string(100 + i), f.t().named_library->entries[0].record});
    f.t().named_library = std::make_shared<const te::Library>(te::Library{full});
    auto refused = f.shell->write_named_terrain("Extra", document(5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The user terrain library contains 64 terrains.");
    EXPECT_TRUE(f.t().pending.empty());
    // Sixty-four real records outgrow the file's bound, so the replace is
    // shown passing the count: it goes on to the storage step.
    f.shell->storage = std::unexpected(std::string());
    auto replaced = f.shell->write_named_terrain("t100", document(5));
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), "User storage is unavailable. Terrain can still be used for this run.");
}

// Each refusal, checked in the order the writer meets them, returns its
// text and leaves the library in memory, the file and the pending operation.
TEST(TerrainStorage, NamedWritingRefusalsKeepPanelFileAndPending) {
    StorageFixture f;
    f.library({entry("Alps", 1)});
    f.shell->read_named_terrains();
    f.run();
    ASSERT_TRUE(f.t().named_library);
    const auto library = f.t().named_library;
    const auto file = [&] {
        std::ifstream in(f.dir.path() / "storage" / std::string(te::kTerrainLibraryFile), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<char> before = file();
    const auto expect_kept = [&](const std::expected<void, std::string>& r, std::string_view text) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), text);
        EXPECT_EQ(f.t().named_library, library);
        EXPECT_EQ(file(), before);
    };

    expect_kept(f.shell->write_named_terrain("Dunes", std::nullopt), "Select a saved terrain first.");
    EXPECT_TRUE(f.t().pending.empty());
    // A bad name is refused before storage is even looked at.
    f.shell->storage = std::unexpected(std::string());
    expect_kept(f.shell->write_named_terrain("_x", document(2)),
                "Use 1–32 letters or digits; spaces may follow the first character.");
    expect_kept(f.shell->write_named_terrain("Dunes", document(2)),
                "User storage is unavailable. Terrain can still be used for this run.");
    EXPECT_TRUE(f.t().pending.empty());
    f.restart("data");
    f.shell->read_named_terrains();
    f.run();
    ASSERT_TRUE(f.t().named_library);
    // The worker busy with another job: nothing starts, the pending load stays.
    f.shell->load_saved_terrain();
    ASSERT_EQ(f.t().pending.kind, Kind::SavedLoad);
    const auto held = f.t().named_library;
    auto busy = f.shell->write_named_terrain("Dunes", document(2));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "The previous data operation is still finishing. Wait before retrying.");
    EXPECT_EQ(f.t().pending.kind, Kind::SavedLoad);
    EXPECT_EQ(f.t().named_library, held);
    EXPECT_EQ(f.spawner.bodies->size(), 1u);
    f.run();
    EXPECT_EQ(file(), before);
}

// The saved terrain's completion against its prepared snapshot, one way
// to fail at a time; a refusal keeps the editor's document.
TEST(TerrainStorage, ASavedTerrainCompletesOnlyAgainstItsSnapshot) {
    const std::vector<std::uint8_t> record = record_of(5);
    auto restore = [&] {
        TerrainRestore r;
        r.document = document(5);
        r.identity = r.document.identity();
        preview::ResourcePreview shown;
        shown.picture = preview::Picture{std::vector<std::uint8_t>(4 * 4 * 4, 9), "", 4, 4};
        r.preview = std::make_shared<const preview::ResourcePreview>(std::move(shown));
        r.record_length = record.size();
        std::copy(record.end() - 32, record.end(), r.record_checksum.begin());
        return r;
    };
    std::vector<std::uint8_t> rewritten = record;  // same length, another checksum trailer
    rewritten.back() ^= 0xff;
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::function<void(TerrainPreparation&)> prepare;
        std::variant<bool, std::string> outcome;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, [&](TerrainPreparation& p) { p.put(restore()); }, false},
        {"poisoned slot", record,
         [](TerrainPreparation& p) {
             try {
                 p.with_value([](TerrainPreparation::Value&) { throw std::runtime_error("half-written"); });
             } catch (const std::runtime_error&) {}
         },
         std::string("Saved terrain preparation is unavailable.")},
        {"empty slot", record, [](TerrainPreparation&) {},
         std::string("Saved terrain was not prepared by its current worker request.")},
        {"rewritten file", rewritten, [&](TerrainPreparation& p) { p.put(restore()); },
         std::string("Saved terrain completion does not match its prepared snapshot.")},
        {"the snapshot's bytes", record, [&](TerrainPreparation& p) { p.put(restore()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageFixture f;
        f.t().editor.current = document(1);
        f.t().auto_import_requested = true;
        auto slot = std::make_shared<TerrainPreparation>();
        c.prepare(*slot);
        auto restored = finish_saved_terrain_load(c.bytes, slot, terrain_jobs(*f.shell), f.ctx);
        if (const auto* text = std::get_if<std::string>(&c.outcome)) {
            ASSERT_FALSE(restored);
            EXPECT_EQ(restored.error(), *text);
        } else {
            ASSERT_TRUE(restored) << restored.error();
            EXPECT_EQ(*restored, std::get<bool>(c.outcome));
        }
        const bool installed = c.outcome == std::variant<bool, std::string>(true);
        EXPECT_EQ(*f.t().editor.current, installed ? document(5) : document(1));
        EXPECT_EQ(f.t().auto_import_requested, !installed);
    }
}

TEST(TerrainStorage, ALibraryReloadKeepsTheSelectionByAsciiCaseOnly) {
    const std::vector<te::LibraryEntry> entries = {entry("Alps", 1), entry("Dunes", 2)};
    EXPECT_FALSE(named_terrain_missing(entries, "ALPS"));
    EXPECT_FALSE(named_terrain_missing(entries, "dunes"));
    EXPECT_TRUE(named_terrain_missing(entries, "Alp"));
    EXPECT_TRUE(named_terrain_missing(entries, "Alps "));
    EXPECT_TRUE(named_terrain_missing({}, "Alps"));

    for (const auto& [selected, kept] : std::vector<std::pair<std::string, bool>>{{"aLPS", true}, {"Gone", false}}) {
        SCOPED_TRACE(selected);
        StorageFixture f;
        f.library(entries);
        f.t().selected_named_terrain = selected;
        f.shell->read_named_terrains();
        f.run();
        EXPECT_EQ(f.t().notice, "Named terrain library loaded. Apply selects a loaded landscape for Setup.");
        EXPECT_EQ(f.t().selected_named_terrain.has_value(), kept);
        ASSERT_TRUE(f.t().named_library);
        EXPECT_EQ(f.t().named_library->entries.size(), 2u);
    }
}

// A library result while another library job is recorded is that job's
// wrong completion; a storage result of another file is left alone.
TEST(TerrainStorage, AStorageResultOfTheWrongOperationIsReported) {
    StorageFixture f;
    f.t().pending.kind = Kind::NamedWrite;
    EXPECT_TRUE(f.shell->finish_terrain_storage(
        f.ctx, source::Inspection{source::inspection::StoredContent{std::string(te::kTerrainLibraryFile), {}, {}}}));
    EXPECT_EQ(f.t().notice, "Terrain library completion has the wrong operation.");
    EXPECT_TRUE(f.t().pending.empty());

    f.t().pending.kind = Kind::SavedLoad;
    EXPECT_FALSE(f.shell->finish_terrain_storage(
        f.ctx, source::Inspection{source::inspection::StoredContent{"teams-v1.kxlib", {}, {}}}));
    EXPECT_EQ(f.t().pending.kind, Kind::SavedLoad);
}

// The frame's storage step on the sample folder: the first idle frame in
// the terrain editor reads the saved terrain the user left, once a run.
TEST(TerrainStorage, TheFirstIdleStorageStepRestoresTheSavedTerrain) {
    StorageFixture f;
    ASSERT_TRUE(testkit::write_sample_data(f.dir / "sample").has_value());
    f.restart("sample");
    f.store(kSavedTerrainFile, record_of(5));
    frontend::FramePages pages;
    pages.terrain_storage_action(*f.shell, f.ctx);
    EXPECT_TRUE(f.t().saved_terrain_requested);
    ASSERT_EQ(f.t().pending.kind, Kind::SavedLoad);
    f.run();
    EXPECT_EQ(f.t().notice, "Saved terrain restored to the editor. Apply to use it in Setup.");
    ASSERT_TRUE(f.t().editor.current);
    EXPECT_EQ(*f.t().editor.current, document(5));
    EXPECT_EQ(f.t().editor.saved, document(5));
    EXPECT_TRUE(f.t().preview.installed);

    f.t().editor.current.reset();
    pages.terrain_storage_action(*f.shell, f.ctx);
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_TRUE(f.spawner.bodies->empty());
}

}  // namespace
}  // namespace kx::client::desktop
