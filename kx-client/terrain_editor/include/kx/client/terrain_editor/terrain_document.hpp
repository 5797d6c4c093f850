// One terrain as the terrain editor holds it: its settings, the landscape
// code it came from, the prepared landscape, the 1920 × 696 drawing and the
// kind of terrain the user asked for. Landscape and drawing are shared
// buffers: copies of a document share them, and only a change of a shared
// drawing makes a new one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/terrain_editor/terrain_settings.hpp"
#include "kx/client/terrain_editor/text_code.hpp"

namespace kx::terrain {
class MonoImage;
}

namespace kx::client::terrain_editor {

inline constexpr std::uint16_t kDrawingWidth = 1920;
inline constexpr std::uint16_t kDrawingHeight = 696;
inline constexpr std::size_t kDrawingStride = 240;
inline constexpr std::size_t kDrawingBytes = kDrawingStride * kDrawingHeight;  // 167,040
inline constexpr std::size_t kLandscapeMaxBytes = 6'291'456;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct TerrainDocument {
    TerrainSettings settings;
    std::optional<TerrainCodeProvenance> provenance;  // agrees with `settings` when present
    SharedBytes landscape;  // an LND container; empty for a drawing not yet prepared; never null
    SharedBytes drawing;    // exactly kDrawingBytes; never null
    std::optional<GenerationPreference> preference;
    bool needs_update = false;  // the drawing or settings changed after the landscape was prepared

    // Every field equal, the buffers byte for byte.
    friend bool operator==(const TerrainDocument& a, const TerrainDocument& b);

    // A document of the drawing alone, to be prepared.
    [[nodiscard]] static std::expected<TerrainDocument, std::string> from_drawing(const terrain::MonoImage& drawing,
                                                                                  const TerrainSettings& settings);
    // A document of a complete prepared landscape, checked as the editor and
    // a match need it; the drawing is its collision mask.
    [[nodiscard]] static std::expected<TerrainDocument, std::string> from_landscape(SharedBytes landscape,
                                                                                    const TerrainSettings& settings);

    terrain::MonoImage drawing_image() const;
    // SHA-256 of the landscape bytes alone.
    std::array<std::uint8_t, 32> identity() const;
    // The document with that code; a code must agree with the settings.
    [[nodiscard]] std::expected<TerrainDocument, std::string> with_code_provenance(
        std::optional<TerrainCodeProvenance> code) const;

    // Landscape and drawing bytes, as the history bound counts them.
    std::size_t byte_size() const { return landscape->size() + drawing->size(); }
};

// The check of a drawing's size shared by every operation that takes one.
bool is_full_drawing(const terrain::MonoImage& image);
// A new shared buffer holding a copy of the bytes.
SharedBytes share_copy(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::terrain_editor
