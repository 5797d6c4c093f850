// The availability check of an original bank whose first WAV plays, beside
// its anchor: one bare bounded open of that WAV. The worst case, 256 failing
// candidates, in milliseconds. And the speech-bank choices of 64 saved banks
// over a 10,000-file index, beside a bare walk of the index.
#include "kx/client/bank_editor/speech_bank_picker.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

namespace {

using namespace kx::client;

// One folder holds both outcomes of the check: English has a single tone, and Broken has only
// files that cannot play. `dir` is declared first, so it is destroyed last, after the index and
// the panel.
struct CheckFolder {
    kx::testkit::TempDir dir;
    std::shared_ptr<const kx::assets::NativeDirectory> index;
    bank_library::BankPanel panel;

    CheckFolder() {
        dir.write("Data/Wav/Speech/English/Hurry.wav",
                  kx::testkit::write_wav(kx::testkit::synth_tone(22050, 500, 440)));
        // Twelve bytes that carry the RIFF and WAVE tags but no format or data chunk. The size
        // field reads 0x04030201 in little-endian order, about 67 million bytes, far more than the
        // file holds.
        const std::vector<std::uint8_t> broken{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'};
        for (int i = 0; i < 256; ++i) dir.write(fmt::format("Data/Wav/Speech/Broken/a{:03}.wav", i), broken);
        // Opened after the writes, so that the index can find the files.
        index = *kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits);
    }
};

CheckFolder& check_folder() {
    // Built on the first call, which each benchmark makes before its timed loop, so writing the
    // files is not measured. The later benchmarks reuse the same folder and panel.
    static CheckFolder folder;
    return folder;
}

void BM_CheckOriginalBank(benchmark::State& state) {
    CheckFolder& f = check_folder();
    for (auto _ : state) {
        auto checked = bank_editor::check_speech_bank(f.panel, f.index.get(), "English");
        // A bank that fails here marks the run as an error instead of reporting the time of a
        // failed check.
        if (!checked) state.SkipWithError(checked.error().c_str());
        benchmark::DoNotOptimize(checked);
    }
}
BENCHMARK(BM_CheckOriginalBank);

void BM_CheckOriginalBankAnchorOpenStream(benchmark::State& state) {
    CheckFolder& f = check_folder();
    for (auto _ : state) {
        // The stream is dropped at the end of each pass, so the time covers opening and closing
        // it; nothing is read here.
        auto stream = f.index->open_stream("Data/Wav/Speech/English/Hurry.wav", bank_library::kOriginalSoundMaxBytes);
        benchmark::DoNotOptimize(stream);
    }
}
BENCHMARK(BM_CheckOriginalBankAnchorOpenStream);

void BM_CheckOriginalBankWorstCase(benchmark::State& state) {
    CheckFolder& f = check_folder();
    for (auto _ : state) {
        // The result is not tested, because no candidate in this bank is playable.
        auto checked = bank_editor::check_speech_bank(f.panel, f.index.get(), "Broken");
        benchmark::DoNotOptimize(checked);
    }
}
BENCHMARK(BM_CheckOriginalBankWorstCase)->Unit(benchmark::kMillisecond);

struct ChoiceIndex {
    kx::testkit::TempDir dir;
    std::shared_ptr<const kx::assets::NativeDirectory> index;
    bank_library::BankLibrary library;

    ChoiceIndex() {
        // 10,000 files: 40 speech banks of 50 WAVs, the rest elsewhere.
        for (int bank = 0; bank < 40; ++bank)
            for (int i = 0; i < 50; ++i)
                dir.write(fmt::format("Data/Wav/Speech/Bank{:02}/Cue{:02}.wav", bank, i), std::string_view("x"));
        // The remainder spreads the files over 50 folders of 160 each; File0057, for example, goes
        // to folder 07.
        for (int i = 0; i < 8'000; ++i) dir.write(fmt::format("Data/Misc/{:02}/File{:04}.dat", i % 50, i), "x");
        kx::assets::IndexLimits limits = kx::assets::kSourceWorkerLimits;
        index = *kx::assets::NativeDirectory::open(dir.path(), limits);
        for (std::uint64_t i = 1; i <= 64; ++i) {
            bank_library::UserBank bank;
            bank.identity = i;
            bank.name = fmt::format("User {}", i);
            bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
            library.banks.push_back(std::move(bank));
        }
        // Identities 1 to 64 are taken above, so the next free one is 65; change it together with
        // the loop's bound.
        library.next_identity = 65;
    }
};

ChoiceIndex& choice_index() {
    static ChoiceIndex index;
    return index;
}

void BM_SpeechBankChoices(benchmark::State& state) {
    ChoiceIndex& c = choice_index();
    for (auto _ : state) benchmark::DoNotOptimize(bank_editor::speech_bank_choices(c.library, c.index.get()));
    state.counters["files"] = static_cast<double>(c.index->entries().size());
}
BENCHMARK(BM_SpeechBankChoices);

void BM_SpeechBankChoicesAnchorIndexWalk(benchmark::State& state) {
    ChoiceIndex& c = choice_index();
    for (auto _ : state) {
        std::size_t files = 0;
        for (const auto& [key, entry] : c.index->entries())
            if (!entry.is_directory() && !entry.text.empty()) ++files;
        // Keeps the count observable, so the compiler cannot drop the walk.
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_SpeechBankChoicesAnchorIndexWalk);

}  // namespace
