/*
 * Copies a block with SSE2 stores that bypass the cache, handling the unaligned start and the
 * short tail with memcpy, or the whole block where SSE2 is missing; the two ranges must not
 * overlap.
 */
#include "kx/base/stream_copy.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx::base {

void copy_streaming(void* to, const void* from, std::size_t bytes) {
#if defined(__SSE2__)
    constexpr std::size_t kLine = 64;
    auto* d = static_cast<std::uint8_t*>(to);
    const auto* s = static_cast<const std::uint8_t*>(from);
    // Streaming stores need an aligned target, so these bytes bring d to a line start: an address
    // 10 past a line gives 54, an aligned one gives 0.
    const std::size_t head = (kLine - reinterpret_cast<std::uintptr_t>(d) % kLine) % kLine;
    if (bytes < head + kLine) {
        std::memcpy(d, s, bytes);
        return;
    }
    std::memcpy(d, s, head);
    d += head;
    s += head;
    bytes -= head;
    for (; bytes >= kLine; bytes -= kLine, d += kLine, s += kLine) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    std::memcpy(d, s, bytes);
    // Streaming stores are weakly ordered; the fence puts them before any store that later
    // announces the data.
    _mm_sfence();
#else
    std::memcpy(to, from, bytes);
#endif
}

}  // namespace kx::base
