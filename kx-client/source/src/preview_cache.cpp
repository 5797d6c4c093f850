// The preview cache and the entry-name key.
#include "kx/client/source/preview_cache.hpp"

#include <algorithm>

namespace kx::client::source {

// Prices previews by the bytes they hold, normalizes archive entry names, and keeps recent
// previews within an entry limit and a byte limit. The entries are ordered by use: a hit moves to
// the back, a new preview joins at the back, and eviction takes from the front.
std::size_t preview_cost(const ResourcePreview& p) {
    std::size_t cost = sizeof(ResourcePreview) + p.text.size();
    for (const std::string& t : p.texts) cost += t.size();
    if (p.image) cost += p.image->pixels.size() + p.image->palette.size();
    if (p.indexed && p.indexed->palette_name) cost += p.indexed->palette_name->size();
    if (p.entry) cost += p.entry->size();
    return cost;
}

[[nodiscard]] std::expected<std::string, formats::ArchiveError> archive_entry_key(std::string_view name) {
    const auto invalid = [] {
        return std::unexpected(formats::ArchiveError::of(formats::ArchiveError::Kind::InvalidName, 0));
    };
    if (name.empty() || name.size() > 255) return invalid();
    std::string key(name);
    // Lowercasing is ASCII only, and bytes outside 32 through 126 are refused, so the key doesn't
    // depend on a locale.
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126 || c == ':' || c == '*' || c == '?') return invalid();
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t sep = key.find_first_of("/\\", start);
        const std::string_view part = std::string_view(key).substr(start, sep == std::string::npos ? sep : sep - start);
        // Both slashes separate parts, so "a//b", "a/" and "/a" each yield an empty part and fail.
        if (part.empty() || part == "." || part == "..") return invalid();
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return key;
}

std::optional<ResourcePreview> PreviewCache::lookup(const PreviewKey& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.preview.key && *e.preview.key == key; });
    if (it == entries_.end()) return std::nullopt;
    // The entry is moved out before the erase, which invalidates the iterator.
    Entry hit = std::move(*it);
    entries_.erase(it);
    entries_.push_back(std::move(hit));
    return entries_.back().preview;
}

void PreviewCache::insert(const ResourcePreview& preview) {
    const std::size_t cost = preview_cost(preview);
    if (cost > kPreviewCacheBytes) return;
    auto held = [&] {
        std::size_t sum = 0;
        for (const Entry& e : entries_) sum += e.cost;
        return sum;
    };
    // A preview over the byte limit was turned away above, so this loop ends with room for the new
    // one, at the latest when the cache is empty.
    while (!entries_.empty() && (entries_.size() >= kPreviewCacheEntries || held() + cost > kPreviewCacheBytes))
        entries_.pop_front();
    entries_.push_back(Entry{preview, cost});
}

std::pair<std::size_t, std::size_t> PreviewCache::usage() const {
    std::size_t sum = 0;
    for (const Entry& e : entries_) sum += e.cost;
    return {entries_.size(), sum};
}

}  // namespace kx::client::source
