// The two cue audio targets: the opening of cue and stream sounds from the
// game-data folder. The input picks a cue or a file and gives its bytes (see
// cue_folder.hpp); the file is written into a fresh folder, which is
// indexed as the source worker indexes it. A cue is resolved through the
// session's byte cache, bound to the folder or not, and then again; a user
// file is opened on its channel as the Sound page and the music playlist
// open one, and a music file loops as the menu's music does. Whatever is
// accepted opens its decoder again and yields only finite samples; whatever
// is refused says why. The cue-audio target takes the cues, the
// cue-audio-files target the user files, whose streamed reads check the file
// at every read. A looping music file is followed
// through a few of its restarts only: each restart opens the decoder again
// over the stream, and a file of a few samples would otherwise be opened
// again thousands of times for one input, with nothing new to show.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "kx/assets/native.hpp"
#include "kx/base/check.hpp"
#include "kx/client/cue_audio/cue_samples.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/source/audio_jobs.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/repeated_source.hpp"
#include "kx/platform/voice_plan.hpp"

#include "cue_folder.hpp"

namespace kx::client::cue_audio::fuzz_target {

namespace assets = kx::assets;
namespace cue = kx::client::cue_audio;
namespace folder = kx::client::cue_audio::fuzz_folder;
namespace platform = kx::platform;

// Enough samples to cross a few of the decoders' blocks and, for a short
// loop, its restart; the decoders' own target reads further.
constexpr std::size_t kSampleLimit = 4'000;
// The restarts a looping music file is followed through.
constexpr int kLoopRestarts = 2;
constexpr std::uint32_t kEffectCount = 86;
constexpr std::uint32_t kSpeechCount = 56;

// One sample, then a block as the mixer reads them, in turn: a single
// sample of a source of two or more channels comes from the decoder's own
// block (filled again once used up), of a mono source straight from the
// decoder, and a block straight from the decoder once its own is used up.
// Sample by sample, every sample of a mono file would be a call into the
// decoder.
constexpr std::size_t kDrainBlock = 254;

inline void drain(platform::CheckedSource& source) {
    std::array<float, kDrainBlock> block;
    for (std::size_t taken = 0; taken < kSampleLimit;) {
        const auto sample = source.next();
        if (!sample) return;
        KX_CHECK(std::isfinite(*sample), "a decoded sample is finite");
        ++taken;
        const std::size_t n = source.read(std::span(block).first(std::min(kDrainBlock, kSampleLimit - taken)));
        for (std::size_t i = 0; i < n; ++i) KX_CHECK(std::isfinite(block[i]), "a decoded sample is finite");
        taken += n;
    }
}

// A reader that counts the decoder openings over it: every opening asks its
// source for the end first, while the decoder's own seeks reach it as
// offsets from the start.
class OpeningCounter final : public platform::AudioReader {
public:
    explicit OpeningCounter(std::shared_ptr<platform::AudioReader> inner) : inner_(std::move(inner)) {}
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        return inner_->read(buffer);
    }
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override {
        if (target.whence == assets::SeekFrom::Whence::End) ++openings_;
        return inner_->seek(target);
    }
    int openings() const { return openings_; }

private:
    std::shared_ptr<platform::AudioReader> inner_;
    int openings_ = 0;
};

// Sample by sample, ending when the loop would start a further time after
// `kLoopRestarts` restarts: a block could hold many loops of a short file.
inline void drain_loop(platform::RepeatedSource& source, const OpeningCounter& counter) {
    for (std::size_t i = 0; i < kSampleLimit && counter.openings() <= 1 + kLoopRestarts; ++i) {
        const auto sample = source.next();
        if (!sample) break;
        KX_CHECK(std::isfinite(*sample), "a decoded sample is finite");
    }
}

inline void opens_again(platform::AudioCategory category, const platform::AudioSource& input) {
    auto decoder = platform::open_checked_decoder(category, input);
    KX_CHECK(decoder.has_value(), "a checked sound opens again");
    drain(*decoder);
}

