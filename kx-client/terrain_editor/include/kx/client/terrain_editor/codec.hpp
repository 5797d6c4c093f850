// The saved terrain record: one terrain document as a self-checking byte
// record, the content of "terrain-v1.kxterrain" and of every entry of the
// named terrain library. It holds everything needed to rebuild the document
// without the game data, and decoding rebuilds it through the same checks as
// a freshly prepared terrain, so a record that decodes is a usable terrain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/terrain_editor/terrain_document.hpp"

namespace kx::client::terrain_editor {

inline constexpr std::string_view kTerrainRecordMagic{"KXTERR\x1A\0", 8};
inline constexpr std::uint32_t kTerrainRecordVersion = 3;
inline constexpr std::size_t kTerrainRecordMinBytes = 167'112;
inline constexpr std::size_t kTerrainRecordMaxBytes = 8'388'608;

struct TerrainSave {
    // The record, closed by its checksum.
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode(const TerrainDocument& document);
    // Checks the record's length and checksum, then reads its body.
    [[nodiscard]] static std::expected<TerrainDocument, std::string> decode(std::span<const std::uint8_t> bytes);

    // The two steps around the checksum: the record without its trailer, and
    // the reader of such a body (its length checked as a record's less the
    // trailer). A body from outside is read only through decode; the fuzz
    // targets take these to reach the fields without a digest an input.
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode_body(
        const TerrainDocument& document);
    [[nodiscard]] static std::expected<TerrainDocument, std::string> decode_body(std::span<const std::uint8_t> body);
};

}  // namespace kx::client::terrain_editor
