// An asset source over files held in memory, for tests: exact paths only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/testkit/theme_archive.hpp"

namespace kx::client::terrain_generation::test {

// Lookups compare the whole path byte for byte, with no case folding or separator changes, so a
// test must store the exact path the generator asks for.
class MapSource : public assets::AssetSource {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Counts failed lookups too, and is mutable because read is const. Tests compare it with zero.
    mutable int reads = 0;

    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        ++reads;
        auto it = files.find(std::string(path));
        if (it == files.end())
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        return assets::AssetBytes{it->first, it->second.size(), it->second};
    }
};

inline constexpr const char* kThemeDir = "Data/Level/Forest";

// The default spec is built anew on each call, so one test's edits cannot reach another's source.
inline MapSource theme_source(const testkit::ThemeArchiveSpec& spec = testkit::synthetic_theme()) {
    MapSource source;
    source.files[std::string(kThemeDir) + "/Level.dir"] = testkit::write_theme_archive(spec);
    return source;
}

}  // namespace kx::client::terrain_generation::test
