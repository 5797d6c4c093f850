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

class PreparationReads final : public AssetSource {
public:
    explicit PreparationReads(std::shared_ptr<const AssetSource> inner) : inner_(std::move(inner)) {}

    [[nodiscard]] std::expected<AssetBytes, AssetError> read(std::string_view path) const override;

    // None when every cached outcome still holds; otherwise the text that
    // stops the preparation.
    std::optional<std::string> verify(const NativeDirectory& directory) const;

    std::size_t cached_paths() const;
    std::uint64_t cached_bytes() const;

private:
    struct Cached {
        std::string text;  // the normalised path text
        std::expected<AssetBytes, AssetError> result;
    };

    std::shared_ptr<const AssetSource> inner_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Cached, std::less<>> cache_;
    mutable std::uint64_t bytes_ = 0;
};

}  // namespace kx::assets
