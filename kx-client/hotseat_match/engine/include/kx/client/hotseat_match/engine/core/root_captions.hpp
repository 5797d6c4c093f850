// Root HUD captions: the engine asks the match's prepared captions for the
// text of an announcement and queues it in the root HUD ring. Root captions
// pick their variant from one draw of the match random source, so every peer
// shows the same variant.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/root_hud.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint8_t kActivationCaptionGroup = 6;
// An activation's text caption is shown in the caller's style raised by this.
inline constexpr std::uint32_t kActivationTextStyleOffset = 16;

// One root caption the rules ask for: its group, the team it names (0 for
// none, or the team record itself) and its argument (the kill count of the
// kill captions).
struct CaptionRequest {
    std::uint8_t group = 0;
    std::uint32_t team = 0;
    const TeamRecord* team_record = nullptr;
    std::uint32_t argument = 0;
};

// What the caption resolver is asked: the request, the kelbo name of an
// activation caption, and the randomness the variant is chosen from (the
// whole new random state for root captions, the caller's draw byte for
// activation captions).
struct CaptionQuery {
    CaptionRequest request;
    std::string_view kelbo_name;
    std::uint32_t random = 0;
};

// The prepared captions of a match. A text beginning with "!" asks for a
// flush of the announcement ring before it is shown.
class RootCaptionSource {
public:
    virtual ~RootCaptionSource() = default;
    // No text when the match has no caption for the query.
    [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> root_caption_text(
        const CaptionQuery& query) const = 0;
    // The activation record of the kelbo in `slot`, when it has one.
    virtual std::optional<KelboActivationRecord> activation_record(std::span<const TeamRecord> teams,
                                                                   std::uint32_t slot) const = 0;
};

// Resolves and queues one text announcement in the caller's style. The random
// source advances exactly once, also when no text comes back; a resolver
// error is returned unchanged and leaves the random state as it was.
[[nodiscard]] std::expected<void, std::string> push_root_caption(RootHud& hud, sim::ActorTable& actors,
                                                                 const RootCaptionSource& captions,
                                                                 const CaptionRequest& request, std::uint32_t style);

// Announces that the kelbo in `slot` became active: its caption (group 6,
// with the kelbo's name and the draw byte) in style `style` + 16, then, when
// the kelbo has an activation record, the activation announcement of its team
// and the (team index, record) pair appended to `activations`.
[[nodiscard]] std::expected<void, std::string> push_activation_caption(RootHud& hud, const RootCaptionSource& captions,
                                                                       std::span<const TeamRecord> teams,
                                                                       std::uint64_t slot, std::uint32_t style,
                                                                       std::uint8_t draw,
                                                                       std::vector<ActivationEntry>& activations);

}  // namespace kx::client::hotseat_match::engine
