// The terrain panel's drafts and family centre, the theme and water lists,
// and the operations the pages start: each refusal, what a start records,
// cancelling, and the storage step the pages run once a frame. Jobs are
// started on a spawner the test holds, so none runs unless the test runs it.
#include <functional>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_editor/family.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/client/terrain_work/family/family_restore.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/client/terrain_work/terrain_storage.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace te = terrain_editor;
using Kind = TerrainOperationKind;
using kx::client::shell::EditorKind;

// Starts refuse with this text both when the worker is busy and when another terrain operation is
// pending. Choosing resources answers with kResourcesBusyText instead.
constexpr std::string_view kBusy = "Wait for the current terrain operation or cancel it first.";

TerrainBytes panel_landscape() {
    // Built on the first call and then shared, so each caller gets the same immutable buffer and
    // the landscape is written only once.
    static const TerrainBytes bytes = [] {
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        // The accepted-result test pairs a border word of 0 with a terrain that is not a cavern
        // and a border word of 1 with one that is.
        spec.border_word = 0;
        return std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
    }();
    return bytes;
}

// Callers pass settings when the document must be told apart from the panel's defaults, for
// example by its theme, shape or roughness. The landscape bytes are the same each time.
TerrainDocument panel_document(te::TerrainSettings settings = TerrainPanel::default_terrain_draft()) {
    auto made = TerrainDocument::from_landscape(panel_landscape(), settings);
    EXPECT_TRUE(made) << made.error();
    return *made;
}

ui::TextureHandle tiny_texture(ui::Context& ctx, std::string_view name) {
    // A single RGBA pixel is enough, since the tests ask only whether a card still holds its
    // handle and do not look at the picture.
    const std::vector<std::uint8_t> rgba{1, 2, 3, 4};
    return ctx.add_named_texture(std::string(name), ui::ColorImage::from_rgba_unmultiplied({1, 1}, rgba),
                                 ui::TextureOptions::linear());
}

// Members are destroyed in reverse order, so the shell goes first, while the spawner, the rig and
// the temporary folder that its environment came from still exist. Keep it the last member.
struct PanelFixture {
    testkit::TempDir dir;
    testing::Rig rig;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;

    PanelFixture() {
        dir.mkdir("storage");
        dir.mkdir("data");
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        // The spawner must be replaced before env is moved into the shell. From then on a started
        // job only adds a body to the spawner's queue, and the test decides when it runs.
        env.spawner = spawner.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        open_folder();
    }
    // This is a void method of its own because a constructor cannot use ASSERT macros, and because
    // a test that adds files to the data folder afterwards calls it again. It sets the open
    // directory and its path together, so that the two name the same folder.
    void open_folder() {
        auto opened = assets::NativeDirectory::open(dir / "data", assets::kSourceWorkerLimits);
        ASSERT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir / "data";
    }
    // Takes the shell through its states in order: entered, hotseat, then the terrain editor. A
    // test that wants the setup without the editor makes just the first two calls.
    void to_editor() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.open_editor(EditorKind::Terrain));
    }
    TerrainPanel& t() { return shell->terrain; }
    TerrainJobs jobs() { return terrain_jobs(*shell); }
    // Counts the bodies still held, not the jobs ever started. After run_next or settle a finished
    // job no longer counts, so 1 means that one job is waiting now.
    std::size_t started() const { return spawner.bodies->size(); }
    // A running job that is none of the terrain's.
    void occupy_worker() {
        // The job goes straight to the source worker and past the terrain operations. The panel's
        // pending operation and the editor's key stay empty, so a refusal can only come from the
        // worker being busy.
        ASSERT_TRUE(shell->source_worker.import_terrain(shell->data_directory, {"Data/land.dat", 99, {}}));
    }
    // Runs bodies until none is left, including those that a body adds, and then polls the worker.
    // The polled result is thrown away, so the worker is idle again while the panel still has its
    // pending operation, as if nobody had applied the result.
    void settle() {
        while (!spawner.bodies->empty()) spawner.run_next();
        (void)shell->source_worker.poll();
    }
};

TEST(TerrainPanelState, AFreshPanelHoldsItsDefaults) {
    PanelFixture f;
    const TerrainPanel& t = f.t();
    EXPECT_EQ(t.notice,
              "Choose original text or the compatible decimal seed profile, or import terrain. Apply returns the "
              "checked landscape to Setup.");
    EXPECT_EQ(t.draft.theme, "Data/LEVEL/CHEESE");
    EXPECT_EQ(t.draft.water, "Data/Water/Purple");
    EXPECT_EQ(t.draft.roughness_first, 50);
    EXPECT_EQ(t.draft.roughness_second, 50);
    EXPECT_EQ(t.draft.object_amount, 100);
    EXPECT_EQ(t.draft.shape, 0u);
    // The strings are what the user edits. They start in step with the draft, whose shape 0 reads
    // "0" as a decimal code.
    EXPECT_EQ(t.landscape_code_text, "0");
    EXPECT_EQ(t.object_code_decimal, "0");
    EXPECT_EQ(t.import_name, "Data/land.dat");
    EXPECT_TRUE(t.import_folder.empty());
    EXPECT_TRUE(t.pending.empty());
    EXPECT_FALSE(t.editor.current);
}

