// The sample data folder in memory, for tests that change one file or one
// archive member and look at what a preparation read: paths are found
// without regard to case (as the folder index finds them), every read is
// recorded, and a path not held is missing.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/base/ascii.hpp"
#include "kx/formats/archive.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/sample_data.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::string_view kSampleGfx = "Data/Gfx/Gfx.dir";
inline constexpr std::string_view kSampleLand = "Data/land.dat";

class SampleFolder final : public assets::AssetSource {
public:
    SampleFolder() {
        static const std::vector<testkit::SampleFile> files = testkit::sample_data_files();
        for (const testkit::SampleFile& f : files) put(f.path, f.bytes);
    }

    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        std::string key = base::ascii_lower(path);
        std::ranges::replace(key, '\\', '/');
        asked.push_back(key);
        const auto it = files_.find(key);
        if (it == files_.end())
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        return assets::AssetBytes{it->second.first, it->second.second.size(), it->second.second};
    }

    void put(std::string_view path, std::vector<std::uint8_t> bytes) {
        files_[base::ascii_lower(path)] = {std::string(path), std::move(bytes)};
    }
    void erase(std::string_view path) { files_.erase(base::ascii_lower(path)); }
    const std::vector<std::uint8_t>& bytes(std::string_view path) const {
        return files_.at(base::ascii_lower(path)).second;
    }

    // Rewrites an archive with `edit` applied to its member list.
    template <class Edit>
    void edit_archive(std::string_view path, Edit edit) {
        const auto dir = formats::Directory::parse(bytes(path));
        std::vector<testkit::DirMember> members;
        for (const auto& e : dir->entries())
            members.push_back({std::string(e.name), std::vector<std::uint8_t>(e.payload.begin(), e.payload.end())});
        edit(members);
        put(path, testkit::write_dir(members));
    }
    void replace_member(std::string_view archive, std::string_view name, std::vector<std::uint8_t> payload) {
        edit_archive(archive, [&](std::vector<testkit::DirMember>& members) {
            for (auto& m : members)
                if (m.name == name) m.payload = payload;
        });
    }
    void remove_member(std::string_view archive, std::string_view name) {
        edit_archive(archive, [&](std::vector<testkit::DirMember>& members) {
            std::erase_if(members, [&](const auto& m) { return m.name == name; });
        });
    }

    std::size_t reads_of(std::string_view path) const {
        const std::string key = base::ascii_lower(path);
        return static_cast<std::size_t>(std::ranges::count(asked, key));
    }

    mutable std::vector<std::string> asked;

private:
    std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> files_;
};

}  // namespace kx::client::hotseat_match::resources
