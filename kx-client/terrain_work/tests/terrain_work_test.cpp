// Terrain results reaching the desktop shell: the staleness rule, imports,
// generations with their follow-ups and the save, adoption into the setup,
// the preview texture and the variation chooser, and what a failed terrain
// job leaves behind. Jobs are started on a spawner the test holds, so a
// started job is visible and never runs unless the test runs it.
#include "kx/client/terrain_work/terrain_work.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_generation/terrain_import.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace tg = terrain_generation;
namespace ins = source::inspection;
using Kind = TerrainOperationKind;
using kx::client::shell::EditorKind;
using source::SourcePoll;

// The fixture writes this marker into both notices. A test that still finds it afterwards has
// proved that the shell left the notice alone, which an empty string could not show as clearly.
constexpr std::string_view kStale = "untouched";

// The buffer length comes from the row stride times the height, not from width times height,
// because a row of a one-bit image can occupy more bytes than its pixels fill.
terrain::MonoImage blank(std::uint16_t w, std::uint16_t h) {
    return *terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, 0));
}

// Takes the byte count apart from the size, so that a test can build a picture whose buffer
// contradicts its dimensions. The refusal test does so with 37,119 bytes for a 160 x 58 picture,
// which needs 160 x 58 x 4 = 37,120.
preview::Picture picture(std::uint16_t w, std::uint16_t h, std::size_t bytes) {
    return preview::Picture{std::vector<std::uint8_t>(bytes, 0x7f), "", w, h};
}
// The width is widened to size_t before the multiplication. Two 16-bit values would otherwise be
// multiplied as int, and large sizes could overflow it.
preview::Picture picture(std::uint16_t w, std::uint16_t h) { return picture(w, h, std::size_t{w} * h * 4); }

// A complete landscape the editor accepts, written once.
TerrainBytes complete_landscape() {
    // The static makes each call hand out the same shared buffer, not just equal bytes. Tests
    // compare the shared pointers, so an expectation against complete_landscape() shows that the
    // landscape travelled through the shell without being copied. Building a new buffer per call
    // would break those comparisons.
    static const TerrainBytes bytes = [] {
        testkit::LandscapeSpec spec = testkit::generated_landscape();
        spec.border_word = 0;
        return std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
    }();
    return bytes;
}

// Fills the whole digest with one byte, so digests made from different numbers differ and a test
// can tell two sources or pictures apart by a small number.
base::Sha256Digest digest(std::uint8_t b) {
    base::Sha256Digest d{};
    d.fill(b);
    return d;
}

// Describes one made-up worker result. Tests fill it by position: {id, false, false,
// kThumbnailRender, 160, 58, 2} means not complete, no geometry, a thumbnail of 160 x 58 with
// identity 2. A new field must therefore go at the end, or the existing initialisers shift
// silently onto the wrong members.
struct Render {
    std::uint64_t id = 0;
    bool complete = true;
    bool geometry = true;
    // Zero is what the tests use for a normal render and kThumbnailRender for a shape-only one.
    // The refusal test passes 2 as a kind that is not accepted as a thumbnail.
    std::int32_t kind = 0;
    std::uint16_t width = 8;  // the preview's size
    std::uint16_t height = 4;
    // The fill byte of the result's digest, see digest(). It lets a test tell which of several
    // results supplied the installed preview.
    std::uint8_t identity = 1;
    bool has_preview = true;
    std::size_t bytes = 0;  // 0: width x height x 4
};

// Builds a worker result in which the landscape bytes, the source geometry and the preview picture
// can each be left out independently. That is what allows the refusal tests to remove one part and
// keep the others. The request id must match the pending operation's identity, or the shell drops
// the result as stale.
std::shared_ptr<const tg::GeneratedTerrain> generated(const Render& r) {
    auto g = std::make_shared<tg::GeneratedTerrain>();
    g->request_id = r.id;
    // The output is filled by position, with the render kind as the last but one value. The 160 x
    // 58 image is the one the variation test later finds as the mask of the replaced card; the 8 x
    // 8 images are small fillers.
    terrain::Output out{{}, blank(160, 58), blank(8, 8), blank(8, 8), {}, {}, {}, 0x11223344, 0, 0, {}, {}, r.kind, 7};
    // The shape is the retained source geometry. A result without it is refused by the shell even
    // when its landscape bytes are complete.
    if (r.geometry) out.shape = blank(8, 8);
    g->output = std::make_shared<const terrain::Output>(std::move(out));
    if (r.complete) g->lnd = complete_landscape();
    // With a byte count of 0 the buffer matches the dimensions. Any other count is used as given,
    // even if it contradicts them.
    if (r.has_preview) g->preview.picture = r.bytes ? picture(r.width, r.height, r.bytes) : picture(r.width, r.height);
    g->identity = digest(r.identity);
    return g;
}

ins::TerrainGenerated generation(const Render& r) { return ins::TerrainGenerated{generated(r)}; }

// All five entries name the same directories. The tests tell the cards apart by the themes that
// FakePages::choice_preview gives them, not by these values.
TerrainStartLibrary five_choices() {
    auto choices = std::make_shared<std::array<tg::StartTerrainChoice, 5>>();
    for (auto& c : *choices) {
        c.theme_directory = "Data/LEVEL/HELL";
        c.water_directory = "Data/Water/Blue";
    }
    return choices;
}

// Makes the result of importing a library of five choices. The tag is the request identity the
// shell matches against the pending operation. The source digest has a default, so repeated
// imports in a test count as the same library, and the test of kept choices depends on that.
ins::TerrainImported library_import(std::uint64_t id, std::uint8_t source = 5) {
    auto r = std::make_shared<tg::StartLibraryResult>();
    r->choices = five_choices();
    r->tag = id;
    r->digest = digest(source);
    return ins::TerrainImported{std::shared_ptr<const tg::StartLibraryResult>(r)};
}

// Makes the result of importing a single landscape, the other alternative a TerrainImported can
// hold. It carries the shared buffer of complete_landscape(), so a test can check by pointer that
// this very buffer reached the editor.
ins::TerrainImported landscape_import(std::uint64_t id) {
    auto terrain = std::make_shared<tg::ImportedTerrain>();
    terrain->lnd = complete_landscape();
    terrain->preview.picture = picture(4, 4);
    terrain->theme_directory = "Data/LEVEL/HELL";
    terrain->water_directory = "Data/Water/Blue";
    terrain->complete = true;
    auto r = std::make_shared<tg::ImportedTerrainResult>();
    r->terrain = terrain;
    r->tag = id;
    r->digest = digest(8);
    return ins::TerrainImported{std::shared_ptr<const tg::ImportedTerrainResult>(r)};
}

// The terrain pages as far as the results reach them, recorded.
struct FakePages final : TerrainPages {
    // Counts each call of choice_preview, including one that is then refused. A stale import must
    // leave it at 0, and a library that is already installed must not raise it.
    int previews = 0;
    int chooser_steps = 0;
    // When set, choice_preview refuses with this text after it has counted the call.
    std::optional<std::string> preview_error;
    // The length of the record encode_terrain returns; unset makes it refuse. Since the record is
    // just that many filler bytes, a test can reach the storage limit exactly without building a
    // huge terrain.
    std::optional<std::size_t> encoded_size;
    [[nodiscard]] std::expected<ChoicePreviews, std::string> choice_preview(
        const TerrainJobs&, const ui::Context&, const std::optional<std::filesystem::path>& folder,
        const base::Sha256Digest& source, const TerrainStartLibrary&) override {
        ++previews;
        if (preview_error) return std::unexpected(*preview_error);
        ChoicePreviews out;
        // The folder and the source digest are handed back inside the cards, as the record of
        // where these choices came from.
        out.cards.folder_path = folder;
        out.cards.source = source;
        for (std::size_t i = 0; i < 5; ++i) {
            // Each card gets a theme with its own index, T0 to T4. A test that overwrites one
            // theme can then see whether the cards were built again, because a rebuild brings the
            // indexed name back.
            out.cards.cards[i].draft.settings.theme = fmt::format("Data/LEVEL/T{}", i);
            out.cards.cards[i].draft.settings.water = "Data/Water/Blue";
        }
        out.starting = out.cards.cards[0].draft;
        // The regeneration test expects this 6 again as the preference_value of the generation
        // that follows the library import.
        out.starting.preference = 6;
        return out;
    }
    void run_terrain_chooser_step(const TerrainJobs&) override { ++chooser_steps; }
    TerrainDraft regenerated_with_preference(const TerrainDraft& draft, std::uint32_t, std::uint8_t,
                                             std::uint32_t& state) override {
        // Advances the caller's random state by a fixed 100 and uses the new value as the shape,
        // in place of a real draw. A regeneration that starts from state 9 must therefore carry
        // 109, and it stays visible whether that value was held back or committed.
        state += 100;
        TerrainDraft out = draft;
        out.settings.shape = state;
        return out;
    }
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_terrain(
        const TerrainDocument&) override {
        // The unset size doubles as the codec failure, whose text must reach the notice unchanged.
        if (!encoded_size) return std::unexpected(std::string("codec refused"));
        return std::vector<std::uint8_t>(*encoded_size, 1);
    }
    // The fake record passes the save job's check.
    [[nodiscard]] std::expected<void, std::string> check_saved_terrain(std::span<const std::uint8_t>) override {
        return {};
    }
};

