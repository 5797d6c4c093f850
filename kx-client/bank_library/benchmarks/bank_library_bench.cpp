// Decoding a library close to its 32 MiB bound, beside the bare checksum loop
// over the same bytes: the decoder should cost at most about twice the
// checksum it has to compute anyway. And one edit with its undo snapshot over
// that library, which shares the user WAVs instead of copying them.
#include <benchmark/benchmark.h>

#include "kx/client/bank_library/codec.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/client/bank_library/vari_vedide.hpp"

#include <unordered_map>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "../tests/bank_fixtures.hpp"

namespace {

using namespace kx::client::bank_library;

// One bank whose two phrases hold user WAVs of about 16 MiB each.
BankLibrary large_library() {
    BankLibrary library;
    library.banks.push_back(testing_banks::bank_of(1, "Large", {"a.wav", "b.wav", "c.wav"}));
    library.next_identity = 2;
    UserBank& bank = library.banks[0];
    bank.sounds.at(PhraseKey::of(SoundCategory::Speech, "a.wav")) = UserSound{testing_banks::user_wav(16'777'216, 1)};
    bank.sounds.at(PhraseKey::of(SoundCategory::Speech, "b.wav")) = UserSound{testing_banks::user_wav(16'000'000, 2)};
    return library;
}

const std::vector<std::uint8_t>& large_file() {
    static const std::vector<std::uint8_t> bytes = *BankLibrary::encode(large_library());
    return bytes;
}

void BM_DecodeLargeLibrary(benchmark::State& state) {
    const auto& bytes = large_file();
    for (auto _ : state) {
        auto library = BankLibrary::decode(bytes);
        benchmark::DoNotOptimize(library.has_value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeLargeLibrary)->Unit(benchmark::kMillisecond);

void BM_ChecksumLargeLibrary(benchmark::State& state) {
    const auto& bytes = large_file();
    for (auto _ : state) benchmark::DoNotOptimize(codec::fnv1a64(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ChecksumLargeLibrary)->Unit(benchmark::kMillisecond);

void BM_EditWithSnapshotOverLargeLibrary(benchmark::State& state) {
    VariVedide editor(large_library());
    int round = 0;
    for (auto _ : state) {
        auto edited = editor.edit_metadata(1, "Large", 2, (++round % 2) ? "one" : "two", "");
        benchmark::DoNotOptimize(edited.has_value());
    }
}
BENCHMARK(BM_EditWithSnapshotOverLargeLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

// Resolving a user speech phrase held in memory, beside a hash-map lookup of
// the same bank and file key: the resolver should stay within five times the
// lookup, and it serves the shared WAV bytes without copying them.
namespace {

struct ResolverRig {
    kx::testkit::TempDir dir;
    std::shared_ptr<const kx::assets::NativeDirectory> index;
    std::shared_ptr<const BankAudioResolver> resolver;
    std::string choice;
    ResolverRig() {
        dir.write("Data/Wav/Speech/English/Hi.wav", kx::testkit::write_wav(kx::testkit::synth_tone(11025, 40, 200)));
        index = kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits).value();
        BankLibrary library;
        library.banks.push_back(testing_banks::bank_of(1, "Mine", {"Hi.wav", "Bye.wav"}));
        library.banks[0].sounds[PhraseKey::of(SoundCategory::Speech, "Hi.wav")] =
            UserSound{testing_banks::user_wav(88'244, 3)};
        library.next_identity = 2;
        choice = library.banks[0].choice_name();
        resolver = BankAudioResolver::create(std::move(library)).value();
    }
};

ResolverRig& resolver_rig() {
    static ResolverRig rig;
    return rig;
}

void BM_ResolveCachedUserSound(benchmark::State& state) {
    ResolverRig& rig = resolver_rig();
    for (auto _ : state) {
        auto resolved = rig.resolver->resolve(*rig.index, 2, rig.choice, "Hi.wav");
        benchmark::DoNotOptimize(resolved.index());
    }
}
BENCHMARK(BM_ResolveCachedUserSound);

void BM_HashMapLookupOfTheSameKey(benchmark::State& state) {
    ResolverRig& rig = resolver_rig();
    std::unordered_map<std::string, SharedBytes> map;
    map.emplace(rig.choice + "/Hi.wav", std::make_shared<const std::vector<std::uint8_t>>(16));
    map.emplace("KXB-0000000000000002/Hi.wav", std::make_shared<const std::vector<std::uint8_t>>(16));
    for (auto _ : state) {
        std::string key = rig.choice;
        key += "/Hi.wav";
        auto found = map.find(key);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashMapLookupOfTheSameKey);

}  // namespace
