// The frame's world draw queue: one entry per thing world paint draws, with
// the physical owner it belongs to, its drawing command and its draw rank.
// Builders append entries; the queue is then admitted within a fixed byte
// and entry budget and ordered by rank, highest first, so that world paint
// paints the highest rank underneath and later entries cover earlier ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/presentation/transforms.hpp"

namespace kx::client::hotseat_match::presentation {

// Tag 0 an actor slot, 1 a projectile (index and generation), 2 a grave
// (index, second word 0), 255 no identity.
struct DrawIdentity {
    static constexpr std::uint8_t kActor = 0, kProjectile = 1, kGrave = 2, kNone = 255;
    std::uint8_t tag = kNone;
    std::uint16_t index = 0;  // the actor slot, projectile or grave index
    std::uint64_t word = 0;   // the projectile's generation; 0 otherwise
    static DrawIdentity actor(std::uint8_t slot) { return {kActor, slot, 0}; }
    static DrawIdentity projectile(std::uint16_t index, std::uint64_t generation) {
        return {kProjectile, index, generation};
    }
    static DrawIdentity grave(std::uint16_t index) { return {kGrave, index, 0}; }
    friend bool operator==(const DrawIdentity&, const DrawIdentity&) = default;
};

namespace packet {
struct RootRow {
    std::uint32_t row = 0, value = 0;
    std::uint64_t index = 0;
};
struct Banner {
    std::uint32_t team = 0;
};
struct ReplayBorder {
    std::uint64_t reference = 0;
    std::uint32_t rank = 0;
    std::array<std::uint32_t, 2> phase{};
};
// A prepared scene draw: variant 0 the terrain, 1 a scene layer by index.
struct PreparedDraw {
    std::uint8_t variant = 0;
    std::uint32_t layer = 0;
    std::array<std::uint32_t, 2> size{36, 36};
};
struct RankedBody {
    std::uint32_t body = 0;  // 0 kelbo, 1 projectile, other grave
    std::uint64_t index = 0;
    bool carries_look = false;  // a projectile's sprite, phase and position given
    std::uint32_t sprite = 0;
    std::int32_t phase = 0;
    std::int32_t x = 0, y = 0;  // 16.16
};
struct PixelLine {
    transforms::PointList points;
};
struct EffectSprite {
    std::uint32_t sprite = 0;
    std::int32_t phase = 0;
    std::int32_t x = 0, y = 0;
};
struct GirderPreview {
    std::uint8_t cell = 0;
    std::int32_t x = 0, y = 0;
};
struct HealthNotice {
    std::uint64_t slot = 0;
    std::int32_t x = 0, y = 0;
};
struct NameLabel {
    std::uint8_t font = 0, line = 0;
    std::uint64_t slot = 0;
    std::int32_t x = 0, y = 0;
};
struct MovingText {
    std::uint8_t font = 0;
    std::uint32_t child = 0;
    std::uint64_t identity = 0;
    std::uint32_t crop_width = 0, crop_height = 0;
    std::int32_t x = 0, y = 0;
    std::array<std::uint8_t, 16> text{};
    std::array<std::uint32_t, 3> reserved{};
};
struct WorldText {
    std::uint8_t font = 0;
    std::int32_t x = 0, y = 0;
    std::string text;
};
struct FuseText {
    std::uint8_t font = 0;
    std::int32_t x = 0, y = 0;
    std::string text;
};
}  // namespace packet

// The variant's index is the packet kind (0 to 12).
using WorldPacket = std::variant<packet::RootRow, packet::Banner, packet::ReplayBorder, packet::PreparedDraw,
                                 packet::RankedBody, packet::PixelLine, packet::EffectSprite, packet::GirderPreview,
                                 packet::HealthNotice, packet::NameLabel, packet::MovingText, packet::WorldText,
                                 packet::FuseText>;

struct WorldDrawEntry {
    DrawIdentity identity;
    WorldPacket packet;
    std::int32_t rank = 0;
};
using WorldQueue = std::vector<WorldDrawEntry>;

inline constexpr std::uint64_t kQueueByteBudget = 65'536;
inline constexpr std::size_t kQueueEntryBudget = 1'024;

void push_entry(WorldQueue& queue, WorldDrawEntry entry);
// What a packet costs of the byte budget.
std::uint64_t packet_cost(const WorldPacket& packet);
// Keeps the longest prefix within both budgets; whole-pixel positions for
// the girder previews, labels, notices and texts kept.
void admit_queue_budget(WorldQueue& queue);
// Ascending by the sign of the wrapping rank difference, in place; equal
// ranks end as the partition and selection steps leave them.
void sort_queue_by_rank(WorldQueue& queue);
// Admission, the sort, then the reversal: highest rank first.
void order_queue(WorldQueue& queue);

}  // namespace kx::client::hotseat_match::presentation
