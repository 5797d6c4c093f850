// Which sound a cue plays for a team whose speech bank is a user bank: a user
// WAV kept in the saved library, an original WAV the bank points to, nothing
// because the user removed it, or no answer at all, so the caller plays the
// original data's own sound. Built once from a saved or loaded library and
// never changed, so one resolver is shared by the shell and the audio users.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "kx/assets/path.hpp"
#include "kx/client/bank_library/library.hpp"
#include "kx/platform/audio.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::bank_library {

// Cue channels as the audio layer numbers them.
inline constexpr std::uint8_t kEffectChannel = 1;
inline constexpr std::uint8_t kSpeechChannel = 2;
inline constexpr std::uint64_t kResolvedSourceMaxBytes = 268'435'456;
inline constexpr std::uint64_t kOriginalSoundMaxBytes = 16'777'216;
inline constexpr std::string_view kSourceSizeText = "Audio source exceeds the supported byte limit or is empty.";

// The resolver has nothing to say: play the original data's sound.
struct ResolveDeclined {};
// The user bank owns the cue but it cannot be played: show or log, play nothing.
struct ResolveFailed {
    std::string message;
};
// A source the audio layer accepted for the channel, under its path: the
// virtual path of a user sound or the original file's own.
struct ResolvedSound {
    assets::AssetPath path;
    platform::AudioSource source;
};
using Resolution = std::variant<ResolveDeclined, ResolveFailed, ResolvedSound>;

class BankAudioResolver {
public:
    // Proves the library encodes and every user sound opens for its channel;
    // the resolver then holds the library.
    [[nodiscard]] static std::expected<std::shared_ptr<const BankAudioResolver>, std::string> create(
        BankLibrary library);

    // The answer for one cue. Never changes the resolver; safe on any thread.
    Resolution resolve(const assets::NativeDirectory& index, std::uint8_t channel, std::string_view bank,
                       std::string_view file) const;

    const BankLibrary& library() const { return library_; }

    // Where a user sound is identified: under the bank's choice name for
    // speech and for effects alike, so two banks never share a path.
    static std::string virtual_path(SoundCategory category, std::string_view choice_name, std::string_view file);

private:
    explicit BankAudioResolver(BankLibrary library);

    // A user sound by its bank's index and phrase: its parsed virtual path.
    using UserKey = std::tuple<std::size_t, PhraseKey>;

    const UserBank* find_bank(std::string_view name) const;

    BankLibrary library_;
    std::map<std::string, std::size_t, std::less<>> by_choice_;  // lower-case choice name -> bank index
    std::map<UserKey, assets::AssetPath> user_paths_;
};

}  // namespace kx::client::bank_library
