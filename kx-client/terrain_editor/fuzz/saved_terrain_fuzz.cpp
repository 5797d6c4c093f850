// Fuzz target: the saved terrain record "terrain-v1.kxterrain" as the program
// reads it once its checksum matches, around a whole landscape. The input is
// small: the record's fields and a patch laid over the fixture's complete
// landscape (see terrain_record.hpp), which the target expands into the
// record's 1.8 MB body; mutating whole records would spend nearly every run
// on picture bytes no check reads, and a digest of every record would cost
// more than the rest. A decoded record writes out to one that decodes to the
// same document. The checksum step is the terrain-record target's, the
// landscape's own readers have targets of their own (landscape,
// terrain-source), and so do the typed codes (terrain-codes).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/terrain_editor/codec.hpp"

#include "terrain_record.hpp"

namespace te = kx::client::terrain_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint8_t> body;
    if (!te::fuzz_record::compose_whole(std::span(data, size), body)) return 0;
    auto document = te::TerrainSave::decode_body(body);
    if (!document) {
        KX_CHECK(!document.error().empty(), "a refused record says why");
        return 0;
    }
    auto written = te::TerrainSave::encode_body(*document);
    KX_CHECK(written.has_value(), "a decoded terrain writes out");
    auto again = te::TerrainSave::decode_body(*written);
    KX_CHECK(again && *again == *document, "a written terrain reads back the same");
    return 0;
}
