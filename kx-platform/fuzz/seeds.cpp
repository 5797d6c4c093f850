// Writes the seed corpora of the audio decoders' targets: a short tone as WAV
// and FLAC for the one, as Ogg Vorbis for the other, each as a cue and as a
// music loop. The compressed
// files are encoded here by libsndfile, the library the decoders use.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/wav.hpp"

namespace {

// A growing file in memory, for libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t length_of(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t seek_to(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : length_of(user);
    f->at = base + offset;
    return f->at;
}
sf_count_t read_from(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t left = std::max<sf_count_t>(0, length_of(user) - f->at);
    const sf_count_t n = std::min(count, left);
    std::memcpy(out, f->bytes.data() + f->at, static_cast<std::size_t>(n));
    f->at += n;
    return n;
}
sf_count_t write_to(const void* in, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(f->at + count);
    if (f->bytes.size() < end) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->at, in, static_cast<std::size_t>(count));
    f->at += count;
    return count;
}
sf_count_t tell_at(void* user) { return static_cast<MemoryFile*>(user)->at; }

// The samples encoded in the given major format, or empty when libsndfile
// cannot write it.
std::vector<std::uint8_t> encode(const std::vector<std::int16_t>& samples, int channels, int rate, int format) {
    SF_VIRTUAL_IO io{length_of, seek_to, read_from, write_to, tell_at};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) return {};
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_short(sf, samples.data(), frames) == frames;
    sf_close(sf);
    return written ? file.bytes : std::vector<std::uint8_t>{};
}

void put(const std::filesystem::path& dir, const std::string& name, std::uint8_t selector,
         const std::vector<std::uint8_t>& file) {
    if (file.empty()) {
        std::fprintf(stderr, "could not encode the seed %s\n", name.c_str());
        std::exit(1);
    }
    std::vector<std::uint8_t> seed{selector};
    seed.insert(seed.end(), file.begin(), file.end());
    kx::testkit::write_seed(dir, name, seed);
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "audio-decoders";
    const auto ogg_dir = *corpus / "audio-decoders-ogg";
    const std::vector<std::int16_t> tone = kx::testkit::synth_tone(8000, 60, 440);
    const std::vector<std::uint8_t> wav = kx::testkit::write_wav(tone, {1, 8000});
    const std::vector<std::uint8_t> ogg = encode(tone, 1, 8000, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const std::vector<std::uint8_t> flac = encode(tone, 1, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // The selector: format in bits 0-1, channel in bits 2-3, a loop in bit 4,
    // the read length in bits 5-6 (one sample, three, 256 or 1,024).
    put(dir, "effect.wav", 0 | 1 << 2, wav);
    put(ogg_dir, "speech.ogg", 1 | 2 << 2 | 1 << 5, ogg);
    put(dir, "music.flac", 2 | 0 << 2 | 2 << 5, flac);
    put(dir, "loop.wav", 0 | 0x10 | 3 << 5, wav);
    put(ogg_dir, "loop.ogg", 1 | 0x10 | 2 << 5, ogg);
    put(dir, "loop.flac", 2 | 0x10, flac);
    return 0;
}
