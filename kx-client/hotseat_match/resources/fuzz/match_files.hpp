// The match resource target's view of the sample folder: the files a whole
// load reads, in the order it first reads them, and the folder with one of
// them replaced, and the member names of its sprite archive. The seed
// program writes one seed per file in that order, and one per member.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "kx/base/ascii.hpp"
#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/formats/archive.hpp"

#include "sample_folder.hpp"

namespace kx::client::hotseat_match::resources::fuzz {

inline const MatchResourceRequest kRequest{std::string(kSampleLand), std::string(kSampleGfx)};

// The sample folder with one file's bytes replaced.
class OneFileChanged final : public assets::AssetSource {
public:
    OneFileChanged(const SampleFolder& base, std::string path, std::span<const std::uint8_t> bytes)
        : base_(base), path_(std::move(path)), bytes_(bytes.begin(), bytes.end()) {}

    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        auto read = base_.read(path);
        if (read && base::ascii_lower(path) == path_) {
            read->bytes = bytes_;
            read->length = bytes_.size();
        }
        return read;
    }

private:
    const SampleFolder& base_;
    std::string path_;
    std::vector<std::uint8_t> bytes_;
};

// The distinct files a whole load reads, in the order it first reads them.
inline const std::vector<std::string>& read_files(const SampleFolder& folder) {
    static const std::vector<std::string> files = [&] {
        folder.asked.clear();
        const auto whole = load_match_resources(folder, kRequest, std::nullopt, true);
        KX_CHECK(whole.has_value(), "the sample folder loads whole");
        std::vector<std::string> distinct;
        for (const std::string& path : folder.asked)
            if (std::ranges::find(distinct, path) == distinct.end()) distinct.push_back(path);
        return distinct;
    }();
    return files;
}

// The member names of the sample sprite archive, in its order.
inline std::vector<std::string> sample_archive_names() {
    const SampleFolder folder;
    const auto archive = formats::Directory::parse(folder.bytes(kSampleGfx));
    KX_CHECK(archive.has_value(), "the sample sprite archive parses");
    std::vector<std::string> names;
    for (const auto& entry : archive->entries()) names.emplace_back(entry.name);
    return names;
}

}  // namespace kx::client::hotseat_match::resources::fuzz
