// Fuzz target: the fields of the saved terrain record around its landscape
// and drawing, at full speed. The saved-terrain target mutates whole records
// of about 1.8 MB, a few executions a second; here the input is only the head
// and the tail of a record (see terrain_record.hpp), and the record is put
// together around a fixed landscape and drawing and sealed. A decoded record
// writes out to one that decodes to the same document; a refused one says
// why.
#include "terrain_record.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/terrain_editor/codec.hpp"

namespace te = kx::client::terrain_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = te::fuzz_record::compose(std::span(data, size));
    if (!record) return 0;
    auto document = te::TerrainSave::decode(*record);
    if (!document) {
        KX_CHECK(!document.error().empty(), "a refused record says why");
        return 0;
    }
    KX_CHECK(te::fuzz_record::landscape_pick(data[0]) == te::fuzz_record::LandscapePick::Fixture,
             "only a complete landscape decodes");
    auto written = te::TerrainSave::encode(*document);
    KX_CHECK(written.has_value(), "a decoded terrain writes out");
    auto again = te::TerrainSave::decode(*written);
    KX_CHECK(again && *again == *document, "a written terrain reads back the same");
    return 0;
}
