// Fuzz target: legacy terrain records, alone, in sequence and as the start
// terrain library, and run-length previews on their own.
#include "kx/formats/legacy_terrain.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

namespace {

// Reads the names of one terrain record and its graphic, which is either a seeded thumbnail to
// decode or an embedded mask whose packed bytes are read as they are. The entry point below gives
// the same input in turn to the single-record, library, prefix and thumbnail parsers, and a
// refusal by one doesn't keep the others from running. Records from the first three go through
// this walk.
unsigned walk(const LegacyTerrainRecord& record) {
    unsigned sum = 0;
    for (const Bytes& name : record.names)
        for (std::uint8_t b : name) sum += b;
    if (const auto* seeded = std::get_if<SeededThumbnail>(&record.graphic)) {
        for (std::uint8_t b : seeded->thumbnail.decode()) sum += b;
    } else {
        for (std::uint8_t b : std::get<EmbeddedMask>(record.graphic).packed) sum += b;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    if (auto one = LegacyTerrainRecord::parse(input))
        sink = sink + walk(*one);
    else
        sink = sink + static_cast<unsigned>(to_string(one.error()).size());
    if (auto library = StartTerrainLibrary::parse(input)) {
        for (const auto& record : library->records) sink = sink + walk(record);
    }
    Bytes rest = input;
    // Each pass continues with the bytes after the last record; 16 caps the work.
    for (int i = 0; i < 16 && !rest.empty(); ++i) {
        auto next = LegacyTerrainRecord::parse_prefix(rest);
        if (!next) break;
        sink = sink + walk(next->first);
        rest = next->second;
    }
    if (auto thumbnail = RleThumbnail::parse(input)) {
        for (std::uint8_t b : thumbnail->decode()) sink = sink + b;
    }
    return 0;
}
