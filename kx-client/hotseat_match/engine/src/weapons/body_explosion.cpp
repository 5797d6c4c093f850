// Applying a body's explosion in its fixed order.
#include "kx/client/hotseat_match/engine/weapons/body_explosion.hpp"

namespace kx::client::hotseat_match::engine {

// Effect and blast are both optional. When both are there, the effect is pushed first, so a
// failure there means no blast.
[[nodiscard]] std::expected<void, std::string> apply_body_explosion(ExplosionHost& host,
                                                                    const BodyExplosion& explosion) {
    if (explosion.effect) {
        // Requests already posted are applied before the effect is pushed.
        if (auto r = host.drain_actor_requests(); !r) return r;
        if (auto r = host.push_unowned_entity_effect(explosion_entity(explosion.registry_index), kExplosionEffectKind);
            !r)
            return r;
    }
    if (explosion.blast) return apply_blast_with_fire(host, *explosion.blast);
    return {};
}

}  // namespace kx::client::hotseat_match::engine
