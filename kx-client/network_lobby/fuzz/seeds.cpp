// Seeds of the network lobby's targets. The terrain recipe: a recipe without
// a drawing, one with a drawing, and one whose percentage is out of range.
// The Setup: one naming a data-folder landscape with every blob, one with
// the editor's terrain and its drawn recipe, and one with a trailing byte.
#include <filesystem>
#include <string_view>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_lobby/terrain.hpp"
#include "kx/testkit/seed_corpus.hpp"

namespace lobby = kx::client::network_lobby;

namespace {

// Puts the fields down byte by byte instead of through TerrainRecipe::encode, so no check stands
// in the way of an out-of-range `amount`. With these two names a plain recipe is 87 bytes: 20 of
// fixed fields, 18 and 16 for the names with their length bytes, 32 of identity and the drawing
// flag.
std::vector<std::uint8_t> recipe(std::uint8_t amount, bool drawn) {
    std::vector<std::uint8_t> out;
    // The generator revision, equal to kRecipeRevision.
    kx::base::put_u32le(out, 1);
    kx::base::put_u32le(out, 0x2468ACE0u);
    kx::base::put_u8(out, 0);
    kx::base::put_u32le(out, 77);
    kx::base::put_u8(out, amount);
    kx::base::put_u8(out, 50);
    kx::base::put_u8(out, 60);
    kx::base::put_u32le(out, 0);
    for (const std::string_view name : {std::string_view("Data/Level/Forest"), std::string_view("Data/Water/Blue")}) {
        // One byte holds the length, so a name put here must stay within 255 bytes.
        kx::base::put_u8(out, static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    out.insert(out.end(), lobby::kRecipeIdentityBytes, 0x11);
    kx::base::put_u8(out, drawn ? 1 : 0);
    // A set flag promises the whole drawing, 1920 * 696 / 8 = 167040 bytes; a plain recipe ends at
    // its flag.
    if (drawn) out.insert(out.end(), lobby::kRecipeDrawingBytes, 0x0F);
    return out;
}

void write_terrain_recipe_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "terrain-recipe";
    kx::testkit::write_seed(dir, "plain.bin", recipe(40, false));
    kx::testkit::write_seed(dir, "drawn.bin", recipe(40, true));
    kx::testkit::write_seed(dir, "amount-101.bin", recipe(101, false));
}

void write_network_setup_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "network-setup";
    lobby::NetworkSetup plain;
    plain.landscape.path = "Data/land.dat";
    plain.landscape.digest.fill(0x11);
    plain.sprite_archive.path = "Data/Gfx/Gfx.dir";
    plain.sprite_archive.digest.fill(0x22);
    // Two records of 412 bytes, 824 in all, which slots 0 and 1 below select; a pool cut short
    // would not hold whole records.
    plain.team_pool = std::vector<std::uint8_t>(2 * lobby::kTeamRecordBytes, 0x41);
    plain.option_scheme = std::vector<std::uint8_t>{'O', 'P', 'T', 'F', 'I', 'L', 'E', 0};
    plain.weapon_scheme = std::vector<std::uint8_t>(64, 3);
    plain.game_choices = std::vector<std::uint8_t>(32, 4);
    plain.team_slots = {0, 1, lobby::kEmptySlot, lobby::kEmptySlot, lobby::kEmptySlot, lobby::kEmptySlot};
    plain.seed = 20261217;
    plain.seed_entered = true;
    plain.options.revivo_per_team = {4, 4, 0, 0, 0, 0};
    // A Setup that fails to encode makes value() throw, which ends the program with the terrain
    // seeds already written.
    const auto plain_bytes = plain.encode().value();
    kx::testkit::write_seed(dir, "data-folder.bin", plain_bytes);
    // The fuzz target compares the re-encoded bytes with the whole input, so a decoder that
    // ignored this extra byte would fail its check.
    auto trailing = plain_bytes;
    trailing.push_back(0);
    kx::testkit::write_seed(dir, "trailing.bin", trailing);

    lobby::NetworkSetup editor = plain;
    // The editor's path and a recipe belong together, so both are set on this copy; the other
    // blobs, the slots and the seed stay those of `plain`.
    editor.landscape.path = std::string(lobby::kEditorTerrainPath);
    lobby::TerrainRecipe recipe;
    recipe.settings.theme = "Data/LEVEL/ART";
    recipe.settings.water = "Data/Water/Blue";
    recipe.settings.object_amount = 60;
    // Goes with the drawing assigned next, which must be exactly kRecipeDrawingBytes long.
    recipe.settings.drawing_mode = true;
    recipe.drawing.assign(lobby::kRecipeDrawingBytes, 0x0F);
    editor.terrain_recipe = recipe;
    kx::testkit::write_seed(dir, "editor-terrain.bin", editor.encode().value());
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    // Without a corpus root nothing is written, and the exit code 2 tells the caller so.
    if (!corpus) return 2;
    write_terrain_recipe_seeds(*corpus);
    write_network_setup_seeds(*corpus);
    return 0;
}
