// The terrain family's three changes on a shell: each refusal in its order,
// the draws and the jobs they start, and the commit once every job is in.
// Jobs are started on a spawner the test holds; their results are made here
// and handed to the shell as the worker would.
#include "kx/client/terrain_work/family/family_variations.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/terrain/output.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace tg = terrain_generation;
using Kind = TerrainOperationKind;
using kx::client::shell::EditorKind;

// Drives a real DesktopShell through choosing a variation, changing the terrain type and
// refreshing the family. A test starts an operation, reads the request it left pending, then hands
// in made results one at a time through the fixture's finish. Between results it checks that the
// family, drafts and random state have not moved, and after the last one that they changed
// together. Card shapes serve as identity tags, and the recording pages make each redraw and each
// step of the random stream countable.
terrain::MonoImage variation_blank(std::uint16_t w, std::uint16_t h) {
    return *terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, 0));
}

// A complete landscape whose border word is `border`.
TerrainBytes variation_landscape(std::uint32_t border) {
    testkit::LandscapeSpec spec = testkit::generated_landscape();
    spec.border_word = border;
    return std::make_shared<const std::vector<std::uint8_t>>(testkit::write_landscape(spec));
}

// A silhouette job's result, or with `complete` a complete landscape's.
std::shared_ptr<const tg::GeneratedTerrain> variation_result(std::uint64_t id, bool complete, std::uint32_t width = 160,
                                                             std::size_t bytes = 37'120, std::uint32_t border = 0) {
    // The default 37,120 bytes are 160 x 58 pixels at four bytes each. Width and byte count can be
    // set apart from each other, so a test can make a silhouette that does not fit.
    auto g = std::make_shared<tg::GeneratedTerrain>();
    g->request_id = id;
    terrain::Output out{
        {}, variation_blank(160, 58), variation_blank(8, 8), variation_blank(8, 8), {}, {}, {}, 0, 0, 0, {}, {}, 0, 0};
    // The kind tells the shell whether a silhouette or a complete landscape came back; the
    // landscape bytes are attached only to the latter.
    out.kind = complete ? terrain::kKindLandscape : kThumbnailRender;
    if (complete) {
        out.shape = variation_blank(8, 8);
        g->lnd = variation_landscape(border);
    }
    g->output = std::make_shared<const terrain::Output>(std::move(out));
    g->preview.picture = preview::Picture{std::vector<std::uint8_t>(bytes, 0x7f), "", static_cast<std::uint16_t>(width),
                                          complete ? std::uint16_t{4} : std::uint16_t{58}};
    // A complete result's picture is only 4 pixels high, so its pixels are cut to fit, 160 * 4 * 4
    // = 2,560 bytes, and the bytes argument counts for silhouettes alone.
    if (complete) g->preview.picture->pixels.resize(std::size_t{width} * 4 * 4);
    g->identity.fill(static_cast<std::uint8_t>(id));
    return g;
}

// The pages' redraw made visible: each card drawn anew takes the clock word
// as its shape and turns into a cavern; the stream moves by one a card.
struct RecordingPages final : TerrainPages {
    // The clock words in the order they were used, one for each redrawn card.
    std::vector<std::uint32_t> words;
    TerrainDraft regenerated_with_preference(const TerrainDraft& draft, std::uint32_t clock_word, std::uint8_t,
                                             std::uint32_t& state) override {
        words.push_back(clock_word);
        state += 1;
        TerrainDraft out = draft;
        out.settings.shape = clock_word;
        out.settings.cavern = true;
        // This value should never reach a card: the tests expect the starters to write the border
        // again from the cavern flag, giving 1.
        out.settings.border = 7;
        return out;
    }
};

// A shell opened on the terrain editor, with a temporary data folder and a five-card family. The
// clock callback holds a pointer to the fixture, so a fixture must stay where it was built.
struct FamilyFixture {
    testkit::TempDir dir;
    testing::Rig rig;
    source::worker_testing::ManualSpawner spawner;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
    std::vector<std::int64_t> clock{1000, 2000, 3000, 4000};
    // Counts every clock read, so a test can also prove that none took place.
    std::size_t clock_reads = 0;

