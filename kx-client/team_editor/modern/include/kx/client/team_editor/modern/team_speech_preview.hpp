// The Teams screen's spoken preview of a speech bank: a user bank's own
// sound through the bank resolver, else the bank's folder of the original
// speech, else the original speech file without a bank. The size comes from
// the folder's index, and a file the audio layer would refuse is not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kx/platform/audio.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::platform {
class AudioHost;
}
namespace kx::client::bank_library {
class BankAudioResolver;
}

namespace kx::client::team_editor::modern {

// The speech channel previews play on.
inline constexpr std::uint8_t kSpeechChannel = 2;

struct TeamSpeech {
    std::string path;  // what was found: a user sound's virtual path or an original file
    platform::AudioSource source;
};

// The sound the preview plays for a bank and a file, or none.
std::optional<TeamSpeech> find_team_speech(const assets::NativeDirectory* folder,
                                           const bank_library::BankAudioResolver* resolver, std::string_view bank,
                                           std::string_view file);

// Finds and plays it on the speech channel; a failure plays and reports nothing.
void preview_team_speech(const assets::NativeDirectory* folder, const bank_library::BankAudioResolver* resolver,
                         platform::AudioHost& host, std::string_view bank, std::string_view file);

}  // namespace kx::client::team_editor::modern