// The drafts follow the document's code as it came: a typed code under its
// profile, else the decimal shape code whose lowest bit is the cavern flag.
TEST(TerrainPanelState, TheDraftsFollowTheDocumentsCodeByItsProvenance) {
    // Shape and cavern go into the document with the provenance; text and profile are what the
    // drafts must show afterwards.
    struct Case {
        const char* name;
        std::optional<te::TerrainCodeProvenance> provenance;
        std::uint32_t shape;
        bool cavern;
        std::string text;
        te::TerrainCodeProfile profile;
    };
    auto canonical = te::TerrainCodeProvenance::parse_canonical("0000000F3C28");
    ASSERT_TRUE(canonical) << canonical.error();
    // Without a provenance the text is the shape with its lowest bit replaced by the cavern flag.
    // Shape 7, binary 111, without a cavern becomes 110, that is 6; shape 6 with a cavern becomes
    // 111, that is 7. With a provenance the typed text comes back as it was, leading zeros
    // included.
    const std::vector<Case> cases = {
        {"no code text", std::nullopt, 7, false, "6", te::TerrainCodeProfile::Decimal},
        {"cavern bit set", std::nullopt, 6, true, "7", te::TerrainCodeProfile::Decimal},
        {"canonical code", *canonical, 15, true, "0000000F3C28", te::TerrainCodeProfile::Canonical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        te::TerrainSettings s = TerrainPanel::default_terrain_draft();
        s.shape = c.shape;
        s.cavern = c.cavern;
        // This is above 2147483647, the largest signed 32-bit value, so the text has to be written
        // from an unsigned number; a signed conversion would show a minus sign.
        s.object_code = 4'000'000'000u;
        s.theme = "Data/LEVEL/HELL";
        // A canonical code carries its own roughness pair. The settings take it over, because
        // otherwise the document and its provenance would describe different terrains. The case
        // already gives the matching shape, 15.
        if (c.provenance) {
            s.roughness_first = c.provenance->roughness->first;
            s.roughness_second = c.provenance->roughness->second;
        }
        TerrainDocument d = panel_document(s);
        d.provenance = c.provenance;
        f.t().editor.current = d;
        // A mask revision left from earlier work must not survive the refresh, so one is planted
        // here and expected to be gone afterwards.
        f.t().mask.revision = 3;
        refresh_terrain_drafts(f.t());
        // The settings are copied whole. In the first case the draft therefore keeps shape 7
        // although the text beside it says 6.
        EXPECT_EQ(f.t().draft, s);
        EXPECT_EQ(f.t().landscape_code_text, c.text);
        EXPECT_EQ(f.t().code_profile, c.profile);
        EXPECT_EQ(f.t().object_code_decimal, "4000000000");
        EXPECT_FALSE(f.t().mask.revision);
    }
}

TEST(TerrainPanelState, WithoutADocumentTheDraftsStay) {
    PanelFixture f;
    // Both values differ from the defaults, so a refresh that reset the drafts instead of leaving
    // them would show.
    f.t().draft.shape = 9;
    f.t().landscape_code_text = "typed";
    const terrain_editor::TerrainSettings before = f.t().draft;
    bool& changed = f.t().family_changed;
    refresh_terrain_drafts(f.t());
    EXPECT_EQ(f.t().draft, before);
    EXPECT_EQ(f.t().landscape_code_text, "typed");
    EXPECT_FALSE(changed);
}

// The centre card follows the document once; an equal card keeps its
// texture and leaves the family unchanged.
TEST(TerrainPanelState, TheCentreCardChangesOnlyWhenTheDocumentDiffers) {
    PanelFixture f;
    f.t().family.emplace();
    ChooserCard& centre = f.t().family->cards[0];
    // Set before the first sync, so that the check below can tell a type that was kept from one
    // that was reset.
    centre.draft.preference = 2;
    centre.texture = tiny_texture(f.ctx, "centre");
    f.t().editor.current = panel_document();
    // A reference, so that the flag can be cleared between the syncs and read after each one.
    bool& changed = f.t().family_changed;
    // The card's settings are not yet the document's, so this sync copies them, drops the texture
    // that belonged to the old ones and raises the flag that later has the family saved.
    sync_family_centre(f.t());
    EXPECT_TRUE(changed);
    EXPECT_FALSE(centre.texture);
    EXPECT_EQ(centre.draft.settings, f.t().editor.current->settings);
    EXPECT_FALSE(centre.draft.drawing);     // a generated landscape's drawing does not count
    EXPECT_EQ(centre.draft.preference, 2);  // the document records no type: the card's stays

    // The first sync dropped the texture and raised the flag. Both are put back to see that a
    // second sync with an equal document leaves them alone.
    centre.texture = tiny_texture(f.ctx, "again");
    changed = false;
    sync_family_centre(f.t());
    EXPECT_FALSE(changed);
    EXPECT_TRUE(centre.texture);

    // A drawn document: an equal drawing in another buffer is the same drawing.
    f.t().editor.current->settings.drawing_mode = true;
    // The switch to drawing mode makes the card differ once more, and now the document's drawing
    // counts and goes into the card.
    sync_family_centre(f.t());
    ASSERT_TRUE(centre.draft.drawing);
    // The copy has equal pixels at a new address. A sync that compared pointers would see a change
    // here, drop the texture and mark the family for saving although nothing differs.
    centre.draft.drawing = std::make_shared<const terrain::MonoImage>(*centre.draft.drawing);
    centre.texture = tiny_texture(f.ctx, "third");
    changed = false;
    sync_family_centre(f.t());
    EXPECT_FALSE(changed);
    EXPECT_TRUE(centre.texture);

    // A clone takes over the drafts but no textures, so whoever shows the cloned cards has to make
    // new ones. The drawing is immutable, which is why both sets may point at the same one.
    const auto cloned = clone_family_cards(f.t().family->cards);
    EXPECT_EQ(cloned[0].draft.drawing, centre.draft.drawing);  // shared, not copied
    EXPECT_FALSE(cloned[0].texture);
}

// The data folder's index, written as empty files.
struct IndexFixture {
    testkit::TempDir dir;
    // Empty files are enough, because the lists are built from the paths in the index and not from
    // what an archive holds.
    void file(std::string_view path) { dir.write(path, ""); }
    std::shared_ptr<const assets::NativeDirectory> open() const {
        auto opened = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
        EXPECT_TRUE(opened);
        // A function that returns a value cannot use ASSERT, so a failed open is reported by
        // EXPECT and answered with null, which the lists accept as an index without entries.
        return opened ? *opened : nullptr;
    }
};

TEST(TerrainResources, ListsFoldersHoldingTheArchiveSortedAndBounded) {
    IndexFixture f;
    // The archive name matches in any letter case, so level.DIR counts as Level.dir, while the
    // folder is listed in its own spelling.
    f.file("Data/LEVEL/snow/level.DIR");
    f.file("Data/LEVEL/Art/Level.dir");
    f.file("Data/LEVEL/-SECRET/Level.dir");
    f.file("Data/LEVEL/Empty/Other.dir");
    f.file("Data/Water/Blue/Water.dir");
    f.file("Level.dir");                         // no folder
    f.dir.mkdir("Data/LEVEL/Folder/Level.dir");  // a folder of that name holds no archive
    const auto index = f.open();
    // The dash is byte 0x2D, below the letters, so -SECRET comes first. This raw list still has
    // the hidden folder; leaving it out is the work of terrain_theme_choices.
    EXPECT_EQ(terrain_resource_choices(index, "Level.dir"),
              (std::vector<std::string>{"Data/LEVEL/-SECRET", "Data/LEVEL/Art", "Data/LEVEL/snow"}));
    EXPECT_EQ(terrain_theme_choices(index, false, false),
              (std::vector<std::string>{"Data/LEVEL/Art", "Data/LEVEL/snow"}));
    // Either flag alone brings the hidden folder back, so the list grows from two entries to
    // three.
    EXPECT_EQ(terrain_theme_choices(index, true, false).size(), 3u);
    EXPECT_EQ(terrain_theme_choices(index, false, true).size(), 3u);
    EXPECT_EQ(terrain_resource_choices(index, "WATER.DIR"), (std::vector<std::string>{"Data/Water/Blue"}));
    EXPECT_TRUE(terrain_resource_choices(nullptr, "Level.dir").empty());
    // The archive must be given as a plain file name. One with a parent step in it yields an empty
    // list, just as a null index does.
    EXPECT_TRUE(terrain_resource_choices(index, "../Level.dir").empty());
}

TEST(TerrainResources, AnIndexOfSeventyThemesListsSixtyFour) {
    IndexFixture f;
    // Two digits make text order and number order agree from T00 to T69. After sorting, the bound
    // of 64 then keeps T00 to T63 and drops the last six.
    for (int i = 0; i < 70; ++i) f.file(fmt::format("Data/LEVEL/T{:02}/Level.dir", i));
    const auto themes = terrain_resource_choices(f.open(), "Level.dir");
    ASSERT_EQ(themes.size(), kResourceChoicesMax);
    EXPECT_EQ(themes.front(), "Data/LEVEL/T00");
    EXPECT_EQ(themes.back(), "Data/LEVEL/T63");
}

// Equal keys in letter-case variants (two indexes cannot hold them, but
// the reduction must not depend on that) keep the first after sorting.
TEST(TerrainResources, CaseVariantsOfOneFolderGiveOneEntry) {
    // The input is out of order on purpose. With case folded it holds data/level/b twice and
    // data/level/art twice. The entries that survive are the ones that stood first among their
    // equals in the input, so sorting must not swap equal keys.
    std::vector<assets::AssetPath> folders;
    for (std::string_view p : {"Data/LEVEL/b", "Data/level/ART", "Data/LEVEL/Art", "Data/LEVEL/B"})
        folders.push_back(*assets::AssetPath::parse(p));
    EXPECT_EQ(sorted_resource_folders(std::move(folders)),
              (std::vector<std::string>{"Data/level/ART", "Data/LEVEL/b"}));
}

TEST(TerrainResources, HiddenNamesBeginWithADash) {
    EXPECT_TRUE(is_hidden_theme_name("-SECRET"));
    EXPECT_TRUE(is_hidden_theme_name("-"));
    EXPECT_FALSE(is_hidden_theme_name(""));
    EXPECT_FALSE(is_hidden_theme_name("A-B"));
    // The first byte alone decides. 0xFF cannot occur in valid UTF-8, so the check has to look at
    // bytes without decoding them, and a dash in second place does not hide the name.
    EXPECT_FALSE(is_hidden_theme_name("\xff-"));
}

TEST(TerrainResources, PickingAnotherResourceFoldsOnlyAsciiLetters) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::string current;
        std::optional<std::string> always;  // the pick whatever the state
    };
    // Once the current resource is set aside, each of the first two lists has a single candidate
    // left, so the pick is fixed whatever the seed. The second list is É and é in their UTF-8
    // bytes, which stay different because only A to Z are folded. In the last list no candidate
    // remains and the current one comes back.
    const std::vector<Case> cases = {
        {"case variant of the current", {"Data/LEVEL/ART", "Data/LEVEL/Snow"}, "data/level/art", "Data/LEVEL/Snow"},
        {"non-ASCII case differs",
         {"Data/LEVEL/\xC3\x89T\xC3\x89", "Data/LEVEL/\xC3\xA9t\xC3\xA9"},
         "Data/LEVEL/\xC3\xA9t\xC3\xA9",
         "Data/LEVEL/\xC3\x89T\xC3\x89"},
        {"every entry is the current", {"A", "a"}, "A", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last seed makes the multiplication exceed 32 bits. That wraps in an unsigned type,
        // so the step is defined for it as well.
        for (std::uint32_t seed : {1u, 2u, 77u, 0xFFFFFFFFu}) {
            std::uint32_t state = seed;
            EXPECT_EQ(pick_other_resource(c.entries, c.current, state), c.always);
            if (c.current == *c.always) {
                EXPECT_EQ(state, seed);  // no hit: the state stays
            }
        }
    }
    // The draw itself: state 1 steps to 2745024, whose draw is 41 (odd of two).
    std::uint32_t state = 1;
    // 2745024 divided by 65536 is 41 with the remainder dropped, and 41 modulo 2 is 1, the index
    // of y. Both entries can be drawn because z is not in the list.
    EXPECT_EQ(pick_other_resource({"x", "y"}, "z", state), "y");
    EXPECT_EQ(state, 1u * 214013u + 2531011u);
}

