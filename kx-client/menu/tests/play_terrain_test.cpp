// The play page's terrain section over a shell on the local setup with the
// sample data folder, its jobs held by a spawner the test runs: a choice
// waiting for a running job and replaced by a newer one, a new landscape
// generated and adopted through the real jobs, the refusals and their
// notices, a theme change keeping the shape, the regeneration check's
// truth table, and the terrain browser's preparation and preview record.
#include "kx/client/menu/play_terrain.hpp"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "menu_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::menu {
namespace {

namespace fs = std::filesystem;
using desktop::kAdoptedLandscapePath;
using desktop::TerrainOperationKind;
using terrain_editor::TerrainDocument;

constexpr std::uint8_t cue(Cue c) { return static_cast<std::uint8_t>(c); }

struct TerrainRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    std::unique_ptr<desktop::DesktopShell> shell;
    testing::MenuRig page;

    // The sample folder, trimmed as the case needs before it is indexed.
    explicit TerrainRig(const std::function<void(const fs::path&)>& trim = {}) {
        desktop::ShellEnvironment env = rig.environment(std::unexpected(std::string("none")), {}, {});
        env.spawner = spawner.spawner();
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        EXPECT_TRUE(testkit::write_sample_data(dir / "game"));
        if (trim) trim(dir / "game");
        reindex();
        shell->startup_language_requested = true;  // no job of its own between the test's
        shell->frontend.demo.wall_clock = [] { return std::int64_t{1'000'000}; };
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
    }
    void reindex() {
        auto opened = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits);
        ASSERT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir / "game";
    }
    void choose(PlayTerrainChoice choice) {
        (void)page.run([&](MenuFrame& f) { set_play_terrain_choice(*shell, f, std::move(choice)); });
    }
    void apply() {
        (void)page.run([&](MenuFrame& f) { apply_pending_terrain_choice(*shell, f); });
    }
    // Runs the one started job for real and applies its result.
    void run_job() {
        ASSERT_EQ(spawner.bodies->size(), 1u);
        spawner.run_next();  // the body sends its result before it returns
        shell->poll_data_jobs(ctx);
    }
    // A generated terrain the setup adopted earlier, with the code it came from.
    void adopt(bool drawing = false, bool coded = true) {
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        spec.border_word = 0;
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
        terrain_editor::TerrainSettings settings = desktop::TerrainPanel::default_terrain_draft();
        settings.theme = "Data/LEVEL/Gulf";  // the folder is "GULF"
        settings.shape = 0x1234;
        settings.object_code = 77;
        settings.drawing_mode = drawing;
        auto document = TerrainDocument::from_landscape(bytes, desktop::TerrainPanel::default_terrain_draft());
        ASSERT_TRUE(document) << document.error();
        document->settings = settings;
        if (coded)
            document->provenance = *terrain_editor::TerrainCodeProvenance::parse_canonical(settings.canonical_code());
        document->preference = terrain_editor::GenerationPreference::Cavern;
        shell->terrain.setup_terrain = std::move(*document);
        shell->terrain.setup_terrain_folder = shell->data_folder;
        shell->file_names.scene_terrain = std::string(kAdoptedLandscapePath);
    }
    const desktop::PendingTerrainOperation& operation() const { return shell->terrain.pending; }
};

// The sample folder's level themes, as the theme row lists them.
std::vector<std::string> sample_themes(const desktop::DesktopShell& shell) {
    return desktop::terrain_theme_choices(shell);
}

