// The prepared start of a match as preparation leaves it: the checked setup
// completed in runtime team order, the resources, and the identity of the
// match state it starts. Built whole on the preparation worker and never
// changed afterwards; shared by reference count once copied for action
// replays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/start_order.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

namespace kx::client::hotseat_match::preparation {

// The tag's bytes, most significant first, read "KXHS".
inline constexpr std::uint32_t kStartIdentityTag = 0x4B584853;
inline constexpr std::uint32_t kStartIdentityWord = 2;

struct StartIdentity {
    std::uint32_t word = kStartIdentityWord;
    std::uint32_t tag = kStartIdentityTag;
    std::uint32_t seed = 0;     // the selection's match seed, else the fallback seed
    std::uint8_t seedless = 0;  // 2 when the selection carries no match seed
    friend bool operator==(const StartIdentity&, const StartIdentity&) = default;
};

struct TurnConfiguration {
    std::uint16_t turn_seconds = 0;
    std::uint8_t retreat_seconds = 0;
    std::uint8_t previous_team = 0;
    friend bool operator==(const TurnConfiguration&, const TurnConfiguration&) = default;
};

// The revivo placed and spawned on the terrain, and the world objects that
// lie there from the start, as the engine's match state begins with them.
struct PlacedWorld {
    std::shared_ptr<const sim::ActorTable> actors;  // shared words seeded, random state included
    std::vector<engine::MatchProjectile> projectiles;
    std::vector<engine::TaskOperation> initial_world_objects;
    engine::CrateState crates;
    engine::WorldObjects world;
};

struct PreparedHotseatStart {
    std::string terrain_path;
    std::string sprite_archive_path;
    configuration::CheckedHotseatSetup setup;  // teams and rows in runtime order
    RuntimeTeamOrder order;                    // runtime position → selected index
    resources::PreparedMatchResources resources;
    std::uint64_t world_object_options = 0;  // the packed option bytes
    PlacedWorld placed;
    TurnConfiguration turns;
    StartIdentity identity;
    bool mission = false;  // a mission's match, in which cheat words never apply
};

}  // namespace kx::client::hotseat_match::preparation
