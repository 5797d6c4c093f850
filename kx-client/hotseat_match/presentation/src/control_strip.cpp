/*
 * Draws the panel for the weapon being targeted, the status notes with the motion options, and the
 * wrapping row of camera, detail and focus controls. The match core is only read here; what the
 * user changes goes to the presentation, and the focus click goes back to the caller as a return
 * value. The functions do not call one another, so the caller sets their order. Each fills a child
 * region first and then reserves its size in the parent, an order to keep because the size is
 * known only once the child has its content.
 */
#include "kx/client/hotseat_match/presentation/control_strip.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/motion_options.hpp"
#include "kx/client/hotseat_match/presentation/tool_panel.hpp"
#include "kx/client/hotseat_match/presentation/visual_detail.hpp"
#include "kx/client/viewer/controls.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

void label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// A row that wraps, so the strip leaves the world most of the height.
ui::Ui row(ui::Ui& parent) {
    // The parent is not told the row's size here, so a caller has to reserve min_rect after
    // filling the row.
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return parent.new_child(options);
}

}  // namespace

void homing_target_panel(ui::Ui& region, MatchPresentation& p, const engine::MatchCore& core,
                         const ClickedTargetCheck& check, std::optional<WorldPoint>& pick) {
    const auto weapon = targeting::targeted_weapon(core);
    // With no targeted weapon nothing is drawn or reserved, and pick keeps its value.
    if (!weapon) return;
    const engine::SlotControls& s = core.controls.slots[weapon->slot];
    ui::Ui panel = ui::child_region(region, ui::Id::with(region.id(), kHomingTargetKey));
    // The high 16 bits are the whole pixel, read as signed: 0x00640000 shows 100 and 0xFFFF0000
    // shows -1.
    ui::add_live_status_label(panel, s.target.present ? fmt::format("Target: {}, {} world pixels",
                                                                    static_cast<std::int16_t>(s.target.x >> 16),
                                                                    static_cast<std::int16_t>(s.target.y >> 16))
                                                      : std::string(kChooseTargetText));
    const auto& strike = weapon->record->commands.strike;
    ui::Ui tools = panel.new_child();
    // The width and height are raised to at least 1, so an empty terrain still hands the tool
    // panel a nonzero range.
    tool_panel(tools, ToolPanelInputs{
                          .girder = weapon->record->weapon_number == kGirderKind,
                          .core = core,
                          .slot = weapon->slot,
                          .state = p.targeting,
                          .strike = strike.has_value(),
                          // A strike without a carrier drops straight down.
                          .strike_horizontal = strike && strike->carrier.sprite != 0,
                          .strike_row_enabled = p.targeting.targeting_weapon,
                          .width = std::max<std::uint16_t>(core.terrain.width, 1),
                          .height = std::max<std::uint16_t>(core.terrain.height, 1),
                          .weapon_kind = weapon->record->weapon_number,
                          .check = &check,
                          .pick = pick,
                      });
    // Sizes pass outwards: tools and feedback into the panel, then the panel into the region at
    // the end. Reserving the panel earlier would leave out the feedback.
    panel.reserve(tools.min_rect().size());
    // The feedback gets a region and id of its own under the panel, separate from the target
    // status; empty feedback takes no space.
    if (!p.targeting.feedback.empty()) {
        ui::Ui feedback = ui::child_region(panel, ui::Id::with(panel.id(), kTargetFeedbackKey));
        ui::add_live_status_label(feedback, p.targeting.feedback);
        panel.reserve(feedback.min_rect().size());
    }
    region.reserve(panel.min_rect().size());
}

void strip_status_notes(ui::Ui& region, FrameState& frame, const std::optional<std::array<double, 2>>& timing_ms) {
    // The note and the timing line appear only when their values are present, while the motion
    // options are drawn on each call.
    if (frame.camera_note) label(region, fmt::format("Camera framing retained: {}", *frame.camera_note));
    if (timing_ms)
        label(region, fmt::format("Input → work {:.2f} ms · work → frame {:.2f} ms (CPU; excludes GPU/display)",
                                  (*timing_ms)[0], (*timing_ms)[1]));
    ui::Ui motion = row(region);
    motion_options_popup(motion, frame.follow_action, frame.smooth_motion, frame.reduce_motion,
                         frame.redraw_rate_choice);
    region.reserve(motion.min_rect().size());
}

// Returns whether the focus button was clicked in this call. Moving the view is left to the
// caller.
bool strip_camera_controls(ui::Ui& region, MatchPresentation& p, const engine::MatchCore& core) {
    // The camera controls, the detail field and the focus button share one
    // wrapping row: stacked, they took the world a third of its height.
    ui::Ui controls = row(region);
    // Without a camera just these controls drop out; the detail field and the focus button remain.
    if (p.frame.camera) viewer::presentation::controls(controls, *p.frame.camera, "Fit match", {"Classic", "Adaptive"});
    label(controls, "Visual detail");
    // The popup edits this local copy. Both halves are written back after it, so flag and level
    // must be stored together to stay a matching pair.
    VisualDetail detail{p.scene.visual_detail_flag, p.scene.visual_detail_level};
    const ThemeSceneInputs inputs = theme_scene_inputs(core);
    // An absent match detail becomes nullopt, which keeps "no default" apart from a real level of
    // 0.
    const std::optional<std::uint8_t> match_default =
        inputs.detail_present ? std::optional<std::uint8_t>(inputs.detail_level) : std::nullopt;
    visual_detail_popup(controls, ui::Id::with(region.id(), kVisualDetailKey), visual_detail_text(detail), detail,
                        match_default)
        .set_accessible_text(kVisualDetailDescription);
    p.scene.visual_detail_flag = detail.flag;
    p.scene.visual_detail_level = detail.level;
    const ui::Response focus = ui::Button(ui::WidgetText(std::string(kFocusKelboText))).ui(controls);
    region.reveal_if_asked(focus);
    region.reserve(controls.min_rect().size());
    // The error text goes into the region after the row's size is reserved, so it is not part of
    // the wrapping row.
    if (!p.scene.details) label(region, p.scene.details.error());
    return focus.clicked;
}

}  // namespace kx::client::hotseat_match::presentation