// Every starter refuses while the worker is busy and changes nothing else.
TEST(TerrainOperations, EveryStarterObservesTheBusyRule) {
    // Each entry takes only the fixture, so that one loop can hold the different starters to the
    // same rule.
    const std::vector<std::pair<const char*, std::function<void(PanelFixture&)>>> starters = {
        {"generation", [](PanelFixture& f) { start_terrain_generation(f.jobs(), 0, 0); }},
        {"import", [](PanelFixture& f) { start_terrain_import(f.jobs()); }},
        {"start library", [](PanelFixture& f) { import_start_terrain_library(f.jobs()); }},
        {"invert", [](PanelFixture& f) { invert_terrain_drawing(f.jobs()); }},
        {"saved terrain", [](PanelFixture& f) { f.shell->load_saved_terrain(); }},
        {"setup regeneration",
         [](PanelFixture& f) {
             TerrainDraft draft;
             draft.settings = TerrainPanel::default_terrain_draft();
             // This call hands its refusal back as an error. The text is copied into the notice so
             // that the shared checks below can compare it like the others.
             auto r = generate_terrain_from_code(*f.shell, draft, 5, "status");
             ASSERT_FALSE(r);
             f.t().notice = r.error();
         }},
    };
    for (const auto& [name, start] : starters) {
        SCOPED_TRACE(name);
        PanelFixture f;
        // With a document in the editor, a complaint about missing terrain cannot take the place
        // of the busy text.
        f.t().editor.current = panel_document();
        f.occupy_worker();
        // The occupying job is itself still held, so the later count is compared with this value
        // and not with zero.
        const std::size_t jobs = f.started();
        const auto revision = f.t().editor.revision;
        start(f);
        EXPECT_EQ(f.t().notice, kBusy);
        EXPECT_TRUE(f.t().pending.empty());
        EXPECT_FALSE(f.t().editor.operation);
        EXPECT_EQ(f.t().editor.revision, revision);
        EXPECT_EQ(f.started(), jobs);
        EXPECT_TRUE(f.t().editor.current);
    }
    PanelFixture f;
    f.occupy_worker();
    // Choosing resources meets the same busy worker but reports it through its return value and
    // with its own text.
    EXPECT_EQ(select_terrain_resources(f.jobs()).error(), kResourcesBusyText);
}

// A setup regeneration is refused before it touches the editor while a
// terrain operation is pending, even with the worker idle.
TEST(TerrainOperations, ASetupRegenerationKeepsAPendingOperationAndTheDocument) {
    PanelFixture f;
    f.t().editor.current = panel_document();
    // The operation is begun by hand, so one is pending although the worker holds no job. Its key
    // goes into the pending request as well, because the editor and the request both record it.
    auto key = f.t().editor.begin_generation();
    ASSERT_TRUE(key);
    f.t().pending.kind = Kind::EditorImport;
    f.t().pending.request.key = *key;
    const TerrainDocument before = *f.t().editor.current;
    TerrainDraft draft;
    draft.settings = TerrainPanel::default_terrain_draft();
    auto r = generate_terrain_from_code(*f.shell, draft, 5, "status");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kBusy);
    EXPECT_EQ(f.t().pending.kind, Kind::EditorImport);
    // The key must still be the one from above. A refusal that came only after a new generation
    // had begun would have replaced it, and the pending import would have lost its place.
    EXPECT_EQ(f.t().editor.operation, *key);
    EXPECT_EQ(*f.t().editor.current, before);
    EXPECT_EQ(f.started(), 0u);
}