// Holds a shell together with what it runs on. Members are destroyed in reverse order, so the
// shell goes before the context, the spawner, the rig and the temporary folder it uses. Keep the
// shell declared after them.
struct Fixture {
    testkit::TempDir dir;
    testing::Rig rig;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    std::shared_ptr<FakePages> pages = std::make_shared<FakePages>();

    Fixture() {
        dir.mkdir("storage");
        dir.mkdir("data");
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        // Jobs go to the manual spawner: starting one only queues its body. The worker counts as
        // busy from the start until the body has run and its result has been polled, which is why
        // tests call settle() before the next job may start.
        env.spawner = spawner.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->terrain_pages = pages;
        switch_folder("data");
        // The markers are set last, so nothing the construction does can leave another text in the
        // notices.
        shell->terrain.notice = kStale;
        shell->data_notice = kStale;
    }
    // Opens the folder anew and replaces both the index and the path, the two values the staleness
    // rule compares. Call it before pend(), which copies them into the request; called afterwards,
    // it makes the pending operation's result stale with the source-changed sentence. The folder
    // may exist already, as "data" does on the first call.
    void switch_folder(std::string_view name) {
        dir.mkdir(name);
        auto opened = assets::NativeDirectory::open(dir / name, assets::kSourceWorkerLimits);
        // A failed ASSERT returns from this helper only, and the calling test goes on. It also
        // needs a function returning void, so it cannot stand directly in the constructor.
        ASSERT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir / name;
    }
    // The steps must run in this order: the editor opens from the hot-seat setup. The shell ends
    // on the SetupEditor page, and one step back leads to Setup, which makes editor results stale.
    void to_editor() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        ASSERT_TRUE(shell->shell.open_editor(EditorKind::Terrain));
    }
    // Stops on the setup page without opening an editor and marks a regeneration as running.
    // Results of a setup regeneration are accepted here, and a failure has to clear the mark
    // again.
    void to_setup_regenerating() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
        shell->terrain.regeneration_pending = true;
    }
    TerrainEditor& editor() { return shell->terrain.editor; }
    PendingTerrainOperation& operation() { return shell->terrain.pending; }
    // A pending operation as its starter leaves it, against the current folder.
    TerrainRequestKey pend(Kind kind) {
        // Each call takes a new request identity from the editor. A second call replaces the first
        // request, so results carrying the older identity no longer match.
        auto key = editor().begin_generation();
        EXPECT_TRUE(key);
        PendingTerrainOperation op;
        op.kind = kind;
        // Records the key and the current folder. These are the values a result is later checked
        // against, so anything a test changes after this point makes the result stale.
        op.request = {*key, shell->data_directory, shell->data_folder};
        op.draft.settings = TerrainPanel::default_terrain_draft();
        operation() = std::move(op);
        return *key;
    }
    // The editor's complete document, as an accepted render leaves it.
    void with_document() {
        // Places the document directly in the editor, without a request or a job. It has the
        // default settings, the same ones pend() puts into an operation's draft.
        auto document = TerrainDocument::from_landscape(complete_landscape(), TerrainPanel::default_terrain_draft());
        ASSERT_TRUE(document) << document.error();
        editor().current = std::move(*document);
    }
    // The user changes the terrain: a stroke, or a new revision without one.
    void touch() {
        // Either way the editor's revision moves past the one recorded in a pending request. With
        // a document the stroke also sets needs_update; without one there is nothing to draw on,
        // so the revision is raised by hand.
        if (editor().current) {
            ASSERT_TRUE(editor().stroke({0, 0}, {0, 0}, 1, false));
        } else {
            ++editor().revision;
        }
    }
    // The finish overloads pass a result straight to apply_inspection as if the worker had just
    // reported it. They neither run nor remove a started job, so a test that feeds its own result
    // while a job is queued calls settle() first to free the worker.
    void finish(ins::TerrainGenerated g) {
        shell->apply_inspection(ctx, {SourcePoll::Kind::Finished, source::Inspection{std::move(g)}});
    }
    void finish(ins::TerrainImported i) {
        shell->apply_inspection(ctx, {SourcePoll::Kind::Finished, source::Inspection{std::move(i)}});
    }
    void finish(ins::TerrainAdoption a) {
        shell->apply_inspection(ctx, {SourcePoll::Kind::Finished, source::Inspection{std::move(a)}});
    }
    // Counts the bodies that were started and have not run yet. It is 0 after settle(), so a later
    // 1 means that the shell started another job.
    std::size_t started() const { return spawner.bodies->size(); }
    // Runs the started jobs and takes their results unapplied: the worker is idle again.
    void settle() {
        while (!spawner.bodies->empty()) spawner.run_next();
        (void)shell->source_worker.poll();
    }
};

