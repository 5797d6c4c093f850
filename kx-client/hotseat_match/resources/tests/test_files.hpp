// A data folder in memory for the resource tests: files by path, every read
// counted; a path not held is missing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"

namespace kx::client::hotseat_match::resources {

class Files final : public assets::AssetSource {
public:
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        ++reads;
        asked.emplace_back(path);
        const auto it = files.find(std::string(path));
        if (it == files.end())
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        return assets::AssetBytes{it->first, it->second.size(), it->second};
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
    mutable int reads = 0;
    mutable std::vector<std::string> asked;
};

}  // namespace kx::client::hotseat_match::resources
