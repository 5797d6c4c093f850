// Series evaluation of the phase functions. Constants are given as binary64
// bit patterns and every operation is done in the stated order: changing the
// order, the constants or the number of terms changes results bit for bit.
#include "kx/sim/vectors.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "kx/sim/int128.hpp"

namespace kx::sim {
namespace {

constexpr double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

const double kPhaseToRadian = from_bits(0x3F1921FB54442D18ULL);  // 2π / 65536
const double kTanPiOver8 = from_bits(0x3FDA827999FCEF34ULL);
const double kPiOver4 = from_bits(0x3FE921FB54442D18ULL);
const double kPiOver2 = from_bits(0x3FF921FB54442D18ULL);
const double kPi = from_bits(0x400921FB54442D18ULL);
const double kInverseTwoPi = from_bits(0x3FC45F306DC9C883ULL);

// Sine series for 0 ≤ u ≤ 0x4000, scaled to 16.16.
std::int32_t sine_series(std::uint32_t u) {
    // Each term is the one before times -x²/((2i+1)·2i), so i = 1 yields -x³/6. The final cast
    // truncates toward zero.
    const double x = static_cast<double>(u) * kPhaseToRadian;
    const double m = -(x * x);
    double term = x;
    double sum = x;
    for (int i = 1; i <= 13; ++i) {
        term = term * (m / static_cast<double>((2 * i + 1) * (2 * i)));
        sum = sum + term;
    }
    return static_cast<std::int32_t>(sum * 65536.0);
}

// Arctangent series for 0 ≤ t ≤ 1.
double arctangent_series(double t) {
    // Above tan(π/8) the identity atan(t) = π/4 + atan((t-1)/(t+1)) brings the argument close to
    // zero, where the series converges fast. For t = 1 the new argument is 0 and the result is
    // kPiOver4 itself.
    double base = 0.0;
    if (t > kTanPiOver8) {
        base = kPiOver4;
        t = (t - 1.0) / (t + 1.0);
    }
    const double m = -(t * t);
    double term = t;
    double sum = t;
    for (int i = 1; i <= 32; ++i) {
        term = m * term;
        sum = sum + term / static_cast<double>(2 * i + 1);
    }
    return base + sum;
}

// Negates in unsigned arithmetic, so INT32_MIN gives 0x80000000 where a signed negation would
// overflow.
std::uint32_t unsigned_magnitude(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return v < 0 ? 0u - u : u;
}

// Exact floor square root of an unsigned 128-bit value.
u128 isqrt(u128 n) {
    // Finds one result bit per step, from the highest power of four not above n. For n = 10: bit 4
    // leaves n = 6 and result = 4, then bit 1 leaves n = 1 and result = 3. For n = 0 bit shifts
    // down to 0 and the result is 0.
    u128 result = 0;
    u128 bit = static_cast<u128>(1) << 126;
    while (bit > n) bit >>= 2;
    while (bit != 0) {
        if (n >= result + bit) {
            n -= result + bit;
            result = (result >> 1) + bit;
        } else {
            result >>= 1;
        }
        bit >>= 2;
    }
    return result;
}

}  // namespace

// Returns (sin, -cos) in 16.16 for a turn of 65536 steps. Only the low 16 bits count, so negative
// phases cast to unsigned wrap correctly. Each quadrant is folded into the range of sine_series,
// and the peaks are returned as exact ±65536 without the series.
std::pair<std::int32_t, std::int32_t> phase_vector(std::uint32_t phase) {
    const std::uint32_t p = phase & 0xFFFFu;

    std::int32_t sine;
    if (p < 0x4000u) {
        sine = sine_series(p);
    } else if (p == 0x4000u) {
        sine = 65536;
    } else if (p <= 0x8000u) {
        sine = sine_series(0x8000u - p);
    } else {
        const std::uint32_t w = p <= 0xC000u ? p - 0x8000u : 0x10000u - p;
        sine = w == 0x4000u ? -65536 : -sine_series(w);
    }

    // A quarter turn further on, the sine equals the cosine, so the branches below repeat the
    // folding with the signs flipped. Phase 0 gives q = 0x4000 and -65536; phase 0x8000 gives q =
    // 0xC000 and 65536.
    const std::uint32_t q = (p + 0x4000u) & 0xFFFFu;
    std::int32_t minus_cosine;
    if (q <= 0x4000u) {
        minus_cosine = p == 0 ? -65536 : -sine_series(q);
    } else if (q <= 0x8000u) {
        minus_cosine = -sine_series(0x8000u - q);
    } else {
        const std::uint32_t w = q <= 0xC000u ? q - 0x8000u : 0x10000u - q;
        minus_cosine = w == 0x4000u ? 65536 : sine_series(w);
    }
    return {sine, minus_cosine};
}

// Measures the angle from +y toward +x: (0, 1) gives 0, (1, 0) gives 16384 and (0, -1) gives
// 32768; negative x negates the result. phase_vector returns -cos, so its second value must be
// negated before it is passed here.
std::optional<std::int32_t> vector_phase(std::int32_t x, std::int32_t y) {
    if (x == 0 && y == 0) return std::nullopt;
    const auto ax = static_cast<double>(unsigned_magnitude(x));
    const auto ay = static_cast<double>(unsigned_magnitude(y));
    double c;
    if (y >= 0) {
        // Dividing the smaller magnitude by the larger keeps the quotient within 0 to 1 and the
        // divisor nonzero.
        c = ax > ay ? kPiOver2 - arctangent_series(ay / ax) : arctangent_series(ax / ay);
    } else if (ax > ay) {
        const double inner = kPiOver2 - arctangent_series(ay / ax);
        c = kPi - inner;
    } else {
        c = kPi - arctangent_series(ax / ay);
    }
    if (x < 0) c = -c;
    return static_cast<std::int32_t>((c * kInverseTwoPi) * 65536.0);
}

std::optional<UnitVector> normalize_vector(std::int32_t x, std::int32_t y) {
    const std::uint64_t ax = unsigned_magnitude(x);
    const std::uint64_t ay = unsigned_magnitude(y);
    const std::uint64_t sx = ax * ax;
    const std::uint64_t sy = ay * ay;
    const u128 s = static_cast<u128>(sx) + sy;
    if (s == 0) return std::nullopt;
    // The root of x²·2³²/s is |x|/length in 16.16, rounded down, and the shift needs 128 bits. For
    // (3, 4) s is 25, the parts are 39321 and 52428, and the length is 5.
    const auto ux = static_cast<std::int64_t>(isqrt((static_cast<u128>(sx) << 32) / s));
    const auto uy = static_cast<std::int64_t>(isqrt((static_cast<u128>(sy) << 32) / s));
    return UnitVector{
        static_cast<std::int32_t>(x < 0 ? -ux : ux),
        static_cast<std::int32_t>(y < 0 ? -uy : uy),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(isqrt(s))),
    };
}

std::int32_t slope_phase(std::int32_t slope) {
    // The fixed positive y excludes the zero vector. A slope of 65536 gives 8192, an eighth of a
    // turn.
    const auto phase = vector_phase(slope, 65536);
    if (!phase) {
        std::fputs("positive unit Y always defines a direction\n", stderr);
        std::abort();
    }
    return *phase;
}

}  // namespace kx::sim