// The staleness rule for a generation, one field at a time: a result that
// fails page, kind, identity or revision is dropped with the operation left
// pending; one that fails the folder ends the operation with its sentence.
TEST(TerrainStaleness, EachFieldOfTheRuleAloneMakesAGenerationStale) {
    enum class Ends : std::uint8_t { Applied, Dropped, SourceChanged };
    struct Case {
        const char* name;
        // The result's id is passed by reference, because the identity case changes the result
        // while the other cases change the shell or the operation.
        std::function<void(Fixture&, std::uint64_t& id)> vary;
        Ends ends;
    };
    const std::vector<Case> cases = {
        {"nothing varied", [](Fixture&, std::uint64_t&) {}, Ends::Applied},
        {"page", [](Fixture& f, std::uint64_t&) { ASSERT_TRUE(f.shell->shell.back()); }, Ends::Dropped},
        {"kind", [](Fixture& f, std::uint64_t&) { f.operation().kind = Kind::EditorImport; }, Ends::Dropped},
        {"identity", [](Fixture&, std::uint64_t& id) { ++id; }, Ends::Dropped},
        {"revision", [](Fixture& f, std::uint64_t&) { f.touch(); }, Ends::Dropped},
        {"folder path", [](Fixture& f, std::uint64_t&) { f.shell->data_folder = f.dir / "elsewhere"; },
         Ends::SourceChanged},
        {"folder index",
         [](Fixture& f, std::uint64_t&) {
             auto again = assets::NativeDirectory::open(f.dir / "data", assets::kSourceWorkerLimits);
             f.shell->data_directory = *again;  // an equal index, not the same one
         },
         Ends::SourceChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.to_editor();
        std::uint64_t id = f.pend(Kind::Generation).identity;
        // A 1 x 1 texture stands for the preview shown before. The result's picture is 8 x 4, so
        // the size alone tells whether the old texture was kept.
        f.shell->terrain.preview.texture = f.ctx.add_named_texture("old", ui::ColorImage({1, 1}, {}), {});
        // The operation carries a new random state of 77 while the fresh panel holds 1. The shell
        // may take over 77 only together with an accepted result; the other outcomes must leave 1.
        f.operation().random_changed = 1;
        f.operation().random_state = 77;
        c.vary(f, id);
        f.finish(generation({id}));
        switch (c.ends) {
            case Ends::Applied:
                EXPECT_TRUE(f.editor().current);
                EXPECT_TRUE(f.operation().empty());
                EXPECT_EQ(f.shell->terrain.random_state, 77u);
                EXPECT_EQ(f.shell->terrain.notice,
                          "Terrain preview ready. Apply uses these exact complete landscape bytes.");
                break;
            case Ends::Dropped:
                EXPECT_FALSE(f.editor().current);
                // A dropped result must not end the operation, since the right result may still
                // arrive. The notice is untouched as well, because the user has nothing to be
                // told.
                EXPECT_FALSE(f.operation().empty());
                EXPECT_EQ(f.shell->terrain.notice, kStale);
                break;
            case Ends::SourceChanged:
                EXPECT_FALSE(f.editor().current);
                // A changed folder cannot be cured by waiting, so here both the operation and the
                // editor's request end. If either stayed, later starts would be refused as busy.
                EXPECT_TRUE(f.operation().empty());
                EXPECT_FALSE(f.editor().operation);
                EXPECT_EQ(f.shell->terrain.notice,
                          "The terrain source changed. Previous terrain and frontend random state retained.");
                EXPECT_EQ(f.shell->terrain.preview.texture->size(), (ui::ImageSize{1, 1}));  // the old preview stays
                break;
        }
        if (c.ends != Ends::Applied) {
            EXPECT_EQ(f.shell->terrain.random_state, 1u);  // the fresh panel's
        }
    }
}

TEST(TerrainImports, EditorImportsInstallChoicesOrALandscapeAndDropStaleResults) {
    Fixture f;
    f.to_editor();
    // A brush stroke while the import runs: the result is dropped, the stroke kept.
    f.with_document();
    auto key = f.pend(Kind::EditorImport);
    // The stroke has to come after pend(), so that the request holds the older revision and the
    // import no longer matches it.
    f.touch();
    f.finish(landscape_import(key.identity));
    EXPECT_TRUE(f.editor().current->needs_update);
    EXPECT_EQ(f.operation().kind, Kind::EditorImport);

    // A result for n after request n+1 started is dropped; n+1 stays pending.
    const auto old = f.pend(Kind::EditorImport).identity;
    const auto newer = f.pend(Kind::EditorImport);
    f.finish(library_import(old));
    EXPECT_EQ(f.operation().request.key, newer);
    // The stale library was dropped before its previews were built, so the costly step did not run
    // for a result nobody wants.
    EXPECT_EQ(f.pages->previews, 0);

    f.finish(library_import(newer.identity));
    EXPECT_EQ(f.shell->terrain.notice,
              "Five original terrain choices loaded. Choose one to prepare a complete "
              "landscape; Setup remains unchanged.");
    EXPECT_TRUE(f.shell->terrain.family);
    EXPECT_TRUE(f.shell->terrain.family_changed);
    EXPECT_FALSE(f.editor().operation);

    // The same library again from the same folder keeps the installed choices,
    // and a pending chooser continuation runs the chooser step once.
    f.shell->terrain.family->cards[2].draft.settings.theme = "kept";
    f.shell->terrain.chooser_continuation = true;
    f.finish(library_import(f.pend(Kind::EditorImport).identity));
    EXPECT_EQ(f.pages->previews, 1);
    EXPECT_EQ(f.shell->terrain.family->cards[2].draft.settings.theme, "kept");
    EXPECT_EQ(f.shell->terrain.notice,
              "Five original terrain choices loaded. Choose one to prepare a complete "
              "landscape; Setup remains unchanged.");
    EXPECT_EQ(f.pages->chooser_steps, 1);
    EXPECT_FALSE(f.shell->terrain.chooser_continuation);
    // From another folder it is built again.
    f.switch_folder("other");
    // The request is made after the folder switch, so the result is current. The digest is the
    // same as before, and the different folder alone causes the rebuild.
    f.finish(library_import(f.pend(Kind::EditorImport).identity));
    EXPECT_EQ(f.pages->previews, 2);
    EXPECT_EQ(f.shell->terrain.family->cards[2].draft.settings.theme, "Data/LEVEL/T2");

    // A single landscape goes into the editor with its preview, which names
    // the data-folder file it came from; the saved terrain the page named
    // is not the imported one.
    f.shell->terrain.selected_named_terrain = "Bridge";
    f.shell->terrain.name_entry = "Bridge";
    // The identity is kept in a variable because the operation still gets its imported file name
    // before the result is delivered.
    const std::uint64_t single = f.pend(Kind::EditorImport).identity;
    f.operation().imported_file = "Data/land.dat";
    f.finish(landscape_import(single));
    EXPECT_EQ(f.shell->terrain.notice, "Terrain imported into the editor. Setup remains unchanged until Apply.");
    ASSERT_TRUE(f.editor().current);
    // Compares shared pointers: the editor holds the imported buffer itself. The next lines check
    // that the preview shares it too.
    EXPECT_EQ(f.editor().current->landscape, complete_landscape());
    EXPECT_TRUE(f.shell->terrain.preview.installed);
    EXPECT_EQ(f.shell->terrain.preview.landscape, f.editor().current->landscape);
    EXPECT_EQ(f.shell->terrain.preview.imported_from, "Data/land.dat");
    EXPECT_FALSE(f.shell->terrain.selected_named_terrain);
    EXPECT_TRUE(f.shell->terrain.name_entry.empty());
}

TEST(TerrainImports, SetupRegenerationAbandonedSilentlyOrRefusedWithBothLines) {
    {
        Fixture f;
        f.to_setup_regenerating();
        const auto key = f.pend(Kind::SetupLibraryImport);
        f.shell->terrain.staged_family = ChooserCards{};
        // This request takes the place of the one the operation recorded. Unlike an editor import,
        // whose operation stays pending in such a case, a setup regeneration is given up
        // completely and both notices stay as they were.
        ASSERT_TRUE(f.editor().begin_generation());  // the editor's request was replaced
        f.finish(library_import(key.identity));
        EXPECT_TRUE(f.operation().empty());
        EXPECT_FALSE(f.editor().operation);
        EXPECT_FALSE(f.shell->terrain.regeneration_pending);
        EXPECT_FALSE(f.shell->terrain.staged_family);
        EXPECT_EQ(f.shell->terrain.notice, kStale);
        EXPECT_EQ(f.shell->data_notice, kStale);
    }
    {
        Fixture f;
        f.to_setup_regenerating();
        // A value other than the fresh panel's 1, so that the check below can tell a retained
        // state from a reset one.
        f.shell->terrain.random_state = 9;
        // Delivers a single landscape where the regeneration needs a library. The identity and
        // folder are current, so this is refused for its format and not dropped as stale.
        f.finish(landscape_import(f.pend(Kind::SetupLibraryImport).identity));
        const std::string text =
            "The starting terrain library returned an unexpected format. Previous Setup and "
            "frontend random state retained.";
        EXPECT_EQ(f.shell->terrain.notice, text);
        EXPECT_EQ(f.shell->data_notice, text);
        EXPECT_FALSE(f.shell->terrain.regeneration_pending);
        EXPECT_EQ(f.shell->terrain.random_state, 9u);
        EXPECT_FALSE(f.editor().operation);
        EXPECT_EQ(f.started(), 0u);
    }
}

// The setup's regeneration from start to end: the library becomes a
// generation, the generation an adoption, and only the adoption's success
// installs the held preview, the new choices and the advanced random state.
TEST(TerrainAdoption, ARegenerationCommitsEverythingOnlyWhenTheAdoptionSucceeds) {
    enum class Ends : std::uint8_t { Adopted, SelectionChanged, PreviewTooLarge, StillShared };
    for (const Ends ends : {Ends::Adopted, Ends::SelectionChanged, Ends::PreviewTooLarge, Ends::StillShared}) {
        // All four outcomes run through the same steps up to the adoption's result. The
        // differences are the preview's width, the resource path and a second holder of the
        // resources, so each failure has exactly one cause.
        SCOPED_TRACE(static_cast<int>(ends));
        const bool succeeds = ends == Ends::Adopted;
        Fixture f;
        f.to_setup_regenerating();
        f.shell->terrain.random_state = 9;
        auto key = f.pend(Kind::SetupLibraryImport);
        f.operation().preference = 3;
        // An adopted draft takes precedence over the library's starting choice: the generation
        // below must have the theme ADOPTED, not T0.
        f.operation().adopted = TerrainDraft{};
        f.operation().adopted->settings.theme = "Data/LEVEL/ADOPTED";
        f.operation().adopted->settings.water = "Data/Water/Blue";
        f.finish(library_import(key.identity));
        ASSERT_EQ(f.operation().kind, Kind::Generation) << f.shell->terrain.notice;
        EXPECT_EQ(f.operation().follow_up, 5u);
        // 9 + 100 from the fake's draw. The new state is held in the operation while the panel
        // still shows 9, so a later failure has nothing to restore.
        EXPECT_EQ(f.operation().random_state, 109u);
        EXPECT_EQ(f.operation().draft.settings.theme, "Data/LEVEL/ADOPTED");
        EXPECT_EQ(f.operation().preference_value, 6u);
        ASSERT_TRUE(f.editor().pending_code);
        // The code recorded for the pending request must be the canonical code of the draft being
        // rendered, because the editor checks that code and settings agree when it accepts the
        // document.
        EXPECT_EQ(f.editor().pending_code->code.text, f.operation().draft.settings.canonical_code());
        EXPECT_EQ(f.shell->terrain.random_state, 9u);
        EXPECT_TRUE(f.shell->terrain.staged_family);
        EXPECT_EQ(f.started(), 1u);
        EXPECT_TRUE(f.shell->source_worker.request_fingerprint);
        f.settle();

        // Follow-up 5: no preview yet, the adoption starts with the very landscape buffer.
        const std::uint64_t limit = texture_size_limit(f.ctx);
        // One pixel over the display's limit for the case that must fail, otherwise 8. The
        // generation is still accepted and the adoption starts; the size is refused when the
        // adoption's result arrives.
        const auto width = static_cast<std::uint16_t>(ends == Ends::PreviewTooLarge ? limit + 1 : 8);
        // By position: complete, with geometry, kind 0, the chosen width, height 4 and identity 4.
        // The last value returns as digest(4) in the installed preview.
        f.finish(generation({f.operation().request.key.identity, true, true, 0, width, 4, 4}));
        EXPECT_FALSE(f.shell->terrain.preview.installed);
        ASSERT_EQ(f.operation().kind, Kind::Adoption) << f.shell->terrain.notice;
        EXPECT_EQ(f.shell->terrain.notice,
                  "Preparing terrain for Setup… Previous terrain remains selected until preparation succeeds.");
        EXPECT_EQ(f.started(), 1u);
        f.settle();

        ins::TerrainAdoption adoption{std::string(kAdoptedLandscapePath), f.shell->terrain.resource_path,
                                      f.operation().document->landscape, f.operation().request.key.identity,
                                      std::make_shared<const int>(1)};
        // The result now names another resource file than the one the panel has selected, so it
        // answers a selection that no longer holds.
        if (ends == Ends::SelectionChanged) adoption.resource_path = "Data/Other.dir";
        // Keeps the buffer for the comparison further down, because the adoption itself is moved
        // into finish(). It shares the landscape, not the resources, so it does not disturb the
        // sole-holder check.
        const TerrainBytes sent = adoption.landscape;
        // The job hands its only reference over; a second holder keeps it shared.
        const source::OwnedPayload share = ends == Ends::StillShared ? adoption.resources : nullptr;
        const auto setup_terrain_before = f.shell->shell.state.draft.terrain;
        f.shell->terrain.focus_after_job = ui::Id::from_text("a control of the page that asked");
        f.finish(std::move(adoption));
        EXPECT_FALSE(f.shell->terrain.focus_after_job) << "the focus is not handed back over the setup";
        // The setup's own record of its terrain changes with the adoption only.
        EXPECT_EQ(f.shell->shell.state.draft.terrain != setup_terrain_before, succeeds);
        EXPECT_EQ(f.shell->page(), ShellPage::Setup);
        EXPECT_TRUE(f.operation().empty());
        EXPECT_FALSE(f.shell->terrain.regeneration_pending);
        EXPECT_FALSE(f.shell->terrain.staged_family);
        // A success commits the random state, the preview, the choices, the setup's terrain and
        // the match data together. The other branch checks the same values one by one, since a
        // partial commit would leave the setup showing one terrain and playing another.
        if (succeeds) {
            EXPECT_EQ(f.shell->terrain.random_state, 109u);
            EXPECT_TRUE(f.shell->terrain.preview.installed);
            EXPECT_EQ(f.shell->terrain.preview.identity, digest(4));
            ASSERT_TRUE(f.shell->terrain.family);
            EXPECT_TRUE(f.shell->terrain.setup_terrain);
            EXPECT_EQ(f.shell->match_engine->data, sent);
            EXPECT_EQ(f.shell->terrain.setup_terrain_line, "User terrain selected for the next match and rematches.");
            // The setup now plays the adopted landscape, not the one it had.
            EXPECT_EQ(f.shell->file_names.scene_terrain, kAdoptedLandscapePath);
            EXPECT_TRUE(f.shell->terrain.setup_terrain_focus);
            EXPECT_EQ(f.shell->terrain.notice, "Terrain applied. Other setup choices retained.");
        } else {
            const std::string text =
                ends == Ends::SelectionChanged
                    ? "Terrain resource selection changed during preparation. Previous selection retained."
                : ends == Ends::PreviewTooLarge
                    ? fmt::format("Terrain exceeds this display's {}-pixel texture limit. Previous selection retained.",
                                  limit)
                    : "The prepared terrain preview is still shared. Previous selection retained.";
            EXPECT_EQ(f.shell->terrain.notice, text);
            EXPECT_EQ(f.shell->data_notice, text);
            // Still the 9 from the start, although the operation carried 109 since the library
            // import.
            EXPECT_EQ(f.shell->terrain.random_state, 9u);
            EXPECT_FALSE(f.shell->terrain.family);
            EXPECT_FALSE(f.shell->terrain.preview.installed);
            EXPECT_FALSE(f.shell->terrain.setup_terrain);
            EXPECT_EQ(f.shell->file_names.scene_terrain, "Data/land.dat");
            EXPECT_TRUE(f.shell->terrain.setup_terrain_line.empty());
            EXPECT_FALSE(f.shell->match_engine);
        }
    }
}

TEST(TerrainAdoption, ApplyRefusalsAndAStaleAdoption) {
    Fixture f;
    f.to_editor();
    // Follow-up 1 applies the editor's terrain to the setup. With an empty editor it stops with a
    // notice and starts no job.
    f.shell->run_terrain_follow_up(1);
    EXPECT_EQ(f.shell->terrain.notice, "Choose or generate terrain first.");

    f.with_document();
    f.editor().current->needs_update = true;
    f.shell->run_terrain_follow_up(1);
    EXPECT_EQ(f.shell->terrain.notice, "Update the edited terrain preview before applying or saving.");
    EXPECT_EQ(f.started(), 0u);

    f.editor().current->needs_update = false;
    // Takes the folder index away for one call and puts it back below. The check that no editor
    // request is open matters: a refusal that left one behind would make the next apply fail as
    // busy.
    auto folder = std::exchange(f.shell->data_directory, nullptr);
    f.shell->run_terrain_follow_up(1);
    EXPECT_EQ(f.shell->terrain.notice, "Choose your original game-data folder first.");
    EXPECT_FALSE(f.editor().operation);
    f.shell->data_directory = folder;

    // A stroke while the job runs makes its result stale; an equal copy of
    // the buffer is not the buffer that was sent.
    f.shell->apply_terrain_to_setup(1, 55);
    ASSERT_EQ(f.operation().kind, Kind::Adoption);
    EXPECT_EQ(f.started(), 1u);
    // The second call must change nothing but the notice. The pending adoption with its random
    // state of 55 stays the one that will be judged.
    f.shell->apply_terrain_to_setup(0, 0);
    EXPECT_EQ(f.shell->terrain.notice, "Wait for the current terrain operation or cancel it first.");
    EXPECT_TRUE(f.editor().operation);
    // Discards the real job's result, so the test can feed its own versions of it.
    f.settle();
    const TerrainBytes sent = f.operation().document->landscape;
    const std::uint64_t id = f.operation().request.key.identity;
    auto result = [&](TerrainBytes landscape) {
        return ins::TerrainAdoption{std::string(kAdoptedLandscapePath), f.shell->terrain.resource_path, landscape, id,
                                    std::make_shared<const int>(1)};
    };
    // Same bytes, other buffer: dropped. This is tested before the stroke, because afterwards the
    // revision would make any result stale and the buffer comparison would no longer be what is
    // shown.
    f.finish(result(std::make_shared<const std::vector<std::uint8_t>>(*sent)));
    EXPECT_EQ(f.operation().kind, Kind::Adoption);
    f.touch();
    f.finish(result(sent));
    EXPECT_EQ(f.operation().kind, Kind::Adoption);
    EXPECT_FALSE(f.shell->terrain.setup_terrain);
    // The 55 given to the apply is not taken over, since neither result was accepted.
    EXPECT_EQ(f.shell->terrain.random_state, 1u);  // the fresh panel's, unchanged
    EXPECT_FALSE(f.shell->match_engine);
}

TEST(TerrainAdoption, AnEditorAdoptionFocusesTheHubsTerrainCard) {
    Fixture f;
    f.to_editor();
    f.with_document();
    // The arguments are the changed flag and the random state to commit. With flag 1, the 55
    // becomes the panel's state once the adoption succeeds.
    f.shell->apply_terrain_to_setup(1, 55);
    f.settle();
    f.finish(ins::TerrainAdoption{std::string(kAdoptedLandscapePath), f.shell->terrain.resource_path,
                                  f.editor().current->landscape, f.operation().request.key.identity,
                                  std::make_shared<const int>(1)});
    EXPECT_EQ(f.shell->terrain.hub_focus, static_cast<std::uint8_t>(EditorKind::Terrain));
    EXPECT_EQ(f.shell->page(), ShellPage::Setup);  // the editor handed its terrain back
    EXPECT_EQ(f.shell->terrain.random_state, 55u);
    // The setup takes the editor's whole document, and the editor keeps its own after handing it
    // over.
    EXPECT_EQ(f.shell->terrain.setup_terrain, f.editor().current);
}

TEST(TerrainGeneration, AShapeOnlyResultNeverChangesRandomStateOrRunsAFollowUp) {
    Fixture f;
    f.to_editor();
    f.pend(Kind::Generation);
    f.operation().follow_up = 4;  // would go back
    f.operation().random_changed = 1;
    f.operation().random_state = 5;
    // The code the preview is rendered from, which its caption names.
    f.operation().draft.settings.shape = 4294967295u;
    // Together with the largest 32-bit shape above, these values fill distinct parts of the packed
    // preview kind checked below.
    f.operation().draft.settings.roughness_first = 7;
    f.operation().draft.settings.roughness_second = 100;
    f.finish(generation({f.operation().request.key.identity, false, false, kThumbnailRender}));
    EXPECT_EQ(f.shell->terrain.notice,
              "Shape preview ready. Generate complete terrain to include colors, objects and match placement.");
    EXPECT_EQ(f.shell->terrain.random_state, 1u);  // the fresh panel's, unchanged
    EXPECT_EQ(f.shell->page(), ShellPage::SetupEditor);
    EXPECT_FALSE(f.editor().operation);
    const InstalledTerrainPreview& p = f.shell->terrain.preview;
    // The preview kind packs the code that was rendered: the first roughness from bit 8 (7 x 256 =
    // 1,792), the second from bit 16 (100 x 65,536 = 6,553,600) and the shape in the upper 32
    // bits. The operands are widened to 64 bits first, because a 32-bit value cannot be shifted by
    // 32. The maximum shape shows that no bit is lost at the top.
    EXPECT_EQ(p.kind, kPreviewShapeThumbnail | std::uint64_t{7} << 8 | std::uint64_t{100} << 16 |
                          std::uint64_t{4294967295u} << 32);
    EXPECT_FALSE(p.landscape);  // a shape keeps no landscape share
}

TEST(TerrainGeneration, CompleteRendersRunTheirFollowUps) {
    {  // no retained geometry
        Fixture f;
        f.to_editor();
        // Complete bytes without geometry. The landscape could be played but not edited, so the
        // editor refuses it and ends the request.
        f.finish(generation({f.pend(Kind::Generation).identity, true, false}));
        EXPECT_EQ(f.shell->terrain.notice,
                  "Generated terrain has no retained source geometry. Previous terrain retained.");
        EXPECT_FALSE(f.editor().current);
        EXPECT_FALSE(f.editor().operation);
    }
    {  // 3: the name entry takes the committed name
        Fixture f;
        f.to_editor();
        f.shell->terrain.committed_name = "Hills";
        // An error left from an earlier entry must be cleared when the field opens again, because
        // a shown error keeps the name from being submitted.
        f.shell->terrain.name_error = "bad";
        f.pend(Kind::Generation);
        f.operation().follow_up = 3;
        f.finish(generation({f.operation().request.key.identity}));
        EXPECT_EQ(f.shell->terrain.name_entry, "Hills");
        EXPECT_FALSE(f.shell->terrain.name_error);
        EXPECT_TRUE(f.shell->terrain.name_field_open);
        EXPECT_TRUE(f.shell->terrain.name_saves) << "the save dialog's OK stores the terrain";
    }
    {  // 9: keep the document and go back one screen
        Fixture f;
        f.to_editor();
        f.pend(Kind::Generation);
        f.operation().follow_up = 9;
        f.finish(generation({f.operation().request.key.identity}));
        // The document has to be kept before the step back, since leaving the editor is part of
        // the same follow-up.
        EXPECT_EQ(f.shell->terrain.retained_library_terrain, f.editor().current);
        EXPECT_EQ(f.shell->page(), ShellPage::Setup);
    }
    {  // 1: apply to the setup
        Fixture f;
        f.to_editor();
        f.pend(Kind::Generation);
        f.operation().follow_up = 1;
        f.finish(generation({f.operation().request.key.identity}));
        EXPECT_EQ(f.operation().kind, Kind::Adoption);
        EXPECT_EQ(f.operation().random_changed, 0u);
        EXPECT_EQ(f.started(), 1u);
    }
    {  // 2: save; the save job writes the file
        Fixture f;
        f.to_editor();
        // Without a size the fake codec refuses, and the save would end before a job starts. The
        // 10 bytes are found again as the stored file's length.
        f.pages->encoded_size = 10;
        f.pend(Kind::Generation);
        f.operation().follow_up = 2;
        f.finish(generation({f.operation().request.key.identity}));
        EXPECT_EQ(f.operation().kind, Kind::Saving);
        EXPECT_EQ(f.shell->terrain.notice, "Saving terrain atomically in your user folder…");
        // Running the body performs the write, but the operation stays in Saving until the poll on
        // the next line applies the report.
        f.spawner.run_next();
        f.shell->poll_data_jobs(f.ctx);
        EXPECT_TRUE(f.operation().empty());
        EXPECT_EQ(f.rig.files->files.at(std::string(kSavedTerrainFile)).size(), 10u);
    }
}

TEST(TerrainGeneration, SaveRefusalsAndTheSavedTerrainBound) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> arrange;
        std::string text;
    };
    // Each case starts from a state that would save: a current document, a 4-byte record, an idle
    // worker and a storage folder. Its arrange step then changes one of these. The last two cases
    // fix the limit as inclusive: kSavedTerrainBytes is accepted and one byte more is refused.
    const std::vector<Case> cases = {
        {"no terrain", [](Fixture& f) { f.editor().current.reset(); }, "Choose or generate terrain first."},
        {"stroke", [](Fixture& f) { f.touch(); }, "Update the edited terrain before saving."},
        {"codec", [](Fixture& f) { f.pages->encoded_size.reset(); }, "codec refused"},
        {"busy",
         [](Fixture& f) { ASSERT_TRUE(f.shell->source_worker.start([] { return source::JobResult{std::string()}; })); },
         "Wait for the current terrain operation or cancel it first."},
        {"no storage", [](Fixture& f) { f.shell->storage = std::unexpected(std::string()); },
         "User storage is unavailable. Terrain can still be used for this run."},
        {"one past the bound", [](Fixture& f) { f.pages->encoded_size = kSavedTerrainBytes + 1; },
         "User content exceeds its storage limit."},
        {"at the bound", [](Fixture& f) { f.pages->encoded_size = kSavedTerrainBytes; },
         "Saving terrain atomically in your user folder…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.to_editor();
        f.with_document();
        f.pages->encoded_size = 4;
        // Runs after the defaults are in place, so that a case can override them.
        c.arrange(f);
        f.shell->run_terrain_follow_up(2);
        EXPECT_EQ(f.shell->terrain.notice, c.text);
    }
}

