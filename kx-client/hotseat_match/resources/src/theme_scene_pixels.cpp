// The scene pixels' palette image, rebuilt only when its groups or size change.
#include "kx/client/hotseat_match/resources/theme_scene_pixels.hpp"

namespace kx::client::hotseat_match::resources {

// Returns a change for the caller to apply; `state` itself is never modified.
[[nodiscard]] std::expected<ScenePixelsOutcome, std::string> theme_scene_pixels(
    const std::optional<ScenePixels>& state, std::uint32_t width, std::uint32_t height, const PaletteGroups* groups,
    const PaletteGroupIdentity& identity, const ScenePixelsPresentation& presentation) {
    // One nonzero side is enough, so 0 by 5 counts as sized.
    const bool sized = width != 0 || height != 0;
    if (!groups) {
        if (sized)
            return std::unexpected(std::string("Selected scene pixels have no registered device palette groups."));
        // Without groups, only a state that still has a size needs clearing.
        if (state && (state->width != 0 || state->height != 0)) return ScenePixelsCleared{};
        return ScenePixelsUnchanged{};
    }
    // Groups are compared by identity, not content, so changed groups need a new identity to be
    // noticed.
    const bool same_groups = state && state->identity == identity;
    if (same_groups && state->width == width && state->height == height) return ScenePixelsUnchanged{};

    std::shared_ptr<const PaletteImage> pixels;
    // Going from 640x480 to 800x600 under one identity reuses the built image and only fits it
    // again.
    if (same_groups) {
        if (!state->pixels) return std::unexpected(std::string("Missing checked palette recipient."));
        pixels = state->pixels;
    } else {
        // The check runs first, so rejected groups never reach the image builder.
        if (auto checked = presentation.check_palette_group_pixels(*groups); !checked)
            return std::unexpected(checked.error());
        auto built = presentation.palette_image(*groups);
        if (!built) return std::unexpected(built.error());
        pixels = std::move(*built);
    }
    // Must precede the return, which moves `pixels` away.
    auto fitted = presentation.fit_palette_image(pixels, width, height);
    if (!fitted) return std::unexpected(fitted.error());
    return ScenePixels{identity, std::move(pixels), std::move(*fitted), width, height};
}

}  // namespace kx::client::hotseat_match::resources
