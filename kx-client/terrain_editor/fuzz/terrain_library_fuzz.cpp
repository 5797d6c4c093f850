// Fuzz target: the named terrain library "terrain-library-v1.kxterrains". A
// library is read whole or refused with a sentence. An accepted one holds at
// most 64 entries in name order, under valid names that differ beyond case,
// each with a record the saved terrain reader accepts; written out again it
// reads back the same, and a file whose entries were already in name order
// writes out to the very same bytes. The input is also read with each
// entry's record checksum and the file's checksum recomputed over the mutated
// bytes, so that the fields behind them are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/library.hpp"

namespace {

namespace te = kx::client::terrain_editor;

constexpr std::size_t kChecksum = 32;

void reseal(std::span<std::uint8_t> bytes) {
    const auto digest = kx::base::Sha256::digest(bytes.first(bytes.size() - kChecksum));
    std::copy(digest.begin(), digest.end(), bytes.end() - kChecksum);
}

// The names as stored, in file order; every record that fits is resealed
// when `seal` is set.
std::vector<std::string> walk_entries(std::span<std::uint8_t> body, bool seal) {
    std::vector<std::string> names;
    if (body.size() < 14) return names;
    const std::size_t count =
        std::min<std::size_t>(kx::base::load_u16le(body.data() + 12), te::kTerrainLibraryMaxEntries);
    std::size_t pos = 14;
    for (std::size_t i = 0; i < count; ++i) {
        if (body.size() - pos < 1) break;
        const std::size_t name_length = body[pos++];
        if (body.size() - pos < name_length) break;
        names.emplace_back(reinterpret_cast<const char*>(body.data() + pos), name_length);
        pos += name_length;
        if (body.size() - pos < 4) break;
        const std::size_t record_length = kx::base::load_u32le(body.data() + pos);
        pos += 4;
        if (body.size() - pos < record_length) break;
        if (seal && record_length >= kChecksum) reseal(body.subspan(pos, record_length));
        pos += record_length;
    }
    return names;
}

void library(std::span<const std::uint8_t> bytes) {
    auto read = te::Library::decode(bytes);
    if (!read) {
        KX_CHECK(!read.error().empty(), "a refused library says why");
        return;
    }
    const auto& entries = read->entries;
    KX_CHECK(entries.size() <= te::kTerrainLibraryMaxEntries, "a library holds at most 64 terrains");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        KX_CHECK(te::valid_terrain_name(entries[i].name), "every name follows the name rule");
        KX_CHECK(entries[i].record != nullptr, "every entry has its record");
        KX_CHECK(te::TerrainSave::decode(*entries[i].record).has_value(), "every record is a saved terrain");
        if (i > 0) {
            KX_CHECK(te::terrain_name_less(entries[i - 1].name, entries[i].name), "entries are in name order");
            KX_CHECK(!te::same_terrain_name(entries[i - 1].name, entries[i].name), "no name is held twice");
        }
    }
    auto written = te::Library::encode(entries);
    KX_CHECK(written.has_value(), "a decoded library writes out");
    KX_CHECK(written->size() == bytes.size(), "a written library keeps every byte of its entries");
    auto again = te::Library::decode(*written);
    KX_CHECK(again.has_value() && again->entries.size() == entries.size(), "a written library reads back");
    for (std::size_t i = 0; i < entries.size(); ++i)
        KX_CHECK(again->entries[i].name == entries[i].name && *again->entries[i].record == *entries[i].record,
                 "a written library reads back the same entries");
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const auto stored = walk_entries(std::span(copy).first(copy.size() - kChecksum), false);
    if (std::ranges::is_sorted(stored, te::terrain_name_less))
        KX_CHECK(*written == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                 "a library stored in name order writes out to the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    library(input);
    if (size >= te::kTerrainLibraryMinBytes && size <= te::kTerrainLibraryMaxBytes) {
        std::vector<std::uint8_t> sealed(input.begin(), input.end());
        walk_entries(std::span(sealed).first(sealed.size() - kChecksum), true);
        reseal(sealed);
        library(sealed);
    }
    return 0;
}
