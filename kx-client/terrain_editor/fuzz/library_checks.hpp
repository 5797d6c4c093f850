// What the two terrain library targets check of a library file: read whole or
// refused with a sentence; an accepted one holds at most 64 entries in name
// order, under valid names that differ beyond case, each with a record the
// record check accepts; written out again it reads back the same, and a file
// whose entries were already in name order writes out to the very same
// bytes. The input is also read with each entry's record checksum and the
// file's checksum recomputed over the mutated bytes, so that the fields
// behind them are reached; or, where the records are saved terrains, read
// past the file's checksum with each record put together from a small input
// around a whole landscape (see terrain_record.hpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/library.hpp"

#include "terrain_record.hpp"

namespace kx::client::terrain_editor::fuzz_library {

inline constexpr std::size_t kChecksum = 32;

// The program's own record check: the saved terrain decoder.
inline std::expected<void, std::string> saved_terrain_check(std::span<const std::uint8_t> record) {
    if (auto document = TerrainSave::decode(record); !document) return std::unexpected(std::move(document.error()));
    return {};
}

// The same for a record given as the saved-terrain target's small input: the
// record put together from it is read past its checksum.
inline std::expected<void, std::string> composed_terrain_check(std::span<const std::uint8_t> record) {
    static std::vector<std::uint8_t> body;
    auto document =
        fuzz_record::compose_whole(record, body) ? TerrainSave::decode_body(body) : TerrainSave::decode(record);
    if (!document) return std::unexpected(std::move(document.error()));
    return {};
}

// The entries target's stand-in for it: a record is accepted when it is not
// empty and starts with 'T'.
inline constexpr std::uint8_t kStandInRecordMark = 'T';
inline std::expected<void, std::string> stand_in_record_check(std::span<const std::uint8_t> record) {
    if (record.empty() || record.front() != kStandInRecordMark)
        return std::unexpected(std::string("not a stand-in record"));
    return {};
}

inline void reseal(std::span<std::uint8_t> bytes) {
    const auto digest = base::Sha256::digest(bytes.first(bytes.size() - kChecksum));
    std::copy(digest.begin(), digest.end(), bytes.end() - kChecksum);
}

// The names as stored, in file order; every record that fits is resealed
// when `seal` is set.
inline std::vector<std::string> walk_entries(std::span<std::uint8_t> body, bool seal) {
    std::vector<std::string> names;
    if (body.size() < 14) return names;
    const std::size_t count = std::min<std::size_t>(base::load_u16le(body.data() + 12), kTerrainLibraryMaxEntries);
    std::size_t pos = 14;
    for (std::size_t i = 0; i < count; ++i) {
        if (body.size() - pos < 1) break;
        const std::size_t name_length = body[pos++];
        if (body.size() - pos < name_length) break;
        names.emplace_back(reinterpret_cast<const char*>(body.data() + pos), name_length);
        pos += name_length;
        if (body.size() - pos < 4) break;
        const std::size_t record_length = base::load_u32le(body.data() + pos);
        pos += 4;
        if (body.size() - pos < record_length) break;
        if (seal && record_length >= kChecksum) reseal(body.subspan(pos, record_length));
        pos += record_length;
    }
    return names;
}

// Whole files (closed by their checksum) or their bodies alone.
enum class Form : std::uint8_t { Sealed, Body };

inline void check_library(std::span<const std::uint8_t> bytes, LibraryRecordCheck record_check, Form form) {
    const bool sealed = form == Form::Sealed;
    const auto decode = [&](std::span<const std::uint8_t> in) {
        return sealed ? Library::decode(in, record_check) : Library::decode_body(in, record_check);
    };
    auto read = decode(bytes);
    if (!read) {
        KX_CHECK(!read.error().empty(), "a refused library says why");
        return;
    }
    const auto& entries = read->entries;
    KX_CHECK(entries.size() <= kTerrainLibraryMaxEntries, "a library holds at most 64 terrains");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        KX_CHECK(valid_terrain_name(entries[i].name), "every name follows the name rule");
        KX_CHECK(entries[i].record != nullptr, "every entry has its record");
        KX_CHECK(record_check(*entries[i].record).has_value(), "every record passes the record check");
        if (i > 0) {
            KX_CHECK(terrain_name_less(entries[i - 1].name, entries[i].name), "entries are in name order");
            KX_CHECK(!same_terrain_name(entries[i - 1].name, entries[i].name), "no name is held twice");
        }
    }
    auto written = sealed ? Library::encode(entries) : Library::encode_body(entries);
    KX_CHECK(written.has_value(), "a decoded library writes out");
    KX_CHECK(written->size() == bytes.size(), "a written library keeps every byte of its entries");
    auto again = decode(*written);
    KX_CHECK(again.has_value() && again->entries.size() == entries.size(), "a written library reads back");
    for (std::size_t i = 0; i < entries.size(); ++i)
        KX_CHECK(again->entries[i].name == entries[i].name && *again->entries[i].record == *entries[i].record,
                 "a written library reads back the same entries");
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const auto stored = walk_entries(std::span(copy).first(copy.size() - (sealed ? kChecksum : 0)), false);
    if (std::ranges::is_sorted(stored, terrain_name_less))
        KX_CHECK(*written == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                 "a library stored in name order writes out to the same bytes");
}

// The input as it is, then resealed.
inline void check_input(std::span<const std::uint8_t> input, LibraryRecordCheck record_check) {
    check_library(input, record_check, Form::Sealed);
    if (input.size() >= kTerrainLibraryMinBytes && input.size() <= kTerrainLibraryMaxBytes) {
        std::vector<std::uint8_t> sealed(input.begin(), input.end());
        walk_entries(std::span(sealed).first(sealed.size() - kChecksum), true);
        reseal(sealed);
        check_library(sealed, record_check, Form::Sealed);
    }
}

}  // namespace kx::client::terrain_editor::fuzz_library
