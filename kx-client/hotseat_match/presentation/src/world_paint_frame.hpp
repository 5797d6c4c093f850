// What the painters of one world paint share: the presentation, the page,
// the frame's view, the queue's mode and the clamped interpolation fraction.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"

namespace kx::client::hotseat_match::presentation::world_paint {

struct PaintFrame {
    MatchPresentation& p;
    ui::Ui& region;
    const FrameWorldView& view;
    QueueMode mode;
    double fraction;  // clamped below at 0
    // The kelbo labels painted so far in this pass, so that the labels of
    // kelbos standing together stack apart instead of overprinting.
    std::vector<ui::Rect> placed_labels = {};
};

[[nodiscard]] std::expected<void, std::string> paint_ranked_body(PaintFrame& frame, const WorldDrawEntry& entry,
                                                                 const packet::RankedBody& body);

// The root HUD's announcement row and the pre-action banner of team `team`;
// their problems go to the announcement diagnostic.
[[nodiscard]] std::expected<void, std::string> paint_queued_announcement(PaintFrame& frame);
[[nodiscard]] std::expected<void, std::string> paint_pre_action_banner(PaintFrame& frame, std::uint32_t team);

inline constexpr std::string_view kGirderExtentText = "Girder preview exceeds its checked image extent.";
inline constexpr std::string_view kGirderColourText = "Girder preview has no registered colour.";
inline constexpr std::size_t kGirderPreviewPixels = 262'144;
inline constexpr std::string_view kMovingTextCropText =
    "The moving-text bitmap exceeds its original mode-zero crop profile.";
inline constexpr std::string_view kHealthNoticeActorText = "The admitted health notice has no actor.";
inline constexpr std::string_view kHealthNoticeFontText = "The health notice team is outside the font selector domain.";
inline constexpr std::string_view kMovingTextStaleText = "The admitted moving-text bitmap cache has a stale recipient.";

// Palette indices expanded through a 256-entry RGBA table.
std::vector<std::uint8_t> expand_indexed_pixels(std::span<const std::uint8_t> indices,
                                                std::span<const ui::Color32, 256> table);
// The current kelbo's girder image at the aim, in the girder colours.
[[nodiscard]] std::expected<void, std::string> paint_girder_preview(PaintFrame& frame,
                                                                    const packet::GirderPreview& preview);
// A scene child's damage text in its team font, host text otherwise.
[[nodiscard]] std::expected<void, std::string> paint_moving_text(PaintFrame& frame, const packet::MovingText& text);
// A world or fuse text centred on its point: the team font's glyphs when
// the role has one, host text otherwise.
[[nodiscard]] std::expected<void, std::string> paint_world_text(PaintFrame& frame, const DrawIdentity& identity,
                                                                std::uint8_t font, std::int32_t x, std::int32_t y,
                                                                const std::string& text);
// A kelbo's health notice: the notice number over the kelbo, in the
// team's font (the fixed narrow label) or host text.
[[nodiscard]] std::expected<void, std::string> paint_health_notice(PaintFrame& frame,
                                                                   const packet::HealthNotice& notice);
// The view an actor's packet is painted in: in a retained queue shifted to
// the actor's position between ticks.
[[nodiscard]] std::expected<ViewTransform, std::string> actor_view(const PaintFrame& frame, std::uint64_t slot);
// The host font of world texts: the page's style, as labels use it.
ui::FontId host_font(const ui::Ui& region);

// A piece of the action-replay border on the original screen.
[[nodiscard]] std::expected<void, std::string> paint_replay_border(PaintFrame& frame,
                                                                   const packet::ReplayBorder& piece);

}  // namespace kx::client::hotseat_match::presentation::world_paint
