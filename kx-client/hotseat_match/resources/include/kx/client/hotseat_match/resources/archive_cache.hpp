// The archives a match preparation reads (the sprite archive, the terrain's
// water archive) pass through one bounded cache of parsed DIR archives:
// identical bytes are parsed once, a corrupt archive is remembered, and the
// total of what was parsed is bounded.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kx/assets/asset_source.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kMatchArchiveReadMaxBytes = 16'777'216;  // one archive read, inclusive

using SharedDirectory = std::shared_ptr<const formats::OwnedDirectory>;

class PreparationArchiveCache {
public:
    static constexpr std::size_t kMaxEntries = 256;
    static constexpr std::uint64_t kMaxCharge = 67'108'864;
    static constexpr std::uint64_t kEntryCharge = 80;  // per directory entry of a parsed archive

    // The parsed archive of `bytes`, read from `path`: from the cache when the
    // same path holds identical bytes, else parsed and charged.
    [[nodiscard]] std::expected<SharedDirectory, std::string> read_asset_bytes(std::string_view path,
                                                                               std::span<const std::uint8_t> bytes);

    std::size_t size() const { return entries_.size(); }
    std::uint64_t total() const { return total_; }
    std::uint64_t parses() const { return parses_; }

private:
    struct Entry {
        formats::SharedBytes bytes;
        std::variant<SharedDirectory, formats::ArchiveError> outcome;
    };
    std::map<std::string, Entry> entries_;  // by the normalised asset path
    std::uint64_t total_ = 0;
    std::uint64_t parses_ = 0;
};

// Reads the sprite archive through the preparation's reads and parses it
// through the cache.
[[nodiscard]] std::expected<SharedDirectory, std::string> read_sprite_archive(PreparationArchiveCache& cache,
                                                                              const assets::AssetSource& reads,
                                                                              std::string_view path);

}  // namespace kx::client::hotseat_match::resources
