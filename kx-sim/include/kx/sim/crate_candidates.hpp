// The weighted selection shared by crate contents and the computer player's
// weapon pool: up to 49 candidates, each with a weight of at least 1, picked by
// one 16-bit draw against the running sums of the weights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

inline constexpr std::size_t kCrateCandidateCapacity = 49;

struct CrateCandidate {
    std::uint8_t kind = 0;  // 0 the plain special entry, 1 a weapon
    std::uint8_t weapon = 0;
    std::int32_t weight = 0;
    friend bool operator==(const CrateCandidate&, const CrateCandidate&) = default;
};

struct CrateCandidates {
    std::array<CrateCandidate, kCrateCandidateCapacity> entries{};
    std::size_t count = 0;

    // Appends one candidate; false (and nothing changes) when the list is full.
    bool push(CrateCandidate candidate);

    // The first candidate whose running sum × 65536 ÷ total exceeds `draw`;
    // none for an empty list or when no candidate qualifies. A total beyond a
    // signed 32-bit word, or a running sum beyond 32767, is `WeightOverflow`.
    [[nodiscard]] std::expected<std::optional<CrateCandidate>, WeaponWeightError> select(std::uint16_t draw) const;
};

}  // namespace kx::sim
