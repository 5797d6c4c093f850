// The movement block of a match's canonical state: the shared words of the
// actor table and, for every occupied slot, its controller's canonical
// bytes. The block is encoded into one exactly sized buffer whose layout is
// fixed by schema tags, then read back field by field under names, so a
// change of the controller encoding fails loudly instead of shifting the
// named field map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "kx/replay/projection_writer.hpp"
#include "kx/sim/prepared_encoding.hpp"

namespace kx::sim {
struct ActorTable;
}

namespace kx::client::hotseat_match::replay {

inline constexpr std::size_t kMovementHeaderBytes = 72;
inline constexpr std::uint32_t kMovementSchemaVersion = 2;

// The controller encoder; tests hand in one that writes another layout.
using ControlEncoder = std::expected<std::size_t, sim::EncodeLengthError> (*)(const sim::PreparedControl&,
                                                                              std::span<std::uint8_t>);

inline constexpr std::string_view kMovementReview = "Prepared projection schema requires a replay field-map review.";
inline constexpr std::string_view kMovementTruncated = "Prepared projection field map is truncated.";
inline constexpr std::string_view kMovementTrailing = "Prepared projection field map has incompatible trailing fields.";

// Appends "movement.schema" ... and "actor[{}]..." for the 48 slots. Pending
// requests and notifications of the controls are left out (cleared in a
// copy); the table itself is not changed.
[[nodiscard]] std::expected<void, std::string> encode_movement_block(kx::replay::ProjectionWriter& writer,
                                                                     const sim::ActorTable& actors,
                                                                     ControlEncoder encoder = &sim::encode_canonical);

}  // namespace kx::client::hotseat_match::replay
