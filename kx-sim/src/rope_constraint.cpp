// Segment directions come from a Taylor series over 128-bit fixed point with
// 96 fraction bits for the angle and 60 for the series, so no floating point
// takes part. The attachment writes the chain through the host only.
#include "kx/sim/rope_constraint.hpp"

#include <fmt/format.h>

#include "kx/base/overloaded.hpp"
#include "kx/sim/int128.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

// Finds sine and cosine of a phase in integers, and uses them to hang a chain between an anchor
// and the host's position. attach_constraint measures the vector from the anchor, rebuilds the end
// point from length and coefficients, lets the host accept it, and then writes anchor, length,
// count and segments before the attached mark. Host failures arrive as strings and are wrapped by
// hosted on the way out. clamp_girder_cursor stands apart and keeps a box inside the world.
constexpr i128 wide(std::uint64_t high, std::uint64_t low) {
    return static_cast<i128>(static_cast<u128>(high) << 64 | low);
}
// π, π / 2 and 2π with 96 fraction bits.
constexpr i128 kPi = wide(0x3243F6A88, 0x85A308D313198A2E);
constexpr i128 kHalfPi = wide(0x1921FB544, 0x42D18469898CC517);
constexpr i128 kTwoPi = wide(0x6487ED511, 0x0B4611A62633145C);
// π × 2^51 to 53 significant bits.
constexpr std::int64_t kPiBits = 0x1921FB54442D18;
constexpr i128 kSeriesOne = static_cast<i128>(1) << 60;

// The division the series uses: the quotient truncated toward zero.
constexpr i128 truncated(i128 a, i128 b) { return a / b; }

int bit_length(u128 v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// |p| kept to 64 significant bits, rounded to nearest with ties to even.
i128 round_to_64_bits(i128 p) {
    // Works on the magnitude so that both signs round alike. If rounding up carries into a 65th
    // bit, the shift back still gives the right power of two.
    const u128 magnitude = p < 0 ? static_cast<u128>(-p) : static_cast<u128>(p);
    const int length = bit_length(magnitude);
    if (length <= 64) return p;
    const int drop = length - 64;
    u128 kept = magnitude >> drop;
    const u128 rest = magnitude & ((static_cast<u128>(1) << drop) - 1);
    const u128 half = static_cast<u128>(1) << (drop - 1);
    // With two bits to drop, half is 2: a rest of 3 rounds up, 1 rounds down, and 2 rounds up only
    // when the kept part is odd.
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    const auto rounded = static_cast<i128>(kept << drop);
    return p < 0 ? -rounded : rounded;
}

std::int32_t series_sine(i128 t) {
    i128 r = t - kTwoPi * truncated(t, kTwoPi);
    // The quotient was cut toward zero, so a negative angle leaves a negative remainder.
    if (r < 0) r += kTwoPi;
    bool negate = false;
    if (r > kPi) {
        // sin(2π - r) is -sin(r), so the lower half turn is folded up and the sign kept aside. The
        // next fold uses sin(π - r) = sin(r), which leaves at most π / 2 and keeps the series
        // short.
        r = kTwoPi - r;
        negate = true;
    }
    if (r > kHalfPi) r = kPi - r;
    // From 96 to 60 fraction bits, rounded to nearest by adding half of the dropped range. After
    // the folds x stays below 2^61, so its square fits in 128 bits.
    const i128 x = (r + (static_cast<i128>(1) << 35)) >> 36;
    const i128 x2 = (x * x) >> 60;
    i128 sum = x;
    i128 term = x;
    for (int n = 1; n <= 15; ++n) {
        // Each term is the one before times -x², divided by 6, then 20, then 42 and so on. Once a
        // term is cut to zero the later ones are zero too.
        term = truncated(-truncated(term * x2, kSeriesOne), static_cast<i128>((2 * n) * (2 * n + 1)));
        if (term == 0) break;
        sum += term;
    }
    // To 16 fraction bits, cut toward zero: a half becomes 32768, and a sum just under one becomes
    // 65535.
    const auto component = static_cast<std::int32_t>(truncated(sum * 65536, kSeriesOne));
    return negate ? -component : component;
}

ConstraintError message(std::string text) { return ConstraintError{ConstraintError::Message{std::move(text)}}; }

// Gives host results the error type of this module; a void result has no value to move out and
// needs its own branch.
template <class T>
std::expected<T, ConstraintError> hosted(std::expected<T, std::string> r) {
    if (!r) return std::unexpected(message(std::move(r.error())));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*r);
}

}  // namespace

std::string to_string(const ConstraintError& error) {
    return std::visit(base::Overloaded{
                          [](const ConstraintError::Message& e) { return e.text; },
                          [](const ConstraintError::Division& e) { return to_string(e.error); },
                          [](const ConstraintError::Count& e) {
                              return fmt::format("constraint count {} exceeds the bounded256-segment domain", e.count);
                          },
                          [](const ConstraintError::Segment& e) {
                              return fmt::format("constraint segment {} is outside the bounded buffer", e.index);
                          },
                      },
                      error.value);
}

