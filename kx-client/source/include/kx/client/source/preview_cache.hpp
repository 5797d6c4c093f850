// Decoded resource previews shared by the jobs of one source worker: at most
// four entries and 16 MiB of counted cost, oldest out first, keyed by the
// content's digest so that a changed file is never answered from the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/formats/archive.hpp"

namespace kx::client::source {

inline constexpr std::size_t kPreviewCacheEntries = 4;
inline constexpr std::size_t kPreviewCacheBytes = 16 * 1024 * 1024;

struct PreviewKey {
    std::optional<std::string> entry;  // normalised
    std::array<std::uint8_t, 32> digest{};
    std::uint64_t view = 0;
    std::uint8_t kind = 1;  // resource previews
    bool operator==(const PreviewKey&) const = default;
};

// What an indexed-pixel preview was drawn from: its source, size and palette
// choice. Two equal ones show the same picture, so its texture can stay.
struct IndexedPreviewState {
    std::uint64_t source = 0;  // the file or entry's identity
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t frame = 0;
    std::uint64_t palette_source = 0;
    std::uint32_t palette_offset = 0;
    std::optional<std::string> palette_name;
    bool operator==(const IndexedPreviewState&) const = default;
};

// What the resource viewer shows of one file or archive entry.
struct ResourcePreview {
    std::string text;
    std::vector<std::string> texts;
    struct Image {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> palette;
        std::string text = {};  // what the picture itself says (its size, its frame)
    };
    std::optional<Image> image;  // straight-alpha RGBA
    std::optional<IndexedPreviewState> indexed;
    std::optional<std::string> entry;
    std::size_t entry_count = 0;     // a DIR archive's entries, of which `texts` lists the first
    std::uint32_t slot_count = 0;    // an LND landscape's image slots; 0 for anything else
    std::optional<PreviewKey> key;  // set before the preview is cached
};

// The record itself plus the lengths of every buffer it owns (not the key).
std::size_t preview_cost(const ResourcePreview& preview);

// Lower-cased entry name of 1 through 255 printable bytes, without ":", "*",
// "?", empty parts, "." or ".."; else InvalidName 0.
[[nodiscard]] std::expected<std::string, formats::ArchiveError> archive_entry_key(std::string_view name);

class PreviewCache {
public:
    // The first equal key from the oldest on, moved to the newest place.
    std::optional<ResourcePreview> lookup(const PreviewKey& key);
    // A copy; a preview costing more than the whole bound is not kept.
    void insert(const ResourcePreview& preview);
    void clear() { entries_.clear(); }
    // Entries and summed cost.
    std::pair<std::size_t, std::size_t> usage() const;

private:
    struct Entry {
        ResourcePreview preview;
        std::size_t cost = 0;
    };
    std::deque<Entry> entries_;
};

}  // namespace kx::client::source
