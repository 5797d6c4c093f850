// Seeds of the terrain recipe target: a recipe without a drawing, one with a
// drawing, and one whose percentage is out of range.
#include <string_view>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/client/setup/terrain_recipe.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

namespace {

std::vector<std::uint8_t> recipe(std::uint8_t amount, bool drawn) {
    std::vector<std::uint8_t> out;
    base::put_u32le(out, 1);
    base::put_u32le(out, 0x2468ACE0u);
    base::put_u8(out, 0);
    base::put_u32le(out, 77);
    base::put_u8(out, amount);
    base::put_u8(out, 50);
    base::put_u8(out, 60);
    base::put_u32le(out, 0);
    for (const std::string_view name : {std::string_view("Data/Level/Forest"), std::string_view("Data/Water/Blue")}) {
        base::put_u8(out, static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    out.insert(out.end(), setup::kRecipeIdentityBytes, 0x11);
    base::put_u8(out, drawn ? 1 : 0);
    if (drawn) out.insert(out.end(), setup::kRecipeDrawingBytes, 0x0F);
    return out;
}

}  // namespace

void write_terrain_recipe_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "terrain-recipe";
    testkit::write_seed(dir, "plain.bin", recipe(40, false));
    testkit::write_seed(dir, "drawn.bin", recipe(40, true));
    testkit::write_seed(dir, "amount-101.bin", recipe(101, false));
}

}  // namespace kx::client::fuzz_seeds
