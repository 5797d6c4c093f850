// Seeds of the network lobby's targets. The terrain recipe: a recipe without
// a drawing, one with a drawing, and one whose percentage is out of range.
#include <filesystem>
#include <string_view>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/client/network_lobby/terrain.hpp"
#include "kx/testkit/seed_corpus.hpp"

namespace lobby = kx::client::network_lobby;

namespace {

std::vector<std::uint8_t> recipe(std::uint8_t amount, bool drawn) {
    std::vector<std::uint8_t> out;
    kx::base::put_u32le(out, 1);
    kx::base::put_u32le(out, 0x2468ACE0u);
    kx::base::put_u8(out, 0);
    kx::base::put_u32le(out, 77);
    kx::base::put_u8(out, amount);
    kx::base::put_u8(out, 50);
    kx::base::put_u8(out, 60);
    kx::base::put_u32le(out, 0);
    for (const std::string_view name : {std::string_view("Data/Level/Forest"), std::string_view("Data/Water/Blue")}) {
        kx::base::put_u8(out, static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    out.insert(out.end(), lobby::kRecipeIdentityBytes, 0x11);
    kx::base::put_u8(out, drawn ? 1 : 0);
    if (drawn) out.insert(out.end(), lobby::kRecipeDrawingBytes, 0x0F);
    return out;
}

void write_terrain_recipe_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "terrain-recipe";
    kx::testkit::write_seed(dir, "plain.bin", recipe(40, false));
    kx::testkit::write_seed(dir, "drawn.bin", recipe(40, true));
    kx::testkit::write_seed(dir, "amount-101.bin", recipe(101, false));
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    write_terrain_recipe_seeds(*corpus);
    return 0;
}
