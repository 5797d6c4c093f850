// Crate pickups: a kelbo (or an animal for its owner) that touches a crate
// collects it. Health crates heal, weapon crates add to the team's stock,
// the team-flag crate sets a flag of the team, and a booby-trapped crate
// breaks up at its next visit instead. Every collection leaves a notice for
// the HUD and a cue request.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine {

// The collection's own failures, in their structural form after
// "Automatic crate collection failed: ".
struct CratePickupError {
    struct HostFailure {
        std::string text;
    };
    struct UndefinedEmptyBoobyBag {};
    std::variant<HostFailure, UndefinedEmptyBoobyBag> value;
};
std::string debug_form(const CratePickupError& error, bool pretty = false);

struct CollectedCrate {
    std::size_t index = 0;
    std::uint64_t key = 0;
    bool operator==(const CollectedCrate&) const = default;
};

// Nothing, a collected crate, or a booby trap set off.
struct PickupOutcome {
    enum class Kind : std::uint8_t { Nothing, Collected, BoobyTrap };
    Kind kind = Kind::Nothing;
    CollectedCrate crate;
};

struct Collector {
    std::uint32_t team = 0;   // 1..6
    std::uint32_t kelbo = 0;  // 1..8
    std::int32_t x = 0;       // 16.16
    std::int32_t y = 0;
    std::optional<CollectedCrate> excluded;
};

// One crate at most: the live crate of the smallest (key, index) strictly
// within 32 pixels on both axes.
[[nodiscard]] std::expected<PickupOutcome, std::string> collect_crates_near(TickWork& work, sim::ActorTable& table,
                                                                            const Collector& collector,
                                                                            std::uint8_t health_value);

// The actor step's collection for one kelbo: runs while its collect flag
// (actor word 421) is set and then clears the flag once the kelbo stands
// still or has taken damage.
[[nodiscard]] std::expected<void, std::string> collect_crates_for_actor(TickWork& work, sim::ActorTable& table,
                                                                        std::size_t slot);

}  // namespace kx::client::hotseat_match::engine
