// The archive reader beside its anchors in the same program: 64 DEFLATE
// entries against zlib's uncompress of the same streams (in zlib's wrapper,
// which adds only a checksum), and 64 stored entries against memcpy.
#include "kx/update/archive.hpp"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "kx/testkit/zip_archive.hpp"

namespace {

// 64 is also archive::kMaxEntries, so the corpus sits exactly at the reader's entry limit. At 256
// KiB each the files unpack to 16 MiB, well inside kMaxTotalBytes.
constexpr std::size_t kEntries = 64;
constexpr std::size_t kEntryBytes = 256 * 1024;

// Text-like data that compresses about as well as a program's files.
std::vector<std::uint8_t> entry_data(std::size_t seed) {
    // The seed alone decides the bytes, so corpora built separately by different benchmarks hold
    // the same data.
    std::mt19937 random(static_cast<unsigned>(seed));
    const std::string words[] = {"kelbo ", "terrain ", "weapon ", "round ", "0x1f ", "team\n", "{ }", "jump "};
    std::vector<std::uint8_t> out;
    while (out.size() < kEntryBytes) {
        const std::string& w = words[random() % 8];
        out.insert(out.end(), w.begin(), w.end());
        // About one word in four is followed by a random byte, which breaks up repeats that would
        // otherwise compress much further.
        if (random() % 4 == 0) out.push_back(static_cast<std::uint8_t>(random()));
    }
    // The last word can overshoot the size by a few bytes; the cut makes every entry exactly
    // kEntryBytes, which the anchor's buffers and the byte counts rely on.
    out.resize(kEntryBytes);
    return out;
}

struct Corpus {
    std::vector<kx::testkit::ZipMember> members;
    std::vector<std::vector<std::uint8_t>> wrapped;  // the same data in zlib's wrapper
    std::vector<std::uint8_t> archive;
    // `method` is the zip method number: 8 for DEFLATE, 0 for stored. With 0, `wrapped` stays
    // empty.
    explicit Corpus(std::uint16_t method) {
        for (std::size_t i = 0; i < kEntries; ++i) {
            kx::testkit::ZipMember m{"file-" + std::to_string(i), entry_data(i), method};
            if (method == 8) {
                // `length` goes in as the buffer's capacity, the worst case from compressBound,
                // and comes back as the size written, so the buffer is trimmed only after the
                // call.
                uLongf length = compressBound(m.data.size());
                std::vector<std::uint8_t> z(length);
                compress2(z.data(), &length, m.data.data(), m.data.size(), 6);
                z.resize(length);
                // The raw stream inside zlib's two-byte header and four-byte checksum.
                m.raw = std::vector<std::uint8_t>(z.begin() + 2, z.end() - 4);
                // Moved only after m.raw has copied its part out of z. The archive and the anchor
                // thus decode the very same DEFLATE stream.
                wrapped.push_back(std::move(z));
            }
            members.push_back(std::move(m));
        }
        archive = kx::testkit::zip_archive(members);
    }
};

void BM_ArchiveReadDeflate(benchmark::State& state) {
    // Static, so the corpus is built once, before the timed loop, even though the library may call
    // this function several times to settle the iteration count.
    static const Corpus corpus(8);
    for (auto _ : state) {
        auto entries = kx::update::archive::read(corpus.archive);
        benchmark::DoNotOptimize(entries);
    }
    // Counts unpacked bytes, 16 MiB per iteration, not the compressed size, so the rate compares
    // directly with the anchor's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntries * kEntryBytes));
}
BENCHMARK(BM_ArchiveReadDeflate)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressAnchor(benchmark::State& state) {
    static const Corpus corpus(8);
    for (auto _ : state) {
        for (const auto& z : corpus.wrapped) {
            // A fresh buffer for each entry, inside the timing, because the reader also returns a
            // separate vector for each file.
            std::vector<std::uint8_t> out(kEntryBytes);
            // Set again for each stream, since uncompress overwrites it with the size it produced.
            uLongf length = out.size();
            uncompress(out.data(), &length, z.data(), z.size());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntries * kEntryBytes));
}
BENCHMARK(BM_ZlibUncompressAnchor)->Unit(benchmark::kMillisecond);

void BM_ArchiveReadStored(benchmark::State& state) {
    static const Corpus corpus(0);
    for (auto _ : state) {
        auto entries = kx::update::archive::read(corpus.archive);
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntries * kEntryBytes));
}
BENCHMARK(BM_ArchiveReadStored)->Unit(benchmark::kMicrosecond);

void BM_MemcpyAnchor(benchmark::State& state) {
    static const Corpus corpus(0);
    for (auto _ : state) {
        // Copies the members' own data, not the archive's bytes, so no zip parsing is timed here.
        for (const auto& m : corpus.members) {
            std::vector<std::uint8_t> out(m.data.size());
            std::memcpy(out.data(), m.data.data(), m.data.size());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntries * kEntryBytes));
}
BENCHMARK(BM_MemcpyAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace
