// The terrain chooser's picture of a one-bit terrain image: sky where a bit is
// clear, soil where it is set, with a fixed caption. Built through the same
// one-bit IMG record and resource preview as every other mono picture.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/terrain_generation/preview.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::terrain_generation {

inline constexpr std::array<std::uint8_t, 4> kChooserSky = {0, 160, 255, 255};  // #00a0ff
inline constexpr std::array<std::uint8_t, 4> kChooserSoil = {102, 60, 0, 255};  // #663c00
inline constexpr std::array<std::uint8_t, 12> kChooserKey = {1, 0, 0, 0, 0, 160, 255, 255, 102, 60, 0, 255};
inline constexpr std::uint32_t kChooserMaxSide = 4096;
inline constexpr std::uint64_t kChooserMaxPixels = 2'097'152;

using ChooserPreview = preview::ResourcePreview;

// With a cancel flag the job's checkpoints apply (before and between the
// steps).
[[nodiscard]] std::expected<ChooserPreview, std::string> chooser_preview(const terrain::MonoImage& image,
                                                                         const std::atomic<bool>* cancel);

}  // namespace kx::client::terrain_generation
