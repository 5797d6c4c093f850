// One theme sprite file turned into its decoded RGBA frames, one entry per
// layout frame with every palette index resolved to a colour. Ordinary theme
// sprites (profiles 3 and 4) keep a compact palette of their own and global
// colours in each row's tail columns; packed sprites are decoded through the
// SPR decoder. With the theme's palette sidecar the frames also carry their
// class plane, so the GPU can recolour them. All size checks run over the
// frame rectangles before any pixel is expanded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/client/preview/sprite_preview.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::client::hotseat_match::presentation {

inline constexpr std::uint32_t kThemeFrameMaxSide = 4096;
inline constexpr std::uint64_t kThemeFrameMaxPixels = 2'097'152;
inline constexpr std::uint64_t kOrdinaryThemeFramesMaxBytes = 33'554'432;

// An empty layout frame keeps its place with no pixels and a zero size.
using DecodedFrame = sprite_preview::SpritePreview;

struct PaletteFrame {
    DecodedFrame frame;
    std::optional<std::vector<std::uint8_t>> classes;  // one per pixel; none for an empty frame
};

[[nodiscard]] std::string sprite_phase_error_text(const formats::SelectionError& error);

// The phase of each layout frame: ⌈i × 65536 ÷ d⌉ with d the frame count, or
// 2n − 1 for a back-and-forth layout, so each distinct frame is met once.
std::vector<std::int32_t> layout_frame_phases(std::uint16_t flags, std::uint16_t frame_count);
// The same, written over `phases`.
void layout_frame_phases(std::uint16_t flags, std::uint16_t frame_count, std::vector<std::int32_t>& phases);

// The envelope under `profile` covering the whole file, and its layout.
[[nodiscard]] std::expected<sprite_preview::CheckedSprite, std::string> checked_sprite(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile);

// Without the sidecar; a sprite the sidecar registers shares its palette
// context (global colours only), others take global colours in tail columns.
[[nodiscard]] std::expected<std::vector<DecodedFrame>, std::string> ordinary_theme_frames(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
    const PaletteSidecar* sidecar, std::uint64_t byte_budget = kOrdinaryThemeFramesMaxBytes);

[[nodiscard]] std::expected<std::vector<PaletteFrame>, std::string> ordinary_palette_frames(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
    std::uint64_t byte_budget, std::uint64_t pixel_budget, const PaletteSidecar& sidecar);

[[nodiscard]] std::expected<std::vector<PaletteFrame>, std::string> packed_palette_frames(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
    std::uint64_t byte_budget, std::uint64_t pixel_budget, const PaletteSidecar& sidecar);

