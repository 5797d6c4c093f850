// Resolving root captions and queuing them with the activation records.
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"

#include "kx/client/hotseat_match/engine/core/match_random.hpp"

namespace kx::client::hotseat_match::engine {

[[nodiscard]] std::expected<void, std::string> push_root_caption(RootHud& hud, sim::ActorTable& actors,
                                                                 const RootCaptionSource& captions,
                                                                 const CaptionRequest& request, std::uint32_t style) {
    // Saved because the draw advances this word. Restoring it on failure keeps a failed caption
    // from shifting later random results.
    const std::uint32_t before = actors.shared[sim::shared_word::kMatchRandom];
    const std::uint32_t random = draw_match_random(actors);
    auto text = captions.root_caption_text(CaptionQuery{request, {}, random});
    if (!text) {
        actors.shared[sim::shared_word::kMatchRandom] = before;
        return std::unexpected(std::move(text.error()));
    }
    // An empty optional is a success with nothing to show. The draw stays spent in that case.
    if (*text) queue_text_announcement(hud, **text, style);
    return {};
}

// Unlike the root caption, this takes its draw from the caller and does not touch the match random
// word.
[[nodiscard]] std::expected<void, std::string> push_activation_caption(RootHud& hud, const RootCaptionSource& captions,
                                                                       std::span<const TeamRecord> teams,
                                                                       std::uint64_t slot, std::uint32_t style,
                                                                       std::uint8_t draw,
                                                                       std::vector<ActivationEntry>& activations) {
    // Slot 10 gives team index 1 and, by the remainder, name 2.
    const std::uint64_t team_index = slot / 8;
    if (team_index >= teams.size()) return std::unexpected("activation caption data");
    const TeamRecord& record = teams[team_index];
    CaptionRequest request;
    request.group = kActivationCaptionGroup;
    request.team = record.team_number;
    request.team_record = &record;
    // The request points at the record inside the caller's span, so that storage must outlive the
    // call.
    const auto text = captions.root_caption_text(CaptionQuery{request, record.kelbo_names[slot % 8], draw});
    if (!text) return std::unexpected("activation caption data");

    // A "!" caption flushes the ring once, before its own text is queued, so
    // the caption stays beside the activation announcement that follows it.
    queue_text_announcement(hud, text->value_or(std::string{}), style + kActivationTextStyleOffset);

    const auto activation = captions.activation_record(teams, static_cast<std::uint32_t>(slot));
    // A missing activation record is not an error. The caption text has already been queued by
    // then and remains.
    if (!activation) return {};
    // The announcement takes the one-based team number, while the entry stored next keeps the
    // zero-based index.
    queue_activation_announcement(hud, static_cast<std::uint32_t>(team_index + 1), *activation);
    activations.push_back(ActivationEntry{static_cast<std::uint32_t>(team_index), *activation});
    return {};
}

}  // namespace kx::client::hotseat_match::engine