TEST(TerrainOperations, RefusalsNameTheirReasonAndLeaveNoRequest) {
    struct Case {
        const char* name;
        std::function<void(PanelFixture&)> arrange;
        std::function<void(PanelFixture&)> start;
        std::string text;
    };
    // The fixture has a data folder, an idle worker and no document. Cases about a missing folder
    // therefore have to take it away, while those about a missing document arrange nothing.
    const std::vector<Case> cases = {
        {"object code out of range",
         [](PanelFixture& f) {
             // A blank original-text landscape code is accepted, since a random one is drawn for
             // it. That leaves the object code as the only field that can be refused.
             f.t().code_profile = te::TerrainCodeProfile::OriginalText;
             f.t().landscape_code_text.clear();
             // This is 2 to the power of 32, one above 4294967295, the largest value that fits.
             f.t().object_code_decimal = "4294967296";
         },
         [](PanelFixture& f) { start_terrain_generation(f.jobs(), 0, 0); }, "Shape code is outside its 32-bit range."},
        {"object code not decimal",
         [](PanelFixture& f) {
             f.t().code_profile = te::TerrainCodeProfile::OriginalText;
             f.t().landscape_code_text.clear();
             // A hexadecimal number is refused for its format, with a different text from the one
             // for a number that is too large.
             f.t().object_code_decimal = "0x10";
         },
         [](PanelFixture& f) { start_terrain_generation(f.jobs(), 0, 0); },
         "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are unsupported."},
        {"drawing without a document", [](PanelFixture&) {},
         [](PanelFixture& f) { start_terrain_generation(f.jobs(), 1, 0); }, "Choose or import a drawing first."},
        {"generation without data", [](PanelFixture& f) { f.shell->data_directory.reset(); },
         [](PanelFixture& f) { start_terrain_generation(f.jobs(), 0, 0); },
         "Choose your original game-data folder first."},
        {"import without any folder", [](PanelFixture& f) { f.shell->data_directory.reset(); },
         [](PanelFixture& f) { start_terrain_import(f.jobs()); },
         "Choose your original game-data folder or a user import folder first."},
        {"start library from a user folder",
         [](PanelFixture& f) {
             // Format 3 is the starting-terrain library. It is read with the catalogue of the
             // game-data folder, so a user folder is refused instead of being ignored.
             f.t().import_format = 3;
             f.t().import_folder = " /home/user/terrains ";
         },
         [](PanelFixture& f) { start_terrain_import(f.jobs()); },
         "Starting-terrain libraries use the selected game-data folder and its checked theme/water catalogue. Clear "
         "the user import folder for this format."},
        {"commit without a document", [](PanelFixture&) {}, [](PanelFixture& f) { commit_terrain_drafts(f.jobs(), 2); },
         "Choose or generate terrain first."},
        {"invert without a document", [](PanelFixture&) {}, [](PanelFixture& f) { invert_terrain_drawing(f.jobs()); },
         "Choose terrain before inverting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        c.arrange(f);
        c.start(f);
        EXPECT_EQ(f.t().notice, c.text);
        // A refusal has to come before anything is recorded: no request, no operation key, no
        // drawn code and no job. A request left behind would make the next start count as busy.
        EXPECT_TRUE(f.t().pending.empty());
        EXPECT_FALSE(f.t().editor.operation);
        EXPECT_FALSE(f.t().editor.pending_code);
        EXPECT_EQ(f.started(), 0u);
    }
}

// An empty original-text code: a preview of the drawn document reuses its
// code; a complete render draws a fresh one from a copy of the stream.
TEST(TerrainOperations, BlankCodesAreReusedOrDrawnByRenderKind) {
    PanelFixture f;
    // This stream starts at 1, like the panel's. Its value after the draw is therefore the one the
    // panel must record when it draws from its own stream further down.
    std::uint32_t drawn_state = 1;
    auto code = te::TerrainCodeProvenance::with_frontend_random(te::TerrainCodeProfile::OriginalText, "", drawn_state);
    ASSERT_TRUE(code) << code.error();
    te::TerrainSettings s = TerrainPanel::default_terrain_draft();
    // Shape and roughness are taken from the code, so that the document, the drafts and the
    // provenance describe one terrain and the preview can reuse the code.
    s.shape = code->shape;
    s.roughness_first = code->roughness->first;
    s.roughness_second = code->roughness->second;
    TerrainDocument d = panel_document(s);
    d.provenance = *code;
    f.t().editor.current = d;
    f.t().draft = s;
    f.t().code_profile = te::TerrainCodeProfile::OriginalText;
    f.t().landscape_code_text.clear();
    EXPECT_EQ(f.t().random_state, 1u);  // a fresh panel's stream starts at 1

    // The argument -1 asks for a preview. It takes the document's code again and draws nothing, so
    // random_changed stays 0.
    start_terrain_generation(f.jobs(), -1, 0);
    ASSERT_EQ(f.t().pending.kind, Kind::Generation) << f.t().notice;
    ASSERT_TRUE(f.t().editor.pending_code);
    EXPECT_EQ(f.t().editor.pending_code->code, *code);
    EXPECT_EQ(f.t().pending.random_changed, 0u);
    EXPECT_EQ(f.t().notice, "Preparing terrain preview… Setup remains unchanged until Apply.");

    // Before a second start the worker has to be idle and the first request gone. settle does the
    // one and the cancel does the other.
    f.settle();
    cancel_terrain_operation(f.jobs());
    start_terrain_generation(f.jobs(), 0, 0);
    ASSERT_EQ(f.t().pending.kind, Kind::Generation) << f.t().notice;
    EXPECT_EQ(f.t().pending.random_changed, 1u);
    // The new stream position waits in the request and not in the panel, so a render that is
    // cancelled or fails uses up no random numbers.
    EXPECT_EQ(f.t().pending.random_state, drawn_state);
    EXPECT_EQ(f.t().random_state, 1u);  // advanced only when the result is accepted
    // A complete render of a generated terrain records its kind by the cavern flag.
    EXPECT_TRUE(f.t().pending.preference_flag);
    // The value is 2 for a cavern and 1 for a terrain without one. The shape comes from a random
    // draw, so the expected value follows the draft instead of being fixed.
    EXPECT_EQ(f.t().pending.preference_value, f.t().pending.draft.settings.cavern ? 2 : 1);
}

// The setup's own supplied code typed again starts no job: the hidden
// themes are listed and the first theme becomes the terrain's.
TEST(TerrainOperations, TheSuppliedCodeShowsTheHiddenThemesInsteadOfAJob) {
    PanelFixture f;
    f.dir.write("data/Data/LEVEL/-SECRET/Level.dir", "");
    f.dir.write("data/Data/LEVEL/Art/Level.dir", "");
    // The files were written after the fixture had opened the folder, so it is opened again to get
    // an index that has them.
    f.open_folder();
    // The hidden theme is not listed yet, which is what makes the count of two at the end a real
    // change.
    EXPECT_EQ(terrain_theme_choices(*f.shell), (std::vector<std::string>{"Data/LEVEL/Art"}));
    f.t().supplied_code = "Supplied";
    f.t().code_profile = te::TerrainCodeProfile::OriginalText;
    f.t().landscape_code_text = "Supplied";
    start_terrain_generation(f.jobs(), 0, 0);
    EXPECT_EQ(f.t().notice, "Additional supplied terrain themes are available. The current geometry is retained.");
    EXPECT_EQ(f.started(), 0u);
    EXPECT_TRUE(f.t().pending.empty());
    // The dash sorts before the letters, so the first theme of the longer list is the hidden one.
    EXPECT_EQ(f.t().draft.theme, "Data/LEVEL/-SECRET");
    EXPECT_EQ(f.t().code_profile, te::TerrainCodeProfile::Canonical);
    // The supplied text gives way to the draft's own canonical code, so it does not stay in the
    // field to match again on the next start.
    EXPECT_EQ(f.t().landscape_code_text, f.t().draft.canonical_code());
    EXPECT_EQ(terrain_theme_choices(*f.shell).size(), 2u);

    // The decimal profile reads the same text as a code.
    PanelFixture g;
    // A fresh panel already has the text "0" under the decimal profile, so the supplied code
    // matches it character for character. The profile alone makes this an ordinary generation.
    g.t().supplied_code = "0";
    start_terrain_generation(g.jobs(), 0, 0);
    EXPECT_EQ(g.t().pending.kind, Kind::Generation) << g.t().notice;
}

TEST(TerrainOperations, TheStartLibraryImportPutsTheImportFieldsBack) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        PanelFixture f;
        // The start-library import uses the name, folder and format fields for its own request, so
        // the user's values have to come back on both ways out. Without a data directory it takes
        // the refusing one.
        if (refused) f.shell->data_directory.reset();
        f.t().import_name = "Data/mine.img";
        f.t().import_folder = "/home/user";
        f.t().import_format = 1;
        import_start_terrain_library(f.jobs());
        EXPECT_EQ(f.t().import_name, "Data/mine.img");
        EXPECT_EQ(f.t().import_folder, "/home/user");
        EXPECT_EQ(f.t().import_format, 1);
        EXPECT_EQ(f.t().pending.kind, refused ? Kind::None : Kind::EditorImport);
        EXPECT_EQ(f.started(), refused ? 0u : 1u);
        if (!refused) {
            EXPECT_EQ(f.t().notice, "Loading terrain or drawing… Current terrain retained on error or cancellation.");
        }
    }
}

TEST(TerrainOperations, CommittingUnchangedDraftsRunsTheFollowUpAtOnce) {
    PanelFixture f;
    f.t().editor.current = panel_document();
    // Taking the drafts from the document first leaves no difference between them, so the commit
    // has nothing to regenerate.
    refresh_terrain_drafts(f.t());
    commit_terrain_drafts(f.jobs(), 4);  // keep a copy and go back
    EXPECT_EQ(f.started(), 0u);
    // The copy is there as soon as the call returns and no job was started, so the follow-up ran
    // inside the commit.
    EXPECT_EQ(f.t().retained_library_terrain, f.t().editor.current);

    // After an inversion the terrain is regenerated first.
    invert_terrain_drawing(f.jobs());
    EXPECT_EQ(f.t().notice,
              "Terrain inverted. Update preview to regenerate texture and placements. Setup changes only after Apply.");
    EXPECT_TRUE(f.t().draft.drawing_mode);
    // The inverted drawing has no matching render yet, so this commit starts a generation. The
    // follow-up, 2, waits in the request until there is a result to apply it to.
    commit_terrain_drafts(f.jobs(), 2);
    EXPECT_EQ(f.t().pending.kind, Kind::Generation) << f.t().notice;
    EXPECT_EQ(f.t().pending.follow_up, 2);
}

