// The bank audio resolver: the expensive checks (encoding the library and
// opening every user sound with the audio layer) happen once when it is
// built, so a cue only looks up its bank and phrase, walks the WAV header
// and opens one reader over the shared bytes.
#include "kx/client/bank_library/resolver.hpp"

#include <algorithm>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/native.hpp"
#include "kx/client/bank_library/shared_bytes_reader.hpp"
#include "kx/client/bank_library/wav.hpp"

namespace kx::client::bank_library {
namespace {

// Makes a new reader per call, so two cues playing the same sound don't share one. The bytes
// pointer is dereferenced here and must not be null.
platform::AudioSource user_source(const SharedBytes& bytes) {
    return {std::make_shared<frontend::SharedBytesReader>(bytes, bytes->size()), bytes->size(),
            platform::AudioFormat::Wav};
}

// Every channel but the effect channel counts as speech; resolve has already declined channel 0
// before it calls this.
platform::AudioCategory category_of(std::uint8_t channel) {
    return channel == kEffectChannel ? platform::AudioCategory::Effects : platform::AudioCategory::Speech;
}

// Choice names are ASCII, so an ASCII name is lowered without ICU; anything
// else takes the full Unicode mapping, which may still lower to ASCII.
std::string lower_name(std::string_view name) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // as ASCII. A Kelvin sign (U+212A) is such a non-ASCII character that lowers to a plain "k".
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lowered(name);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lowered;
    }
    return assets::unicode_lower(name);
}

}  // namespace

// Names a user sound whose bytes are in memory, for example
// "Data/Wav/Speech/KXB-000000000000002A/go.wav". Nothing is checked here; callers pass the result
// through AssetPath::parse.
std::string BankAudioResolver::virtual_path(SoundCategory category, std::string_view choice_name,
                                            std::string_view file) {
    std::string path = "Data/Wav/";
    path += folder_name(category);
    path += '/';
    path += choice_name;
    path += '/';
    path += file;
    return path;
}

BankAudioResolver::BankAudioResolver(BankLibrary library) : library_(std::move(library)) {}

std::expected<std::shared_ptr<const BankAudioResolver>, std::string> BankAudioResolver::create(BankLibrary library) {
    // Encoding serves only as a check that the library can be stored; the encoded bytes are
    // dropped.
    if (auto encoded = BankLibrary::encode(library); !encoded) return std::unexpected(std::move(encoded.error()));
    for (const UserBank& bank : library.banks) {
        for (const auto& [key, sound] : bank.sounds) {
            const auto* user = std::get_if<UserSound>(&sound);
            // Only user sounds are checked up front. Original sounds are opened and checked in
            // resolve, once per cue, because they need the directory index passed there.
            if (!user) continue;
            if (user->bytes->empty() || user->bytes->size() > kResolvedSourceMaxBytes)
                return std::unexpected(std::string(kSourceSizeText));
            const auto category = key.category == SoundCategory::Speech ? platform::AudioCategory::Speech
                                                                        : platform::AudioCategory::Effects;
            if (auto ok = platform::validate_cue_input(category, user_source(user->bytes)); !ok)
                return std::unexpected(std::string(platform::audio_error_text(ok.error())));
        }
    }
    // The library moves in before the lookup tables are filled, so the positions stored below
    // refer to the resolver's own bank list. That list must not be reordered afterwards.
    std::shared_ptr<BankAudioResolver> resolver(new BankAudioResolver(std::move(library)));
    const std::vector<UserBank>& banks = resolver->library_.banks;
    for (std::size_t i = 0; i < banks.size(); ++i) {
        const std::string choice = banks[i].choice_name();
        resolver->by_choice_.emplace(lower_name(choice), i);
        // Walks the phrases rather than the sounds map because a phrase keeps its filename as
        // written, while a PhraseKey holds the lowered form.
        for (const Phrase& phrase : banks[i].phrases) {
            const PhraseSound* sound = banks[i].sound(phrase.category, phrase.filename);
            if (!sound || !std::holds_alternative<UserSound>(*sound)) continue;
            auto path = assets::AssetPath::parse(virtual_path(phrase.category, choice, phrase.filename));
            if (!path) return std::unexpected(assets::to_string(path.error()));
            // The bank's position is part of the key, since several banks may hold the same
            // filename.
            resolver->user_paths_.emplace(UserKey{i, phrase.key()}, std::move(*path));
        }
    }
    return resolver;
}

