// Read-only queries through which the presentation, the HUD and the turn
// controller look at the match: draw keys, the remote-fire test, the
// pre-action banner, the turn status and the rest tests. None changes the
// match or draws from the random source.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine {

// Word numbers of a projectile record that the draw keys read.
namespace projectile_word {
inline constexpr std::size_t kX = 15;
inline constexpr std::size_t kY = 16;
inline constexpr std::size_t kProgress = 29;
inline constexpr std::size_t kValue = 32;
inline constexpr std::size_t kStateA = 36;
inline constexpr std::size_t kStateB = 38;
inline constexpr std::size_t kHeld = 42;
inline constexpr std::size_t kBodyKind = 54;  // -1 ordinary, 0..3 placed bodies
inline constexpr std::size_t kLevel = 57;
inline constexpr std::size_t kVariant = 59;
inline constexpr std::size_t kVariantValue = 62;
inline constexpr std::size_t kVariantHalf = 63;
inline constexpr std::size_t kHidden = 76;
inline constexpr std::size_t kRaised = 99;
inline constexpr std::size_t kRaisedDepth = 123;
inline constexpr std::size_t kFixedDepthFlag = 124;
inline constexpr std::size_t kFixedDepth = 129;
inline constexpr std::size_t kBallisticByte = 163;  // byte 652: its low byte
inline constexpr std::size_t kBlinkClock = 173;
inline constexpr std::size_t kArmed = 176;
inline constexpr std::size_t kFuse = 195;
}  // namespace projectile_word

// The presentation's blink flag of a mine sprite.
inline constexpr std::uint32_t kSpriteBlinkFlag = 0x10000;
inline constexpr std::uint32_t kGraveSinkingFlag = 0x40000;

struct DrawKey {
    std::uint8_t category = 0;  // as RegistryEntity
    std::uint64_t index = 0;
    std::uint32_t depth = 0;
    // Graves and projectiles.
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::uint32_t sprite = 0;
    std::int32_t value = 0;
    bool flag = false;  // projectiles: drawn from its layer
    bool operator==(const DrawKey&) const = default;
};

// What the weapon side knows of projectile records that the match state does
// not carry as words.
class ProjectileSide {
public:
    virtual ~ProjectileSide() = default;
    virtual bool mine_state_present(const MatchProjectile&) const { return true; }
    // The animal's static resource number, none without an animal state.
    virtual std::optional<std::uint32_t> animal_resource(const MatchProjectile&) const { return std::nullopt; }
    // The sprite and value of an animal resource, none when it has no conversion.
    virtual std::optional<std::pair<std::uint32_t, std::int32_t>> animal_sprite(std::uint32_t) const {
        return std::nullopt;
    }
    // By default the strike host's test (`projectile_is_busy`).
    virtual bool projectile_is_busy(const MatchProjectile& record) const;
};

// The identity's draw key (none or one) from the committed match.
[[nodiscard]] std::expected<std::optional<DrawKey>, std::string> collect_draw_ranks(const MatchCore& match,
                                                                                    const CommonRegistry& registry,
                                                                                    const RegistryEntity& identity,
                                                                                    const ProjectileSide& side);

bool remote_fire_available(const MatchCore& match, std::size_t slot);

struct PreActionBanner {
    std::uint32_t value = 0;
    std::string team_name;
    bool operator==(const PreActionBanner&) const = default;
};
[[nodiscard]] std::expected<PreActionBanner, std::string> observe_pre_action_banner(const MatchCore& match,
                                                                                    std::uint32_t team);

struct TurnOwnerPair {
    std::uint32_t team = 0;  // 0 with only the kelbo number
    std::uint32_t kelbo = 0;
    bool operator==(const TurnOwnerPair&) const = default;
};

struct TurnStatus {
    std::optional<std::int32_t> countdown;  // shown only while idle and non-zero
    std::uint8_t controls_ended = 0;
    std::uint8_t shooting_acknowledgement = 0;
    std::int32_t retreat = 0;
    bool selection = false;
    std::optional<TurnOwnerPair> owner;
    std::uint8_t controller_blocked = 0;
    bool actor = false;
    std::uint32_t kelbo_value = 0;
    std::int32_t remaining = 0;
    bool operator==(const TurnStatus&) const = default;
};
TurnStatus observe_turn_status(const MatchCore& match);

// The rest tests of the turn controller: the first moving grave, busy
// projectile or moving actor.
bool any_grave_moving(const MatchCore& match);
bool any_projectile_busy(const MatchCore& match, const ProjectileSide& side);
bool any_actor_moving(const sim::ActorTable& actors);

}  // namespace kx::client::hotseat_match::engine