TEST(TerrainOperations, ChoosingResourcesChangesTheDocumentAndCardsOrNothing) {
    PanelFixture f;
    f.t().editor.current = panel_document();
    f.t().family.emplace();
    ASSERT_TRUE(choose_terrain_resources(f.jobs(), "Data/LEVEL/HELL", "Data/Water/Blue"));
    EXPECT_EQ(f.t().editor.current->settings.theme, "Data/LEVEL/HELL");
    // Card 3 is an outer card, which shows that the choice reaches the family beyond its centre.
    EXPECT_EQ(f.t().family->cards[3].draft.settings.water, "Data/Water/Blue");
    EXPECT_EQ(f.t().notice, "Terrain resources selected. Update the center appearance before Apply.");

    // Only the kind is set and no job runs, so the refusal must come from the pending operation
    // and not from the worker. Draft and document both keep HELL: a refused choice is not applied
    // in part.
    f.t().pending.kind = Kind::Saving;
    EXPECT_EQ(choose_terrain_resources(f.jobs(), "Data/LEVEL/ART", std::nullopt).error(), kResourcesBusyText);
    EXPECT_EQ(f.t().draft.theme, "Data/LEVEL/HELL");
    EXPECT_EQ(f.t().editor.current->settings.theme, "Data/LEVEL/HELL");
}

TEST(TerrainOperations, CancelIsOfferedForAllButSavesAndWrites) {
    for (Kind kind : {Kind::Variations, Kind::FamilyRefresh, Kind::Generation, Kind::EditorImport,
                      Kind::SetupLibraryImport, Kind::Adoption, Kind::SavedLoad, Kind::NamedRead}) {
        PendingTerrainOperation op;
        op.kind = kind;
        EXPECT_TRUE(terrain_operation_cancellable(op)) << static_cast<int>(kind);
    }
    // The kinds in this list write to storage, and those above only read or compute. None stands
    // here because it leaves nothing to cancel. A new kind has to be placed in one of the two
    // lists.
    for (Kind kind : {Kind::Saving, Kind::NamedWrite, Kind::FamilySave, Kind::None}) {
        PendingTerrainOperation op;
        op.kind = kind;
        EXPECT_FALSE(terrain_operation_cancellable(op)) << static_cast<int>(kind);
    }
    PanelFixture f;
    start_terrain_import(f.jobs());
    ASSERT_EQ(f.t().pending.kind, Kind::EditorImport);
    f.t().initial_choices_requested = true;
    cancel_terrain_operation(f.jobs());
    // The worker is only asked to stop. Its body has not even run, yet the panel is free again at
    // once and shows the cancelled text.
    EXPECT_TRUE(f.shell->source_worker.cancel_requested());
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_FALSE(f.t().editor.operation);
    EXPECT_FALSE(f.t().initial_choices_requested);
    EXPECT_EQ(f.t().notice, kTerrainCancelledText);
}

// The storage step, one step at a time.
TEST(TerrainStorageStep, AnAbandonedOperationSettlesWithTheStatusLine) {
    PanelFixture f;
    start_terrain_import(f.jobs());
    // These marks belong to the operation but lie outside its pending request. Clearing the
    // request alone would leave a regeneration waiting for a result that never comes, or a staged
    // family with no terrain to go with it.
    f.t().regeneration_pending = true;
    f.t().close_after_storage = true;
    f.t().staged_family.emplace();
    // Marks the saved terrain as already asked for. Otherwise the step could go on to start that
    // load and pending would not be empty at the end.
    f.t().saved_terrain_requested = true;
    f.settle();  // the job ended; its result was never applied
    // The shell's status line becomes the first half of the notice, and the step adds the sentence
    // about what was retained.
    f.shell->data_notice = "Terrain import failed.";
    terrain_storage_action(f.jobs(), f.ctx);
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_FALSE(f.t().editor.operation);
    EXPECT_FALSE(f.t().regeneration_pending);
    EXPECT_FALSE(f.t().close_after_storage);
    EXPECT_FALSE(f.t().staged_family);
    EXPECT_EQ(f.t().notice, "Terrain import failed. Previous terrain and saved data retained.");
}

TEST(TerrainStorageStep, WhileBusyNothingMoreHappens) {
    PanelFixture f;
    f.occupy_worker();
    f.t().focus_after_job = ui::Id::from_text("button");
    terrain_storage_action(f.jobs(), f.ctx);
    // The step stops before it asks for the saved terrain, so that request and the focus both stay
    // open for a later frame.
    EXPECT_FALSE(f.t().saved_terrain_requested);
    EXPECT_TRUE(f.t().focus_after_job);
}

TEST(TerrainStorageStep, TheFocusComesBackOnceTheJobHasEnded) {
    PanelFixture f;
    const ui::Id button = ui::Id::from_text("button");
    f.t().focus_after_job = button;
    f.t().saved_terrain_requested = true;
    terrain_storage_action(f.jobs(), f.ctx);
    EXPECT_FALSE(f.t().focus_after_job);
    std::optional<ui::Id> requested;
    // Focus is handed over as a request in the context's memory. The memory is lent only for the
    // length of the callback, so the value is copied out before it is compared.
    f.ctx.with_memory([&](ui::Memory& m) { requested = m.focus_request; });
    EXPECT_EQ(requested, button);
}

TEST(TerrainStorageStep, TheSavedTerrainIsAskedForOnceARun) {
    PanelFixture f;
    terrain_storage_action(f.jobs(), f.ctx);
    EXPECT_TRUE(f.t().saved_terrain_requested);
    EXPECT_EQ(f.t().pending.kind, Kind::SavedLoad);
    EXPECT_EQ(f.started(), 1u);
    f.settle();
    // The job has run and pending is cleared by hand, which gives back the idle panel that started
    // the load before. The request flag is now the only thing that keeps the second step from
    // starting it again.
    f.t().pending = {};
    terrain_storage_action(f.jobs(), f.ctx);
    EXPECT_EQ(f.started(), 0u);
}