TEST(PlayTerrain, AChoiceWaitsForARunningJobAndANewerOneReplacesIt) {
    TerrainRig r;
    ASSERT_TRUE(r.shell->source_worker.read(r.shell->data_directory, "Levels/start.dat"));
    r.choose(PlayTerrainChoice::of_type(true));
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Step)});
    r.choose(PlayTerrainChoice::new_terrain());
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Shuffle)});
    EXPECT_EQ(r.shell->menu.play.pending_terrain, PlayTerrainChoice::new_terrain());
    r.apply();
    EXPECT_TRUE(r.shell->menu.play.pending_terrain);  // the read still runs
    EXPECT_FALSE(r.shell->menu.play.terrain_job_started);

    r.run_job();
    r.apply();
    EXPECT_FALSE(r.shell->menu.play.pending_terrain);
    EXPECT_TRUE(r.shell->menu.play.terrain_job_started);
    EXPECT_FALSE(r.page.notice);
    // The original landscape with its start library: the library is read
    // again, and the setup keeps its landscape meanwhile.
    EXPECT_EQ(r.operation().kind, TerrainOperationKind::SetupLibraryImport);
    EXPECT_EQ(r.operation().preference, 1'000'000u);  // the clock word travels with the job
    EXPECT_EQ(r.shell->data_notice,
              "Preparing the original selected terrain controller… Previous Setup retained until regeneration and "
              "adoption succeed.");
    EXPECT_EQ(r.shell->file_names.scene_terrain, "Data/land.dat");
    EXPECT_TRUE(play_terrain_info(*r.shell).preparing);
    // While it prepares, a further choice waits too.
    r.choose(PlayTerrainChoice::of_type(false));
    EXPECT_TRUE(r.shell->menu.play.pending_terrain);
}

// Without "Levels/start.dat" a new landscape is generated from a random
// theme and water; the setup switches to it only once it is adopted.
TEST(PlayTerrain, ANewLandscapeIsGeneratedAndAdoptedThroughTheJobs) {
    TerrainRig r([](const fs::path& root) { fs::remove(root / "Levels/start.dat"); });
    r.shell->frontend_random = 12345;
    r.choose(PlayTerrainChoice::new_terrain());
    ASSERT_EQ(r.operation().kind, TerrainOperationKind::Generation) << (r.page.notice ? r.page.notice->detail : "");
    const auto& settings = r.operation().draft.settings;
    const std::vector<std::string> themes = sample_themes(*r.shell);
    const std::vector<std::string> waters = desktop::terrain_resource_choices(*r.shell, "Water.dir");
    // The hidden themes ("-" names) are not drawn from.
    ASSERT_EQ(themes.size(), static_cast<std::size_t>(std::ranges::count_if(
                                 testkit::kSampleLevelThemes, [](std::string_view t) { return !t.starts_with('-'); })));
    ASSERT_EQ(waters.size(), testkit::kSampleWaterColours.size());
    std::uint32_t word = 12345;
    EXPECT_EQ(settings.theme, themes[terrain_editor::frontend_random_draw(word) % themes.size()]);
    EXPECT_EQ(settings.water, waters[terrain_editor::frontend_random_draw(word) % waters.size()]);
    EXPECT_EQ(r.shell->frontend_random, word);
    EXPECT_EQ(r.shell->data_notice, kMenuTerrainPreparing);
    EXPECT_EQ(r.shell->file_names.scene_terrain, "Data/land.dat");
    const PlayTerrainInfo preparing = play_terrain_info(*r.shell);
    EXPECT_TRUE(preparing.preparing);
    EXPECT_EQ(preparing.theme, settings.theme);
    EXPECT_EQ(preparing.code, settings.canonical_code());

    r.run_job();  // the generation; its adoption starts
    ASSERT_EQ(r.operation().kind, TerrainOperationKind::Adoption) << r.shell->terrain.notice;
    EXPECT_EQ(r.shell->file_names.scene_terrain, "Data/land.dat");
    r.run_job();
    ASSERT_TRUE(r.shell->terrain.setup_terrain) << r.shell->terrain.notice;
    EXPECT_EQ(r.shell->file_names.scene_terrain, kAdoptedLandscapePath);
    EXPECT_EQ(r.shell->match_engine->name, kAdoptedLandscapePath);
    const PlayTerrainInfo adopted = play_terrain_info(*r.shell);
    EXPECT_FALSE(adopted.preparing);
    EXPECT_EQ(adopted.theme, r.shell->terrain.setup_terrain->settings.theme);
    EXPECT_EQ(adopted.code, r.shell->terrain.setup_terrain->settings.canonical_code());
    // Now a generated terrain: the next new landscape regenerates it.
    EXPECT_TRUE(check_data_folder_terrain(*r.shell));
}

