// The Options view of the modern match menu: the sound, battle view and
// screen rows of the modern settings gathered on one scrolling card, the
// focused row's hint under it, and "Back to match menu", which tidies up
// what the rows left running and applies the audio settings once.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/match_ui/match_page_view.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::match_ui {

namespace {

constexpr ui::Color32 kOptionsBrown{107, 58, 18, 255};
constexpr ui::Color32 kHintRule{183, 141, 72, 153};
// Step 3: a newly focused row outside the visible band scrolls into view.
void keep_focus_visible(ModernMatchMenu& mm, const menu::MenuFrame& frame, ui::Rect viewport) {
    const std::optional<ui::Id> focused = frame.focus.current;
    if (focused == mm.options_last_focus) return;
    mm.options_last_focus = focused;
    if (!focused) return;
    const auto entry = std::find_if(frame.focus.list.begin(), frame.focus.list.end(),
                                    [&](const menu::MenuFocusEntry& e) { return e.id == *focused; });
    if (entry == frame.focus.list.end()) return;
    const float margin = 0.4f * frame.u;
    float& offset = mm.options_scroll.offset;
    if (entry->rect.min.y < viewport.min.y)
        offset = std::max(0.0f, offset - (viewport.min.y - entry->rect.min.y) - margin);
    else if (entry->rect.max.y > viewport.max.y)
        offset = std::max(0.0f, offset + (entry->rect.max.y - viewport.max.y) + margin);
}

// Step 5: leaving for the main view.
void leave_options(MatchPageView& view, menu::MenuFrame& frame, ModernMatchMenu& mm) {
    menu::queue_cue(frame.cues, menu::Cue::Back);
    if (view.preview_playing) view.stop_track_preview();
    if (std::exchange(mm.binding_capture_armed, false) || view.binding_capture_active) {
        view.controls.end_captures();
        view.binding_capture_active = false;
    }
    if (std::exchange(view.audio_settings_changed, false)) view.apply_audio_settings();
    mm.options_open = false;
    mm.changed_at = frame.time;
    mm.pending_focus = ui::Id::from_text("menu-match-options");
}

}  // namespace

void match_menu_options(MatchPageView& view, menu::MenuFrame& frame, ModernMatchMenu& mm, ui::Rect page) {
    const float u = frame.u;
    const float h = mm.options_content_height;
    const ui::Rect card = menu::paint_menu_title_card(frame, page, {34.0f * u, 7.0f * u + std::max(h, 12.0f * u) + 6.2f * u},
                                                      "Options", std::nullopt, mm.changed_at);
    const ui::Rect viewport{card.min, {card.max.x, std::max(card.min.y, card.max.y - 6.2f * u)}};

    // Steps 1 to 3: the scrolled rows in a clipped region of their own.
    const float offset = menu::menu_scroll_offset(mm.options_scroll, frame, viewport);
    ui::UiOptions options;
    options.id = ui::Id::from_text("menu-match-options-rows");
    options.max_rect = viewport;
    ui::Ui rows = frame.ui.new_child(options);
    rows.set_clip_rect(viewport);
    menu::MenuFrame inner{rows,       frame.focus, frame.animations, frame.cues, frame.notice, u,
                          frame.device, frame.time, {},              {},         false,        {}};
    menu::MenuColumn column{viewport.min.x, viewport.max.x - u, viewport.min.y - offset, {}, {}, false, false, false};
    view.option_sections(inner, column);
    if (view.binding_capture_active) mm.binding_capture_armed = true;
    mm.options_content_height = std::max(0.0f, column.y + offset - viewport.min.y);
    mm.options_scroll.content_height = mm.options_content_height;
    menu::menu_scroll_bar(mm.options_scroll, frame.ui.painter(), viewport, u, mm.options_content_height);
    keep_focus_visible(mm, inner, viewport);
    mm.options_hint = column.help.value_or(inner.hint);

    // Step 4: the hint band.
    const float rule = viewport.max.y + 0.25f * u;
    frame.ui.painter().line_segment({card.min.x, rule}, {card.max.x, rule}, ui::Stroke{1.0f, kHintRule});
    const float hint_top = viewport.max.y + 0.5f * u;
    const float back_top = card.max.y - 2.8f * u;
    menu::paint_menu_paragraph(
        frame.ui.painter().with_clip_rect({{card.min.x, hint_top}, {card.max.x, back_top - 0.8f * u}}), mm.options_hint,
        kOptionsBrown, card.min.x, hint_top, card.width(), 0.8f * u);

    // Step 5: "Back to match menu" or the back request.
    const ui::Rect back{{card.min.x, back_top}, card.max};
    const bool done =
        menu::menu_option_row(frame, ui::Id::from_text("menu-match-options-done"), back, "Back to match menu", 0, true)
            .activated;
    if (done || std::exchange(frame.focus.back, false)) leave_options(view, frame, mm);
}

}  // namespace kx::client::match_ui
