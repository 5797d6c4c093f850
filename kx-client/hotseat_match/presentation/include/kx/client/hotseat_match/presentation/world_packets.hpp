// The entries the queue adds around a body: a projectile's fuse countdown
// and its off-world arrow; a kelbo's health notice, fired rope, off-world
// arrow, name-label lines, aim crosshair, power dots, marker and the
// polyline of its rope. The builders only append; the queue admits and
// sorts the entries later, and they read the match without changing it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/presentation/world_queue.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::presentation::world_queue {

// The runtime's aims that are not committed yet, per actor slot.
struct PendingAim {
    std::uint32_t present = 0;
    bool override_angle = false;
    std::int32_t angle = 0;
    std::int32_t reach = 0;
};
struct PendingAimTable {
    std::array<PendingAim, 48> slots{};
    bool full_reach = false;
};

// The off-world bounds: a horizontal margin and a top line, 16.16.
struct OffworldBounds {
    std::int32_t margin = 0, top = 0;
};
OffworldBounds offworld_bounds(const engine::MatchCore& core);

// The fuse length of a projectile's weapon kind when its record keeps none.
std::int32_t fuse_length(std::uint32_t weapon_kind);
// The fuse's whole seconds and its font, none while no countdown shows.
struct FuseDigits {
    std::string text;
    std::uint8_t font = 15;
};
std::optional<FuseDigits> fuse_digits(std::int32_t remaining, std::int32_t length, std::int32_t hidden);

[[nodiscard]] std::expected<void, std::string> fuse_text(const engine::MatchCore& core, const DrawIdentity& identity,
                                                         WorldQueue& queue);
[[nodiscard]] std::expected<void, std::string> projectile_indicator(const engine::MatchCore& core,
                                                                    const DrawIdentity& identity, WorldQueue& queue);
[[nodiscard]] std::expected<void, std::string> offworld_arrow(transforms::Point position, transforms::Point velocity,
                                                              std::uint32_t team, std::uint32_t rank,
                                                              OffworldBounds bounds, const DrawIdentity& identity,
                                                              WorldQueue& queue);
[[nodiscard]] std::expected<void, std::string> actor_overlay(const engine::MatchCore& core,
                                                             const PendingAimTable* pending, std::size_t slot,
                                                             std::int32_t counter, std::uint8_t label_detail,
                                                             WorldQueue& queue);
[[nodiscard]] std::expected<void, std::string> label_packets(const engine::MatchCore& core,
                                                             const PendingAimTable* pending, std::size_t slot,
                                                             std::uint32_t rank, std::int32_t counter,
                                                             std::uint8_t label_detail, WorldQueue& queue);

}  // namespace kx::client::hotseat_match::presentation::world_queue
