// The registered bodies as the terrain queries see them, and the contact
// canvas of one navigation probe: the force contacts of its body, built once
// on first use, and the table in which the probe caches its answers per
// rectangle. The table is looked up by key and never iterated, so its order
// cannot reach the match state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kx/sim/mono_mask.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

struct TerrainPlanes;

// A packed position: x in the low 32 bits, y in the high ones.
constexpr std::uint64_t pack_position(std::int32_t x, std::int32_t y) {
    return std::uint64_t{static_cast<std::uint32_t>(x)} | std::uint64_t{static_cast<std::uint32_t>(y)} << 32;
}
constexpr std::int32_t packed_x(std::uint64_t packed) { return static_cast<std::int32_t>(packed & 0xFFFF'FFFFu); }
constexpr std::int32_t packed_y(std::uint64_t packed) { return static_cast<std::int32_t>(packed >> 32); }

// What the terrain queries ask of the registered bodies (the terrain tools'
// registry). The base answers "no collision" and "no contacts".
struct ForceContact {
    std::size_t body = 0;
    std::int32_t force = 0;
    friend bool operator==(const ForceContact&, const ForceContact&) = default;
};
class TerrainRegistry {
public:
    virtual ~TerrainRegistry() = default;
    // Whether the actor of `slot` at the packed 16.16 position would collide
    // with a registered body.
    [[nodiscard]] virtual std::expected<bool, std::string> registry_collision_at(const sim::ActorTable& /*actors*/,
                                                                                 const TerrainPlanes& /*owned*/,
                                                                                 const sim::MonoMask& /*current*/,
                                                                                 std::size_t /*slot*/,
                                                                                 std::uint64_t /*position*/) {
        return false;
    }
    // The force contacts of a probe body (a footprint at a 16.16 point)
    // against the registered bodies.
    [[nodiscard]] virtual std::expected<std::vector<ForceContact>, std::string> registry_force_contacts(
        const sim::MonoMask& /*body*/, std::int32_t /*x*/, std::int32_t /*y*/, const sim::MonoMask& /*current*/) {
        return std::vector<ForceContact>{};
    }
};

// The contact canvas of one navigation probe: the force contacts of its body
// and the table in which the probe caches its answers per rectangle. The
// table is looked up by key and never iterated, so its order cannot reach the
// match state.
struct ProbeRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ProbeRectangle&, const ProbeRectangle&) = default;
};
struct ProbeRectangleHash {
    std::size_t operator()(const ProbeRectangle& r) const;
};
struct TerrainCanvas {
    static constexpr std::size_t kBuckets = 1024;
    static constexpr std::size_t kEntries = 896;
    std::vector<ForceContact> contacts;
    std::unordered_map<ProbeRectangle, bool, ProbeRectangleHash> results;
};

// What a navigation probe needs to build its canvas once: the probe body and
// the current mask, and the registry that answers its force contacts.
class ProbeContext {
public:
    ProbeContext(TerrainRegistry& registry, sim::MonoMask body, std::int32_t x, std::int32_t y, sim::MonoMask current)
        : registry_(&registry), body_(body), x_(x), y_(y), current_(current) {}

    // The canvas, built on first use; building it again while the first
    // build runs is a program fault.
    [[nodiscard]] std::expected<TerrainCanvas*, std::string> terrain_live_canvas();
    bool built() const { return canvas_.has_value(); }

private:
    TerrainRegistry* registry_;
    sim::MonoMask body_;
    std::int32_t x_;
    std::int32_t y_;
    sim::MonoMask current_;
    bool building_ = false;
    std::optional<TerrainCanvas> canvas_;
};

}  // namespace kx::client::hotseat_match::engine
