// The airborne preview's contact services: the walking preview's footprint
// tested against the scene's terrain mask, with the exclusion baseline that
// keeps a kelbo which already overlaps the terrain from being held by it,
// and the two words through which a landing asks for its sprite.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/display.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::airborne_services {

inline constexpr std::uint32_t kPreviewContactMask = 0xE46200;
inline constexpr std::uint32_t kPreviewFootprint = 1;

struct PreviewServiceError {
    enum class Kind : std::uint8_t { Contact = 0, Mask = 1, Footprint = 2, ActorCategory = 3, FreeRequest = 4 };
    Kind kind = Kind::Contact;
    std::uint32_t value = 0;  // the mask, identity, category or request
    std::string inner;        // the overlap error's text

    std::string to_string() const;
};

class AirborneServices {
public:
    AirborneServices(const walk_preview::WalkPreview& walk, sim::MonoMask terrain,
                     match_scene::ContactBaseline& baseline)
        : walk_(walk), terrain_(terrain), baseline_(baseline) {}

    // Whether the footprint touches the terrain at the probe position (16.16).
    [[nodiscard]] std::expected<bool, PreviewServiceError> query_contact(std::int32_t body_x, std::int32_t body_y,
                                                                         std::uint32_t mask, std::uint32_t footprint,
                                                                         std::int32_t probe_x, std::int32_t probe_y);
    // The exclusion flag for the body's current position.
    [[nodiscard]] std::expected<void, PreviewServiceError> prepare_contacts(const match_scene::AirborneBody& body);
    // The preview grants no other actor and frees nothing.
    [[nodiscard]] std::expected<void, PreviewServiceError> other_actor(std::uint32_t category) const;
    [[nodiscard]] std::expected<void, PreviewServiceError> free_request(std::uint32_t request) const;

    // A sprite asked for by the rules.
    void request_sprite(std::uint32_t kind) {
        sprite_requested = 1;
        sprite_kind = kind;
    }
    std::uint32_t sprite_requested = 0;
    std::uint32_t sprite_kind = 0;

private:
    [[nodiscard]] std::expected<void, PreviewServiceError> check(std::uint32_t mask, std::uint32_t footprint) const;
    [[nodiscard]] std::expected<bool, PreviewServiceError> overlaps(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] std::expected<void, PreviewServiceError> refresh_baseline(std::int32_t x, std::int32_t y);

    const walk_preview::WalkPreview& walk_;
    sim::MonoMask terrain_;
    match_scene::ContactBaseline& baseline_;
};

}  // namespace kx::client::airborne_services

template <>
inline constexpr bool kx::base::enable_display<kx::client::airborne_services::PreviewServiceError> = true;
