// The terrain theme target's data folder in memory: one theme archive at
// kThemeDir, holding the bytes given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/asset_source.hpp"

namespace kx::client::terrain_generation::fuzz_theme {

// Serves one span of bytes as the sole archive of a theme folder and answers every other path with
// a Missing error.
inline constexpr std::string_view kThemeDir = "Data/Level/Forest";
// Must stay kThemeDir plus "/Level.dir": callers pass the folder, while read compares the whole
// path exactly.
inline constexpr std::string_view kArchivePath = "Data/Level/Forest/Level.dir";

class OneArchive final : public assets::AssetSource {
public:
    explicit OneArchive(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        if (path != kArchivePath)
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        return assets::AssetBytes{std::string(path), bytes_.size(), {bytes_.begin(), bytes_.end()}};
    }

private:
    // A view, not a copy: the caller's buffer must outlive this source.
    std::span<const std::uint8_t> bytes_;
};

}  // namespace kx::client::terrain_generation::fuzz_theme
