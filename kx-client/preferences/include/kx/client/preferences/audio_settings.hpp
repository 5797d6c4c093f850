// The shell's own audio settings and the voices it plays: the value the pages
// edit, the value in force, the store that keeps it between runs, and the gain
// each playing voice takes from the value in force.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kx::client::desktop {

inline constexpr std::uint8_t kMusicChannel = 0;
inline constexpr std::uint8_t kEffectsChannel = 1;
inline constexpr std::uint8_t kSpeechChannel = 2;

struct AudioChannelSettings {
    std::uint8_t mute = 0;      // bit 0 set: muted; the other bits mean nothing
    std::uint8_t volume = 100;  // 0 through 100
    bool muted() const { return (mute & 1) != 0; }
    bool operator==(const AudioChannelSettings&) const = default;
};

// Music, Effects, Speech, in that order.
struct AudioSettings {
    std::array<AudioChannelSettings, 3> channels{};
    bool all_muted() const { return channels[0].muted() && channels[1].muted() && channels[2].muted(); }
    bool operator==(const AudioSettings&) const = default;
};

// The base gain times the channel's volume / 100, or 0 when it is muted.
float effective_gain(const AudioSettings& settings, std::uint8_t channel, float base_gain);

// One playing voice, as the audio output thread holds it.
class AudioVoice {
public:
    virtual ~AudioVoice() = default;
    virtual void set_gain(float gain) = 0;
};

struct DesktopVoice {
    std::shared_ptr<AudioVoice> voice;
    std::shared_ptr<std::atomic<std::uint8_t>> paused = std::make_shared<std::atomic<std::uint8_t>>(0);
    std::shared_ptr<std::atomic<std::uint8_t>> stop = std::make_shared<std::atomic<std::uint8_t>>(0);
    std::uint8_t channel = kEffectsChannel;
    float base_gain = 1.0f;
    std::uint8_t voice_class = 0;  // 0: a sound preview
    bool survives_match = false;   // plays on across a match start
};

enum class AudioOutputState : std::uint8_t { Unavailable, Ready, Suspended, Lost };

// The file "audio-settings.bin" of the user storage folder. Errors are the
// store's own display texts.
class AudioSettingsStore {
public:
    virtual ~AudioSettingsStore() = default;
    virtual const std::filesystem::path& path() const = 0;
    // The stored settings, or the fallback when there is no file.
    [[nodiscard]] virtual std::expected<AudioSettings, std::string> load(const AudioSettings& fallback) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> save(const AudioSettings& settings) = 0;
};

// The 11-byte record: "KXAS", version 1, then volume and mute byte for Music,
// Effects and Speech. Errors are the record's own sentences.
[[nodiscard]] std::expected<AudioSettings, std::string> decode_audio_settings(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_audio_settings(const AudioSettings& settings);
// The store of the file at an absolute path without parent components.
[[nodiscard]] std::expected<std::unique_ptr<AudioSettingsStore>, std::string> open_audio_settings_store(
    std::filesystem::path path);

}  // namespace kx::client::desktop
