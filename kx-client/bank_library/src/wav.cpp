// The user WAV check: the RIFF header, one pass over the chunk headers, then
// the format and the data size against each other.
#include "kx/client/bank_library/wav.hpp"

#include <cstring>
#include <optional>

namespace kx::client::bank_library::wav {
namespace {

// Reads little-endian and doesn't check bounds; the caller must know that four bytes exist at the
// offset. Each byte is widened before its shift so a high top byte can't overflow a signed int.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Compares exactly four bytes, case included, so the format tag needs its trailing space.
bool tag(std::span<const std::uint8_t> b, std::size_t at, const char* id) { return std::memcmp(&b[at], id, 4) == 0; }

std::unexpected<std::string> refuse(const char* text) { return std::unexpected(std::string(text)); }

struct Format {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t block = 0;
    std::uint16_t bits = 0;
};

// The format chunk body's rules: channels, rate, bits, block alignment, byte rate.
bool valid(std::span<const std::uint8_t> body, Format& f) {
    // The caller has made sure the body has at least 16 bytes and has checked the format code in
    // the first two.
    f.channels = u16(body, 2);
    f.rate = u32(body, 4);
    const std::uint32_t byte_rate = u32(body, 8);
    f.block = u16(body, 12);
    f.bits = u16(body, 14);
    if (f.channels < 1 || f.channels > 8) return false;
    if (f.rate < 1 || f.rate > 192'000) return false;
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return false;
    // Stereo at 16 bits must give a block of 2 * 2 = 4 bytes, and at 44,100 Hz a byte rate of
    // 176,400.
    if (f.block != f.channels * (f.bits / 8)) return false;
    return std::uint64_t{byte_rate} == std::uint64_t{f.rate} * f.block;
}

}  // namespace

[[nodiscard]] std::expected<PcmWavInfo, std::string> validate_pcm_wav(std::span<const std::uint8_t> bytes) {
    const std::size_t length = bytes.size();
    // The length test must come first, since the tag reads behind it need the header bytes to
    // exist.
    if (length < kUserWavMinBytes || length > kUserWavMaxBytes || !tag(bytes, 0, "RIFF") || !tag(bytes, 8, "WAVE"))
        return refuse("Choose a complete integer PCM WAV no larger than 16 MiB.");
    // The stored size leaves out the first 8 bytes, so a 2,084-byte file must say 2,076. The sum
    // is 64-bit so a huge stored size can't wrap.
    if (std::uint64_t{u32(bytes, 4)} + 8 != length) return refuse("The WAV length is truncated or has trailing bytes.");

    std::optional<Format> format;
    std::optional<std::uint32_t> data;
    // Chunks start after the 12 bytes of RIFF tag, size and WAVE tag.
    std::size_t offset = 12, chunks = 0;
    while (offset < length) {
        if (chunks == kUserWavMaxChunks || length - offset < 8) return refuse("Invalid or excessive WAV chunks.");
        const std::uint32_t size = u32(bytes, offset + 4);
        if (std::uint64_t{offset} + 8 + size > length) return refuse("A WAV chunk is truncated.");
        const std::span<const std::uint8_t> body = bytes.subspan(offset + 8, size);
        // Chunks with other tags are skipped. The data chunk may come before the format chunk,
        // because the two are compared only after the loop.
        if (tag(bytes, offset, "data")) {
            if (data) return refuse("User WAVs need one data chunk.");
            data = size;
        } else if (tag(bytes, offset, "fmt ")) {
            // The size test guards the read of the format code after it.
            if (format || size < 16 || u16(body, 0) != 1)
                return refuse("User sounds support one integer PCM format chunk (8/16/24/32 bit).");
            Format f;
            if (!valid(body, f)) return refuse("The PCM channel/rate/block alignment is invalid.");
            format = f;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves the offset by 8 + 5 + 1 =
        // 14. An odd last chunk without its pad byte is refused below.
        offset += 8 + std::size_t{size} + (size % 2);
        if (offset > length) return refuse("The WAV chunk padding is truncated.");
        ++chunks;
    }
    if (!format) return refuse("The WAV format chunk is missing.");
    if (!data) return refuse("The WAV sound data is missing.");
    // The block size can't be zero here, as valid requires at least one channel and 8 bits.
    if (*data == 0 || *data % format->block != 0) return refuse("The WAV contains empty or incomplete PCM frames.");
    const std::uint64_t frames = *data / format->block;
    // At 44,100 Hz the 120 seconds come to 5,292,000 frames; exactly that many still pass.
    if (frames > kUserWavMaxSeconds * format->rate) return refuse("User phrase audio must be at most 120 seconds.");
    return PcmWavInfo{frames, format->rate, format->channels, format->bits};
}

}  // namespace kx::client::bank_library::wav