// The card's picture is the setup's terrain or none: the adopted terrain
// the setup uses, or the data-folder landscape it names as imported into the
// editor; the editor's own terrain, kept by a page not opened over the
// setup, is not shown.
TEST(PlayTerrain, ThePreviewIsShownOnlyOfTheTerrainTheSetupPlays) {
    TerrainRig r;
    const MenuShell view = desktop::menu_shell(*r.shell);
    desktop::InstalledTerrainPreview& preview = r.shell->terrain.preview;
    preview.texture = r.ctx.add_named_texture("landscape", ui::ColorImage({8, 4}, {}), {});
    preview.installed = true;
    const auto other = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    struct Case {
        std::string imported_from;
        bool shown;
    };
    // The setup plays "Data/land.dat".
    for (const Case& c : {Case{"Data/LAND.DAT", true}, Case{"", false}, Case{"Levels/start.dat", false}}) {
        preview.imported_from = c.imported_from;
        EXPECT_EQ(preview_shows_setup_terrain(view), c.shown) << c.imported_from;
    }
    preview.installed = false;
    preview.imported_from = "Data/land.dat";
    EXPECT_FALSE(preview_shows_setup_terrain(view)) << "no picture installed";
    preview.installed = true;

    r.adopt();
    const desktop::TerrainBytes& adopted = r.shell->terrain.setup_terrain->landscape;
    EXPECT_FALSE(preview_shows_setup_terrain(view)) << "a file's picture beside an adopted terrain";
    preview.landscape = other;
    EXPECT_FALSE(preview_shows_setup_terrain(view)) << "the editor's own terrain";
    preview.landscape = adopted;
    EXPECT_TRUE(preview_shows_setup_terrain(view));
    preview.landscape = std::make_shared<const std::vector<std::uint8_t>>(*adopted);
    EXPECT_TRUE(preview_shows_setup_terrain(view)) << "the same bytes";
}