TEST(TerrainPreviews, TheTextureLimitAndNoSecondUpload) {
    Fixture f;
    f.to_editor();
    f.with_document();
    // Capped at 65,535 because a picture's width is a 16-bit value.
    const auto limit = static_cast<std::uint16_t>(std::min<std::uint64_t>(texture_size_limit(f.ctx), 65535));
    const preview::Picture at_limit = picture(limit, 1);
    ASSERT_TRUE(f.shell->install_terrain_preview(f.ctx, &at_limit, digest(1), kPreviewComplete));
    const ui::TextureId first = f.shell->terrain.preview.texture->id();
    EXPECT_EQ(f.shell->terrain.preview.landscape, f.editor().current->landscape);
    // Same digest and same kind as the installed preview, so the texture id must not change. The
    // next call differs in both and must get a new texture.
    ASSERT_TRUE(f.shell->install_terrain_preview(f.ctx, &at_limit, digest(1), kPreviewComplete));
    EXPECT_EQ(f.shell->terrain.preview.texture->id(), first);  // the same picture is not uploaded again
    ASSERT_TRUE(f.shell->install_terrain_preview(f.ctx, &at_limit, digest(2), kPreviewShape));
    EXPECT_NE(f.shell->terrain.preview.texture->id(), first);
    EXPECT_FALSE(f.shell->terrain.preview.landscape);

    // With a limit of 65,535, adding one would wrap the 16-bit width to 0 and the picture would no
    // longer be too large, so the check is skipped there.
    if (limit < 65535) {
        const preview::Picture past = picture(limit + 1, 1);
        EXPECT_EQ(f.shell->install_terrain_preview(f.ctx, &past, digest(3), kPreviewComplete).error(),
                  "Terrain loaded, but this display cannot show its preview size. Previous Setup retained.");
        // A preview that cannot be shown also removes the one before it. The old picture would
        // otherwise be displayed beside a terrain it does not belong to.
        EXPECT_FALSE(f.shell->terrain.preview.texture);
        EXPECT_FALSE(f.shell->terrain.preview.installed);
    }
    // Installs a texture again, so that the missing picture below has something to clear.
    ASSERT_TRUE(f.shell->install_terrain_preview(f.ctx, &at_limit, digest(1), kPreviewComplete));
    EXPECT_EQ(f.shell->install_terrain_preview(f.ctx, nullptr, digest(1), kPreviewComplete).error(),
              "Terrain loaded, but its visual preview is unavailable. Previous Setup retained.");
    EXPECT_FALSE(f.shell->terrain.preview.texture);
}

