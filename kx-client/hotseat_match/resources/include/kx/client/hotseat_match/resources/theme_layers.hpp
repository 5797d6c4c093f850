// The theme's scene records a match draws its sky, water and debris from,
// read from the landscape's "Level.dir" and "Water.dir": the gradient and
// fill images, the background and water layer sprites, the debris sprite,
// the optional bubbles, and what the world presentation builds from them
// (the scene palette and the palette prefix). The records are shared and
// never change after the read; a failure is one text that the match keeps
// in their place.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/resources/archive_cache.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/theme_sprite.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kThemeArchiveMaxBytes = 4'194'304;
inline constexpr std::size_t kThemeArchiveMaxEntries = 4096;

// What the world presentation builds from a theme; it derives its own
// records from these and implements `ThemeScenePresentation`.
struct ScenePalette {
    virtual ~ScenePalette() = default;
};
struct PalettePrefix {
    virtual ~PalettePrefix() = default;
};

struct BubbleSprite;

// The presentation's builders the theme read calls. The palette prefix gets
// the graphics archive, the theme's level and water archives and the bubbles.
class ThemeScenePresentation {
public:
    virtual ~ThemeScenePresentation() = default;
    [[nodiscard]] virtual std::expected<std::shared_ptr<const ScenePalette>, std::string> build_scene_palette(
        const formats::ImageRecord& gradient, const formats::ImageRecord& fill) const = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<const PalettePrefix>, std::string> prepare_palette_prefix(
        const formats::Directory& sprites, const formats::Directory& level, const formats::Directory& water,
        std::span<const BubbleSprite> bubbles) const = 0;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A water bubble: its profile (4 as an ordinary theme sprite, else 0) and bytes.
struct BubbleSprite {
    std::uint32_t id = 0;
    formats::SpriteProfile profile = formats::SpriteProfile::Packed80;
    SharedBytes bytes;
};
[[nodiscard]] std::expected<BubbleSprite, std::string> parse_bubble_sprite(std::uint32_t id,
                                                                           std::span<const std::uint8_t> bytes);

struct DebrisSprite {
    formats::SpriteProfile profile = formats::SpriteProfile::Packed80;  // 0, or 3 as an ordinary theme sprite
    std::uint16_t frame_count = 0;
};

// The parsed parts borrow from the shared member bytes kept beside them.
struct ThemeSceneRecords {
    SharedBytes gradient_bytes, back_bytes, debris_bytes, layer_bytes, fill_bytes;
    formats::ImageRecord gradient, fill;
    formats::PlainThemeSprite back, layer;
    DebrisSprite debris;
    std::vector<BubbleSprite> bubbles;  // in id order, those the water archive holds
    std::shared_ptr<const ScenePalette> scene_palette;
    std::variant<std::shared_ptr<const PalettePrefix>, std::string> palette_prefix;
    base::Sha256Digest level_digest{}, water_digest{};
};

// One theme archive's bytes, bounded and checked against the path asked for.
[[nodiscard]] std::expected<assets::AssetBytes, std::string> read_theme_archive(const assets::AssetSource& reads,
                                                                                const assets::AssetPath& path);

[[nodiscard]] std::expected<std::shared_ptr<const ThemeSceneRecords>, std::string> read_theme_layers(
    const assets::AssetSource& reads, PreparationArchiveCache& cache, const formats::Directory& sprites,
    const std::pair<assets::AssetPath, assets::AssetPath>& paths, const ThemeScenePresentation& presentation);

}  // namespace kx::client::hotseat_match::resources
