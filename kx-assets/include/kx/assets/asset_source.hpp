// Whole-file reads of original data. Most readers take a file's bytes in one
// piece through this interface; the folder index implements it directly and
// match preparation wraps it with a bounded cache.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/asset_error.hpp"

namespace kx::assets {

struct AssetBytes {
    std::string path;                 // the indexed text (on-disk case)
    std::uint64_t length = 0;         // the length recorded in the index
    std::vector<std::uint8_t> bytes;  // the whole content; bytes.size() == length

    friend bool operator==(const AssetBytes&, const AssetBytes&) = default;
};

class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The whole file named by an asset path text.
    [[nodiscard]] virtual std::expected<AssetBytes, AssetError> read(std::string_view path) const = 0;
};

}  // namespace kx::assets
