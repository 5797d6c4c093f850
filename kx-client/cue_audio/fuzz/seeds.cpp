// Writes the seed corpora of the cue audio targets: a short WAV tone as an
// effect (plain and looping, cached and not), as speech of the default bank,
// of a named bank and of the default bank standing in for it, and a WAV cut
// short; for the files target the tone as a music, effect and speech file of
// the Sound page, cut short, and a file whose extension no decoder takes.
#include <cstdint>
#include <string>
#include <vector>

#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/wav.hpp"

#include "cue_folder.hpp"

namespace folder = kx::client::cue_audio::fuzz_folder;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "cue-audio";
    const auto tone = kx::testkit::synth_tone(11025, 60, 440);
    const std::vector<std::uint8_t> wav = kx::testkit::write_wav(tone);
    const std::vector<std::uint8_t> cut(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(wav.size() / 2));
    const std::vector<std::uint8_t> stereo = kx::testkit::write_wav(tone, {2, 22050});

    const auto files = *corpus / "cue-audio-files";
    const auto seed = [&](const std::string& name, folder::Choice choice, const std::vector<std::uint8_t>& file) {
        kx::testkit::write_seed(choice.mode == folder::Mode::UserFile ? files : dir, name,
                                folder::encode(choice, file));
    };
    using folder::Mode;
    // Effect identity 35 is Teleport.wav; 21, which may loop, is KelboPop.wav.
    seed("effect", {Mode::Effect, false, false, false, false, 34}, wav);
    seed("effect-cached", {Mode::Effect, false, false, false, true, 34}, wav);
    seed("effect-looping", {Mode::Effect, false, false, true, true, 20}, wav);
    seed("effect-cut", {Mode::Effect, false, false, false, true, 34}, cut);
    seed("speech-default", {Mode::DefaultSpeech, false, false, false, false, 19}, wav);
    seed("speech-default-cached", {Mode::DefaultSpeech, false, false, false, true, 19}, stereo);
    seed("speech-bank", {Mode::BankSpeech, true, false, false, true, 28}, wav);
    seed("speech-bank-missing", {Mode::BankSpeech, false, true, false, false, 28}, wav);
    seed("music-wav", {Mode::UserFile, false, false, false, false, 0, 0, 0}, wav);
    seed("music-flac-named", {Mode::UserFile, false, false, false, false, 0, 2, 0}, wav);
    seed("user-effect", {Mode::UserFile, false, false, false, false, 0, 0, 1}, wav);
    seed("user-speech-cut", {Mode::UserFile, false, false, false, false, 0, 0, 2}, cut);
    seed("user-mp3", {Mode::UserFile, false, false, false, false, 0, 3, 1}, wav);
    return 0;
}
