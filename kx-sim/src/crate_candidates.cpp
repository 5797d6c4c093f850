// Weighted selection over crate and weapon candidates.
#include "kx/sim/crate_candidates.hpp"

namespace kx::sim {

// A full list refuses the candidate and stays as it was, so a caller that ignores the result loses
// that candidate silently.
bool CrateCandidates::push(CrateCandidate candidate) {
    if (count >= entries.size()) return false;
    entries[count++] = candidate;
    return true;
}

// Scales each running sum to a threshold out of 65536 and takes the first one above the draw.
// Weights 1 and 3 give 16384 and 65536, so a draw of 16383 picks the first and 16384 the second.
std::expected<std::optional<CrateCandidate>, WeaponWeightError> CrateCandidates::select(std::uint16_t draw) const {
    if (count == 0) return std::nullopt;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += entries[i].weight;
        if (total > INT32_MAX || total < INT32_MIN)
            return std::unexpected(WeaponWeightError{WeaponWeightError::WeightOverflow{}});
    }
    if (total == 0) return std::nullopt;
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t next = static_cast<std::int64_t>(sum) + entries[i].weight;
        // The running sum has a tighter, 16-bit limit, checked only up to the chosen entry. With
        // weights 30000 and 10000, draws below 49152 succeed and the others report an overflow.
        if (next > INT16_MAX || next < INT16_MIN)
            return std::unexpected(WeaponWeightError{WeaponWeightError::WeightOverflow{}});
        sum = static_cast<std::int32_t>(next);
        const std::int32_t threshold = static_cast<std::int32_t>((static_cast<std::int64_t>(sum) * 65536) / total);
        if (static_cast<std::int32_t>(draw) < threshold) return entries[i];
    }
    return std::nullopt;
}

}  // namespace kx::sim
