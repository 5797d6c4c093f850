// The editor's terrain shared as a recipe: made from the applied document on
// the host, rebuilt from the local theme on every machine behind the
// one-entry cache, and each way a rebuild is refused.
#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/network_lobby/terrain.hpp"

#include "lobby_fixture.hpp"

namespace kx::client::network_lobby {
namespace {

using testing::SampleFolder;

// Takes the identity from the sample theme archive, so the recipe matches a fresh folder until a
// test alters one or the other. The revision keeps its default.
TerrainRecipe recipe_of(const terrain_editor::TerrainSettings& settings) {
    TerrainRecipe r;
    r.settings = settings;
    r.theme_identity = base::Sha256::digest(SampleFolder().bytes(testing::kThemeArchive));
    return r;
}

TEST(TerrainRecipeHost, SharesTheAppliedTerrainAndTheJoinerRebuildsItsVeryBytes) {
    const terrain_editor::TerrainDocument& document = testing::applied_document();
    // Two empty landscapes would compare equal and make the test pass without proving anything.
    ASSERT_FALSE(document.landscape->empty());
    const SampleFolder host;
    auto made = TerrainRecipe::for_document(host, document);
    ASSERT_TRUE(made) << made.error();
    const auto& [recipe, asset] = *made;
    EXPECT_EQ(recipe.revision, 1u);
    EXPECT_EQ(recipe.settings, document.settings);
    EXPECT_TRUE(recipe.drawing.empty());
    EXPECT_EQ(recipe.theme_identity, base::Sha256::digest(host.bytes(testing::kThemeArchive)));
    EXPECT_EQ(asset.path, "UserTerrain/Selected.lnd");
    EXPECT_EQ(asset.digest, base::Sha256::digest(*document.landscape));

    // The recipe travels; the joiner's own copy of the theme gives the bytes.
    std::vector<std::uint8_t> bytes;
    recipe.encode(bytes);
    SetupReader reader(bytes);
    auto received = TerrainRecipe::decode(reader);
    ASSERT_TRUE(received) << received.error();
    // Nothing may be left over: decoding has to consume exactly what encoding wrote, because
    // further data may stand around a recipe in a stream.
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(*received, recipe);
    const SampleFolder joiner;
    // The asset made by the host is handed over with the recipe, so the joiner's result is held
    // against the host's digest before the bytes are compared here.
    auto rebuilt = received->rebuild_checked(joiner, asset);
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_EQ(**rebuilt, *document.landscape);
}

TEST(TerrainRecipeHost, RefusesALandscapeImportedFinished) {
    // The landscape of other settings than the document claims cannot be
    // made again from them.
    const terrain_editor::TerrainDocument& generated = testing::applied_document();
    // The bytes were generated from other settings than 77, so a recipe with these settings would
    // give every joiner a different terrain.
    auto imported = terrain_editor::TerrainDocument::from_landscape(generated.landscape, testing::editor_settings(77));
    ASSERT_TRUE(imported) << imported.error();
    auto made = TerrainRecipe::for_document(SampleFolder(), *imported);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), kImportedLandscapeText);

    terrain_editor::TerrainDocument refused = generated;
    // One above the highest amount allowed, so the settings are refused with the message about
    // their range and not as an import.
    refused.settings.object_amount = 101;
    auto invalid = TerrainRecipe::for_document(SampleFolder(), refused);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), "Terrain amount and roughness must be between 0 and 100.");
}

TEST(TerrainRecipeRebuild, RefusesAnotherRevisionOrThemeBeforeGenerating) {
    SampleFolder folder;
    TerrainRecipe other_revision = recipe_of(testing::editor_settings());
    other_revision.revision = 2;
    auto refused = other_revision.rebuild(folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The host's terrain generator (revision 2) differs from this game's (1).");
    // The folder recorded no request, so the revision is compared before any file is read.
    EXPECT_TRUE(folder.asked.empty());

    TerrainRecipe differing = recipe_of(testing::editor_settings());
    // One changed bit in the identity stands for a host with another theme archive; the local
    // files are unchanged.
    differing.theme_identity[0] ^= 1;
    auto different = differing.rebuild(folder);
    ASSERT_FALSE(different);
    EXPECT_EQ(different.error(),
              "Your terrain theme Data/LEVEL/ART differs from the host's. Both players need the same game data; "
              "original files are never transferred.");

    folder.erase(testing::kThemeArchive);
    auto missing = recipe_of(testing::editor_settings()).rebuild(folder);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("The host's terrain theme is missing here: ")) << missing.error();
    // A longer message than the introduction means that the reason of the failed read was added.
    EXPECT_GT(missing.error().size(), std::string_view("The host's terrain theme is missing here: ").size());
}

