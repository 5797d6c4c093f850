// The Teams screen's shared pieces.
#include "team_page_parts.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::team_editor::modern::parts {

float focus_ease_of(float value, bool focused) {
    if (focused) {
        const float t = value - 1.0f;
        return 1.0f + 2.531422f * t * t * t + 1.531422f * t * t;
    }
    const float a = 1.0f - value;
    return 1.0f - a * a * a * a;
}

float focus_ease(menu::MenuFrame& frame, ui::Id id, bool focused) {
    const float v =
        menu::animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), focused ? 1.0f : 0.0f, kFocusRate);
    return focus_ease_of(v, focused);
}

ui::Rect scaled(ui::Rect rect, float factor) {
    const ui::Pos2 c = rect.center();
    const float hw = rect.width() * factor / 2.0f;
    const float hh = rect.height() * factor / 2.0f;
    return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

// max_rect bounds the layout and the clip rectangle cuts off the painting, so both are set. The
// child and the inner frame are locals, so body must not keep references to them.
void with_clipped_frame(menu::MenuFrame& frame, ui::Rect clip, const std::function<void(menu::MenuFrame&)>& body) {
    ui::UiOptions options;
    options.max_rect = clip;
    ui::Ui child = frame.ui.new_child(options);
    child.set_clip_rect(clip);
    // The values are matched by position, so their order must follow MenuFrame's declaration.
    menu::MenuFrame inner{child,        frame.focus,   frame.animations, frame.cues,
                          frame.notice, frame.u,       frame.device,     frame.time,
                          frame.hint,   frame.prompts, frame.modal_open, frame.paint_art};
    body(inner);
}

// Only a running save counts; other library jobs don't hold back the controls through this test.
bool save_pending(const team_library::TeamPanel& panel) {
    return panel.library_job == team_library::TeamLibraryJob::Saving;
}

bool controls_enabled(const ModernTeamView& view) { return view.worker_idle() && !save_pending(view.panel); }

bool is_new_team(const team_library::TeamPanel& panel, std::uint64_t team) {
    return std::ranges::find(panel.editor.new_teams(), team) != panel.editor.new_teams().end();
}

void raise_overlay_layer(menu::MenuFrame& frame) {
    frame.focus.order = 1;
    // Taking the maximum keeps a higher layer that was already requested.
    frame.focus.modal_next = std::max(frame.focus.modal_next, 1u);
}

}  // namespace kx::client::team_editor::modern::parts