// Returns a pointer into library_.banks, which resolve relies on to work out the bank's position.
// Unlike BankLibrary::named it doesn't validate the name; an empty or malformed one simply finds
// nothing.
const UserBank* BankAudioResolver::find_bank(std::string_view name) const {
    // The common case, an ASCII name no longer than a bank name, is lowered on the stack.
    char buffer[kBankNameMaxBytes];
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string heap;
    std::string_view key;
    // The size test guards the buffer. A longer ASCII name or a non-ASCII one goes through the
    // heap string, and key then views whichever storage was filled, so both must outlive the
    // lookup.
    if (ascii && name.size() <= sizeof buffer) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        key = std::string_view(buffer, name.size());
    } else {
        heap = lower_name(name);
        key = heap;
    }
    auto found = by_choice_.find(key);
    return found == by_choice_.end() ? nullptr : &library_.banks[found->second];
}

// Declined means this resolver has no say in the cue; Failed means the cue names a user bank but
// can't be served, with a text to show. An unknown bank is declined before the filename is looked
// at, but in a known bank a bad filename fails even on channel 0.
Resolution BankAudioResolver::resolve(const assets::NativeDirectory& index, std::uint8_t channel,
                                      std::string_view bank_name, std::string_view file) const {
    const UserBank* bank = find_bank(bank_name);
    if (!bank) return ResolveDeclined{};
    if (auto ok = validate_filename(file); !ok) return ResolveFailed{std::move(ok.error())};
    if (channel == 0) return ResolveDeclined{};
    const SoundCategory category = channel == kEffectChannel ? SoundCategory::Effects : SoundCategory::Speech;
    const PhraseKey key = PhraseKey::of(category, file);
    auto entry = bank->sounds.find(key);
    const PhraseSound* sound = entry == bank->sounds.end() ? nullptr : &entry->second;
    if (!sound) {
        // A missing effect is declined, but a missing speech phrase is an error of the chosen
        // bank.
        if (category == SoundCategory::Effects) return ResolveDeclined{};
        return ResolveFailed{"Saved bank " + bank->name + " has no phrase " + std::string(file) + "."};
    }
    // Removal is deliberate, so it fails for effects too instead of being declined like a missing
    // one.
    if (std::holds_alternative<RemovedSound>(*sound))
        return ResolveFailed{"The selected bank " + bank->name + " has removed " + std::string(file) +
                             "; assignment retained."};
    if (const auto* user = std::get_if<UserSound>(sound)) {
        if (auto ok = wav::validate_pcm_wav(*user->bytes); !ok) return ResolveFailed{std::move(ok.error())};
        // The distance from the start of the vector is the position that create used in its keys.
        const std::size_t index_of_bank = static_cast<std::size_t>(bank - library_.banks.data());
        auto path = user_paths_.find(UserKey{index_of_bank, key});
        // Paths were stored for listed phrases only, so a user sound with no matching phrase gets
        // its path built here, from the filename as requested.
        if (path == user_paths_.end()) {
            auto parsed = assets::AssetPath::parse(virtual_path(category, bank->choice_name(), file));
            if (!parsed) return ResolveFailed{assets::to_string(parsed.error())};
            return ResolvedSound{std::move(*parsed), user_source(user->bytes)};
        }
        // Every user sound was opened by the audio layer for its own channel
        // when the resolver was built, and its bytes cannot change since.
        return ResolvedSound{path->second, user_source(user->bytes)};
    }
    // The removed and user kinds have returned above; std::get throws if the sound holds anything
    // but an OriginalSound.
    const auto& original = std::get<OriginalSound>(*sound);
    auto stream = index.open_stream(original.path.text(), kOriginalSoundMaxBytes);
    if (!stream) return ResolveFailed{assets::to_string(stream.error())};
    // Read before the stream is moved into its reader below, since the length is needed for both
    // the check and the source.
    const std::uint64_t length = stream->length();
    if (length == 0 || length > kResolvedSourceMaxBytes) return ResolveFailed{std::string(kSourceSizeText)};
    // A path whose extension gives no known format is treated as WAV.
    platform::AudioSource source{
        std::make_shared<platform::StreamReader>(std::move(*stream)), length,
        platform::audio_format_from_path(original.path.text()).value_or(platform::AudioFormat::Wav)};
    // The check takes the source over and hands it back on success, so the accepted source is the
    // one to return.
    auto accepted = platform::validate_cue_input(category_of(channel), std::move(source));
    if (!accepted) return ResolveFailed{std::string(platform::audio_error_text(accepted.error()))};
    return ResolvedSound{original.path, std::move(*accepted)};
}

}  // namespace kx::client::bank_library