    explicit FamilyFixture(std::vector<std::string> themes = {"A", "B"}, std::vector<std::string> waters = {"X", "Y"}) {
        dir.mkdir("storage");
        // Each name becomes a folder holding one small file; these folders are the themes and
        // waters a refresh can pick from.
        for (const std::string& t : themes) dir.write(fmt::format("data/Data/LEVEL/{}/Level.dir", t), "x");
        for (const std::string& w : waters) dir.write(fmt::format("data/Data/Water/{}/Water.dir", w), "x");
        dir.mkdir("data");
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        // Has to be set before the shell is built from env, so that jobs are held until a test
        // runs them.
        env.spawner = spawner.spawner();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        shell->terrain_pages = pages;
        // Once the list is used up its last value repeats: a fifth read gives 4000 again.
        shell->frontend.demo.wall_clock = [this] { return clock[std::min(clock_reads++, clock.size() - 1)]; };
        auto opened = assets::NativeDirectory::open(dir / "data", assets::kSourceWorkerLimits);
        EXPECT_TRUE(opened);
        shell->data_directory = *opened;
        shell->data_folder = dir / "data";
        // These steps must succeed in this order to reach the terrain editor; outside it the
        // starters refuse.
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        EXPECT_TRUE(shell->shell.open_editor(EditorKind::Terrain));
        ChooserCards cards;
        // Must equal the shell's data folder, or the starters ask for the choices to be reloaded.
        cards.folder_path = shell->data_folder;
        for (std::size_t i = 0; i < 5; ++i) {
            ChooserCard& c = cards.cards[i];
            c.draft.settings = TerrainPanel::default_terrain_draft();
            // Shapes 10 to 14 mark the cards, so a list of shapes shows which card ended up where.
            c.draft.settings.shape = static_cast<std::uint32_t>(10 + i);
            c.label = fmt::format("label{}", i);
        }
        // Set so that a commit can be seen to drop it.
        cards.start_choices = std::make_shared<const std::array<tg::StartTerrainChoice, 5>>();
        t().family = std::move(cards);
        t().random_state = 1;
    }
    TerrainPanel& t() { return shell->terrain; }
    TerrainJobs jobs() { return terrain_jobs(*shell); }
    // Counts the jobs still held, not all that were ever started: running a job takes it off the
    // list.
    std::size_t started() const { return spawner.bodies->size(); }
    std::uint64_t identity() const { return shell->terrain.pending.request.key.identity; }
    // The running job's result, applied once the worker is idle again.
    void finish(std::shared_ptr<const tg::GeneratedTerrain> g) {
        while (!spawner.bodies->empty()) spawner.run_next();
        (void)shell->source_worker.poll();
        // Whatever the held jobs produced was discarded by the poll above; the shell sees only the
        // result made by the test.
        shell->apply_inspection(ctx, {source::SourcePoll::Kind::Finished,
                                      source::Inspection{source::inspection::TerrainGenerated{std::move(g)}}});
    }
    // Shapes in card order, centre first. The family must be present.
    std::vector<std::uint32_t> shapes() const {
        std::vector<std::uint32_t> out;
        for (const ChooserCard& c : shell->terrain.family->cards) out.push_back(c.draft.settings.shape);
        return out;
    }
};