std::pair<std::int32_t, std::int32_t> constraint_coefficients(std::uint32_t phase) {
    const auto signed_phase = static_cast<std::int32_t>(phase);
    // A full turn is 65536. The product has 66 fraction bits, and the factor 2^30 below lifts it
    // to the 96 that series_sine expects: phase 0x4000 becomes π / 2.
    const i128 p = round_to_64_bits(static_cast<i128>(signed_phase) * kPiBits);
    const i128 theta = p * (static_cast<i128>(1) << 30);
    std::int32_t sine = series_sine(theta);
    std::int32_t cosine = series_sine(theta + kHalfPi);
    // At quarter turns the truncated series can fall just short of one, so the full value is set
    // exactly. The low 16 bits suffice because higher ones are whole turns.
    switch (phase & 0xFFFFu) {
        case 0x0000: cosine = 65536; break;
        case 0x4000: sine = 65536; break;
        case 0x8000: cosine = -65536; break;
        case 0xC000: sine = -65536; break;
        default: break;
    }
    return {sine, cosine};
}

// Returns false when a chain is already attached, the distance is too short, or neither end point
// is accepted. A host error after the first write leaves the earlier writes in place.
std::expected<bool, ConstraintError> attach_constraint(ConstraintWorld& host, std::int32_t anchor_x,
                                                       std::int32_t anchor_y) {
    namespace ci = constraint_index;
    auto attached = hosted(host.read(ci::kAttached));
    if (!attached) return std::unexpected(attached.error());
    if (*attached != 0) return false;
    auto at = hosted(host.position());
    if (!at) return std::unexpected(at.error());
    // Subtracted as unsigned words, so distant coordinates wrap instead of overflowing a signed
    // value.
    const auto dx =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(at->first) - static_cast<std::uint32_t>(anchor_x));
    const auto dy =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(at->second) - static_cast<std::uint32_t>(anchor_y));
    const auto unit = normalize_vector(dx, dy);
    if (!unit || unit->length < 10 * kFixedOne) return false;
    // The y difference is negated because phase 0 points toward smaller y: with s = 0 and c =
    // 65536 the end point is anchor_y - length.
    const auto phase = vector_phase(dx, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(dy)));
    if (!phase) return false;
    const auto [s, c] = constraint_coefficients(static_cast<std::uint32_t>(*phase));
    // The chain's end, or one pixel short of it.
    std::int32_t length = unit->length;
    bool placed = false;
    for (int attempt = 0; attempt < 2 && !placed; ++attempt) {
        const auto ex = static_cast<std::int32_t>(anchor_x + ((static_cast<std::int64_t>(length) * s) >> 16));
        const auto ey = static_cast<std::int32_t>(anchor_y - ((static_cast<std::int64_t>(length) * c) >> 16));
        auto admitted = hosted(host.try_position_fc(ex, ey));
        if (!admitted) return std::unexpected(admitted.error());
        placed = *admitted;
        if (!placed) length -= kFixedOne;
    }
    // The bound is just under 2048 pixels. It limits the count below to 255 + 1 = 256 segments.
    if (!placed || length > 0x7FFFFFF) return false;
    // One segment per started 8 pixels, as 2^19 is 8 * 65536: a length of 20 pixels gives 2 + 1 =
    // 3.
    const auto count = static_cast<std::uint32_t>(length >> 19) + 1;
    for (const auto& [index, value] :
         {std::pair{ci::kAnchorX, anchor_x}, std::pair{ci::kAnchorY, anchor_y}, std::pair{ci::kLength, length},
          std::pair{ci::kCount, static_cast<std::int32_t>(count)}})
        if (auto r = hosted(host.write(index, value)); !r) return std::unexpected(r.error());
    if (auto r = hosted(host.allocate_segments_130()); !r) return std::unexpected(r.error());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (auto r = hosted(host.write_segment(i, SegmentHalf::Word0, 0)); !r) return std::unexpected(r.error());
        // Only the first segment carries the direction; the others start at zero.
        if (auto r = hosted(host.write_segment(i, SegmentHalf::Angle4, i == 0 ? *phase : 0)); !r)
            return std::unexpected(r.error());
    }
    // Marked as attached only after the anchor, length, count and segments are written.
    if (auto r = hosted(host.write(ci::kAttached, 1)); !r) return std::unexpected(r.error());
    // Flipping bit 15 turns the phase by half a turn: 0x2000 becomes 0xA000.
    if (auto r = hosted(
            host.write(ci::kReversePhase, static_cast<std::int32_t>(static_cast<std::uint32_t>(*phase) ^ 0x8000u)));
        !r)
        return std::unexpected(r.error());
    return true;
}

// x and y are the centre of the box with 16 fraction bits. The correction is found in whole pixels
// and added on top, so the fraction survives: at x = 20.5 and width 100, left is -30 and x becomes
// 50.5.
std::pair<std::int32_t, std::int32_t> clamp_girder_cursor(std::int32_t x, std::int32_t y, std::int32_t width,
                                                          std::int32_t height) {
    constexpr std::int32_t kWorldWidth = 1920;
    constexpr std::int32_t kWorldHeight = 696;
    const std::int32_t top = (y >> 16) - height / 2;
    const std::int32_t left = (x >> 16) - width / 2;
    std::int32_t dy = 0;
    std::int32_t dx = 0;
    if (top < 0) dy = -top;
    // Tested after the top edge, so for a box taller than the world this correction replaces the
    // first one. The width behaves the same.
    if (top + height > kWorldHeight) dy = -(top + height - kWorldHeight);
    if (left < 0) dx = -left;
    if (left + width > kWorldWidth) dx = -(left + width - kWorldWidth);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + (static_cast<std::uint32_t>(dx) << 16)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + (static_cast<std::uint32_t>(dy) << 16))};
}

}  // namespace kx::sim
