// The terrain's device palette: its own colours, each classed by the scene
// palette group 3 slot its retained source colour maps to.
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"

#include <array>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

constexpr std::uint32_t kTerrainGroup = 3;

// The terrain's colour table as RGBA, index 0 clear.
std::vector<std::uint8_t> table_rgba(std::span<const std::uint8_t> colors) {
    // Reads colors[0] to colors[767], so the caller must have checked for 768 bytes first. Index 0
    // keeps its RGB and is cleared by alpha alone.
    std::vector<std::uint8_t> rgba(256 * 4);
    for (std::size_t v = 0; v < 256; ++v) {
        for (std::size_t c = 0; c < 3; ++c) rgba[4 * v + c] = colors[3 * v + c];
        rgba[4 * v + 3] = v == 0 ? 0 : 255;
    }
    return rgba;
}

}  // namespace

// Maps the indices that occur in the plane, and leaves 0 for the others. The first index that
// cannot be mapped fails the whole terrain; owner only names the source in the messages.
std::expected<std::array<std::uint8_t, 256>, std::string> terrain_group_slots(const IndexedTerrain& terrain,
                                                                              const PaletteSidecar& sidecar,
                                                                              std::string_view owner) {
    if (!terrain.retained) return fail("Normal terrain has no retained source palette.");
    // Marking the used indices first lets an index that no pixel holds go without a retained
    // colour.
    std::array<bool, 256> used{};
    for (std::uint8_t v : terrain.plane) used[v] = true;
    std::array<std::uint8_t, 256> slots{};
    // Starts at 1: index 0 is the clear one and keeps slot 0 even when the plane uses it.
    for (unsigned v = 1; v < 256; ++v) {
        if (!used[v]) continue;
        const auto& source = terrain.retained->slots()[v];
        if (!source.used) return fail(fmt::format("{} private slot{} has no retained source colour.", owner, v));
        const std::array<std::uint8_t, 3> rgb{static_cast<std::uint8_t>(source.color.red),
                                              static_cast<std::uint8_t>(source.color.green),
                                              static_cast<std::uint8_t>(source.color.blue)};
        // One colour goes in per call, so the answer is element 0 and a failure can name the exact
        // index and RGB.
        auto slot = environment::apply_palette_transform(sidecar, kTerrainGroup, rgb);
        if (!slot)
            return fail(fmt::format("{} private slot{}, native group3, RGB[{}, {}, {}]: {}", owner, v, rgb[0], rgb[1],
                                    rgb[2], slot.error()));
        // Slot 0 already stands for clear and unused entries, so a live colour that landed there
        // could not be told from them.
        if ((*slot)[0] == 0) return fail("A live terrain pixel has no registered group3 colour.");
        slots[v] = (*slot)[0];
    }
    return slots;
}

// An empty optional means there is nothing to prepare: no indexed terrain, or a loaded theme that
// offers no sidecar. An error means the inputs were there but failed a check.
std::expected<std::optional<TerrainPalette>, std::string> prepare_terrain_palette(const IndexedTerrain* terrain,
                                                                                  bool theme_loaded,
                                                                                  const PaletteSidecar* sidecar) {
    if (!terrain || (theme_loaded && !sidecar)) return std::nullopt;
    // 768 is 256 colours of three bytes. This has to precede table_rgba, which indexes the table
    // without a bound of its own.
    if (terrain->row_width != kTerrainRowWidth || terrain->plane.size() != kTerrainPlaneBytes ||
        terrain->colors.size() != 768)
        return fail("Normal terrain requires its checked indexed extent.");

    const std::vector<std::uint8_t> rgba = table_rgba(terrain->colors);
    // Without a loaded theme the classes all stay 0, and the palette still carries the terrain's
    // colours.
    std::array<std::uint8_t, 256> classes{};
    if (theme_loaded) {
        auto slots = terrain_group_slots(*terrain, *sidecar, "Terrain");
        if (!slots) return std::unexpected(std::move(slots.error()));
        // Slots and table are passed as if they were 256 pixels, one for each index, so the class
        // at position v belongs to terrain index v.
        auto classified = environment::classify_palette_pixels(*slots, rgba, 256);
        if (!classified) return std::unexpected(std::move(classified.error()));
        std::ranges::copy(*classified, classes.begin());
    }
    auto palette = std::make_shared<std::vector<environment::PaletteEntry>>(256);
    for (std::size_t v = 0; v < 256; ++v)
        (*palette)[v] = {classes[v], rgba[4 * v], rgba[4 * v + 1], rgba[4 * v + 2], rgba[4 * v + 3]};

    // The image keeps the plane's indices; colours and classes are found only through the palette
    // returned beside it.
    auto image = ui::IndexedPixels::from_full_u8_palette(kTerrainRowWidth, kTerrainRows, terrain->plane);
    if (!image) return fail(std::string(ui::to_string(image.error())));
    return TerrainPalette{std::move(*image), std::move(palette)};
}

// Gathers the inputs from the prepared resources. Without an indexed plane it still goes through
// the other overload, which answers a null terrain with an empty optional.
std::expected<std::optional<TerrainPalette>, std::string> prepare_terrain_palette(
    const resources::PreparedMatchResources& resources) {
    const resources::ThemeScene* theme = resources.theme_scene.get();
    // Only the records alternative counts as loaded. A theme that holds failure text leaves this
    // false, so the terrain is still prepared, with class 0 throughout.
    const bool loaded = theme && std::holds_alternative<std::shared_ptr<const resources::ThemeSceneRecords>>(*theme);
    const PaletteSidecar* sidecar = theme ? palette_sidecar(*theme) : nullptr;
    if (!resources.indexed_plane) return prepare_terrain_palette(nullptr, loaded, sidecar);
    // The palette pointer leads into resources, which must therefore outlive this local terrain.
    const IndexedTerrain terrain{*resources.indexed_plane, resources.terrain.width, resources.color_table,
                                 resources.terrain_palette ? &*resources.terrain_palette : nullptr};
    return prepare_terrain_palette(&terrain, loaded, sidecar);
}

// Builds one message from whatever is known: the general sentence first, then the absent image,
// then either the scene failure or the palette prefix failure.
std::string terrain_palette_missing_text(const std::optional<TerrainPalette>& state,
                                         const resources::ThemeScene& theme) {
    std::string text = "Normal terrain has no checked device palette identity.";
    if (!state || !state->image) text += " The indexed terrain plane was not prepared.";
    // The records are looked at only when the variant holds no failure text, and a null records
    // pointer adds nothing to the message.
    if (const auto* failure = std::get_if<std::string>(&theme)) {
        text += " Environment scene art preparation failed: " + *failure;
    } else if (const auto& records = std::get<0>(theme); records) {
        if (const auto* prefix = std::get_if<std::string>(&records->palette_prefix))
            text += " Device palette prefix preparation failed: " + *prefix;
    }
    return text;
}

}  // namespace kx::client::hotseat_match::presentation
