// The order in which an explosion raised by a flying body is applied: its
// effect first (after the actor messages are drained, so the effect follows
// them in the journal), then its blast on fire, terrain and bodies, and last
// the blast's hits on their receivers.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/weapons/blast_fire.hpp"

namespace kx::client::hotseat_match::engine {

struct BodyExplosion {
    bool effect = false;
    std::uint32_t registry_index = 0;
    std::optional<ExplosionBlast> blast;
};

inline constexpr std::uint32_t kExplosionEffectKind = 17;

// The entity id of a projectile's registry index in the effect list.
constexpr std::uint32_t explosion_entity(std::uint32_t registry_index) {
    return registry_index + (registry_index < 512 ? 48u : 97u);
}

class ExplosionHost : public BlastFireSteps {
public:
    [[nodiscard]] virtual std::expected<void, std::string> drain_actor_requests() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> push_unowned_entity_effect(std::uint32_t entity,
                                                                                      std::uint32_t kind) = 0;
};

[[nodiscard]] std::expected<void, std::string> apply_body_explosion(ExplosionHost& host,
                                                                    const BodyExplosion& explosion);

}  // namespace kx::client::hotseat_match::engine
