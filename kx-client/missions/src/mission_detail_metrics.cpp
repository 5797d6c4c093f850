// The missions page's detail card measured: fixed blocks in units of u, one
// row per fact, and the description wrapped at the card's text width.
#include "kx/client/missions/mission_detail_metrics.hpp"

#include <algorithm>

#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::client::missions {

namespace {

constexpr float kHorizontalPadding = 1.4f;
constexpr float kVerticalPadding = 1.3f;
constexpr float kGap = 0.6f;
constexpr float kFactRow = 1.55f;
constexpr float kDescriptionSize = 0.8f;
// The kicker, the title, the team row and the Play control with the gaps
// between the blocks.
constexpr float kFixedBlocks = 1.1f + kGap + 2.6f + kGap + kGap + 3.0f + kGap + 3.4f;

}  // namespace

MissionDetailMetrics mission_detail_metrics(const ui::Context& ctx, float u, ui::Rect card,
                                            std::optional<std::string_view> description,
                                            std::span<const MissionFact> facts) {
    MissionDetailMetrics m;
    m.horizontal_padding = kHorizontalPadding * u;
    m.vertical_padding = kVerticalPadding * u;
    m.gap = kGap * u;
    m.text_width = card.width() - 2.0f * m.horizontal_padding;
    float description_block = 0.0f;
    if (description) {
        m.description = ctx.fonts()->layout(std::string(*description), menu::menu_body_font(kDescriptionSize * u),
                                            kMissionDescriptionColor, std::max(m.text_width, 0.0f));
        description_block = m.gap + m.description->rect.height();
    }
    m.height = 2.0f * m.vertical_padding + kFixedBlocks * u + kFactRow * u * static_cast<float>(facts.size()) +
               description_block;
    return m;
}

MissionDetailMetrics fitted_mission_detail(const ui::Context& ctx, float& u, ui::Rect card, float available,
                                           std::optional<std::string_view> description,
                                           std::span<const MissionFact> facts) {
    MissionDetailMetrics m = mission_detail_metrics(ctx, u, card, description, facts);
    if (m.height <= available) return m;
    u *= std::max(available / m.height, 0.5f);
    return mission_detail_metrics(ctx, u, card, description, facts);
}

}  // namespace kx::client::missions