// An image the worker prepared at the picture's size is the texture's image
// itself; one of another size is passed over for the picture's own bytes.
TEST(TerrainPreviews, TheWorkersImageIsUploadedAsItIs) {
    Fixture f;
    f.to_editor();
    f.with_document();
    const preview::Picture shown = picture(3, 2);
    // Takes the pending uploads out of the context and returns the image of the single one
    // expected. Taking them empties the list, so each call sees just the uploads since the last
    // one. The empty check keeps a failed expectation from reading past the end.
    const auto uploaded = [&] {
        auto delta = f.ctx.take_textures_delta();
        EXPECT_EQ(delta.set.size(), 1u);
        return delta.set.empty() ? ui::ImageData{} : delta.set.begin()->second.back().image;
    };
    (void)f.ctx.take_textures_delta();
    auto prepared = std::make_shared<const ui::ColorImage>(ui::ImageSize{3, 2}, ui::Color32{1, 2, 3, 4});
    ASSERT_TRUE(install_terrain_preview(terrain_jobs(*f.shell), f.ctx, &shown, digest(1), kPreviewComplete, prepared));
    // Compares pointers: the worker's image is uploaded without being copied or converted again on
    // the frame's thread.
    EXPECT_EQ(uploaded().color, prepared);

    // 2 x 3 has as many pixels as 3 x 2, so a check of the pixel count alone would accept this
    // image. Width and height must both match.
    auto other_size = std::make_shared<const ui::ColorImage>(ui::ImageSize{2, 3}, ui::Color32{1, 2, 3, 4});
    ASSERT_TRUE(
        install_terrain_preview(terrain_jobs(*f.shell), f.ctx, &shown, digest(2), kPreviewComplete, other_size));
    const ui::ImageData fallback = uploaded();
    ASSERT_TRUE(fallback.color);
    EXPECT_EQ(*fallback.color, ui::ColorImage::from_rgba_unmultiplied({3, 2}, shown.pixels));
}

