/*
 * Runs build_output on fixed requests and Theme::validate on altered themes, and checks both the
 * results and which error is reported first. Many failing inputs carry two errors at once, so the
 * expected code shows which check comes earlier. Successful runs are read stage by stage: shape,
 * landscape, starting positions, compacted palette and the random states left behind. Each build
 * gets a JobContext of its own, so no cancellation state passes between builds.
 */
#include "kx/terrain/pipeline.hpp"

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "test_theme.hpp"

namespace kx::terrain {
namespace {

// The seeds are fixed so that runs can be compared, and 100 is the highest amount accepted. No
// drawing is set, so a test of kind 1 must add one itself.
GenerationRequest request_of(std::int32_t kind) {
    GenerationRequest r;
    r.theme = "Data/Level/Test";
    r.water = "Data/Water/Blue";
    r.kind = kind;
    r.shape_seed = 6;
    r.object_seed = 99;
    r.short_roughness = 40;
    r.long_roughness = 60;
    r.object_amount = 100;
    return r;
}

// Makes an all-clear drawing. Rows are whole bytes, so 1920 × 696 takes 240 × 696 = 167,040 bytes.
// The result of create is dereferenced unchecked, so w and h must form a valid image.
SharedMonoImage drawing(std::uint16_t w, std::uint16_t h) {
    return std::make_shared<const MonoImage>(
        *MonoImage::create(w, h, std::vector<std::uint8_t>(MonoImage::stride_of(w) * h, 0)));
}

TEST(BuildOutput, ChecksComeInOrder) {
    const Theme theme = test::small_theme();
    const PaletteTable palette = test::small_palette();
    Theme bad_theme = theme;
    // Grass 127 columns wide makes a theme unsupported. A case that passes this theme yet expects
    // another code proves that the other check runs first.
    bad_theme.grass = IndexedPlane::zeros(127, 12);
    struct Case {
        const char* what;
        GenerationRequest request;
        const Theme* theme;
        TerrainError expected;
    };
    std::vector<Case> cases;
    auto r = request_of(0);
    r.object_amount = 101;
    r.drawing = drawing(8, 8);
    cases.push_back({"percentage before drawing", r, &bad_theme, TerrainError::PercentageRange});
    r = request_of(0);
    r.drawing = drawing(1920, 696);
    cases.push_back({"landscape with a drawing", r, &bad_theme, TerrainError::DrawingRequired});
    r = request_of(1);
    cases.push_back({"drawing kind without one", r, &theme, TerrainError::DrawingRequired});
    r = request_of(1);
    r.drawing = drawing(1920, 695);
    cases.push_back({"theme before drawing size", r, &bad_theme, TerrainError::UnsupportedTheme});
    cases.push_back({"drawing size", r, &theme, TerrainError::DrawingRequired});
    // With no theme at all, the answer is still about the drawing: a preview refuses one even at
    // the full 1920 × 696.
    r = request_of(2);
    r.drawing = drawing(1920, 696);
    cases.push_back({"preview with a drawing", r, nullptr, TerrainError::DrawingRequired});
    for (const Case& c : cases) {
        JobContext job;
        auto out = build_output(c.request, c.theme, &palette, job);
        // Must be fatal: reading error() from a result that holds a value is undefined.
        ASSERT_FALSE(out) << c.what;
        EXPECT_EQ(out.error(), c.expected) << c.what;
    }
}

TEST(BuildOutput, PreviewsNeedNoThemeAndCarryOnlyTheShape) {
    for (std::int32_t kind : {2, 3, 4, 9}) {
        JobContext job;
        auto out = build_output(request_of(kind), nullptr, nullptr, job);
        ASSERT_TRUE(out) << kind;
        // Kind 4 is a twelfth of the full size each way: 1920 / 12 = 160 and 696 / 12 = 58. The
        // cell flags below stay 240 wide for every kind tried.
        const std::uint16_t w = kind == 4 ? 160 : 1920, h = kind == 4 ? 58 : 696;
        EXPECT_EQ(out->collision.width(), w);
        EXPECT_EQ(out->collision.height(), h);
        EXPECT_EQ(out->material, out->collision);
        EXPECT_EQ(out->cell_flags.width(), 240);
        EXPECT_TRUE(out->palette.empty());
        EXPECT_TRUE(out->starting_positions.empty());
        EXPECT_FALSE(out->landscape);
        EXPECT_FALSE(out->shape);
        // A preview places no objects, so the state after the shape is handed on unchanged through
        // both later fields.
        EXPECT_EQ(out->object_state, out->shape_state);
        EXPECT_EQ(out->object_state_after_objects, out->shape_state);
        EXPECT_EQ(out->kind, kind);
        EXPECT_FALSE(out->outline.empty());
    }
}

TEST(BuildOutput, CompleteLandscapeFromTheShape) {
    const Theme theme = test::small_theme();
    const PaletteTable palette = test::small_palette();
    JobContext job;
    auto out = build_output(request_of(0), &theme, &palette, job);
    ASSERT_TRUE(out) << terrain_error_text(out.error());
    // The landscape is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(out->landscape && out->shape);
    EXPECT_GE(out->starting_positions.size(), 18u);
    EXPECT_LE(out->starting_positions.size(), 32u);
    // Slots used by the shape: texture 5, grass 8, perhaps rim 9, bridge 7,
    // object 10; compaction renumbers them from 1 in that slot order.
    EXPECT_GE(out->palette.size(), 2u);
    // Slot 5 is the lowest slot in use and becomes index 1, stored as entry 0. Its colour starts
    // at byte 5 × 3 = 15, which small_palette fills with 105, 112, 119.
    EXPECT_EQ(out->palette[0], (Rgb{palette[15], palette[16], palette[17]}));
    // Index 0 has no palette entry and index n reads entry n - 1, so a pixel may equal the palette
    // size but not exceed it.
    for (std::uint8_t v : out->landscape->pixels) ASSERT_LE(v, out->palette.size());
    // One bit per 8 × 8 cell gives 240 / 8 = 30 bytes in each of 696 / 8 = 87 rows, and all 2,610
    // must be zero.
    EXPECT_EQ(std::count(out->cell_flags.bits().begin(), out->cell_flags.bits().end(), 0), 30 * 87);
    EXPECT_NE(out->object_state, request_of(0).object_seed);
    // Deterministic.
    JobContext again;
    auto twin = build_output(request_of(0), &theme, &palette, again);
    EXPECT_EQ(twin->landscape, out->landscape);
    EXPECT_EQ(twin->starting_positions, out->starting_positions);
}

TEST(BuildOutput, AllClearDrawingFindsNoLedgesAndCarvesCaves) {
    const Theme theme = test::small_theme();
    const PaletteTable palette = test::small_palette();
    auto r = request_of(1);
    r.drawing = drawing(1920, 696);
    r.drawing_cavern = 1;
    JobContext job;
    auto out = build_output(r, &theme, &palette, job);
    ASSERT_TRUE(out);
    // With no ledge to stand on, every position comes from a carved cave, and carving stops at 18.
    EXPECT_EQ(out->starting_positions.size(), 18u);
    EXPECT_EQ(out->cavern, 1);
    EXPECT_EQ(out->shape_state, 0x2283EC54u);
    EXPECT_TRUE(out->outline.empty());
    EXPECT_EQ(out->parameters, drawing_parameters());
    // The shape keeps the drawing as it was given; the caves do not show in it.
    EXPECT_EQ(out->shape->bits(), std::vector<std::uint8_t>(167'040, 0));
}

TEST(BuildOutput, CancelledFlagReturnsCodeZeroWithTheJobText) {
    const Theme theme = test::small_theme();
    const PaletteTable palette = test::small_palette();
    // The flag is raised before the build starts, and both a landscape and a preview must notice
    // it. The job supplies its own text for the code, different from terrain_error_text's.
    std::atomic<bool> flag{true};
    for (std::int32_t kind : {0, 4}) {
        JobContext job(&flag);
        auto out = build_output(request_of(kind), &theme, &palette, job);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), TerrainError::Cancelled);
        EXPECT_EQ(job.text_of(out.error()), "Loading cancelled. Previous resources retained.");
    }
}

}  // namespace
}  // namespace kx::terrain

