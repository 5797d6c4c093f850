// The parsed-archive cache of a preparation and the sprite archive read.
#include "kx/client/hotseat_match/resources/archive_cache.hpp"

#include <algorithm>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/path.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Keeps parsed archives by path, reuses them while the bytes stay equal, and charges what it keeps
// against a fixed budget. The sprite archive read fetches and bounds the bytes, then hands them to
// the cache, which answers from its entry or parses a copy. Failed parses are stored too, so a bad
// archive repeats its error text without a second parse.
constexpr std::string_view kCacheFull = "Parsed match archives exceed the bounded preparation cache.";

}  // namespace

std::expected<SharedDirectory, std::string> PreparationArchiveCache::read_asset_bytes(
    std::string_view path, std::span<const std::uint8_t> bytes) {
    const auto parsed = assets::AssetPath::parse(path);
    if (!parsed) return std::unexpected(to_string(parsed.error()));
    const std::string& key = parsed->text();

    // A matching path is not enough: the held bytes must equal the new ones, or a changed archive
    // would be answered with its old directory.
    if (const auto it = entries_.find(key); it != entries_.end() && std::ranges::equal(*it->second.bytes, bytes)) {
        if (const auto* dir = std::get_if<SharedDirectory>(&it->second.outcome)) return *dir;
        return std::unexpected(to_string(std::get<formats::ArchiveError>(it->second.outcome)));
    }
    // Clamping total_ keeps the unsigned subtraction from wrapping. A full entry table or too many
    // raw bytes is refused here, before anything is copied or parsed.
    const std::uint64_t remaining = kMaxCharge - std::min(total_, kMaxCharge);
    if (entries_.size() >= kMaxEntries || bytes.size() > remaining) return std::unexpected(std::string(kCacheFull));

    auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    ++parses_;
    auto directory = formats::OwnedDirectory::parse(shared);
    if (!directory) {
        total_ += bytes.size();
        auto error = directory.error();
        entries_.insert_or_assign(key, Entry{std::move(shared), error});
        return std::unexpected(to_string(error));
    }
    // Directory entries cost extra on top of the bytes, and their number is known only after the
    // parse, so the budget is checked a second time.
    const std::uint64_t charge = bytes.size() + kEntryCharge * directory->entries().size();
    if (charge > remaining) return std::unexpected(std::string(kCacheFull));
    total_ += charge;
    auto owned = std::make_shared<const formats::OwnedDirectory>(std::move(*directory));
    entries_.insert_or_assign(key, Entry{std::move(shared), owned});
    return owned;
}

[[nodiscard]] std::expected<SharedDirectory, std::string> read_sprite_archive(PreparationArchiveCache& cache,
                                                                              const assets::AssetSource& reads,
                                                                              std::string_view path) {
    const auto read = reads.read(path);
    if (!read) return std::unexpected(to_string(read.error()));
    if (read->bytes.size() > kMatchArchiveReadMaxBytes)
        return std::unexpected(std::string("Match resources exceed the supported byte limit."));
    return cache.read_asset_bytes(path, read->bytes);
}

}  // namespace kx::client::hotseat_match::resources
