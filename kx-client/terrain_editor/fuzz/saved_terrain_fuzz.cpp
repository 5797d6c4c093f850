// Fuzz target: the saved terrain record "terrain-v1.kxterrain". A decoded
// record writes out to one that decodes to the same document. The record is
// also decoded with its SHA-256 recomputed over the mutated bytes, so that
// the fields behind the checksum are reached. The typed codes it holds have
// a target of their own (terrain-codes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"

namespace {

namespace te = kx::client::terrain_editor;

void saved_terrain(std::span<const std::uint8_t> bytes) {
    auto document = te::TerrainSave::decode(bytes);
    if (!document) {
        KX_CHECK(!document.error().empty(), "a refused record says why");
        return;
    }
    auto written = te::TerrainSave::encode(*document);
    KX_CHECK(written.has_value(), "a decoded terrain writes out");
    auto again = te::TerrainSave::decode(*written);
    KX_CHECK(again && *again == *document, "a written terrain reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    saved_terrain(input);
    if (size >= te::kTerrainRecordMinBytes && size <= te::kTerrainRecordMaxBytes) {
        std::vector<std::uint8_t> sealed(input.begin(), input.end());
        const auto digest = kx::base::Sha256::digest(std::span(sealed).first(sealed.size() - 32));
        std::copy(digest.begin(), digest.end(), sealed.end() - 32);
        saved_terrain(sealed);
    }
    return 0;
}