TEST(PlayTerrain, RefusalsShowTheirNoticeAndKeepTheLandscape) {
    struct Case {
        std::string_view name;
        std::function<void(const fs::path&)> trim;
        std::string_view title;
        std::string_view detail;
    };
    const auto no_library = [](const fs::path& root) { fs::remove(root / "Levels/start.dat"); };
    const std::vector<Case> cases{
        {"no water",
         [&](const fs::path& root) {
             no_library(root);
             fs::remove_all(root / "Data/Water");
         },
         kCantMakeTerrain, "This data folder has no terrain themes or water."},
        {"no themes",
         [&](const fs::path& root) {
             no_library(root);
             fs::remove_all(root / "Data/LEVEL");
         },
         kCantMakeTerrain, "This data folder has no terrain themes or water."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainRig r(c.trim);
        r.choose(PlayTerrainChoice::new_terrain());
        ASSERT_TRUE(r.page.notice);
        EXPECT_EQ(r.page.notice->title, c.title);
        EXPECT_EQ(r.page.notice->detail, c.detail);
        EXPECT_EQ(r.page.cues, (std::vector<std::uint8_t>{cue(Cue::Shuffle), cue(Cue::Refuse)}));
        EXPECT_FALSE(r.shell->menu.play.pending_terrain);  // consumed, not retried
        EXPECT_TRUE(r.operation().empty());
        EXPECT_EQ(r.spawner.bodies->size(), 0u);
    }
    // Without a data folder nothing is queued.
    TerrainRig none;
    none.shell->data_directory.reset();
    none.choose(PlayTerrainChoice::of_theme("Data/LEVEL/ART"));
    ASSERT_TRUE(none.page.notice);
    EXPECT_EQ(none.page.notice->title, "No game data");
    EXPECT_EQ(none.page.notice->detail, "Choose original data in Settings first.");
    EXPECT_EQ(none.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
    EXPECT_FALSE(none.shell->menu.play.pending_terrain);
    // A job that cannot start: its text, and the adopted landscape stays.
    TerrainRig refused;
    refused.adopt();
    *refused.spawner.refuse = "no thread today";
    const auto before = *refused.shell->terrain.setup_terrain;
    refused.choose(PlayTerrainChoice::of_theme("Data/LEVEL/ART"));
    ASSERT_TRUE(refused.page.notice);
    EXPECT_EQ(refused.page.notice->title, kCantMakeTerrain);
    EXPECT_EQ(refused.page.notice->detail, "Could not start data inspection: no thread today");
    EXPECT_TRUE(refused.operation().empty());
    EXPECT_FALSE(refused.shell->terrain.regeneration_pending);
    EXPECT_EQ(*refused.shell->terrain.setup_terrain, before);
    EXPECT_EQ(refused.shell->file_names.scene_terrain, kAdoptedLandscapePath);
    EXPECT_FALSE(refused.shell->menu.play.terrain_job_started);
}

TEST(PlayTerrain, ThemeAndTypeChoicesOfAGeneratedTerrain) {
    TerrainRig r;
    r.adopt();
    const terrain_editor::TerrainSettings adopted = r.shell->terrain.setup_terrain->settings;
    const PlayTerrainInfo info = play_terrain_info(*r.shell);
    EXPECT_EQ(info.theme, "Data/LEVEL/Gulf");
    EXPECT_EQ(info.type, TerrainType::Cavern);
    EXPECT_EQ(info.code, adopted.canonical_code());

    // A theme change keeps the shape and code apart from the theme; a bare
    // folder name, as the diorama's list spells it, is the folder's theme.
    r.choose(PlayTerrainChoice::of_theme("art"));
    ASSERT_EQ(r.operation().kind, TerrainOperationKind::Generation);
    terrain_editor::TerrainSettings expected = adopted;
    expected.theme = "Data/LEVEL/ART";
    EXPECT_EQ(r.operation().draft.settings, expected);
    EXPECT_EQ(r.operation().draft.settings.canonical_code(), adopted.canonical_code());
    EXPECT_EQ(r.operation().preference_value, 2u);  // its preference is kept
    r.shell->cancel_terrain_regeneration();
    r.spawner.bodies->clear();
    (void)r.shell->source_worker.poll();
    r.shell->data_job_running = false;

    // An open type: a fresh shape in the same theme and water, open.
    r.choose(PlayTerrainChoice::of_type(false));
    ASSERT_EQ(r.operation().kind, TerrainOperationKind::Generation);
    const auto& open = r.operation().draft.settings;
    EXPECT_EQ(open.theme, adopted.theme);
    EXPECT_EQ(open.water, adopted.water);
    EXPECT_FALSE(open.cavern);
    EXPECT_EQ(r.operation().preference_value, 1u);
    EXPECT_NE(r.operation().random_state, r.shell->terrain.random_state);  // committed on adoption only
}

TEST(PlayTerrain, TheRegenerationCheckTable) {
    struct Case {
        std::string_view name;
        std::function<void(TerrainRig&)> set;
        bool ready;
    };
    const auto without_library = [](TerrainRig& r) {
        fs::remove(r.dir / "game/Levels/start.dat");
        r.reindex();
    };
    const std::vector<Case> cases{
        {"original with its library", [](TerrainRig&) {}, true},
        {"original in capitals", [](TerrainRig& r) { r.shell->file_names.scene_terrain = "DATA/LAND.DAT"; }, true},
        {"original without its library", without_library, false},
        {"generated", [](TerrainRig& r) { r.adopt(); }, true},
        {"generated elsewhere",
         [](TerrainRig& r) {
             r.adopt();
             r.shell->terrain.setup_terrain_folder = r.dir / "other";
         },
         false},
        {"drawn", [](TerrainRig& r) { r.adopt(true); }, false},
        {"imported", [](TerrainRig& r) { r.adopt(false, false); }, false},
        {"nothing adopted",
         [](TerrainRig& r) { r.shell->file_names.scene_terrain = std::string(kAdoptedLandscapePath); }, false},
        {"from the library",
         [](TerrainRig& r) {
             r.adopt(false, false);
             r.shell->terrain.adopted_from_start_library = true;
         },
         true},
        {"from the library, without it",
         [&](TerrainRig& r) {
             r.adopt(false, false);
             r.shell->terrain.adopted_from_start_library = true;
             without_library(r);
         },
         false},
        {"another landscape", [](TerrainRig& r) { r.shell->file_names.scene_terrain = "Data/Other.lnd"; }, false},
        {"worker busy",
         [](TerrainRig& r) { ASSERT_TRUE(r.shell->source_worker.read(r.shell->data_directory, "Levels/start.dat")); },
         false},
        {"away from Setup", [](TerrainRig& r) { ASSERT_TRUE(r.shell->shell.open_editor(shell::EditorKind::Terrain)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerrainRig r;
        c.set(r);
        EXPECT_EQ(check_data_folder_terrain(*r.shell), c.ready);
        if (!c.ready) {
            const auto refused = regenerate_menu_terrain(*r.shell, 5);
            ASSERT_FALSE(refused);
            EXPECT_TRUE(refused.error().starts_with("Choose idle local terrain")) << refused.error();
        }
    }
    // A generated terrain without its type preference cannot be regenerated.
    TerrainRig r;
    r.adopt();
    r.shell->terrain.setup_terrain->preference.reset();
    EXPECT_EQ(regenerate_menu_terrain(*r.shell, 5).error(),
              "The selected terrain has no retained frontend type preference.");
    r.shell->terrain.setup_terrain->preference = terrain_editor::GenerationPreference::Open;
    ASSERT_TRUE(regenerate_menu_terrain(*r.shell, 5));
    EXPECT_EQ(r.operation().kind, TerrainOperationKind::Generation);
    EXPECT_FALSE(r.operation().draft.settings.cavern);
    EXPECT_EQ(r.shell->terrain.notice,
              "Regenerating the selected landscape… Previous terrain remains selected until preparation succeeds.");
}

TEST(PlayTerrain, TheBrowsersPreparationAndPreviewRecord) {
    TerrainRig r;
    ASSERT_TRUE(r.shell->shell.open_editor(shell::EditorKind::Terrain));
    desktop::ChooserCard card;
    card.draft.settings = desktop::TerrainPanel::default_terrain_draft();
    card.draft.preference = 1;
    const desktop::TerrainDraft chosen = clone_named_entry(card);
    EXPECT_EQ(chosen, card.draft);
    start_terrain_preparation(*r.shell, chosen, {TerrainPreparationLabel::Kind::Mission, 4});
    EXPECT_EQ(r.shell->terrain.notice, "Preparing mission 5's terrain… Previous Setup retained until Apply.");
    EXPECT_EQ(r.operation().kind, TerrainOperationKind::Generation);
    EXPECT_FALSE(r.shell->terrain.preparing_start_library);
    // While it runs another waits; an original terrain is marked as the library's.
    start_terrain_preparation(*r.shell, chosen, {TerrainPreparationLabel::Kind::Original, 3});
    EXPECT_EQ(r.shell->terrain.notice, desktop::kTerrainBusyText);
    r.shell->cancel_terrain_regeneration();
    r.spawner.bodies->clear();
    (void)r.shell->source_worker.poll();
    start_terrain_preparation(*r.shell, chosen, {TerrainPreparationLabel::Kind::Original, 3});
    EXPECT_EQ(r.shell->terrain.notice, "Preparing original terrain 3… Previous Setup retained until Apply.");
    EXPECT_TRUE(r.shell->terrain.preparing_start_library);
    // Settings that do not validate are the editor's status, and nothing runs.
    r.shell->cancel_terrain_regeneration();
    r.spawner.bodies->clear();
    (void)r.shell->source_worker.poll();
    desktop::TerrainDraft bad = chosen;
    bad.settings.roughness_first = 101;
    start_terrain_preparation(*r.shell, bad, {TerrainPreparationLabel::Kind::Original, 1});
    EXPECT_EQ(r.shell->terrain.notice, "Terrain amount and roughness must be between 0 and 100.");
    EXPECT_TRUE(r.operation().empty());
    EXPECT_FALSE(r.shell->terrain.editor.operation);

    // The preview record: a text code only when it is printable ASCII.
    desktop::TerrainDraft terrain = chosen;
    terrain.settings.cavern = true;
    terrain.preference = 2;
    const TerrainPreviewRecord record = terrain_preview_record(std::nullopt, terrain, "Hello ~");
    EXPECT_FALSE(record.texture);
    EXPECT_EQ(record.size, (std::array<std::uint32_t, 2>{}));
    EXPECT_EQ(record.canonical_code, terrain.settings.canonical_code());
    EXPECT_EQ(record.text_code, "Hello ~");
    EXPECT_EQ(record.type, TerrainType::Cavern);
    EXPECT_TRUE(record.cavern);
    EXPECT_FALSE(record.drawn);
    for (const std::string_view text : {std::string_view("caf\xC3\xA9"), std::string_view("tab\there"),
                                        std::string_view("del\x7f"), std::string_view()})
        EXPECT_FALSE(terrain_preview_record(std::nullopt, terrain, text).text_code) << text;
    terrain.settings.drawing_mode = true;
    terrain.preference = 0;
    const ui::Context ctx;
    const ui::TextureHandle texture =
        ctx.add_named_texture("record", ui::ColorImage({2, 1}, ui::Color32{}), ui::TextureOptions::nearest());
    const TerrainPreviewRecord drawn = terrain_preview_record(SizedTexture{texture, {2, 1}}, terrain, " ");
    ASSERT_TRUE(drawn.texture);
    EXPECT_EQ(drawn.texture->id(), texture.id());
    EXPECT_EQ(drawn.size, (std::array<std::uint32_t, 2>{2, 1}));
    EXPECT_EQ(drawn.text_code, " ");
    EXPECT_EQ(drawn.type, TerrainType::None);
    EXPECT_TRUE(drawn.drawn);
}

TEST(PlayTerrain, TheDioramaFollowsTheDescribedTheme) {
    TerrainRig r;
    frame_menu_loaders(*r.shell);
    MenuDiorama& diorama = r.shell->menu.loaders->diorama;
    follow_play_terrain_theme(*r.shell);
    EXPECT_FALSE(r.shell->menu.play.theme_seen);  // the original landscape names no theme
    const std::uint64_t before = diorama.loader ? diorama.loader->generation() : 0;
    r.adopt();  // a theme written in other letters than the folder's
    follow_play_terrain_theme(*r.shell);
    EXPECT_EQ(r.shell->menu.play.theme_seen, "Data/LEVEL/Gulf");
    EXPECT_EQ(diorama.theme, "gulf");
    ASSERT_TRUE(diorama.loader);
    EXPECT_EQ(diorama.loader->generation(), before + 1);
    follow_play_terrain_theme(*r.shell);  // unchanged: no second load
    EXPECT_EQ(diorama.loader->generation(), before + 1);
}

}  // namespace
}  // namespace kx::client::menu