TEST(TerrainRecipeRebuild, GeneratesOnceForTheSameRecipeAndReplacesTheEntryForAnother) {
    const TerrainRecipe first = recipe_of(testing::editor_settings(1001));
    const TerrainRecipe second = recipe_of(testing::editor_settings(1002));
    SampleFolder folder;
    // Each rebuild reads the theme archive for its identity; a generation
    // reads it once more.
    auto one = first.rebuild(folder);
    ASSERT_TRUE(one) << one.error();
    // One read for the identity and one for the generation. The second rebuild adds only the
    // identity read and brings the count to 3.
    EXPECT_EQ(folder.reads_of(testing::kThemeArchive), 2u);
    auto again = first.rebuild(folder);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(folder.reads_of(testing::kThemeArchive), 3u);
    // The same pointer, not merely equal bytes: the cached landscape is shared.
    EXPECT_EQ(again->get(), one->get());

    auto other = second.rebuild(folder);
    ASSERT_TRUE(other) << other.error();
    // Another recipe costs two reads again, 3 + 2 = 5, and takes the only cache entry. Going back
    // to the first recipe therefore generates once more and ends at 7.
    EXPECT_EQ(folder.reads_of(testing::kThemeArchive), 5u);
    EXPECT_NE(**other, **one);
    auto back = first.rebuild(folder);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(folder.reads_of(testing::kThemeArchive), 7u);
    // The first result is still held, so its address cannot have been given to the new one.
    // Different pointers with equal bytes mean a true second generation with the same outcome.
    EXPECT_NE(back->get(), one->get());
    EXPECT_EQ(**back, **one);
}

TEST(TerrainRecipeRebuild, RefusesBytesOtherThanTheSetupAnnounces) {
    const TerrainRecipe recipe = recipe_of(testing::editor_settings(1001));
    auto rebuilt = recipe.rebuild(SampleFolder());
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    // The digest is taken from a real rebuild, so the unaltered announcement is accepted and each
    // refusal below is due to its one change.
    const SetupAsset host{std::string(kEditorTerrainPath), base::Sha256::digest(**rebuilt)};
    EXPECT_TRUE(recipe.rebuild_checked(SampleFolder(), host));

    SetupAsset other_bytes = host;
    other_bytes.digest[31] ^= 0x80;
    SetupAsset other_path = host;
    // The digest is right here, yet a path other than the editor's is refused too, with the same
    // text.
    other_path.path = "Data/land.dat";
    for (const SetupAsset& announced : {other_bytes, other_path}) {
        auto checked = recipe.rebuild_checked(SampleFolder(), announced);
        ASSERT_FALSE(checked) << announced.path;
        EXPECT_EQ(checked.error(), kRebuiltDifferentlyText);
    }
}

TEST(TerrainRecipeRebuild, RebuildsADrawingAsTheEditorGeneratesIt) {
    // A drawn outline: the left half land. The editor hands the drawing and
    // its border word to the generator; the recipe carries the bits.
    terrain::MonoImage drawing =
        terrain::MonoImage::create(1920, 696, std::vector<std::uint8_t>(kRecipeDrawingBytes)).value();
    // Sets the pixels of columns 0 to 959 from row 300 down to the last row; everything else stays
    // clear.
    for (std::int32_t y = 300; y < 696; ++y)
        for (std::int32_t x = 0; x < 960; ++x) drawing.set_pixel(x, y, true);
    // This request is written out by hand as the reference. It must describe the same terrain as
    // the recipe below, so a value changed on one side has to change on the other.
    terrain::GenerationRequest editor;
    editor.theme = std::string(testing::kTheme);
    editor.water = std::string(testing::kWater);
    editor.kind = terrain::kKindDrawing;
    editor.drawing = std::make_shared<const terrain::MonoImage>(drawing);
    editor.drawing_cavern = 1;
    editor.shape_seed = 7;
    editor.short_roughness = 35;
    editor.long_roughness = 65;
    editor.object_seed = 99;
    editor.object_amount = 30;
    auto expected = terrain_generation::generate_landscape(SampleFolder(), editor);
    ASSERT_TRUE(expected) << expected.error();

    // The 99 matches the object seed above. Theme, water and the two roughness values are not set
    // again here, so they have to come out of the shared editor settings equal to those of the
    // request.
    TerrainRecipe recipe = recipe_of(testing::editor_settings(99));
    recipe.settings.object_amount = 30;
    recipe.settings.shape = 7;
    recipe.settings.cavern = true;
    // Corresponds to the drawing_cavern of 1 in the request.
    recipe.settings.border = 1;
    recipe.settings.drawing_mode = true;
    // Only the raw bits go into the recipe; the size of the image is not sent along, so the
    // rebuild has to supply it.
    recipe.drawing = drawing.bits();
    auto rebuilt = recipe.rebuild(SampleFolder());
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_EQ(**rebuilt, *expected->lnd);
}

}  // namespace
}  // namespace kx::client::network_lobby