TEST(TerrainStorageStep, AnIdleFrameStartsTheRequestedImport) {
    struct Case {
        const char* name;
        bool editor;
        std::string landscape;
        bool document;
        bool initial_choices;
    };
    // The initial choices need three things together: the editor open, the scene's landscape being
    // Data/land.dat in whatever letter case, and no document. Each of the other cases breaks one
    // of them and gets the plain import.
    const std::vector<Case> cases = {
        {"initial choices", true, "DATA/LAND.DAT", false, true},
        {"another landscape", true, "Data/other.lnd", false, false},
        {"with a document", true, "Data/land.dat", true, false},
        {"not from the setup", false, "Data/land.dat", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        if (c.editor) f.to_editor();
        f.shell->file_names.scene_terrain = c.landscape;
        if (c.document) f.t().editor.current = panel_document();
        f.t().saved_terrain_requested = true;
        f.t().auto_import_requested = true;
        terrain_storage_action(f.jobs(), f.ctx);
        EXPECT_FALSE(f.t().auto_import_requested);
        EXPECT_EQ(f.t().initial_choices_requested, c.initial_choices);
        if (c.initial_choices) {
            // The kept family is tried first; without one the start terrains are imported.
            EXPECT_EQ(f.t().pending.kind, Kind::FamilyRestore);
            EXPECT_EQ(f.t().notice, "Restoring the five saved landscape choices…");
            ASSERT_EQ(f.started(), 1u);
            // No family was kept in this temporary folder, so the restore ends without one and the
            // poll starts the next job straight away. That is why one job is held again below
            // while the pending kind has become EditorImport.
            f.spawner.run_next();
            f.shell->poll_data_jobs(f.ctx);
            EXPECT_TRUE(f.t().family_restore_tried);
        }
        EXPECT_EQ(f.t().pending.kind, Kind::EditorImport);
        ASSERT_EQ(f.started(), 1u);
        // The import goes by the panel's own name field and not by the scene's landscape, so it is
        // Data/land.dat even in the case with Data/other.lnd.
        EXPECT_EQ(f.t().import_name, "Data/land.dat");
    }
    // Without a data folder the request is dropped.
    PanelFixture f;
    f.shell->data_directory.reset();
    f.t().saved_terrain_requested = true;
    f.t().auto_import_requested = true;
    terrain_storage_action(f.jobs(), f.ctx);
    EXPECT_FALSE(f.t().auto_import_requested);
    EXPECT_EQ(f.started(), 0u);
}

// The editor opened over a setup that plays its adopted terrain shows a
// copy of that terrain; any other landscape, or a terrain adopted from
// another data folder, is imported as before.
TEST(TerrainStorageStep, TheEditorOverTheSetupOpensOnTheAdoptedTerrain) {
    struct Case {
        const char* name;
        std::string landscape;
        bool same_folder;
        bool adopted_shown;
    };
    // The landscape path and the folder must both match before the adopted terrain is shown; the
    // second and third cases each break one.
    const std::vector<Case> cases = {
        {"the adopted terrain", std::string(kAdoptedLandscapePath), true, true},
        {"adopted from another folder", std::string(kAdoptedLandscapePath), false, false},
        {"another landscape", "Data/other.lnd", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.to_editor();
        f.shell->file_names.scene_terrain = c.landscape;
        te::TerrainSettings used = TerrainPanel::default_terrain_draft();
        // The theme tells the two documents apart: HELL belongs to the setup's terrain, and the
        // editor's keeps the default.
        used.theme = "Data/LEVEL/HELL";
        f.t().setup_terrain = panel_document(used);
        // The adopted landscape's path is the same constant whichever folder it came from, so the
        // path cannot tell one folder from another. The folder recorded with the terrain has to
        // match the one now open.
        f.t().setup_terrain_folder = c.same_folder ? *f.shell->data_folder : f.dir / "elsewhere";
        f.t().editor.current = panel_document();  // the workshop's terrain
        f.t().saved_terrain_requested = true;
        f.t().auto_import_requested = true;
        terrain_storage_action(f.jobs(), f.ctx);
        EXPECT_FALSE(f.t().auto_import_requested);
        if (c.adopted_shown) {
            EXPECT_EQ(f.t().editor.current, f.t().setup_terrain);
            EXPECT_EQ(f.t().draft.theme, "Data/LEVEL/HELL");
            EXPECT_TRUE(f.t().pending.empty());
            EXPECT_EQ(f.started(), 0u);
        } else {
            EXPECT_EQ(f.t().pending.kind, Kind::EditorImport);
            EXPECT_EQ(f.started(), 1u);
        }
    }
}

// An accepted result: a cavern override sets the shape's lowest bit, the
// cavern flag and the border; the previous document's terrain type stays.
TEST(TerrainResults, ACavernOverrideDecidesTheShapeBitAndTheBorder) {
    struct Case {
        std::optional<std::uint32_t> override_value;
        bool cavern;
        std::uint32_t shape;
        std::uint32_t border;
    };
    // The code text 6 gives an even shape. Override 1 sets the lowest bit, so the shape becomes 7
    // and the terrain a cavern. Override 0 and no override leave 6. Override 9 goes into the
    // border unchanged but makes no cavern, so a nonzero value is not enough to set the bit.
    for (const Case& c :
         std::vector<Case>{{1, true, 7, 1}, {0, false, 6, 0}, {std::nullopt, false, 6, 0}, {9, false, 6, 9}}) {
        // 99 only labels the case without an override in the trace; the code under test never gets
        // it.
        SCOPED_TRACE(c.override_value.value_or(99));
        PanelFixture f;
        f.t().landscape_code_text = "6";
        TerrainDocument previous = panel_document();
        // The result does not name a terrain type, so this one has to be carried over, even in the
        // cases where the accepted terrain is no cavern.
        previous.preference = te::GenerationPreference::Cavern;
        f.t().editor.current = previous;
        // An operation is begun so that the check below can see the acceptance end it.
        auto key = f.t().editor.begin_generation();
        ASSERT_TRUE(key);
        // 4 × 2 pixels of four bytes each, 32 bytes in all. The result only points at the picture,
        // so the picture has to outlive the call that accepts it.
        const preview::Picture picture{std::vector<std::uint8_t>(4 * 2 * 4, 5), "", 4, 2};
        TerrainResult result;
        // The override is the landscape's own border word, which the document checks.
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        spec.border_word = c.border;
        result.landscape = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
        result.theme = "Data/LEVEL/HELL";
        result.cavern_override = c.override_value;
        result.picture = &picture;
        auto accepted = accept_terrain_result(f.jobs(), f.ctx, result);
        ASSERT_TRUE(accepted) << accepted.error();
        const TerrainDocument& d = *f.t().editor.current;
        EXPECT_EQ(d.settings.cavern, c.cavern);
        EXPECT_EQ(d.settings.shape, c.shape);
        EXPECT_EQ(d.settings.border, c.border);
        EXPECT_EQ(d.settings.theme, "Data/LEVEL/HELL");
        EXPECT_TRUE(d.settings.drawing_mode);
        EXPECT_EQ(d.preference, te::GenerationPreference::Cavern);
        EXPECT_FALSE(f.t().editor.operation);
        EXPECT_EQ(f.t().draft, d.settings);  // the drafts follow
        EXPECT_TRUE(f.t().preview.installed);
    }
}

// Leaving the setup while its terrain regenerates stops the job and puts
// the setup's terrain back into the editor and the drafts.
TEST(TerrainOperations, CancellingARegenerationReopensTheSetupsTerrain) {
    PanelFixture f;
    te::TerrainSettings used = TerrainPanel::default_terrain_draft();
    // The editor's document has the default theme, so HELL appears in the drafts only if the
    // cancel reopens the setup's terrain and refreshes them from it.
    used.theme = "Data/LEVEL/HELL";
    f.t().setup_terrain = panel_document(used);
    f.t().editor.current = panel_document();
    TerrainDraft draft;
    draft.settings = TerrainPanel::default_terrain_draft();
    ASSERT_TRUE(generate_terrain_from_code(*f.shell, draft, 5, "Preparing."));
    ASSERT_TRUE(f.t().regeneration_pending);
    f.t().staged_family.emplace();
    f.shell->cancel_terrain_regeneration();
    EXPECT_TRUE(f.shell->source_worker.cancel_requested());
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_FALSE(f.t().regeneration_pending);
    EXPECT_FALSE(f.t().staged_family);
    EXPECT_EQ(f.t().editor.current, f.t().setup_terrain);
    EXPECT_EQ(f.t().draft.theme, "Data/LEVEL/HELL");
    EXPECT_EQ(f.shell->data_notice, "Terrain regeneration cancelled. Previous landscape retained.");
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// Replaces the retention service alone and counts its calls, so a test can see whether the storage
// step asked for it without a family being encoded or stored.
class FamilyServices : public testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    bool retain_terrain_family(DesktopShell&) override {
        ++retained;
        return true;
    }
    int retained = 0;
};

// Last on an idle frame: a changed family is kept, unless keeping it was
// refused in this run or something else is still pending.
TEST(TerrainStorageStep, AChangedFamilyIsRetainedWhenNothingElseRuns) {
    struct Case {
        const char* name;
        std::function<void(PanelFixture&)> vary;
        bool retained;
    };
    // The loop prepares a family that is due to be kept, and each change then takes away one
    // condition. In the last case the cleared flag makes the step start the saved-terrain load,
    // and that pending operation holds the retention back.
    const std::vector<Case> cases = {
        {"changed", [](PanelFixture&) {}, true},
        {"unchanged", [](PanelFixture& f) { f.t().family_changed = false; }, false},
        {"no family", [](PanelFixture& f) { f.t().family.reset(); }, false},
        {"refused before", [](PanelFixture& f) { f.t().family_retention_refused = true; }, false},
        {"saved terrain still loading", [](PanelFixture& f) { f.t().saved_terrain_requested = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        auto services = std::make_shared<FamilyServices>(f.rig.calls);
        f.shell->services = services;
        f.t().saved_terrain_requested = true;
        f.t().family.emplace();
        f.t().family_changed = true;
        // The change has to come after the defaults above, which would otherwise overwrite it.
        c.vary(f);
        terrain_storage_action(f.jobs(), f.ctx);
        EXPECT_EQ(services->retained, c.retained ? 1 : 0);
    }
}

// The family's centre goes to the setup's terrain preparation; each reason
// it cannot is the notice, and nothing is pending then.
TEST(TerrainFamilyCentre, TheCentreCardStartsTheSetupsPreparationOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::function<void(PanelFixture&)> vary;
        std::string notice;
    };
    // The first three cases each spoil the usable family that the loop builds, and the last leaves
    // it alone. Card 0 is the centre, while the notice counts from 1 and so speaks of terrain 1.
    const std::vector<Case> cases = {
        {"no family", [](PanelFixture& f) { f.t().family.reset(); },
         "Load the original starting-terrain library first."},
        {"another folder", [](PanelFixture& f) { f.t().family->folder_path = f.dir / "elsewhere"; },
         "The starting-terrain library belongs to a different game-data folder."},
        {"no centre", [](PanelFixture& f) { f.t().family->cards[0] = {}; },
         "Choose one of the five original terrains."},
        {"the centre", [](PanelFixture&) {}, "Preparing original terrain 1… Previous Setup retained until Apply."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        ASSERT_TRUE(f.shell->shell.enter(0));
        ASSERT_TRUE(f.shell->shell.hotseat());
        f.t().family.emplace();
        f.t().family->folder_path = f.dir / "data";
        f.t().family->cards[0].draft.settings = TerrainPanel::default_terrain_draft();
        // A theme other than the default shows that the request was built from the card and not
        // from the panel's own draft.
        f.t().family->cards[0].draft.settings.theme = "Data/LEVEL/HELL";
        c.vary(f);
        use_family_centre_for_setup(f.jobs());
        EXPECT_EQ(f.t().notice, c.notice);
        const bool starts = c.notice.starts_with("Preparing");
        EXPECT_EQ(f.started(), starts ? 1u : 0u);
        EXPECT_EQ(f.t().pending.kind, starts ? Kind::Generation : Kind::None);
        if (starts) {
            EXPECT_EQ(f.t().pending.draft.settings.theme, "Data/LEVEL/HELL");
        }
    }
}

// The original start terrains as chooser cards: the label bound, the preview's
// consistency, a preview the display cannot hold left without a texture, and
// no texture kept once a later choice is refused.
TEST(TerrainChoicePreview, ChoicesAreCheckedInOrderAndARefusalDropsTheTextures) {
    using Choices = std::array<terrain_generation::StartTerrainChoice, 5>;
    // The byte count is passed apart from the size, so that a case can make the two disagree.
    const auto picture = [](std::uint16_t w, std::uint16_t h, std::size_t bytes) {
        return preview::Picture{std::vector<std::uint8_t>(bytes, 9), "", w, h};
    };
    struct Case {
        const char* name;
        std::function<void(Choices&)> change;
        std::string_view error;  // empty: accepted
        std::array<bool, 5> textured;
    };
    // A label may be 254 bytes long but not 255. A picture needs sides above zero and exactly w *
    // h * 4 bytes, so 2 × 2 takes 16 and not 15. 4096 × 513 has the right bytes but is refused for
    // its 2101248 pixels. A width of 65 on a display that holds 64 is no error and costs that card
    // only its texture.
    const std::vector<Case> cases{
        {"all shown", [](Choices&) {}, "", {true, true, true, true, true}},
        {"label of 254 bytes",
         [](Choices& c) { c[2].preview.description = std::string(254, 'a'); },
         "",
         {true, true, true, true, true}},
        {"label of 255 bytes",
         [](Choices& c) { c[2].preview.description = std::string(255, 'a'); },
         "Original terrain label exceeds its supported bound.",
         {}},
        {"no preview", [](Choices& c) { c[1].preview.picture.reset(); }, "", {true, false, true, true, true}},
        {"wider than the display",
         [&](Choices& c) { c[3].preview.picture = picture(65, 1, 65 * 4); },
         "",
         {true, true, true, false, true}},
        {"zero height",
         [&](Choices& c) { c[4].preview.picture = picture(4, 0, 0); },
         "Original terrain preview has inconsistent dimensions.",
         {}},
        {"short bytes",
         [&](Choices& c) { c[4].preview.picture = picture(2, 2, 15); },
         "Original terrain preview has inconsistent dimensions.",
         {}},
        {"over the pixel bound",
         [&](Choices& c) { c[4].preview.picture = picture(4096, 513, 4096 * 513 * 4); },
         "Original terrain preview has inconsistent dimensions.",
         {}},
    };
    for (const Case& c : cases) {
        PanelFixture f;
        auto choices = std::make_shared<Choices>();
        // Each choice begins with a valid picture, 2 * 2 * 4 = 16 bytes, so the change made by the
        // case is the only thing that can be wrong.
        for (auto& choice : *choices) choice.preview.picture = picture(2, 2, 16);
        c.change(*choices);
        const TerrainStartLibrary library = choices;
        std::expected<ChoicePreviews, std::string> made = std::unexpected(std::string());
        ui::RawInput raw;
        raw.max_texture_side = 64;
        f.ctx.run_ui(
            std::move(raw),
            [&](const ui::Context& ctx) {
                made = f.shell->terrain_pages->choice_preview(f.jobs(), ctx, f.shell->data_folder, {}, library);
            },
            [](ui::Ui&) {});
        if (c.error.empty()) {
            ASSERT_TRUE(made) << c.name << ": " << made.error();
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_EQ(made->cards.cards[i].texture.has_value(), c.textured[i]) << c.name << " " << i;
            EXPECT_EQ(made->cards.folder_path, f.shell->data_folder) << c.name;
        } else {
            ASSERT_FALSE(made) << c.name;
            EXPECT_EQ(made.error(), c.error) << c.name;
            // The picture refusals sit in the last choice, when textures for the four before it
            // may already have been made. Their handles have to go with the failed result, so no
            // texture with this prefix may still be live.
            const auto textures = f.ctx.textures()->read();
            for (const auto& [id, options] : textures->live_options())
                EXPECT_FALSE(textures->meta(id)->name.starts_with("original-terrain-choice-")) << c.name;
        }
    }
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

ChooserCards kept_family(const PanelFixture& f) {
    ChooserCards family;
    // A save is refused unless this equals the shell's own data folder.
    family.folder_path = f.shell->data_folder;
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
        family.cards[i].draft.settings = TerrainPanel::default_terrain_draft();
        // The amounts run from 10 to 14, one for each card, so a restore that mixed up the cards
        // would be noticed.
        family.cards[i].draft.settings.object_amount = static_cast<std::uint8_t>(10 + i);
        family.cards[i].draft.preference = 1;
    }
    // Only two cards get a mask, so one test covers cards with and without a picture. At one bit
    // for each pixel a row of 160 takes 20 bytes, and 58 rows take 20 * 58 = 1160.
    for (const std::size_t i : {1u, 3u})
        family.cards[i].mask = std::make_shared<const terrain::MonoImage>(
            *terrain::MonoImage::create(160, 58, std::vector<std::uint8_t>(20 * 58, 0x0f)));
    return family;
}

// Saved once, restored the first time the initial choices are asked for and
// the start terrains the second time.
TEST(TerrainFamilyRetention, AKeptFamilyComesBackOnceARun) {
    PanelFixture f;
    f.shell->startup_language_requested = true;  // the worker stays the family's
    f.to_editor();
    f.t().family = kept_family(f);
    f.t().family_changed = true;
    ASSERT_TRUE(save_terrain_family(f.jobs())) << f.t().notice;
    EXPECT_EQ(f.t().pending.kind, Kind::FamilySave);
    // The flag falls when the save starts and not when it ends, so a later idle frame does not
    // save the same family again, while a change made in the meantime can still raise it.
    EXPECT_FALSE(f.t().family_changed);
    f.spawner.run_next();
    // Running the body finishes the job, but the panel learns of it only here, where the pending
    // operation is cleared.
    f.shell->poll_data_jobs(f.ctx);
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_FALSE(f.t().family_retention_refused);

    // Dropping the family and raising the flag makes both results depend on the restore: the cards
    // come from storage, and the flag falls because cards just read need no saving.
    f.t().family.reset();
    f.t().family_changed = true;
    load_initial_terrain_choices(f.jobs());
    ASSERT_EQ(f.t().pending.kind, Kind::FamilyRestore);
    f.spawner.run_next();
    ui::RawInput raw;
    // The restored masks become textures, so the poll has to run inside a frame whose limit can
    // hold 160 × 58.
    raw.max_texture_side = 4096;
    f.ctx.run_ui(
        std::move(raw), [&](const ui::Context&) { f.shell->poll_data_jobs(f.ctx); }, [](ui::Ui&) {});
    EXPECT_EQ(f.t().notice, "Five saved landscape choices restored. Setup is unchanged until Apply.");
    ASSERT_TRUE(f.t().family);
    EXPECT_FALSE(f.t().family_changed);
    EXPECT_EQ(f.t().family->folder_path, f.shell->data_folder);
    const auto textures = f.ctx.textures()->read();
    for (std::size_t i = 0; i < 5; ++i) {
        const ChooserCard& card = f.t().family->cards[i];
        EXPECT_EQ(card.draft.settings.object_amount, 10 + i) << i;
        EXPECT_EQ(card.draft.preference, 1) << i;
        const bool pictured = i == 1 || i == 3;
        EXPECT_EQ(card.mask != nullptr, pictured) << i;
        ASSERT_EQ(card.texture.has_value(), pictured) << i;
        if (pictured) {
            EXPECT_EQ(textures->meta(card.texture->id())->name, fmt::format("retained-terrain-family-{}", i));
        }
    }

    load_initial_terrain_choices(f.jobs());  // the second time in the run
    EXPECT_EQ(f.t().pending.kind, Kind::EditorImport);
    EXPECT_EQ(f.t().import_name, "Data/land.dat");  // the start terrains, as without a kept family
}

TEST(TerrainFamilyRetention, ARefusedSaveSaysWhyAndStopsTheAutomaticSaves) {
    constexpr std::string_view suffix = " Landscape choices remain available for this run.";
    struct Case {
        const char* name;
        std::function<void(PanelFixture&)> change;
        std::string reason;
    };
    // A family without a folder does not match a shell that has one; a missing path counts as a
    // mismatch and not as a wildcard. The last case leaves its text empty because the refusal
    // comes from the encoder.
    const std::vector<Case> cases{
        {"no family", [](PanelFixture& f) { f.t().family.reset(); }, "No landscape choices to retain."},
        {"another folder", [](PanelFixture& f) { f.t().family->folder_path = f.dir / "elsewhere"; },
         "The terrain family belongs to another data folder."},
        {"a folder on one side only", [](PanelFixture& f) { f.t().family->folder_path.reset(); },
         "The terrain family belongs to another data folder."},
        {"an amount over 100", [](PanelFixture& f) { f.t().family->cards[2].draft.settings.object_amount = 101; }, ""},
    };
    for (const Case& c : cases) {
        PanelFixture f;
        f.t().family = kept_family(f);
        f.t().family_changed = true;
        c.change(f);
        std::string reason = c.reason;
        // An empty reason stands for the encoder's own message. The same settings are encoded here
        // to get it, so the test follows the encoder's wording and fixes only the sentence added
        // after it.
        if (reason.empty()) {
            auto encoded = terrain_editor::terrain_family_encode([&] {
                terrain_editor::TerrainFamily record;
                for (std::size_t i = 0; i < 5; ++i) record.cards[i].settings = f.t().family->cards[i].draft.settings;
                return record;
            }());
            ASSERT_FALSE(encoded) << c.name;
            reason = encoded.error();
        }
        EXPECT_FALSE(save_terrain_family(f.jobs())) << c.name;
        EXPECT_EQ(f.t().notice, reason + std::string(suffix)) << c.name;
        // Once this is set, the storage step no longer asks for the family to be kept, so the same
        // refusal does not come back on each idle frame.
        EXPECT_TRUE(f.t().family_retention_refused) << c.name;
        EXPECT_EQ(f.started(), 0u) << c.name;
        EXPECT_TRUE(f.t().pending.empty()) << c.name;
    }
}

TEST(TerrainFamilyRetention, AnInstallNeedsTheBytesItsSlotWasPreparedFrom) {
    PanelFixture f;
    auto record = [] {
        terrain_editor::TerrainFamily family;
        for (auto& card : family.cards) card.settings = TerrainPanel::default_terrain_draft();
        // The record has a picture for card 0 only, while kept_family has masks on cards 1 and 3.
        // After the call, a mask on card 1 means the old family is still there, and a texture on
        // card 0 means the new one could be shown.
        family.pictures[0] = terrain_editor::FamilyImage{160, 58, std::vector<std::uint8_t>(20 * 58, 1)};
        return *terrain_editor::terrain_family_encode(family);
    }();
    std::vector<std::uint8_t> other = record;
    // One added byte is enough for a refusal, because the install compares the bytes it is given
    // with those the slot was prepared from.
    other.push_back(0);
    const auto prepared = [&] {
        // Each call makes and fills a slot of its own, so what one case takes out of it cannot
        // affect the next.
        auto slot = std::make_shared<TerrainPreparation>();
        std::atomic<bool> cancelled{false};
        EXPECT_TRUE(prepare_terrain_family(record, cancelled, *slot));
        return slot;
    };
    const auto poisoned = [] {
        auto slot = std::make_shared<TerrainPreparation>();
        try {
            // A throw while the value is lent out poisons the slot: the value may be half written,
            // so the install must refuse it. The exception still leaves with_value, hence the
            // catch.
            slot->with_value([](TerrainPreparation::Value&) { throw std::runtime_error("half-written"); });
        } catch (const std::runtime_error&) {}
        return slot;
    };
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::shared_ptr<TerrainPreparation> slot;
        std::uint64_t side;
        std::variant<bool, std::string> outcome;  // installed, or the refusal
        bool textured = false;
    };
    // Without kept bytes there is nothing to install, which is a success with the value false and
    // not a refusal, although the slot is ready. A display of 100 pixels still gets the family and
    // only goes without its texture.
    const std::vector<Case> cases{
        {"no kept family", std::nullopt, prepared(), 4096, false},
        {"poisoned slot", record, poisoned(), 4096, std::string("Terrain family preparation is unavailable.")},
        {"empty slot", record, std::make_shared<TerrainPreparation>(), 4096,
         std::string("Terrain family was not prepared by its current request.")},
        {"changed bytes", other, prepared(), 4096, std::string("Terrain family changed after preparation.")},
        {"a display too small", record, prepared(), 100, true, false},
        {"installed", record, prepared(), 4096, true, true},
    };
    for (const Case& c : cases) {
        // An install replaces the family and clears the flag, so each case starts with a new
        // family and a raised flag.
        std::optional<ChooserCards> family = kept_family(f);
        bool changed = true;
        std::expected<bool, std::string> done = false;
        ui::RawInput raw;
        raw.max_texture_side = c.side;
        f.ctx.run_ui(
            std::move(raw),
            [&](const ui::Context& ctx) {
                done = install_retained_family({f.shell->data_folder, c.bytes, c.slot, ctx, changed, family});
            },
            [](ui::Ui&) {});
        if (const auto* text = std::get_if<std::string>(&c.outcome)) {
            ASSERT_FALSE(done) << c.name;
            EXPECT_EQ(done.error(), *text) << c.name;
        } else {
            ASSERT_TRUE(done) << c.name << ": " << done.error();
            EXPECT_EQ(*done, std::get<bool>(c.outcome)) << c.name;
        }
        // A successful result may still hold false, so both have to be true before the new family
        // can be expected.
        const bool installed = done && *done;
        EXPECT_EQ(changed, !installed) << c.name;  // a refusal keeps the family and its flag
        EXPECT_EQ(family->cards[1].mask != nullptr, !installed) << c.name;
        if (installed) {
            EXPECT_EQ(family->cards[0].texture.has_value(), c.textured) << c.name;
        }
    }
}

}  // namespace
}  // namespace kx::client::desktop