// Starts from the moment a user has picked card 3 of five and the worker is rendering it. The
// request holds the chosen draft for the centre and a replacement draft for the outer place that
// becomes free.
struct VariationFixture : Fixture {
    std::shared_ptr<VariationRequest> request = std::make_shared<VariationRequest>();
    VariationFixture() {
        to_editor();
        ChooserCards cards;
        for (std::size_t i = 0; i < 5; ++i) {
            cards.cards[i].draft.settings.theme = fmt::format("theme{}", i);
            cards.cards[i].draft.settings.water = fmt::format("water{}", i);
            cards.cards[i].draft.settings.shape = static_cast<std::uint32_t>(i);
            // The mask widths run from 1 to 5, so every card has a mask of its own and a moved
            // card can be recognised.
            cards.cards[i].mask =
                std::make_shared<const terrain::MonoImage>(blank(static_cast<std::uint16_t>(i + 1), 1));
        }
        shell->terrain.family = std::move(cards);
        auto key = pend(Kind::Variations);
        request->selected = 3;
        // A copy of the draft, since the cards themselves are rearranged when the selection is
        // accepted.
        request->selected_draft = shell->terrain.family->cards[3].draft;
        request->replacement_draft.settings.theme = "theme-new";
        request->replacement_draft.settings.shape = 99;
        request->random_state = 4242;
        // Both phases use the operation's own request, so one identity is valid for the complete
        // render and for the thumbnail that follows.
        request->request = operation().request;
        request->preference = 2;
        (void)key;
        operation().variations = request;
    }
    std::uint64_t id() const { return request->request.key.identity; }
};

