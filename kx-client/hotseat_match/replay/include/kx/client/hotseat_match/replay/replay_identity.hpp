// A match's replay header computed from what it was prepared from and what
// its engine keeps: the configuration stream (the "config." block, the
// seed's provenance and the world configuration) and the resources stream
// (the sources of the landscape and sprites, the cluster terrain, every
// collision footprint, the girder bank and each prepared sprite with its
// pose), each digested with SHA-256. Game data never travels: only these
// digests of what the match read from it are compared.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/replay/replay_configuration.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/replay/replay_header.hpp"

namespace kx::client::hotseat_match::preparation {
class EngineMatchRuntime;
}

namespace kx::client::hotseat_match::replay {

// What the replay projections read of one match, borrowed.
struct ReplayMatch {
    ConfigurationView configuration;
    const resources::PreparedMatchResources& resources;
    const engine::MatchCore& core;
    std::uint64_t profile = 0;        // the start identity's word and tag
    std::uint32_t seed = 0;           // the match seed
    std::uint8_t provenance = 0;      // 2 when the setup named no seed, else 0
    std::uint64_t world_options = 0;  // the packed world-object option bytes
    // The terrain's planes when they are not `core.terrain`: a copy of the
    // match's state read on another thread reads the planes the match
    // shares while they stand instead (`engine::TerrainPlanes::share`).
    const engine::TerrainPlanesView* terrain = nullptr;
    // The player controls when they are not `core.controls`: such a copy
    // shares them between the ticks that left them the same.
    const engine::MatchControls* controls = nullptr;

    engine::TerrainPlanesView planes() const {
        return terrain != nullptr ? *terrain : engine::TerrainPlanesView::of(core.terrain);
    }
    const engine::MatchControls& player_controls() const { return controls != nullptr ? *controls : core.controls; }
};

ReplayMatch replay_match(const preparation::PreparedHotseatStart& start, const engine::MatchCore& core);
ReplayMatch replay_match(const preparation::EngineMatchRuntime& runtime);

// The engine's world configuration of the match: the eight world-object
// option bytes (low byte first), the three per-weapon crate tables (weights,
// quantities, descriptor flags) and each team slot's starting stock, the
// bytes the crate candidates of its team are drawn over.
kx::replay::WorldConfiguration world_configuration(const ReplayMatch& match);

// The two streams the header digests, named while `recording` (the bytes are
// the same either way). Only the resources stream can fail, with the pose
// lookup's text.
kx::replay::ProjectionWriter configuration_stream(const ReplayMatch& match, bool recording = true);
[[nodiscard]] std::expected<kx::replay::ProjectionWriter, std::string> resources_stream(
    const ReplayMatch& match, kx::replay::DigestFunction digest = &kx::replay::sha256_digest, bool recording = true);

// The header; fails only with the pose lookup's own text ("Match sprite ...")
// when a prepared sprite's pose cannot be read. Changes nothing.
[[nodiscard]] std::expected<kx::replay::ReplayHeader, std::string> replay_header(
    const ReplayMatch& match, kx::replay::DigestFunction digest = &kx::replay::sha256_digest);

}  // namespace kx::client::hotseat_match::replay
