// What identifies a prepared preview scene: the entry name in lower case and
// the digests of the landscape and sprite archive it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kx::client::match_scene {

inline constexpr std::uint32_t kSceneKeyVersion = 1;

struct SceneKey {
    std::string entry;  // A to Z folded, 1 through 255 bytes
    std::array<std::uint8_t, 32> landscape_digest{};
    std::array<std::uint8_t, 32> archive_digest{};
    std::uint32_t version = kSceneKeyVersion;
    friend bool operator==(const SceneKey&, const SceneKey&) = default;
};

}  // namespace kx::client::match_scene
