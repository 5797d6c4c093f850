// Fuzz target: the fields of the saved terrain record around its landscape
// and drawing, at full speed. The saved-terrain target mutates whole records
// of about 1.8 MB, a hundred executions a second; here the input is only the
// head and the tail of a record (see terrain_record.hpp), and the record is
// put together around no landscape or the start of one, and a drawing, and
// sealed. Every field is read first; the record is then refused, with a
// sentence, since its landscape is not complete. A record whose checksum is
// damaged is refused for that before any field is read, once its length is
// within the record's bounds.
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
    KX_CHECK(!document, "a record without a complete landscape is refused");
    KX_CHECK(!document.error().empty(), "a refused record says why");
    if (te::fuzz_record::damaged_checksum(std::span(data, size)) && record->size() >= te::kTerrainRecordMinBytes &&
        record->size() <= te::kTerrainRecordMaxBytes)
        KX_CHECK(document.error() == "Saved terrain checksum does not match. Previous terrain retained.",
                 "a record whose checksum does not match is refused for it");
    return 0;
}
