// The match environment's own sounds: the crowd and the nuke anthem as
// looping pairs whose loudness follows a level set every tick, and a few
// fixed effects (sudden death, the warning beep, the key click and erase,
// the cursor select). Only the requests of the table are played.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/platform/voice_plan.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::platform {
class AudioHost;
}

namespace kx::client::cue_audio {

struct CueAudio;

inline constexpr std::uint16_t kNukePair = 0x100;
inline constexpr std::uint16_t kCrowdPair = 0x302;

struct EnvironmentPlayback {
    enum class Kind : std::uint8_t { Presented = 0, Played = 1 };
    Kind kind = Kind::Played;
    std::string path;
    std::string key;
    std::uint32_t has_handle = 0;
    std::uint32_t handle = 0;
    std::uint64_t cue_tick = 0;
    platform::OriginalRequest request;
};

using EnvironmentOutcome = std::variant<EnvironmentPlayback, std::string>;

// What the environment operations work on and append to.
struct EnvironmentContext {
    CueAudio& audio;
    platform::AudioHost& host;
    std::shared_ptr<const assets::NativeDirectory> source;
    std::vector<EnvironmentOutcome>& outcomes;
    std::uint64_t cue_tick = 0;
};

// The effect file of a supported request, or none.
std::optional<std::string_view> environment_effect_file(const platform::OriginalRequest& request);

[[nodiscard]] std::expected<EnvironmentPlayback, std::string> start_environment_request(
    EnvironmentContext& context, const platform::OriginalRequest& request);

// Starts, re-levels or releases both parts of a pair (`kNukePair`,
// `kCrowdPair`); level 0 is silence.
void set_environment_pair(EnvironmentContext& context, std::uint16_t pair, std::uint32_t priority,
                          std::uint32_t level);

}  // namespace kx::client::cue_audio