// The refusals of the three starters, in the order they are tested: each
// leaves the family, the random state and the worker as they were.
TEST(FamilyVariations, EachStarterRefusesInOrder) {
    struct Case {
        const char* name;
        std::function<void(FamilyFixture&)> setup;
        // An empty text means that the starter has no such refusal, and the pair is skipped.
        std::array<std::string_view, 3> texts;  // choose card 5 (or 2), type 3 (or 1), refresh
        bool out_of_range = false;
    };
    // The first two cases also pass a card or type that is out of range, yet expect the busy text,
    // so the busy test must come before the range test. The later cases use valid numbers to get
    // past it. Without a data folder, a refresh reports too few resources where the others ask for
    // the data.
    const std::vector<Case> cases = {
        {"not in the editor",
         [](FamilyFixture& f) { ASSERT_TRUE(f.shell->shell.back()); },
         {"Finish the current terrain operation before choosing another variation.",
          "Finish the terrain operation before changing its type.",
          "Finish the current terrain operation before refreshing variations."},
         true},
        {"an operation pending",
         [](FamilyFixture& f) { f.t().pending.kind = Kind::Saving; },
         {"Finish the current terrain operation before choosing another variation.",
          "Finish the terrain operation before changing its type.",
          "Finish the current terrain operation before refreshing variations."},
         true},
        {"out of range",
         [](FamilyFixture&) {},
         {"Choose one of the four outer terrain variations.", "Choose Random, Open or Cavern terrain.", ""},
         true},
        {"no family",
         [](FamilyFixture& f) { f.t().family.reset(); },
         {"Load the terrain choices first.", "Load terrain choices first.", "Load terrain choices first."}},
        {"another folder",
         [](FamilyFixture& f) { f.t().family->folder_path.reset(); },
         {"Reload terrain choices for the selected data folder.", "Reload choices for the selected data folder.",
          "Reload terrain choices for the selected data folder."}},
        {"no data folder",
         [](FamilyFixture& f) { f.shell->data_directory.reset(); },
         {"Choose original data first.", "Choose original data first.", std::string_view(kTooFewResourcesText)}},
    };
    for (const Case& c : cases) {
        for (std::size_t starter = 0; starter < 3; ++starter) {
            SCOPED_TRACE(fmt::format("{} / starter {}", c.name, starter));
            if (c.texts[starter].empty()) continue;
            // A fresh shell for each pair, so one starter cannot affect the next.
            FamilyFixture f;
            c.setup(f);
            // Taken after the setup, since one case removes the family.
            const std::optional<ChooserCards> before = f.t().family;
            std::string notice = "untouched";
            f.t().notice = notice;
            if (starter == 0) {
                choose_terrain_variation(f.jobs(), c.out_of_range ? 5 : 2);
                notice = f.t().notice;
            } else if (starter == 1) {
                // The type change hands its refusal back and leaves the notice alone, whereas the
                // other two starters write it to the notice.
                auto r = change_terrain_type(f.jobs(), f.ctx, c.out_of_range ? 3 : 1);
                ASSERT_FALSE(r);
                notice = r.error();
                EXPECT_EQ(f.t().notice, "untouched");
            } else {
                refresh_terrain_variations(f.jobs(), f.ctx);
                notice = f.t().notice;
            }
            EXPECT_EQ(notice, c.texts[starter]);
            // A refusal must come before any job starts or any random number is drawn.
            EXPECT_EQ(f.started(), 0u);
            EXPECT_EQ(f.t().random_state, 1u);
            EXPECT_FALSE(f.t().editor.operation);
            EXPECT_EQ(f.t().family.has_value(), before.has_value());
            // The case without a family has no shapes to compare.
            if (before) {
                EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));
            }
        }
    }
}

TEST(FamilyVariations, TheCentreGoesToTheSetupBeforeAnyClockRead) {
    FamilyFixture f;
    // A time before the epoch, which any path that reads the clock must refuse.
    f.clock = {-1};
    choose_terrain_variation(f.jobs(), 0);
    EXPECT_EQ(f.clock_reads, 0u);
    // Taken as a baseline, because choosing the centre may start work of its own; the refused
    // outer card must add nothing to it.
    const std::size_t preparing = f.started();
    EXPECT_NE(f.t().notice, "The frontend clock is outside the supported epoch. Previous terrain retained.");
    EXPECT_FALSE(f.t().pending.kind == Kind::Variations);

    choose_terrain_variation(f.jobs(), 2);  // an outer card reads the clock first
    EXPECT_EQ(f.t().notice, "The frontend clock is outside the supported epoch. Previous terrain retained.");
    EXPECT_EQ(f.started(), preparing);
}

