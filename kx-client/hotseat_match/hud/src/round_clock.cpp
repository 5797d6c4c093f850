// The round clock under the turn seconds, the "Sudden death" status node,
// and the action-replay frame's node.
#include <cmath>
#include <cstdlib>
#include <variant>

#include <fmt/format.h>

#include "hud_painter.hpp"
#include "kx/client/hotseat_match/presentation/announcements.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

// At least two digits, zero-padded after the sign.
std::string two_digits(std::int64_t v) { return fmt::format("{}{:02}", v < 0 ? "-" : "", v < 0 ? -v : v); }

// paint_round_clock asks for roles 9, 15 and 16; 16 is looked up in the match art and the others
// among the team fonts. The result can be null, which the caller turns into a failure text.
const formats::BitmapFont* round_font(const HudPainter& h, std::uint32_t role) {
    return role == 16 ? art_font(h.resources.art, role) : team_font(h.resources, role);
}

}  // namespace

// Rounds up to whole seconds, so the clock reaches 00:00 only when no time is left: 1 ms gives
// 1000 / 1000 = 1, "00:01", while 0 gives 999 / 1000 = 0. 59001 ms already reads "01:00". The sum
// is 64-bit so that adding 999 cannot overflow near the top of the 32-bit range.
std::string round_clock_text(std::int32_t round_time) {
    const std::int64_t n = std::int64_t{round_time} + 999;
    // Division truncates toward zero and each half carries its own sign: -5000 ms becomes -4001,
    // which reads "00:-04".
    return two_digits(n / 60000) + ":" + two_digits((n / 1000) % 60);
}

void paint_round_clock(const HudPainter& h, const HudBaselineModel& m) {
    if ((m.round_clock_in_box & 1u) != 0) {
        const std::int32_t r = m.round_time;
        const std::string text = round_clock_text(r);
        // Yields nothing when the row was painted, otherwise the text of the first check that
        // failed. The widget and its text are registered in both cases, so a missing font costs
        // the picture but not the accessible clock.
        const auto failure = [&]() -> std::optional<std::string> {
            if (m.clock_owner_present != 1 || m.clock_owner == 0) return std::string(kNoRoundOwnerText);
            std::uint32_t role = 15;
            // Tests the raw milliseconds, not the rounded text: role 9 applies at exactly 0, while
            // 1 ms still goes through the operands. At 0 the operands are not consulted, so absent
            // ones do not stop the painting.
            if (r == 0) {
                role = 9;
            } else {
                const OperandSummary s = summarise(m.operands);
                if (s.failed) {
                    role = 16;
                } else if (s.absent) {
                    return std::string(kRoundOperandText);
                }
            }
            const formats::BitmapFont* font = round_font(h, role);
            if (!font) return std::string(kRoundFontText);
            // The box height comes from the space glyph of role 15 whichever role paints the
            // digits, so it does not change when the role switches to 9 or 16. A missing role 15
            // font therefore fails the row even if the painting font was found.
            const formats::BitmapFont* initial = team_font(h.resources, 15);
            if (!initial) return std::string(kRoundInitialFontText);
            auto space = presentation::map_font_glyphs(*initial, " ");
            if (!space) return std::move(space.error());
            const std::vector<std::uint8_t> palette = darkened_palette(*font, h.shade);
            presentation::GlyphBoxStyle style;
            style.max_width = 64;
            // The floor of 1 is applied while the value is still signed; a negative extent would
            // otherwise turn into a huge unsigned height.
            style.max_height = static_cast<std::uint32_t>(std::max(space->extent_height + 1, 1));
            style.palette = palette;
            auto painted = presentation::paint_centred_glyph_text(h.painter, *font, role, text,
                                                                  {h.box.x + 28.0f, h.box.y + 31.0f}, 1.0f, style);
            if (!painted) return std::move(painted.error());
            return std::nullopt;
        }();
        const ui::Id id = ui::Id::with_text(h.ui.id(), "match-baseline", "round-clock");
        // Its centre is box.x + 28, box.y + 31, the point the glyph row is centred on. Move the
        // two together.
        const ui::Rect area{{h.box.x, h.box.y + 26.0f}, {h.box.x + 56.0f, h.box.y + 36.0f}};
        // The widget's label gives the raw millisecond count; the rounded minutes and seconds go
        // into the node's text below.
        hud_widget(h.ui, id, widget_rect(area, h.hud), fmt::format("Round time remaining: {} milliseconds", r));
        edit_node(h.ui, id, text,
                  failure ? fmt::format("Actual round timer: {}", *failure)
                          : std::string("Actual round timer; original signed %02d:%02d bitmap row."));
        if (failure) presentation::record_announcement_diagnostic(h.ui.ctx(), *failure);
    }
    // Independent of the clock above: the status node appears even when the clock is not in the
    // box, and it covers the whole HUD rectangle.
    if ((m.sudden_death & 1u) != 0)
        hud_widget(h.ui, ui::Id::with_text(h.ui.id(), "match-baseline", "round-status"), h.hud, "Sudden death");
}

void describe_replay_frame(std::int32_t level, ui::Ui& ui, ui::Rect view, const resources::MatchUiArt* art) {
    // The comparisons are negated so that a NaN edge also ends here, along with empty and inverted
    // views.
    if (level == 0 || !(view.min.x < view.max.x) || !(view.min.y < view.max.y)) return;
    std::string description = "TV frame and animated replay indicator.";
    if (art) {
        // Each piece of art may hold a text in place of its picture. Those texts are appended to
        // the description, border pieces first and the indicator last; without art the base
        // sentence stands alone.
        for (const auto& part : art->replay_border)
            if (const auto* note = std::get_if<std::string>(&part)) description += " " + *note;
        if (const auto* note = std::get_if<std::string>(&art->replay)) description += " " + *note;
    }
    const ui::Id id = ui::Id::child_str(ui.id(), kReplayFrameKey);
    hud_widget(ui, id, view, "Action replay frame");
    edit_node(ui, id, std::nullopt, std::move(description));
}

}  // namespace kx::client::hotseat_match::hud
