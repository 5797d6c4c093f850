// Fuzz target: a host's terrain recipe read from the front of the input. A
// recipe is read whole or refused with one of its two sentences; an accepted
// one consumed no more than the input and its names passed the settings'
// check.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/network_lobby/terrain.hpp"

namespace lobby = kx::client::network_lobby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lobby::SetupReader reader(std::span<const std::uint8_t>(data, size));
    auto recipe = lobby::TerrainRecipe::decode(reader);
    if (!recipe) {
        KX_CHECK(
            recipe.error().starts_with(lobby::kMalformedSetup) || recipe.error().starts_with(lobby::kMalformedTerrain),
            "a refused recipe names the Setup or the terrain");
        return 0;
    }
    KX_CHECK(reader.position() <= size, "the recipe stays inside its input");
    KX_CHECK(recipe->settings.validate().has_value(), "an accepted recipe's settings are valid");
    KX_CHECK(recipe->drawing.empty() || recipe->drawing.size() == lobby::kRecipeDrawingBytes,
             "a drawing is whole or absent");
    return 0;
}