// The group slots of the sprite palettes transformed so far, for a list of
// sprites that mostly share a palette. A failed transform is not kept, and
// the sidecars asked about must not change while the cache lives.
class PaletteTransforms {
public:
    // What apply_palette_transform gives, kept from the first time the same
    // sidecar, group and palette were asked for, where the cache keeps it:
    // valid until its next call.
    [[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> kept_slots(
        const PaletteSidecar& sidecar, std::uint32_t group, std::span<const std::uint8_t> palette);
    // PaletteSidecar::native_group, through an index built once per sidecar.
    [[nodiscard]] std::optional<std::uint8_t> native_group(const PaletteSidecar& sidecar, std::uint32_t number);
    // Whether each nonzero device index is one the sidecar leaves without a
    // global colour, worked out once per sidecar.
    [[nodiscard]] const std::array<std::uint8_t, 256>& unresolved(const PaletteSidecar& sidecar);
    // Whether slots kept_slots gave for `sidecar` hold an index it leaves
    // unresolved, worked out once per kept list.
    [[nodiscard]] bool reaches_unresolved(const PaletteSidecar& sidecar, std::span<const std::uint8_t> kept);

private:
    struct Done {
        const PaletteSidecar* sidecar;
        std::uint32_t group;
        std::vector<std::uint8_t> palette, slots;
        std::optional<bool> reaches;  // reaches_unresolved's answer once asked
    };
    std::vector<Done> done_;
    const PaletteSidecar* indexed_ = nullptr;  // the sidecar the two below describe
    std::vector<std::uint64_t> by_number_;     // each registered number above its place in the list
    std::array<std::uint8_t, 256> unresolved_{};
    void index(const PaletteSidecar& sidecar);
};

// Where a packed frame's device indices lie once decoded: rows `stride`
// apart, held by the reader until its next read.
struct DeviceRows {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
};

// A packed palette sprite read one frame at a time: opening it makes every
// check packed_palette_frames makes before it decodes a pixel, in the same
// order, and each read makes that frame's own checks. `checked`, when
// given, is what checked_sprite made of the same bytes and profile.
class PackedFrameReader {
public:
    // A reader of no sprite, for reopen.
    PackedFrameReader() = default;

    [[nodiscard]] static std::expected<PackedFrameReader, std::string> open(
        std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
        std::uint64_t byte_budget, std::uint64_t pixel_budget, const PaletteSidecar& sidecar,
        PaletteTransforms* transforms = nullptr, const sprite_preview::CheckedSprite* checked = nullptr);
    // What open makes, made in this reader, whose lists and decoded groups
    // are written again rather than made anew: for a caller reading many
    // sprites one after another. A refused sprite leaves nothing to read.
    [[nodiscard]] std::expected<void, std::string> reopen(std::span<const std::uint8_t> bytes,
                                                          formats::SpriteProfile profile, std::uint32_t number,
                                                          std::uint64_t byte_budget, std::uint64_t pixel_budget,
                                                          const PaletteSidecar& sidecar,
                                                          PaletteTransforms* transforms = nullptr,
                                                          const sprite_preview::CheckedSprite* checked = nullptr);

    // One per layout frame, in order; none for a sprite without frames.
    [[nodiscard]] std::span<const formats::FrameSelection> selections() const { return selections_; }
    [[nodiscard]] std::span<const std::int32_t> phases() const { return phases_; }
    [[nodiscard]] const formats::SpriteLayout& layout() const { return layout_; }
    // Whether a nonzero device index the sidecar leaves unresolved.
    [[nodiscard]] const std::array<std::uint8_t, 256>& unresolved() const { return unresolved_; }

    // The device indices of layout frame `k`, which has a positive size;
    // with `check_unresolved`, a frame that uses an unresolved index fails.
    [[nodiscard]] std::expected<DeviceRows, std::string> read(std::size_t k, bool check_unresolved);

private:
    [[nodiscard]] std::expected<void, std::string> load(std::span<const std::uint8_t> bytes,
                                                        formats::SpriteProfile profile, std::uint32_t number,
                                                        std::uint64_t byte_budget, std::uint64_t pixel_budget,
                                                        const PaletteSidecar& sidecar, PaletteTransforms* transforms,
                                                        const sprite_preview::CheckedSprite* checked);

    formats::SpriteLayout layout_;
    std::optional<formats::SpriteDecoder> decoder_;
    std::vector<formats::FrameSelection> selections_;
    std::vector<std::int32_t> phases_;
    std::array<std::uint8_t, 256> unresolved_{};
    bool reaches_unresolved_ = false;  // whether the mapping reaches an unresolved slot
    std::uint64_t pixel_budget_ = 0;
};

// The class and RGBA packed palette frames give each device index: index 0
// transparent black, the others the sidecar's global colour, opaque. An
// index the sidecar leaves unresolved, which fails any frame that uses it,
// reads as transparent black.
std::array<environment::PaletteEntry, 256> device_palette_entries(const PaletteSidecar& sidecar);

// Decoded rows `stride` apart, copied back to back.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> packed_device_rows(
    std::span<const std::uint8_t> rows, std::size_t stride, std::size_t width, std::size_t row_count);

}  // namespace kx::client::hotseat_match::presentation