// The chosen card renders with the draft theme and water; its replacement
// is drawn from a copy of the stream with the cavern flag as top border and
// no label; the family moves only when both results are in.
TEST(FamilyVariations, AnOuterCardBecomesTheCentreWithItsReplacement) {
    FamilyFixture f;
    // Differs from the cards' own theme, so the check below shows that the draft's theme is the
    // one used.
    f.t().draft.theme = "Data/LEVEL/B";
    choose_terrain_variation(f.jobs(), 2);
    ASSERT_EQ(f.t().pending.kind, Kind::Variations) << f.t().notice;
    EXPECT_EQ(f.t().notice, kVariationPreparingText);
    EXPECT_EQ(f.started(), 1u);
    // Refers into the pending operation, so it is read only before the results are handed in.
    const VariationRequest& request = *f.t().pending.variations;
    EXPECT_EQ(request.selected_draft.settings.theme, "Data/LEVEL/B");
    // The first clock word, which the recording pages store as the shape.
    EXPECT_EQ(request.replacement_draft.settings.shape, 1000u);
    EXPECT_EQ(request.replacement_draft.settings.border, 1u);
    // One redraw moves the stream from 1 to 2, but only in the request's copy.
    EXPECT_EQ(request.random_state, 2u);
    EXPECT_EQ(f.t().random_state, 1u);  // not before both are in
    EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));

    // Both results answer the same request, so the identity is read once, before the first is
    // delivered.
    const std::uint64_t id = f.identity();
    // The complete centre comes first and must not change the family by itself.
    f.finish(variation_result(id, true));
    EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));
    f.finish(variation_result(id, false));
    // Card 2 moves to the centre with its shape 12, the old centre 10 is gone, and the new card
    // 1000 takes the empty place.
    ASSERT_EQ(f.shapes(), (std::vector<std::uint32_t>{12, 11, 1000, 13, 14})) << f.t().notice;
    const ChooserCards& family = *f.t().family;
    EXPECT_EQ(family.cards[0].label, "label2");
    EXPECT_TRUE(family.cards[2].label.empty());
    // The family no longer matches the start library, so its link to the choices is dropped.
    EXPECT_FALSE(family.start_choices);
    EXPECT_EQ(f.t().random_state, 2u);
    EXPECT_TRUE(f.t().family_changed);
}