TEST(TerrainVariations, SelectingCardThreeMovesItToTheCentreAndRendersItsReplacement) {
    VariationFixture f;
    // Taken before the results arrive, because card 3 gets a new mask and its old one should turn
    // up at the centre.
    const auto card3_mask = f.shell->terrain.family->cards[3].mask;
    f.finish(generation({f.id()}));
    EXPECT_EQ(f.operation().kind, Kind::Variations);  // the thumbnail job runs under the same request
    EXPECT_EQ(f.started(), 1u);
    // The first result alone must not move any card. Cards, preview and random state change
    // together after the thumbnail, so that a failure in between leaves the old choice intact.
    EXPECT_EQ(f.shell->terrain.family->cards[0].draft.settings.shape, 0u);
    f.settle();

    // The second phase: no landscape, no geometry, a 160 x 58 thumbnail with identity 2. The
    // editor's preview must still show identity 1, the picture of the complete render.
    f.finish(generation({f.id(), false, false, kThumbnailRender, 160, 58, 2}));
    const auto& cards = f.shell->terrain.family->cards;
    // The chosen card's shape 3 is now at the centre, index 0, and its former place holds the
    // replacement with shape 99.
    EXPECT_EQ(cards[0].draft.settings.shape, 3u);
    EXPECT_EQ(cards[0].mask, card3_mask);
    EXPECT_EQ(cards[3].draft.settings.shape, 99u);
    EXPECT_EQ(cards[3].mask->width(), 160);
    ASSERT_TRUE(cards[3].texture);
    EXPECT_EQ(cards[3].texture->size(), (ui::ImageSize{160, 58}));
    // The remaining outer cards keep their own shapes but take over the theme and water of the
    // selected card, so the whole family matches the new centre.
    for (std::size_t i : {1u, 2u, 4u}) {
        EXPECT_EQ(cards[i].draft.settings.shape, i);
        EXPECT_EQ(cards[i].draft.settings.theme, "theme3");
        EXPECT_EQ(cards[i].draft.settings.water, "water3");
    }
    EXPECT_EQ(f.shell->terrain.random_state, 4242u);
    EXPECT_EQ(f.editor().current->preference, terrain_editor::GenerationPreference::Cavern);
    EXPECT_EQ(f.shell->terrain.preview.identity, digest(1));  // phase one's picture
    EXPECT_EQ(f.shell->terrain.notice,
              "Variation selected. The chosen outer card has been regenerated; Apply selects "
              "the complete landscape for Setup.");
}

TEST(TerrainVariations, AThumbnailRenderedInAdvanceNeedsOneJob) {
    VariationFixture f;
    // With the replacement's mask already present, the second phase has nothing left to render.
    // The first result completes the selection and no further job may start.
    f.request->replacement_mask = std::make_shared<const terrain::MonoImage>(blank(160, 58));
    f.finish(generation({f.id()}));
    EXPECT_EQ(f.started(), 0u);
    EXPECT_TRUE(f.operation().empty());
    EXPECT_EQ(f.shell->terrain.family->cards[0].draft.settings.shape, 3u);
    EXPECT_EQ(f.shell->terrain.random_state, 4242u);
}

