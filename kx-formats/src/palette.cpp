// Compact index remapping. The scan-then-write split is what lets a failed
// remap leave the caller's pixels exactly as they were.
#include "kx/formats/palette.hpp"

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"

#include "index_bytes.hpp"

namespace kx::formats {

// Replaces stored palette indices in a byte buffer through a compact table, where index 0 stays 0
// and index n takes entry n - 1. from_table copies and bounds the table, and remap_in_place checks
// the whole buffer before it writes. Both report failures as PaletteRemapError, whose kind tells
// which fields are filled in.
std::string debug_form(const PaletteRemapError& error) {
    using Kind = PaletteRemapError::Kind;
    switch (error.kind) {
        case Kind::TooManyMappings:
            return base::DebugForm::record("TooManyMappings").field("entries", error.entries).finish();
        case Kind::ByteLimitExceeded:
            return base::DebugForm::record("ByteLimitExceeded").field("bytes", error.bytes).finish();
        case Kind::UnmappedIndex: break;
    }
    return base::DebugForm::record("UnmappedIndex")
        .field("offset", error.offset)
        .field("index", error.index)
        .field("entries", error.entries)
        .finish();
}

std::string PaletteRemapError::to_string() const {
    switch (kind) {
        case Kind::TooManyMappings:
            return fmt::format("Compact palette has {} mappings; at most {} nonzero stored indices are supported.",
                               entries, kCompactPaletteMaxMappings);
        case Kind::ByteLimitExceeded:
            return fmt::format("Remapping {} bytes exceeds the per-operation limit of {}.", bytes, kRemapMaxBytes);
        case Kind::UnmappedIndex: break;
    }
    return fmt::format("Stored index {} at byte {} has no mapping in a compact palette with {} entries.", index, offset,
                       entries);
}

std::expected<CompactIndexRemap, PaletteRemapError> CompactIndexRemap::from_table(std::span<const std::uint8_t> table) {
    // Entry k lands at lut[k + 1] in remap_in_place, so the limit must not exceed 255. An empty
    // table is accepted and then allows only zero bytes.
    if (table.size() > kCompactPaletteMaxMappings) {
        PaletteRemapError e;
        e.kind = PaletteRemapError::Kind::TooManyMappings;
        e.entries = table.size();
        return std::unexpected(e);
    }
    CompactIndexRemap out;
    out.table_.assign(table.begin(), table.end());
    return out;
}

// Every error return comes before apply_lut, the one step that writes to the buffer.
std::expected<void, PaletteRemapError> CompactIndexRemap::remap_in_place(std::span<std::uint8_t> bytes) const {
    if (bytes.size() > kRemapMaxBytes) {
        PaletteRemapError e;
        e.kind = PaletteRemapError::Kind::ByteLimitExceeded;
        e.bytes = bytes.size();
        return std::unexpected(e);
    }
    const std::size_t entries = table_.size();
    // The maximum first; the offending byte is searched for only when there
    // is one.
    const std::uint8_t highest = detail::highest_byte(bytes);
    // The test on highest does not change inside the loop, so valid input skips it entirely. With
    // 3 entries and bytes 1, 4, 5 the highest is 5, but the error names the first bad byte: index
    // 4 at offset 1.
    for (std::size_t i = 0; highest > entries && i < bytes.size(); ++i) {
        if (bytes[i] > entries) {
            PaletteRemapError e;
            e.kind = PaletteRemapError::Kind::UnmappedIndex;
            e.offset = i;
            e.index = bytes[i];
            e.entries = entries;
            return std::unexpected(e);
        }
    }
    // A full 256-entry lookup keeps the write loop branch-free.
    std::uint8_t lut[256] = {};
    // A table of 7, 9 maps 1 to 7 and 2 to 9, and lut[0] keeps its 0. Slots past the entries are
    // not reached, because the scan has ruled out such bytes.
    for (std::size_t k = 0; k < entries; ++k) lut[k + 1] = table_[k];
    detail::apply_lut(bytes, lut);
    return {};
}

}  // namespace kx::formats
