// The terrain canvas's live picture: the drawing shown as terrain while it is
// painted. Where the drawing still agrees with the complete terrain's mask
// the complete terrain's own colours show, where it was painted since the
// theme's soil tiled from (0, 0), where it was erased since nothing. Soil and
// complete pixels come from the canvas helper and are shared, never copied;
// the texture "terrain-editor-live" is recomposed whole only when they
// change, and otherwise only in the rectangle the drawing changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/terrain_menu/live/pending.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Context;
}

namespace kx::client::live {

inline constexpr std::size_t kWidth = 1920;
inline constexpr std::size_t kHeight = 696;
inline constexpr std::size_t kStride = 240;
inline constexpr std::size_t kMaskBytes = kStride * kHeight;
inline constexpr std::size_t kSoilSide = 256;
inline constexpr std::string_view kLiveTextureName = "terrain-editor-live";
inline constexpr std::string_view kNoGameData = "Game data is unavailable.";
inline constexpr std::string_view kNoColourImage = "The complete terrain has no colour image.";
inline constexpr std::string_view kWrongSize = "The complete terrain is not 1920 × 696.";

// A one-bit 1920 × 696 mask (rows of 240 bytes, bit x & 7 of byte
// y × 240 + x / 8, a set bit solid).
using Mask = std::shared_ptr<const std::vector<std::uint8_t>>;
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using Folder = std::shared_ptr<const assets::NativeDirectory>;

// A rectangle [x0, x1) × [y0, y1) of the landscape.
struct Region {
    std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    friend bool operator==(const Region&, const Region&) = default;
};

// The complete terrain's colours with the drawing they were made from.
struct CompletePicture {
    Pixels pixels;  // at least 1920 × 696
    Mask mask;
};

// The picture of one rectangle, rows top to bottom.
ui::ColorImage compose_region(const std::vector<ui::Color32>& soil, const CompletePicture* complete,
                              std::span<const std::uint8_t> drawing, Region region);

// The rectangle in which two masks differ: per differing row its first and
// last differing byte, widened to whole bytes and accumulated over the rows
// both masks have; empty when they agree.
Region changed_region(std::span<const std::uint8_t> shown, std::span<const std::uint8_t> drawing);

// The soil of one theme, kept until another theme is asked for.
struct SoilPreview {
    std::string theme;
    Pending pending;
};

// The complete terrain of one document: its key (theme and the source
// bytes' buffer), the decode and the drawing as it was when it started.
struct CompletePreview {
    std::string theme;
    const void* source = nullptr;  // the landscape buffer, compared by identity
    Pending pending;
    Mask mask;
};

// The live texture and what it was built from.
struct LivePicture {
    std::optional<ui::TextureHandle> texture;
    Pixels soil;
    Pixels complete;
    Mask complete_mask;
    std::vector<std::uint8_t> shown;  // the drawing the texture shows
};

// The panel's three live members.
struct LivePreviews {
    std::optional<LivePicture> picture;
    std::optional<CompletePreview> complete;
    std::optional<SoilPreview> soil;
};

// The soil computation: the theme's land texture as pixels.
TaskResult soil_pixels(const Folder& folder, const std::string& theme);
// The complete-terrain computation: the landscape's colour picture, exactly 1920 × 696.
TaskResult complete_pixels(const std::vector<std::uint8_t>& landscape);

// The soil pending for `theme`: the one held when it was asked for that very
// theme text, else a new computation (the old one dropped unwaited).
Pending& soil_for(std::optional<SoilPreview>& soil, const Folder& folder, std::string_view theme,
                  const ThreadStarter& start = detached_threads());

// A decode of the document's landscape started unless one for its key runs
// or ran; `drawing` is kept as its mask.
void note_complete_terrain(std::optional<CompletePreview>& complete, std::string_view theme, const Bytes& landscape,
                           const Mask& drawing, const ThreadStarter& start = detached_threads());

// Each frame the canvas asks for the live picture: the texture brought up to
// date with `drawing`, or none while the soil is not ready (the complete
// picture joins only for the document's key). `smooth` picks linear sampling.
const ui::TextureHandle* keep_live_picture(LivePreviews& live, const ui::Context& ctx,
                                           std::span<const std::uint8_t> drawing, std::string_view theme,
                                           const void* source, bool smooth);

}  // namespace kx::client::live