namespace kx::terrain {
namespace {

// Each case spoils a fresh copy of the small theme. Where two things are wrong, the expected code
// belongs to the check that must come first.
TEST(ThemeValidate, FirstFailingCheckDecides) {
    struct Case {
        const char* what;
        std::function<void(Theme&)> change;
        TerrainError expected;
    };
    const auto bad_object = [](Theme& t) { t.objects[0].side = 4; };
    const Case cases[] = {
        {"65 objects, before images",
         [](Theme& t) {
             // The empty soil image alone would give InvalidImage, so UnsupportedTheme shows that
             // objects are counted before images are examined.
             t.objects.resize(65, t.objects[0]);
             t.soil.width = 0;
         },
         TerrainError::UnsupportedTheme},
        {"image before texture",
         [](Theme& t) {
             // The soil now has 63 bytes for its 8 × 8 pixels, while the 255-row texture would be
             // unsupported.
             t.soil.pixels.pop_back();
             t.land_texture = test::filled(256, 255, 5);
         },
         TerrainError::InvalidImage},
        {"object image", [](Theme& t) { t.objects[0].image.height = 0; }, TerrainError::InvalidImage},
        {"texture before settings",
         [&](Theme& t) {
             t.grass = test::filled(127, 4, 8);
             bad_object(t);
         },
         TerrainError::UnsupportedTheme},
        {"side", bad_object, TerrainError::ObjectSettings},
        {"negative weight", [](Theme& t) { t.objects[0].weight = -1; }, TerrainError::ObjectSettings},
        {"weight sum",
         [](Theme& t) {
             t.objects.resize(3, t.objects[0]);
             // Each weight passes as a positive 32-bit value, but three add up to 3,000,000,000,
             // above the signed 32-bit maximum of 2,147,483,647. The sum needs a wider type.
             for (auto& o : t.objects) o.weight = 1'000'000'000;
         },
         TerrainError::ObjectSettings},
        {"wide object", [](Theme& t) { t.objects[0].image = test::filled(1913, 1, 1); }, TerrainError::ObjectSettings},
        {"total bytes",
         [](Theme& t) {
             // Count and width are each one below the refused 65 and 1913, so neither explains the
             // error. The objects alone hold 64 × 1912 × 137 = 16,764,416 bytes.
             t.objects.assign(64, Object{test::filled(1912, 137, 1), 1, 0, false, false, false, 0});
         },
         TerrainError::UnsupportedTheme},
    };
    // The unchanged theme must pass, or the failures below would say nothing about their changes.
    EXPECT_TRUE(test::small_theme().validate());
    for (const Case& c : cases) {
        Theme theme = test::small_theme();
        c.change(theme);
        const auto v = theme.validate();
        ASSERT_FALSE(v) << c.what;
        EXPECT_EQ(v.error(), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace kx::terrain