inline void resolve_cue(const folder::Choice& choice, const std::shared_ptr<const assets::NativeDirectory>& index,
                        std::size_t length) {
    const bool speech = choice.mode != folder::Mode::Effect;
    const std::uint32_t identity = speech ? 1u + choice.identity % kSpeechCount : 1u + choice.identity % kEffectCount;
    const std::uint32_t word = identity | (!speech && choice.loop ? platform::kLoopBit : 0u);
    const std::string_view bank = choice.mode == folder::Mode::BankSpeech ? folder::kBank : std::string_view();
    const auto category = speech ? platform::AudioCategory::Speech : platform::AudioCategory::Effects;

    cue::CueAudio audio;
    if (choice.bound) audio.bind_source(index);
    auto first = audio.resolve_sample(index, word, speech, bank);
    if (!first) {
        KX_CHECK(!first.error().empty(), "a refused cue says why");
        return;
    }
    KX_CHECK(first->input.length == length, "a cue's input is its file, whole");
    KX_CHECK(first->category == (speech ? cue::kSpeechCategory : cue::kEffectsCategory), "a cue keeps its channel");
    if (speech) {
        KX_CHECK(first->identity >= cue::kFirstSpeechIdentity, "a speech sample has a registered identity");
        // Both banks hold the same bytes, so the default stands in only for
        // a file the named bank lacks.
        KX_CHECK(first->default_substitute == (choice.mode == folder::Mode::BankSpeech && choice.bank_lacks),
                 "the default bank stands in only for a missing file");
    } else {
        KX_CHECK(first->identity == identity, "an effect keeps its identity");
    }
    KX_CHECK(audio.cache.total() <= cue::kCueCacheMaxBytes, "the byte cache keeps within its bound");
    opens_again(category, first->input);

    const std::uint64_t reads = audio.cache.disk_reads();
    auto again = audio.resolve_sample(index, word, speech, bank);
    KX_CHECK(again.has_value(), "an unchanged cue resolves again");
    KX_CHECK(again->identity == first->identity, "a cue resolves to the same identity again");
    // Unbound, the second resolution reads the file and checks it as the
    // first did, and its input opens as the first one's did; bound, it is a
    // hit whose input only the opening here decodes.
    if (!choice.bound) return;
    KX_CHECK(audio.cache.disk_reads() == reads, "a bound cache serves an unchanged file");
    opens_again(category, again->input);
}

inline void open_user_file(const folder::Choice& choice, const assets::NativeDirectory& index, std::string_view path,
                           std::size_t length) {
    const auto category = static_cast<platform::AudioCategory>(choice.channel);
    auto opened = kx::client::source::read_user_audio_file(index, path, category);
    if (!opened) {
        KX_CHECK(!opened.error().empty(), "a refused file says why");
        KX_CHECK(length == 0 || folder::kExtensions[choice.extension] == ".mp3",
                 "a file of a known format is refused only when empty");
        return;
    }
    KX_CHECK(opened->length == length && opened->source.length == length, "a file opens at its length");
    if (category == platform::AudioCategory::Music) {
        auto counter = std::make_shared<OpeningCounter>(std::move(opened->source.reader));
        opened->source.reader = counter;
        auto looped = platform::RepeatedSource::open(category, opened->source);
        if (!looped) return;
        drain_loop(*looped, *counter);
        return;
    }
    auto checked = platform::validate_cue_input(category, std::move(opened->source));
    if (!checked) return;
    opens_again(category, *checked);
}

// Which of the two targets runs: the cues (an input naming a user file
// names an effect instead) or the user files (every input names one).
enum class TargetPart : std::uint8_t { Cues, UserFiles };

inline int run_cue_audio_target(const std::uint8_t* data, std::size_t size, TargetPart part) {
    static folder::Scratch scratch;
    auto choice = folder::parse(std::span(data, size));
    if (!choice) return 0;
    if (part == TargetPart::UserFiles)
        choice->mode = folder::Mode::UserFile;
    else if (choice->mode == folder::Mode::UserFile)
        choice->mode = folder::Mode::Effect;
    const auto file = std::span(data, size).subspan(3);
    const auto root = scratch.fresh(choice->mode);
    if (!root) return 0;

    std::string user_path;
    bool written = true;
    const auto put = [&](const std::string& path) { written = scratch.put(path, file) && written; };
    const std::uint32_t speech_identity = 1u + choice->identity % kSpeechCount;
    switch (choice->mode) {
        case folder::Mode::Effect:
            put("Data/Wav/Effects/" + std::string(*cue::effect_file(1u + choice->identity % kEffectCount)));
            break;
        case folder::Mode::DefaultSpeech:
            put("Data/Wav/Speech/" + std::string(*cue::speech_file(speech_identity)));
            break;
        case folder::Mode::BankSpeech:
            if (!choice->bank_lacks)
                put("Data/Wav/Speech/" + std::string(folder::kBank) + "/" +
                    std::string(*cue::speech_file(speech_identity)));
            if (choice->default_too || choice->bank_lacks)
                put("Data/Wav/Speech/" + std::string(*cue::speech_file(speech_identity)));
            break;
        case folder::Mode::UserFile:
            user_path = std::string(folder::kUserStem) + std::string(folder::kExtensions[choice->extension]);
            put(user_path);
            break;
    }
    scratch.settle();
    if (!written) return 0;
    auto index = assets::NativeDirectory::open(*root, assets::kSourceWorkerLimits);
    KX_CHECK(index.has_value(), "a folder of one sound is indexed");

    if (choice->mode != folder::Mode::UserFile) {
        resolve_cue(*choice, *index, file.size());
        return 0;
    }
    open_user_file(*choice, **index, user_path, file.size());
    auto track = kx::client::desktop::resolve_music_track(kx::client::desktop::kDefaultMusicPattern, 3, **index);
    KX_CHECK(track.has_value(), "the default pattern names track 3");
    KX_CHECK((track->text() == "music/Track03.flac") == (folder::kExtensions[choice->extension] == ".flac"),
             "a track prefers the FLAC file the folder holds");
    return 0;
}

}  // namespace kx::client::cue_audio::fuzz_target
