// The spoken preview of the team form's voice row.
#include "kx/client/team_editor/modern/team_speech_preview.hpp"

#include <memory>
#include <variant>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::team_editor::modern {

namespace {

// An original speech file whose indexed size the audio layer accepts, read
// whole; none for a path that is not a plain path of the folder.
std::optional<TeamSpeech> original_speech(const assets::NativeDirectory& folder, const std::string& text) {
    const auto path = assets::AssetPath::parse(text);
    if (!path) return std::nullopt;
    const auto entry = folder.info(path->text());
    // A folder can carry the requested name, so it is ruled out before its length is read.
    if (!entry || (*entry)->is_directory()) return std::nullopt;
    const std::uint64_t length = (*entry)->length;
    // Checking the indexed length first means an oversized file is refused without being read into
    // memory.
    if (length == 0 || length > bank_library::kOriginalSoundMaxBytes) return std::nullopt;
    auto bytes = folder.read(path->text());
    // The limits are applied again to the bytes really read, because the file can change between
    // the lookup and the read.
    if (!bytes || bytes->bytes.empty() || bytes->bytes.size() > bank_library::kOriginalSoundMaxBytes)
        return std::nullopt;
    // Taken before the vector is moved into the reader; the braced list below is evaluated left to
    // right, so a size read there would come after the move.
    const std::uint64_t size = bytes->bytes.size();
    return TeamSpeech{std::move(bytes->path),
                      platform::AudioSource{std::make_shared<platform::MemoryReader>(std::move(bytes->bytes)), size,
                                            platform::AudioFormat::Wav}};
}

// Both slash kinds count, so a bank name holding either cannot add folder levels to the path built
// from it.
bool has_separator(std::string_view bank) { return bank.find_first_of("/\\") != std::string_view::npos; }

}  // namespace

// Tries the resolver, then the bank's own folder, then the shared folder. Without a resolver, bank
// "Pirate" with "Hello.wav" looks for Data/Wav/Speech/Pirate/Hello.wav and then
// Data/Wav/Speech/Hello.wav. An empty bank goes straight to the shared file.
std::optional<TeamSpeech> find_team_speech(const assets::NativeDirectory* folder,
                                           const bank_library::BankAudioResolver* resolver, std::string_view bank,
                                           std::string_view file) {
    if (folder == nullptr) return std::nullopt;
    if (!bank.empty() && resolver != nullptr) {
        bank_library::Resolution resolved = resolver->resolve(*folder, kSpeechChannel, bank, file);
        // Any other outcome of the resolver is not an error here; the search goes on with the
        // original files.
        if (auto* sound = std::get_if<bank_library::ResolvedSound>(&resolved))
            return TeamSpeech{sound->path.text(), std::move(sound->source)};
    }
    if (!bank.empty() && !has_separator(bank)) {
        if (auto found = original_speech(*folder, fmt::format("Data/Wav/Speech/{}/{}", bank, file))) return found;
    }
    return original_speech(*folder, fmt::format("Data/Wav/Speech/{}", file));
}

// A voice that cannot be found or started stays silent: nothing is reported to the caller.
void preview_team_speech(const assets::NativeDirectory* folder, const bank_library::BankAudioResolver* resolver,
                         platform::AudioHost& host, std::string_view bank, std::string_view file) {
    std::optional<TeamSpeech> speech = find_team_speech(folder, resolver, bank, file);
    if (!speech) return;
    (void)platform::play_menu_sound(host, kSpeechChannel, std::move(speech->source), false, false);
}

}  // namespace kx::client::team_editor::modern
