// The terrain family kept from the last run, prepared for the chooser on the
// job thread: the file decoded, a two-colour chooser picture made for each
// card that has a picture, and the digest of the file's bytes, all left in the
// load's preparation slot for the main thread to install.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/family.hpp"

namespace kx::client::preview {
struct ResourcePreview;
}

namespace kx::client::desktop {

class TerrainPreparation;

inline constexpr std::string_view kChooserTooLargeText =
    "Terrain chooser image exceeds the bounded preview dimensions.";
inline constexpr std::string_view kChooserInvalidRowsText = "Terrain mono image has invalid dimensions or rows.";
inline constexpr std::string_view kFamilyPreparationUnavailableText = "Terrain family preparation is unavailable.";

// The decoded family, one chooser picture for each card with a picture (none
// for the others) and the SHA-256 digest of the file it came from.
struct PreparedFamily {
    terrain_editor::TerrainFamily family;
    std::array<std::shared_ptr<const preview::ResourcePreview>, 5> chooser;
    base::Sha256Digest digest{};
};

// A card's picture as the chooser shows it. The bounds are checked before
// any work is done.
[[nodiscard]] std::expected<preview::ResourcePreview, std::string> family_chooser_picture(
    const terrain_editor::FamilyImage& picture, const std::atomic<bool>* cancelled);

// The restore job's work on the loaded bytes. Cancellation is looked at
// between the steps and once more before the slot is filled, so a cancelled
// job never leaves a value behind.
[[nodiscard]] std::expected<void, std::string> prepare_terrain_family(std::span<const std::uint8_t> bytes,
                                                                      const std::atomic<bool>& cancelled,
                                                                      TerrainPreparation& slot);

}  // namespace kx::client::desktop
