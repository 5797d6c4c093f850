// Footprint tests of the engine: which prepared footprint a world object is
// met with, whether two placed footprints share a solid pixel, and the mask a
// Girder is admitted against, with every body stamped in. The
// footprints themselves are resolved by the weapon hosts
// (`projectile_footprint`); a footprint tested pixel by pixel is bounded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/sim/mono_mask.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

// A footprint tested pixel by pixel holds at most this many pixels.
inline constexpr std::int64_t kPixelQueryLimit = 1'048'576;
inline constexpr std::string_view kPixelQueryText = "stamp extent exceeds the pixel-query limit";

// A prepared footprint by group and index.
struct FootprintSelector {
    std::uint8_t group = 0;
    std::uint8_t index = 0;
    friend bool operator==(const FootprintSelector&, const FootprintSelector&) = default;
};

// Resolves selectors to prepared footprints with their anchor offsets
// (`origin_x`, `origin_y`), or the weapon hosts' refusal text.
class PreparedFootprints {
public:
    virtual ~PreparedFootprints() = default;
    [[nodiscard]] virtual std::expected<sim::FootprintMask, std::string> projectile_footprint(
        FootprintSelector selector) const = 0;
};

// The footprint a world object is met with, by its state word: 0 and below
// group 3 index 13, 1 group 3 index 20, 2 group 4 index 14, 3 and above group
// 6 index 23. For the Girder mask a state −1 object of kind byte 2 takes
// index 20.
FootprintSelector world_object_footprint(std::int32_t state, std::uint8_t kind_byte = 0, bool girder = false);

// Whether the footprint selected for `first` at its 16.16 position shares a
// solid pixel with the one selected for `second` at its own.
struct PlacedFootprint {
    FootprintSelector selector;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
};
[[nodiscard]] std::expected<bool, std::string> footprint_overlaps(const PreparedFootprints& footprints,
                                                                  const PlacedFootprint& first,
                                                                  const PlacedFootprint& second);

// The same over two footprints already resolved.
bool footprints_overlap(const sim::FootprintMask& first, std::int32_t first_x, std::int32_t first_y,
                        const sim::FootprintMask& second, std::int32_t second_x, std::int32_t second_y);

// Whether a footprint is within the pixel-query limit.
bool within_pixel_query_limit(const sim::FootprintMask& footprint);

// Sets the footprint's solid pixels into `mask`, its anchor at the 16.16 point.
void stamp_footprint(sim::MonoMaskMut mask, const sim::FootprintMask& footprint, std::int32_t x, std::int32_t y);

// One occupied actor slot as the tick's collision tests see it.
struct CollisionActor {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::uint32_t pose = 0;      // the mode word
    std::uint32_t category = 0;  // the footprint class word: the contact category it is met as
    std::array<std::uint32_t, 2> state{};
    std::uint8_t flag = 0;  // the presence byte (actor word 459): 1 for a body others can hit
    friend bool operator==(const CollisionActor&, const CollisionActor&) = default;
};

// The tick's collision snapshot: the 48 actor slots in slot order (none for
// an empty one), the kelbo-body and projectile footprints and the terrain.
struct CollisionSnapshot {
    std::array<std::optional<CollisionActor>, sim::kActorSlots> actors{};
    const sim::FootprintMask* kelbo = nullptr;
    const sim::FootprintMask* projectile = nullptr;
    sim::MonoMask terrain;
};
// Refused with "The checked collision footprints are unavailable: ..." when
// the projectile footprint is above the pixel-query limit.
[[nodiscard]] std::expected<CollisionSnapshot, std::string> collision_footprints(const sim::ActorTable& actors,
                                                                                 const sim::FootprintMask* kelbo,
                                                                                 const sim::FootprintMask* projectile,
                                                                                 const sim::MonoMask& terrain);

// One world object's footprint for the tick, as the actors meet it.
struct ObjectFootprintContact {
    std::uint8_t present = 1;
    std::size_t index = 0;  // into the projectile table
    sim::FootprintMask footprint;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t vx = 0;  // the pair stored after the position
    std::int32_t vy = 0;
    std::uint32_t reserved = 0;
    std::array<std::uint32_t, 2> state{};
    bool solid = false;
    bool plain = false;  // a state −1 record
    std::uint8_t footprint_index = 0;
};
struct MatchProjectile;
// The footprints of every live world object in table order. A record's state
// is its world kind; a plain record whose part is a flame has none. A
// footprint the weapon hosts cannot resolve ends the scan with their text.
[[nodiscard]] std::expected<std::vector<ObjectFootprintContact>, std::string> actor_footprint_contacts(
    std::span<const MatchProjectile> objects, const PreparedFootprints& footprints);

// What the Girder admission reads of a world object.
struct GirderObject {
    bool occupied = false;
    std::int32_t state = 0;
    std::uint8_t kind_byte = 0;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    bool solid = false;
    bool passable = false;
    bool strike_carrier = false;  // carries the strike part the HUD counts
    std::array<std::uint32_t, 3> busy{};
    std::int32_t owner_weapon = -1;  // index into the weapon profiles
};

// The strike holder profile of a weapon: with a payload, three footprints
// chosen by the strike part's first word (below 2, 2, above 2); without one,
// the weapon's own footprint if it has one.
struct StrikeHolderProfile {
    bool payload = false;
    std::optional<std::int32_t> strike_word;  // none: no strike part
    std::array<FootprintSelector, 3> payload_footprints{};
    std::optional<FootprintSelector> footprint;
};

// One of the 48 holder records of the terrain tools.
struct GirderHolder {
    bool occupied = false;
    bool passable = false;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
};

inline constexpr std::string_view kGirderHolderText = "Girder admission requires the checked strike holder profile.";

// The mask a Girder is admitted against: a copy of the current mask with
// every present kelbo's body (`stamp_actor_footprint`), every solid idle
// world object and every holder record stamped in. The source is left
// unchanged.
struct GirderMaskSources {
    const sim::ActorTable& actors;
    const sim::FootprintMask& body;  // the kelbo body footprint
    std::span<const GirderObject> objects;
    std::span<const StrikeHolderProfile> weapons;
    std::span<const GirderHolder> holders;
    const PreparedFootprints& footprints;
};
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> girder_overlap_mask(
    const sim::MonoMask& current, std::uint64_t expected_length, const GirderMaskSources& sources);

}  // namespace kx::client::hotseat_match::engine
