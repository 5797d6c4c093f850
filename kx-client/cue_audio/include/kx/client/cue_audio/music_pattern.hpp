// The music file pattern ("music-files-v1.txt"): which file of the game-data
// folder plays a CD track, such as "music/Track{NN}.ogg" for track 3 giving
// "music/Track03.ogg". The whole file is the pattern.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/path.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::desktop {

inline constexpr std::string_view kDefaultMusicPattern = "music/Track{NN}.ogg";
inline constexpr std::size_t kMusicPatternLimit = 256;  // bytes

[[nodiscard]] std::expected<assets::AssetPath, std::string> resolve_music_pattern(std::string_view pattern,
                                                                                  std::uint8_t track);

// The track's file through the pattern, with a ".flac" file of the same name
// preferred when the game data holds one. A file that is missing is not an
// error here: it plays silent.
[[nodiscard]] std::expected<assets::AssetPath, std::string> resolve_music_track(std::string_view pattern,
                                                                                std::uint8_t track,
                                                                                const assets::NativeDirectory& folder);

// A saved pattern is accepted when it resolves for track 2.
[[nodiscard]] std::expected<void, std::string> check_music_pattern(std::string_view pattern);

// The stored bytes as the pattern in use, or the notice that keeps the default.
[[nodiscard]] std::expected<std::string, std::string> load_music_pattern(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::desktop