// Random draws the five cavern flags in card order 0, 4, 3, 2, 1; the
// silhouettes follow in order 1, 4, 0, 3, 2 and the complete centre comes
// last; only its result commits the cards and the stream.
TEST(FamilyTypeChange, RandomDrawsInCardOrderAndTheCentreRendersLast) {
    FamilyFixture f;
    // Asking for the kind the centre already has succeeds without a job or a new notice.
    EXPECT_TRUE(change_terrain_type(f.jobs(), f.ctx, 0));  // the centre is Random already
    EXPECT_EQ(f.started(), 0u);
    EXPECT_EQ(f.t().notice, TerrainPanel{}.notice);

    f.t().random_state = 12345;
    f.t().draft.water = "Data/Water/Y";
    // Moves the cards off Random, so that the same request now has work to do.
    for (ChooserCard& c : f.t().family->cards) c.draft.preference = 2;

    ASSERT_TRUE(change_terrain_type(f.jobs(), f.ctx, 0));
    // Repeats the draws by hand. An even upper half of the new state means a cavern: from 12345
    // the first step gives 2,644,521,496, whose upper half is 40,352, so card 0 becomes one.
    // Unsigned arithmetic wraps at 32 bits, as the stream requires.
    std::uint32_t state = 12345;
    std::array<bool, 5> expected{};
    for (std::size_t i : {0u, 4u, 3u, 2u, 1u}) {
        state = state * 214013u + 2531011u;
        expected[i] = (state >> 16 & 1u) == 0;
    }
    std::vector<std::uint8_t> visited;
    // All six results, five silhouettes and the centre, carry this one identity.
    const std::uint64_t id = f.identity();
    // Ends when the centre's own job has started; testing the kind first also ends it if the
    // operation is dropped, when there would be no refresh to read.
    while (f.t().pending.kind == Kind::FamilyRefresh && !f.t().pending.refresh->centre_started) {
        // Looked up again on every pass and not used after finish, which may change or end the
        // operation.
        const FamilyRefresh& r = *f.t().pending.refresh;
        visited.push_back(r.order[r.position]);
        EXPECT_EQ(f.t().family->cards[1].draft.preference, 2);  // unchanged while it runs
        EXPECT_EQ(f.t().random_state, 12345u);
        f.finish(variation_result(id, false));
    }
    EXPECT_EQ(visited, (std::vector<std::uint8_t>{1, 4, 0, 3, 2}));
    ASSERT_EQ(f.t().pending.kind, Kind::FamilyRefresh) << f.t().notice;
    // The landscape's border word is made to agree with the flag drawn for card 0.
    f.finish(variation_result(id, true, 160, 37'120, expected[0] ? 1 : 0));
    ASSERT_TRUE(f.t().pending.empty());
    ASSERT_TRUE(f.t().editor.current) << f.t().notice;
    // After the commit the panel holds the state reached by exactly five draws.
    EXPECT_EQ(f.t().random_state, state);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ChooserCard& c = f.t().family->cards[i];
        EXPECT_EQ(c.draft.preference, 0);
        EXPECT_EQ(c.draft.settings.cavern, expected[i]);
        EXPECT_EQ(c.draft.settings.border, expected[i] ? 1u : 0u);
        EXPECT_EQ(c.draft.settings.shape, 10 + i);  // seeds kept
        EXPECT_EQ(c.draft.settings.water, "Data/Water/Y");
        ASSERT_TRUE(c.texture);
        // The centre too shows its silhouette here, not the picture of its complete render.
        EXPECT_EQ(c.texture->size(), (ui::ImageSize{160, 58}));
    }
    EXPECT_TRUE(f.t().editor.current);
}

// A refresh redraws cards 1, 4, 3, 2 with the first to fourth clock words,
// then picks the theme and the water from the same stream; the centre and
// the stream stay until the last silhouette is in.
TEST(FamilyRefreshes, OuterCardsTakeTheClockWordsAndTheCommitTheNewResources) {
    FamilyFixture f;
    f.t().draft.theme = "Data/LEVEL/A";
    f.t().draft.water = "Data/Water/X";
    refresh_terrain_variations(f.jobs(), f.ctx);
    ASSERT_EQ(f.t().pending.kind, Kind::FamilyRefresh) << f.t().notice;
    // One clock read for each outer card and none for the centre.
    EXPECT_EQ(f.pages->words, (std::vector<std::uint32_t>{1000, 2000, 3000, 4000}));
    const FamilyRefresh& r = *f.t().pending.refresh;
    EXPECT_EQ(r.cards[1].draft.settings.shape, 1000u);
    EXPECT_EQ(r.cards[4].draft.settings.shape, 2000u);
    EXPECT_EQ(r.cards[3].draft.settings.shape, 3000u);
    EXPECT_EQ(r.cards[2].draft.settings.shape, 4000u);
    // The recording pages returned border 7; the refresh has replaced it from the cavern flag.
    EXPECT_EQ(r.cards[2].draft.settings.border, 1u);
    EXPECT_EQ(r.cards[0].draft.settings.shape, 10u);
    // With just two folders the current one is left out, so the other is the only possible pick,
    // for the water as well.
    EXPECT_EQ(r.theme, "Data/LEVEL/B");
    EXPECT_EQ(r.water, "Data/Water/Y");
    // Four redraws move the stream by one each from 1; the theme pick and then the water pick
    // follow. Swapping or skipping a step would give another final state.
    std::uint32_t state = 1 + 4;
    (void)pick_other_resource({"Data/LEVEL/A", "Data/LEVEL/B"}, "Data/LEVEL/A", state);
    (void)pick_other_resource({"Data/Water/X", "Data/Water/Y"}, "Data/Water/X", state);
    EXPECT_EQ(r.random_state, state);
    EXPECT_EQ(f.t().notice, kFamilyRefreshingText);

    const std::uint64_t id = f.identity();
    // The old shapes and theme are checked before each of the four results, so nothing may be
    // applied early.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));
        EXPECT_EQ(f.t().draft.theme, "Data/LEVEL/A");
        f.finish(variation_result(id, false));
    }
    EXPECT_TRUE(f.t().pending.empty());
    EXPECT_EQ(f.t().notice, kFamilyRefreshedText);
    // Listed by card number, while the words were dealt to cards 1, 4, 3, 2; hence 4000 at card 2
    // and 2000 at card 4.
    EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 1000, 4000, 3000, 2000}));
    // The new theme goes to the centre as well, although its shape is kept.
    for (const ChooserCard& c : f.t().family->cards) EXPECT_EQ(c.draft.settings.theme, "Data/LEVEL/B");
    EXPECT_EQ(f.t().draft.theme, "Data/LEVEL/B");
    EXPECT_EQ(f.t().draft.water, "Data/Water/Y");
    EXPECT_EQ(f.t().draft.shape, 10u);  // the centre's scalars without a document
    EXPECT_EQ(f.t().random_state, state);
    EXPECT_TRUE(f.t().family_changed);
}

