// The terrain recipe a network host sends inside its Setup in place of a
// terrain made in the terrain editor, which exists only on the host's
// machine: the generation settings, the identity of the theme archive they
// were made from and, for a drawn landscape, the drawing itself, so that a
// joiner rebuilds the same landscape from its own copy of the theme with the
// same generator and checks it against the landscape digest the Setup
// announces. Reading it checks every field; the names it carries pass the
// same check as any stored terrain, so they stay asset paths of the data.
//
// The last rebuilt landscape is kept in one process-wide entry, so that the
// check of a received Setup and the start of its match generate it once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/terrain_editor/terrain_settings.hpp"

namespace kx::assets {
class AssetSource;
}
namespace kx::client::terrain_editor {
struct TerrainDocument;
}

namespace kx::client::network_lobby {

inline constexpr std::size_t kRecipeIdentityBytes = 32;
// A drawn landscape: 1920 × 696 points, one bit each.
inline constexpr std::size_t kRecipeDrawingBytes = 1920 * 696 / 8;

inline constexpr std::string_view kMalformedSetup = "The host sent a malformed Setup.";
inline constexpr std::string_view kMalformedTerrain = "The host sent a malformed terrain.";
// The landscape path that marks a terrain of the terrain editor.
inline constexpr std::string_view kEditorTerrainPath = "UserTerrain/Selected.lnd";
// The generator revision this program writes and rebuilds.
inline constexpr std::uint32_t kRecipeRevision = 1;

inline constexpr std::string_view kImportedLandscapeText =
    "This terrain was imported as a finished landscape, so other computers cannot rebuild it. Generate or draw it "
    "in the terrain editor to share it.";
inline constexpr std::string_view kNoLandscapeText = "The terrain generator returned no landscape.";
inline constexpr std::string_view kRebuiltDifferentlyText =
    "This computer rebuilt the host's terrain differently, so the match cannot start. Check that both players use "
    "the same game data.";

using SharedLandscape = std::shared_ptr<const std::vector<std::uint8_t>>;

// A file of the game data a Setup names: its relative path (1 to 260 bytes,
// an asset path) and the SHA-256 of its bytes.
struct SetupAsset {
    std::string path;
    std::array<std::uint8_t, 32> digest{};
    friend bool operator==(const SetupAsset&, const SetupAsset&) = default;
};

// A cursor over the bytes of a received Setup; a read past the end fails
// with the malformed-Setup text and leaves the cursor where it was.
class SetupReader {
public:
    explicit SetupReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    [[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> read(std::size_t n);
    [[nodiscard]] std::expected<std::uint8_t, std::string> u8();
    [[nodiscard]] std::expected<std::uint32_t, std::string> u32();
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct TerrainRecipe {
    std::uint32_t revision = kRecipeRevision;  // of the generator
    terrain_editor::TerrainSettings settings;  // drawing_mode set when a drawing came with it
    std::array<std::uint8_t, kRecipeIdentityBytes> theme_identity{};
    std::vector<std::uint8_t> drawing;  // empty, or exactly kRecipeDrawingBytes

    friend bool operator==(const TerrainRecipe&, const TerrainRecipe&) = default;

    // Host side: the recipe of the applied terrain and the Setup's landscape
    // asset, after the recipe was rebuilt here and gave the document's very
    // bytes (a landscape imported finished cannot be rebuilt).
    [[nodiscard]] static std::expected<std::pair<TerrainRecipe, SetupAsset>, std::string> for_document(
        const assets::AssetSource& source, const terrain_editor::TerrainDocument& document);
    // Appends the recipe to a Setup being encoded; it runs to the Setup's end.
    void encode(std::vector<std::uint8_t>& out) const;
    // Reads exactly the recipe's bytes. On failure the reader may have moved;
    // the caller drops the whole Setup.
    [[nodiscard]] static std::expected<TerrainRecipe, std::string> decode(SetupReader& reader);
    // The landscape's LND bytes from the local copy of the theme, from the
    // cache when the last rebuild was of this very recipe.
    [[nodiscard]] std::expected<SharedLandscape, std::string> rebuild(const assets::AssetSource& source) const;
    // `rebuild`, then the bytes must be the Setup's landscape.
    [[nodiscard]] std::expected<SharedLandscape, std::string> rebuild_checked(const assets::AssetSource& source,
                                                                              const SetupAsset& landscape) const;
};

}  // namespace kx::client::network_lobby
