// Small banks for the library and editor tests: a catalogue of the given WAV
// names whose phrases all play the "English" bank's originals, and valid
// user WAVs of an exact size.
#pragma once

#include <string>
#include <vector>

#include "kx/client/bank_library/library.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/wav.hpp"

namespace kx::client::bank_library::testing_banks {

inline std::vector<std::uint8_t> catalogue_of(const std::vector<std::string>& files) {
    std::vector<testkit::BankCueFields> cues;
    for (const std::string& file : files) cues.push_back({"Cue " + file, file, "Says " + file});
    return testkit::write_bank_names(cues);
}

inline assets::AssetPath path(std::string_view text) { return *assets::AssetPath::parse(text); }

inline UserBank bank_of(std::uint64_t identity, std::string name, const std::vector<std::string>& files) {
    UserBank bank;
    bank.identity = identity;
    bank.name = std::move(name);
    bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(catalogue_of(files));
    for (const std::string& file : files) {
        bank.phrases.push_back(Phrase{"Cue " + file, file, "Says " + file, SoundCategory::Speech});
        const assets::AssetPath original = path("Data/Wav/Speech/English/" + file);
        bank.sounds.emplace(PhraseKey::of(SoundCategory::Speech, file), OriginalSound{original});
        bank.original_sounds.emplace(PhraseKey::of(SoundCategory::Speech, file), original);
    }
    return bank;
}

inline void add_effect(UserBank& bank, const std::string& file) {
    bank.phrases.push_back(Phrase{file, file, "", SoundCategory::Effects});
    const assets::AssetPath original = path("Data/Wav/Effects/" + file);
    bank.sounds.emplace(PhraseKey::of(SoundCategory::Effects, file), OriginalSound{original});
    bank.original_sounds.emplace(PhraseKey::of(SoundCategory::Effects, file), original);
}

// A 16-bit stereo PCM WAV of exactly `bytes` bytes (44 of header, then whole
// frames), filled with `sample`.
inline SharedBytes user_wav(std::size_t bytes, std::int16_t sample = 0) {
    const std::vector<std::int16_t> samples((bytes - 44) / 2, sample);
    return std::make_shared<const std::vector<std::uint8_t>>(
        testkit::write_wav(samples, testkit::WavFormat{2, 44'100}));
}

}  // namespace kx::client::bank_library::testing_banks
