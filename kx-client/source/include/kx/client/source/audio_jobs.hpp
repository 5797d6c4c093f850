// Sounds of the game-data folder opened as audio sources on a source job:
// any WAV, OGG or FLAC file within its channel's stream bound, and the
// frontend's 28 cues, checked as cue input before they are handed back.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kx/platform/audio.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::source {

inline constexpr std::size_t kFrontendCues = 28;
inline constexpr std::uint64_t kMusicStreamBytes = 268'435'456;
inline constexpr std::uint64_t kCueStreamBytes = 16'777'216;

// The data path of frontend cue `cue` (0 to 27).
std::string_view frontend_cue_path(std::uint8_t cue);

struct UserAudioFile {
    std::string path;
    std::uint64_t length = 0;
    platform::AudioSource source;
    platform::AudioCategory category = platform::AudioCategory::Effects;
};

// The file as a bounded audio source: its format from its name, its stream
// bound from the channel (256 MiB for music, 16 MiB otherwise).
[[nodiscard]] std::expected<UserAudioFile, std::string> read_user_audio_file(const assets::NativeDirectory& directory,
                                                                             std::string_view path,
                                                                             platform::AudioCategory category);

}  // namespace kx::client::source
