// Keeping the palette image of the selected scene pixels in step with the
// target size and the registered device palette groups, for the world
// presentation and the frontend's scene views. The palette groups and the
// palette image are the presentation's; it reaches its builders through
// `ScenePixelsPresentation`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace kx::client::hotseat_match::resources {

struct PaletteGroups {
    virtual ~PaletteGroups() = default;
};
struct PaletteImage {
    virtual ~PaletteImage() = default;
};

class ScenePixelsPresentation {
public:
    virtual ~ScenePixelsPresentation() = default;
    [[nodiscard]] virtual std::expected<void, std::string> check_palette_group_pixels(
        const PaletteGroups& groups) const = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<const PaletteImage>, std::string> palette_image(
        const PaletteGroups& groups) const = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<const PaletteImage>, std::string> fit_palette_image(
        const std::shared_ptr<const PaletteImage>& image, std::uint32_t width, std::uint32_t height) const = 0;
};

using PaletteGroupIdentity = std::array<std::uint32_t, 3>;

struct ScenePixels {
    PaletteGroupIdentity identity{};
    std::shared_ptr<const PaletteImage> pixels;  // built from the groups
    std::shared_ptr<const PaletteImage> image;   // fitted to the size
    std::uint32_t width = 0, height = 0;
};

// The outcomes: a new state, the empty state, or no change.
struct ScenePixelsCleared {};
struct ScenePixelsUnchanged {};
using ScenePixelsOutcome = std::variant<ScenePixels, ScenePixelsCleared, ScenePixelsUnchanged>;

// `state` is none while empty. A different group set rebuilds the image even
// at an unchanged size.
[[nodiscard]] std::expected<ScenePixelsOutcome, std::string> theme_scene_pixels(
    const std::optional<ScenePixels>& state, std::uint32_t width, std::uint32_t height, const PaletteGroups* groups,
    const PaletteGroupIdentity& identity, const ScenePixelsPresentation& presentation);

}  // namespace kx::client::hotseat_match::resources
