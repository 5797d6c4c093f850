// Fuzz target: an original mission's five files read as one bundle through
// an in-memory source. The input holds the first four members' lengths
// (32-bit little-endian) and then the members; the landscape takes the rest.
// A bundle is read whole or refused with a sentence; an accepted bundle's
// digest is the one its members give.
#include "kx/client/missions/mission_bundle.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"

namespace missions = kx::client::missions;

namespace {

class Members final : public kx::assets::AssetSource {
public:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;

    [[nodiscard]] std::expected<kx::assets::AssetBytes, kx::assets::AssetError> read(
        std::string_view path) const override {
        const auto it = files.find(path);
        if (it == files.end())
            return std::unexpected(
                kx::assets::AssetError::with_path(kx::assets::AssetError::Kind::Missing, std::string(path)));
        return kx::assets::AssetBytes{it->first, it->second.size(), it->second};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 4 * (missions::kMissionMembers - 1);
    if (size < kHeader) return 0;
    const auto mission = kx::client::source::MissionId::make(1).value();
    Members source;
    std::size_t at = kHeader;
    for (std::size_t m = 0; m < missions::kMissionMembers; ++m) {
        const std::size_t left = size - at;
        const std::size_t length =
            m + 1 < missions::kMissionMembers ? std::min<std::size_t>(left, kx::base::load_u32le(data + 4 * m)) : left;
        source.files[missions::member_path(mission, m)].assign(data + at, data + at + length);
        at += length;
    }
    auto bundle = missions::read_mission_bundle(source, mission, nullptr);
    if (!bundle) {
        KX_CHECK(!bundle.error().empty(), "a refused bundle says why");
        return 0;
    }
    KX_CHECK(bundle->digest == missions::bundle_digest(mission, bundle->members), "the digest is the members'");
    return 0;
}
