// The lives of crates and oil drums, one visit a tick in key order: a crate
// materialises, opens its parachute or falls, bubbles in water, sinks, or
// breaks up into fire (and sometimes a sheep); an oil drum bubbles, sinks or
// bursts into fire. Their motion is the body physics step's; these rules
// steer it through the crate's motion factor and react to its state.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"

namespace kx::client::hotseat_match::engine {

// The fire the world objects start: the fire world host's operations. The
// recording default keeps the requests, for the fire host to carry out.
struct FireRequest {
    enum class Kind : std::uint8_t { Blast, Child, Sheep };
    Kind kind = Kind::Blast;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::array<std::int32_t, 4> parameters{};  // blast and child parameters; the sheep's two words
    std::int32_t kind_word = 0;
    bool operator==(const FireRequest&) const = default;
};

class FireWorldHost {
public:
    virtual ~FireWorldHost() = default;
    [[nodiscard]] virtual std::expected<void, std::string> apply_fire_blast(TickWork&, sim::ActorTable&,
                                                                            const FireRequest& blast) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> construct_fire_child(TickWork&, sim::ActorTable&,
                                                                                const FireRequest& child) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> construct_breakup_sheep(TickWork&, sim::ActorTable&,
                                                                                   const FireRequest& sheep) = 0;
};

class RecordingFireHost : public FireWorldHost {
public:
    [[nodiscard]] std::expected<void, std::string> apply_fire_blast(TickWork&, sim::ActorTable&,
                                                                    const FireRequest& r) override {
        requests.push_back(r);
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> construct_fire_child(TickWork&, sim::ActorTable&,
                                                                        const FireRequest& r) override {
        requests.push_back(r);
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> construct_breakup_sheep(TickWork&, sim::ActorTable&,
                                                                           const FireRequest& r) override {
        requests.push_back(r);
        return {};
    }
    std::vector<FireRequest> requests;
};

// Rounds up the ground probe: whether the crate body at record `index`
// meets something at its position or 16, 32, … pixels below it, below
// `limit` pixels.
[[nodiscard]] std::expected<bool, std::string> crate_ground_within(const WorldView& world, std::size_t index,
                                                                   std::int32_t limit);

// Visits every live crate and oil drum once, in ascending (key, index)
// order; the records a visit removes leave the registry.
[[nodiscard]] std::expected<void, std::string> visit_crates_and_drums(TickWork& work, sim::ActorTable& table,
                                                                      const WorldFootprints& footprints,
                                                                      FireWorldHost& fire);

}  // namespace kx::client::hotseat_match::engine
