// The running match's frame. The match draws itself through its runtime; the
// pages around it (chat, replay review, match menu, status and results) are
// the frame pages' operations.
#include "kx/client/desktop/running_match.hpp"

#include <algorithm>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

constexpr ui::Duration kInspectionRepaint{0, 100'000'000};

void draw_captions(desktop::DesktopShell& shell, ui::Ui& area) {
    const std::optional<ComfortChoice> comfort = normal_ui_comfort_choice(area.ctx());
    if (!comfort || !comfort->captions) return;
    // The newest committed notice and sound caption of the match's log.
    std::vector<std::string> events;
    std::vector<std::string> sounds;
    if (shell.active_match) {
        const match_ui::CommittedDescriptionLog& log = shell.active_match->page.descriptions;
        if (!log.notices.empty()) events.push_back(match_ui::match_event_lines(log.notices.back().second));
        if (!log.captions.empty()) sounds.push_back(log.captions.back().text);
    }
    const std::vector<std::string> lines = caption_lines(events, sounds);
    if (lines.empty()) return;
    std::string text;
    std::string spoken;
    for (const std::string& line : lines) {
        text += text.empty() ? line : "\n" + line;
        spoken += spoken.empty() ? line : " · " + line;
    }
    const float size = caption_font_size(comfort);
    const ui::Rect region = area.max_rect();
    const CaptionBox width_only = caption_box(region, size, 0.0f);
    const ui::Color32 white = ui::Color32::from_rgb(255, 255, 255);
    auto galley = area.fonts().layout(text, ui::FontId::proportional(size), white, width_only.wrap_width);
    const CaptionBox box = caption_box(region, size, galley->size().y);
    area.painter().rect_filled(box.rect, ui::CornerRadius::same(4), ui::Color32::from_rgba(0, 0, 0, 200));
    area.painter().galley(box.rect.min + ui::Vec2{8.0f, 6.0f}, galley, white);
    ui::WidgetInfo info = ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Match captions");
    info.current_text = spoken;
    area.ctx().register_widget(ui::Id::from_text("comfort-match-captions"), box.rect, std::move(info));
}

// The replay review panel's strip at the top of the central panel, then the
// match (its status lines and its world) in the rest of the region, so that
// nothing the panel shows lies over the match's own lines.
void draw_immersive(desktop::DesktopShell& shell, ui::Ui& root, desktop::HotseatRuntime& runtime) {
    FramePages& pages = *shell.frontend.pages;
    pages.classic_chat_panel(shell, root);
    ui::Ui area = ui::child_region(root, ui::Id::from_text("central-panel"), root.max_rect());
    if (pages.action_replay_review_panel(shell, area)) return;

    const ui::Rect whole = area.max_rect();
    const ui::Rect rest{{whole.min.x, std::min(area.cursor().y, whole.max.y)}, whole.max};
    ui::Ui match = ui::child_region(area, ui::Id::from_text("central-panel-match"), rest);
    const ui::Context& ctx = match.ctx();
    const ui::Id world = ui::Id::from_text("gameplay-world");
    const ui::Response response = match.interact(rest, world, ui::Sense::clickable());
    ctx.register_widget(world, response.rect,
                        ui::WidgetInfo::labelled(ui::WidgetType::Image, true, std::string(kWorldLabel)));
    if (shell.frontend.match.world_keeps_focus && !ctx.text_edit_focused()) {
        response.request_focus();
        shell.frontend.match.world_widget = world;
    }
    runtime.draw(match);
    pages.match_menu_page(shell, area);
    draw_captions(shell, area);
}

void draw_page_layout(desktop::DesktopShell& shell, ui::Ui& root, desktop::HotseatRuntime& runtime, bool result,
                      bool replay) {
    FramePages& pages = *shell.frontend.pages;
    if (!result && !replay) pages.classic_chat_panel(shell, root);
    // No between-rounds report is held yet, so a finished match fills the region.
    const bool fill = runtime.action_replay_status().shown || result;
    ui::Rect rect = root.max_rect();
    if (!fill) {
        root.painter().rect_filled(rect, ui::CornerRadius{}, root.style().panel_fill);
        rect = rect.shrink(8.0f);
    }
    ui::Ui content =
        ui::child_region(root, ui::Id::from_text(result ? "hotseat-results-content" : "hotseat-match-content"), rect);
    pages.hotseat_status_page(shell, content, result, replay);
}

}  // namespace

float caption_font_size(const std::optional<ComfortChoice>& comfort) {
    if (!comfort) return 16.0f;
    const auto percent = std::clamp<std::uint16_t>(comfort->text_percent, 100, 200);
    return 16.0f * static_cast<float>(percent) / 100.0f;
}

CaptionBox caption_box(ui::Rect region, float font_size, float text_height) {
    CaptionBox box;
    box.font_size = font_size;
    const float width = std::clamp(region.width() - 24.0f, 1.0f, kCaptionsMaxWidth);
    box.wrap_width = std::max(width - 16.0f, 1.0f);
    const float height = std::max(std::min(text_height + 12.0f, region.height() - 80.0f), 1.0f);
    box.rect = ui::Rect::from_min_size(region.min + ui::Vec2{12.0f, 40.0f}, {width, height});
    return box;
}

std::vector<std::string> caption_lines(const std::vector<std::string>& events, const std::vector<std::string>& sounds) {
    std::vector<std::string> lines;
    if (!events.empty()) lines.push_back(events.back());
    if (!sounds.empty()) lines.push_back(sounds.back());
    return lines;
}

void draw_running_match(desktop::DesktopShell& shell, ui::Ui& root) {
    const ui::Context& ctx = root.ctx();
    if (shell.data_job_running) {
        shell.services->poll_data_jobs(shell, ctx);
        if (shell.data_job_running) ctx.request_repaint_after(kInspectionRepaint);
    }
    if (!shell.active_match || !shell.active_match->runtime) {
        shell.controls.bindings_always_engaged = false;
        return;
    }
    desktop::HotseatRuntime& runtime = *shell.active_match->runtime;
    // The round's result belongs to the Results screen that follows it.
    const bool result = shell.page() == desktop::ShellPage::Results;
    const bool replay = shell.frontend.match.replay_review_open;
    const bool immersive = shell.frontend.match.immersive && !result;
    // The full-window match has no "Control kelbo" button: while it is shown
    // (and no replay is under review) the game bindings drive the match.
    shell.controls.bindings_always_engaged = immersive && !replay;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { v.insert_value<bool>(ui::Id::from_text("immersive-match"), immersive); });
    if (result && shell.frontend.pages->draw_frontend_pages(shell, root)) return;
    if (immersive && !replay) {
        draw_immersive(shell, root, runtime);
    } else {
        draw_page_layout(shell, root, runtime, result, replay);
    }
}

}  // namespace kx::client::frontend
