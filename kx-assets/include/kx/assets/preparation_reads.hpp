// The asset source of match preparation: it wraps another source and keeps
// every success and every Missing outcome per key for the whole preparation,
// so each file is read once and the same bytes are used throughout. Before the
// prepared match is used, verify() checks that every cached outcome still
// holds on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kx/assets/asset_source.hpp"

namespace kx::assets {

class NativeDirectory;

inline constexpr std::size_t kPreparationCacheMaxPaths = 256;
inline constexpr std::uint64_t kPreparationCacheMaxBytes = 67'108'864;

// What one preparation read: each outcome by canonical path (the key of
// `AssetPath::parse`), and the byte total of the successful reads. The
// preparation cache keeps it for the next preparation of the same match.
struct PreparationRecord {
    struct Entry {
        std::string text;  // the normalised path text
        std::expected<AssetBytes, AssetError> result;
    };
    std::map<std::string, Entry, std::less<>> entries;
    std::uint64_t bytes = 0;
};

class PreparationReads final : public AssetSource {
public:
    // Seeded with the record an earlier preparation handed over, or empty.
    explicit PreparationReads(std::shared_ptr<const AssetSource> inner, PreparationRecord record = {})
        : inner_(std::move(inner)), cache_(std::move(record.entries)), bytes_(record.bytes) {}

    [[nodiscard]] std::expected<AssetBytes, AssetError> read(std::string_view path) const override;

    // None when every cached outcome still holds; otherwise the text that
    // stops the preparation.
    std::optional<std::string> verify(const NativeDirectory& directory) const;

    std::size_t cached_paths() const;
    std::uint64_t cached_bytes() const;

    // The record, handed back when the preparation step ends; the reader is
    // left empty.
    PreparationRecord take_record();

private:
    using Cached = PreparationRecord::Entry;

    std::shared_ptr<const AssetSource> inner_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Cached, std::less<>> cache_;
    mutable std::uint64_t bytes_ = 0;
};

}  // namespace kx::assets