// The first part has a single theme, then a single water; either is enough to refuse before
// anything is drawn.
TEST(FamilyRefreshes, FewerThanTwoFoldersAreRefusedAndHiddenThemesStayHidden) {
    for (auto [themes, waters] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"A"}, {"X", "Y"}}, {{"A", "B"}, {"X"}}}) {
        FamilyFixture f(themes, waters);
        refresh_terrain_variations(f.jobs(), f.ctx);
        EXPECT_EQ(f.t().notice, kTooFewResourcesText);
        EXPECT_EQ(f.started(), 0u);
        EXPECT_EQ(f.t().random_state, 1u);
    }
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // Names that begin with a hyphen are hidden themes, and here there are no others.
        FamilyFixture f({"-H", "-I"}, {"X", "Y"});
        f.t().show_hidden_themes = shown;
        // The default theme, which has no folder in this fixture.
        const std::string draft = f.t().draft.theme;
        refresh_terrain_variations(f.jobs(), f.ctx);
        ASSERT_EQ(f.t().pending.kind, Kind::FamilyRefresh) << f.t().notice;
        const std::string& theme = f.t().pending.refresh->theme;
        // The current theme is neither of the two, so either may be picked and only the common
        // start is checked.
        if (shown) {
            EXPECT_TRUE(theme.starts_with("Data/LEVEL/-")) << theme;
        } else {
            // With nothing visible to pick, the refresh still runs and keeps the draft's theme.
            EXPECT_EQ(theme, draft);
        }
    }
}

// Drawn cards need no silhouette: they are skipped, and a refresh whose
// outer cards are all drawn commits at once.
TEST(FamilyRefreshes, DrawnCardsAreSkippedAndAllDrawnCommitsAtOnce) {
    // Twelve times the silhouette's 160 x 58 on each side.
    auto drawing = std::make_shared<const terrain::MonoImage>(variation_blank(1920, 696));
    {
        FamilyFixture f;
        f.t().family->cards[1].draft.drawing = drawing;
        f.t().family->cards[4].draft.drawing = drawing;
        refresh_terrain_variations(f.jobs(), f.ctx);
        ASSERT_EQ(f.t().pending.kind, Kind::FamilyRefresh);
        // Cards 1 and 4 would come first; as both are drawn, the first card to be rendered is 3.
        EXPECT_EQ(f.t().pending.refresh->order[f.t().pending.refresh->position], 3);
    }
    FamilyFixture f;
    // The centre needs no drawing here, since a refresh makes no silhouette for it.
    for (std::size_t i = 1; i < 5; ++i) f.t().family->cards[i].draft.drawing = drawing;
    refresh_terrain_variations(f.jobs(), f.ctx);
    EXPECT_TRUE(f.t().pending.empty());  // no generation job waits
    EXPECT_EQ(f.t().notice, kFamilyRefreshedText);
    // Skipping the render does not skip the redraw: the settings still take the clock words, and
    // the drawing stays on the card.
    EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 1000, 4000, 3000, 2000}));
    EXPECT_TRUE(f.t().family->cards[1].draft.drawing);
    EXPECT_NE(f.t().random_state, 1u);
}

// A silhouette that cannot be shown ends the refresh with its reason; the
// family, drafts and stream stay.
TEST(FamilyRefreshes, AnUnshowableSilhouetteDropsTheRefresh) {
    struct Case {
        const char* name;
        bool complete;
        std::uint32_t width;
        std::size_t bytes;
        std::string_view text;
    };
    // Each case breaks one thing. The second is one byte short of 37,120; the third has the right
    // byte count for its size, 161 * 58 * 4 = 37,352, but is one pixel too wide.
    const std::vector<Case> cases = {
        {"complete instead", true, 160, 37'120, kVariationNotProduced},
        {"byte count", false, 160, 37'119, kThumbnailUnshowable},
        {"other size", false, 161, 161 * 58 * 4, kThumbnailUnshowable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyFixture f;
        refresh_terrain_variations(f.jobs(), f.ctx);
        // The first silhouette alone is enough to end the refresh; the other three are never
        // delivered.
        f.finish(variation_result(f.identity(), c.complete, c.width, c.bytes));
        EXPECT_EQ(f.t().notice, std::string(c.text) + " Previous terrain and variations retained.");
        EXPECT_TRUE(f.t().pending.empty());
        // The editor must be free again, or the next operation would be refused as busy.
        EXPECT_FALSE(f.t().editor.operation);
        EXPECT_EQ(f.shapes(), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));
        // The draws were made on the refresh's own copy of the stream, so dropping it leaves the
        // panel at 1.
        EXPECT_EQ(f.t().random_state, 1u);
        EXPECT_EQ(f.t().draft.theme, TerrainPanel::default_terrain_draft().theme);
    }
}

}  // namespace
}  // namespace kx::client::desktop
