// Seeds of the setup's targets. The terrain recipe: a recipe without a
// drawing, one with a drawing, and one whose percentage is out of range. The
// match seed file: two well-formed files and two the reader refuses (another
// version, a byte too many).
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

void write_match_seed_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "match-seed";
    const auto file = [](std::uint8_t version, std::uint32_t next) {
        std::vector<std::uint8_t> out{'K', 'X', 'S', 'E', 'E', 'D', version, 0};
        base::put_u32le(out, next);
        return out;
    };
    testkit::write_seed(dir, "zero.bin", file(1, 0));
    testkit::write_seed(dir, "high.bin", file(1, 0xFEDCBA98u));
    testkit::write_seed(dir, "version-2.bin", file(2, 12345));
    auto longer = file(1, 12345);
    longer.push_back(0);
    testkit::write_seed(dir, "thirteen.bin", longer);
}

}  // namespace kx::client::fuzz_seeds
