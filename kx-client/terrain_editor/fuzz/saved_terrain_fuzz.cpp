// Fuzz target: the saved terrain record "terrain-v1.kxterrain" and the typed
// landscape codes. A decoded record writes out to one that decodes to the
// same document. The record is also decoded with its SHA-256 recomputed over
// the mutated bytes, so that the fields behind the checksum are reached; the
// input's first bytes are read as a typed code under every profile.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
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

void typed_codes(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 64));
    for (std::uint8_t p = 0; p < 4; ++p) {
        auto code = te::TerrainCodeProvenance::parse_as(static_cast<te::TerrainCodeProfile>(p), text);
        if (code) KX_CHECK(code->text == text, "a code keeps its text as typed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    typed_codes(input);
    saved_terrain(input);
    if (size >= te::kTerrainRecordMinBytes && size <= te::kTerrainRecordMaxBytes) {
        std::vector<std::uint8_t> sealed(input.begin(), input.end());
        const auto digest = kx::base::Sha256::digest(std::span(sealed).first(sealed.size() - 32));
        std::copy(digest.begin(), digest.end(), sealed.end() - 32);
        saved_terrain(sealed);
    }
    return 0;
}