TEST(TerrainVariations, RefusalsKeepCardsAndRandomState) {
    struct Case {
        const char* name;
        Render first, second;
        std::string text;
    };
    // A case may fail in the first phase or in the second. The picture of 37,119 bytes is one byte
    // short of 160 x 58 x 4, and the one 161 pixels wide has a buffer that fits its size, so the
    // last two display refusals have different causes.
    const std::vector<Case> cases = {
        {"no complete landscape", {0, false}, {}, "The selected variation did not produce a complete landscape."},
        {"not a thumbnail",
         {},
         {0, false, false, 2, 160, 58},
         "The replacement variation did not produce a thumbnail."},
        {"no picture",
         {},
         {0, false, false, kThumbnailRender, 160, 58, 1, false},
         "The replacement variation has no preview image."},
        {"37,119 bytes",
         {},
         {0, false, false, kThumbnailRender, 160, 58, 1, true, 37'119},
         "This display cannot show the replacement terrain thumbnail."},
        {"another size",
         {},
         {0, false, false, kThumbnailRender, 161, 58},
         "This display cannot show the replacement terrain thumbnail."},
        {"no geometry",
         {0, true, false},
         {0, false, false, kThumbnailRender, 160, 58},
         "The selected variation has no editable source geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariationFixture f;
        Render first = c.first, second = c.second;
        // The identity is known only after the fixture has made its request, so the cases leave it
        // at 0 and it is filled in here.
        first.id = second.id = f.id();
        f.finish(generation(first));
        // Still pending means that the first result was accepted and the thumbnail is awaited.
        // Otherwise the refusal has already happened and there is nothing left to feed.
        if (f.operation().kind == Kind::Variations) {
            f.settle();
            f.finish(generation(second));
        }
        EXPECT_EQ(f.shell->terrain.notice, c.text + " Previous terrain and variations retained.");
        EXPECT_EQ(f.shell->terrain.family->cards[0].draft.settings.shape, 0u);
        EXPECT_EQ(f.shell->terrain.random_state, 1u);  // the fresh panel's, unchanged
        EXPECT_FALSE(f.editor().operation);
    }
}

// A failed or cancelled terrain job leaves no operation, editor request,
// regeneration or held choices behind; the poll's own text stays.
TEST(TerrainJobs, AFailedOrCancelledJobEndsTheOperation) {
    for (const auto kind : {SourcePoll::Kind::Finished, SourcePoll::Kind::Cancelled}) {
        Fixture f;
        f.to_setup_regenerating();
        f.pend(Kind::Generation);
        f.shell->terrain.staged_family = ChooserCards{};
        f.shell->terrain.staged_preview = HeldTerrainPreview{};
        // A finished poll with a plain string as its result is how a job reports failure; a
        // cancelled poll has no result.
        SourcePoll polled{kind, std::nullopt};
        if (kind == SourcePoll::Kind::Finished)
            polled.result = source::JobResult{std::string("Could not read terrain.")};
        f.shell->apply_inspection(f.ctx, std::move(polled));
        EXPECT_TRUE(f.operation().empty());
        EXPECT_FALSE(f.editor().operation);
        EXPECT_FALSE(f.shell->terrain.regeneration_pending);
        EXPECT_FALSE(f.shell->terrain.staged_family);
        EXPECT_FALSE(f.shell->terrain.staged_preview);
        EXPECT_EQ(f.shell->data_notice, kind == SourcePoll::Kind::Finished
                                            ? "Could not read terrain."
                                            : "Loading cancelled. Previous folder, setup and previews retained.");
    }
}

TEST(TerrainJobs, BackOnSetupCancelsARunningRegeneration) {
    Fixture f;
    f.to_setup_regenerating();
    auto key = f.pend(Kind::SetupLibraryImport);
    // Brings the regeneration to its second step, so that a job is really in progress when Back is
    // pressed.
    f.finish(library_import(key.identity));
    ASSERT_EQ(f.operation().kind, Kind::Generation);
    f.shell->go_back();
    EXPECT_EQ(f.shell->page(), ShellPage::Setup);  // Back stops at the cancellation
    EXPECT_TRUE(f.operation().empty());
    EXPECT_FALSE(f.shell->terrain.regeneration_pending);
    EXPECT_FALSE(f.shell->terrain.staged_family);
    EXPECT_EQ(f.shell->terrain.notice, "Terrain regeneration cancelled. Previous landscape retained.");
    // The shell drops its own state at once, but the job is merely asked to stop. Its body is
    // still queued in the spawner.
    EXPECT_TRUE(f.shell->source_worker.cancel_requested());
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

namespace te = terrain_editor;

// Typing a landscape code on the setup's terrain editor with the sample data
// folder: the worker generates the landscape, the accepted document carries
// the code's settings and provenance, a stroke is undone, and the saved
// terrain record gives the same document back.
TEST(TerrainCodeGeneration, ATypedCanonicalCodeGeneratesThroughTheWorker) {
    Fixture f;
    // The sample data is written before the folder is opened, so the index opened on the next line
    // finds the files.
    ASSERT_TRUE(testkit::write_sample_data(f.dir / "sample").has_value());
    f.switch_folder("sample");
    f.to_editor();
    TerrainPanel& panel = f.shell->terrain;
    panel.code_profile = te::TerrainCodeProfile::Canonical;
    // Read as hexadecimal: the first eight digits 0000abcd are the shape 0xABCD, then 32 is the
    // first roughness, 50, and 19 the second, 25. The object code on the next line is a separate
    // field and is decimal.
    panel.landscape_code_text = "0000abcd3219";
    panel.object_code_decimal = "77";
    f.shell->start_terrain_generation(0, 0);
    ASSERT_EQ(f.operation().kind, Kind::Generation) << f.shell->terrain.notice;
    EXPECT_EQ(f.shell->terrain.notice, "Preparing terrain preview… Setup remains unchanged until Apply.");
    EXPECT_EQ(f.operation().preference_value, 1u);  // an open terrain, recorded as such
    // A second start while the first runs changes nothing.
    f.shell->start_terrain_generation(0, 0);
    EXPECT_EQ(f.shell->terrain.notice, "Wait for the current terrain operation or cancel it first.");
    // The refused second start did not use up a request identity. If it had, the first job's
    // result would be stale on arrival.
    EXPECT_EQ(f.editor().last_request, 1u);

    f.spawner.run_next();
    f.shell->poll_data_jobs(f.ctx);
    ASSERT_TRUE(f.editor().current) << f.shell->terrain.notice;
    EXPECT_EQ(f.shell->terrain.notice, "Terrain preview ready. Apply uses these exact complete landscape bytes.");
    const TerrainDocument accepted = *f.editor().current;
    const auto code = *te::TerrainCodeProvenance::parse_canonical("0000abcd3219");
    EXPECT_EQ(accepted.provenance, code);
    EXPECT_EQ(accepted.settings.shape, 0xABCDu);
    EXPECT_EQ(accepted.settings.roughness_first, 50);
    EXPECT_EQ(accepted.settings.roughness_second, 25);
    EXPECT_EQ(accepted.settings.object_code, 77u);
    EXPECT_EQ(accepted.settings.theme, "Data/LEVEL/CHEESE");
    EXPECT_EQ(accepted.preference, te::GenerationPreference::Open);
    EXPECT_FALSE(accepted.needs_update);
    EXPECT_TRUE(f.operation().empty());
    EXPECT_FALSE(f.editor().operation);

    ASSERT_TRUE(f.editor().stroke({100, 100}, {400, 120}, 12, true));
    EXPECT_NE(*f.editor().current, accepted);
    // True selects undo. The document must equal the accepted one in full, including needs_update,
    // which the stroke had set.
    f.editor().undo_redo(true);
    EXPECT_EQ(*f.editor().current, accepted);

    auto record = te::TerrainSave::encode(accepted);
    ASSERT_TRUE(record) << record.error();
    auto restored = te::TerrainSave::decode(*record);
    ASSERT_TRUE(restored) << restored.error();
    // The round trip has to restore settings, provenance and landscape alike, because equality and
    // identity are both checked against the accepted document.
    EXPECT_EQ(*restored, accepted);
    EXPECT_EQ(restored->identity(), accepted.identity());
}

TEST(TerrainCodeGeneration, RefusalsLeaveTheEditorAndAnEmptyCodeDrawsOnlyOnAcceptance) {
    Fixture f;
    f.to_editor();
    TerrainPanel& panel = f.shell->terrain;
    struct Case {
        te::TerrainCodeProfile profile;
        std::string code;
        std::string object;
        std::string text;
    };
    // The codes lie just outside each limit: 11 characters instead of 12, 33 bytes instead of 32,
    // and 4294967296, which is 2 to the power of 32. In the last two cases it is the object code
    // that is refused, not the landscape code.
    const std::vector<Case> cases = {
        {te::TerrainCodeProfile::Canonical, "0000ABCD321", "0",
         "A canonical terrain code contains exactly twelve hexadecimal characters."},
        {te::TerrainCodeProfile::OriginalText, std::string(33, 'x'), "0",
         "Original landscape codes contain at most 32 encoded bytes. Previous terrain retained."},
        {te::TerrainCodeProfile::Decimal, "5", "4294967296", "Shape code is outside its 32-bit range."},
        {te::TerrainCodeProfile::OriginalText, "", "x",
         "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are unsupported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        panel.code_profile = c.profile;
        panel.landscape_code_text = c.code;
        panel.object_code_decimal = c.object;
        f.shell->start_terrain_generation(0, 0);
        EXPECT_EQ(f.shell->terrain.notice, c.text);
        EXPECT_TRUE(f.operation().empty());
        EXPECT_FALSE(f.editor().operation);
        // The input is checked before a request is begun, so the counter stays at 0. This also
        // lets the cases share one fixture without disturbing each other.
        EXPECT_EQ(f.editor().last_request, 0u);
        EXPECT_EQ(f.started(), 0u);
    }

    // An empty original-text code draws from a copy of the stream; the
    // shell's stream moves only when the result is accepted.
    panel.code_profile = te::TerrainCodeProfile::OriginalText;
    panel.landscape_code_text.clear();
    panel.object_code_decimal = "0";
    // A fixed starting state makes the draw repeatable. The expected state and shape below follow
    // from it and change if the generator or the order of draws changes.
    f.shell->terrain.random_state = 0;
    f.shell->start_terrain_generation(0, 0);
    ASSERT_EQ(f.operation().kind, Kind::Generation) << f.shell->terrain.notice;
    EXPECT_EQ(f.shell->terrain.random_state, 0u);
    EXPECT_EQ(f.operation().random_state, 3'539'360'597u);
    EXPECT_EQ(f.operation().draft.settings.shape, 38u);
    ASSERT_TRUE(f.editor().pending_code);
    EXPECT_TRUE(f.editor().pending_code->code.is_resolved_blank());
    // Frees the worker and discards what the real job reports from the empty data folder; a
    // prepared result is delivered in its place.
    f.settle();
    Render r{f.operation().request.key.identity};
    f.finish(generation(r));
    // The fixture's landscape was not made from this code's settings, but the
    // editor checks agreement of code and settings, which hold.
    ASSERT_TRUE(f.editor().current) << f.shell->terrain.notice;
    EXPECT_EQ(f.shell->terrain.random_state, 3'539'360'597u);
    EXPECT_TRUE(f.editor().current->provenance->is_resolved_blank());
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// A terrain type change's centre render: the family takes the request's five
// cards and the editor the complete centre; a result without a landscape or
// without its source keeps everything.
TEST(TerrainType, TheCompleteCentreReplacesTheFamilyOrNothingChanges) {
    struct Case {
        const char* name;
        bool complete;
        bool geometry;
        std::string notice;
    };
    // The second case has geometry but no landscape, the third a landscape but no geometry. Each
    // part is needed on its own, and each has its own message.
    const std::vector<Case> cases = {
        {"selected", true, true,
         "Terrain type selected. Seeds and roughness retained; all five silhouettes updated. Apply selects the "
         "complete center for Setup."},
        {"no landscape", false, true,
         "The new terrain type did not produce a complete landscape. Previous terrain retained."},
        {"no source", true, false, "The new terrain type has no editable source. Previous terrain retained."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool selected = c.complete && c.geometry;
        Fixture f;
        f.to_editor();
        f.shell->terrain.family.emplace();
        // A marker in the old family: it must survive a refusal and be replaced by NEW2 on
        // success.
        f.shell->terrain.family->cards[2].draft.settings.theme = "Data/LEVEL/OLD";
        const TerrainRequestKey key = f.pend(Kind::FamilyRefresh);
        auto request = std::make_shared<FamilyRefresh>();
        request->request = f.operation().request;
        // Marks the centre as already being rendered, so the next result is taken as the complete
        // centre and not as one of the silhouettes.
        request->centre_started = true;
        request->random_state = 4242;
        for (std::size_t i = 0; i < 5; ++i) {
            request->cards[i].draft.settings = TerrainPanel::default_terrain_draft();
            // Five different themes show that every card comes from the request. Card 0 is the
            // centre, so the editor's document must have the theme NEW0.
            request->cards[i].draft.settings.theme = fmt::format("Data/LEVEL/NEW{}", i);
            request->cards[i].draft.preference = 2;
        }
        f.operation().refresh = request;
        f.finish(generation({key.identity, c.complete, c.geometry}));
        EXPECT_EQ(f.shell->terrain.notice, c.notice);
        EXPECT_FALSE(f.editor().operation);
        EXPECT_EQ(f.shell->terrain.family->cards[2].draft.settings.theme,
                  selected ? "Data/LEVEL/NEW2" : "Data/LEVEL/OLD");
        // The advanced state 4242 belongs to the new family and is committed with it; a refusal
        // leaves the fresh panel's 1.
        EXPECT_EQ(f.shell->terrain.random_state, selected ? 4242u : 1u);
        EXPECT_EQ(f.shell->terrain.family_changed, selected);
        EXPECT_EQ(f.editor().current.has_value(), selected);
        if (selected) {
            EXPECT_EQ(f.editor().current->settings.theme, "Data/LEVEL/NEW0");
            EXPECT_TRUE(f.shell->terrain.preview.installed);
        }
    }
}

}  // namespace
}  // namespace kx::client::desktop
