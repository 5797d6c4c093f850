// The prepared presentation behind the runtime's presentation interface.
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"

#include <algorithm>
#include <cstdlib>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/hud/hud_labels.hpp"
#include <utility>

#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/transforms.hpp"

namespace kx::client::hotseat_match::runtime {

PresentationSceneLayers::PresentationSceneLayers(std::vector<presentation::sprites::Sprite> sprites)
    : sprites_(std::make_unique<std::vector<presentation::sprites::Sprite>>(std::move(sprites))) {}
PresentationSceneLayers::~PresentationSceneLayers() = default;

PreparedPresentation::PreparedPresentation(std::unique_ptr<presentation::MatchPresentation> record)
    : record_(std::move(record)),
      written_focus_{record_->frame.focus.current.x, record_->frame.focus.current.y} {}
PreparedPresentation::~PreparedPresentation() = default;

std::expected<std::optional<WorldClick>, std::string> PreparedPresentation::present_frame(
    PresentationState& state, ui::Ui& ui, const engine::MatchCore& core, const engine::TurnStatus& status) {
    presentation::MatchFrameInputs inputs;
    if (state.diagnostic) {
        inputs.outer_counter = std::unexpected(std::string(*state.diagnostic));
    } else {
        inputs.outer_counter = state.outer_counter;
    }
    inputs.action_replay = state.action_replay;
    inputs.fade_value = state.replay_transition_level;
    record_->frame.interpolation_fraction = state.interpolation_fraction;
    record_->frame.replay_frame_level = state.replay_overlay_level;
    inputs.hud = &hud::paint_match_hud;
    inputs.targeting_switch = state.targeting_switch;
    inputs.manual_selection = state.manual_selection;
    record_->frame.pointer_switches = state.pointer_switches;
    if (state.clicked_target) {
        inputs.target_check = [&state](presentation::WorldPoint point, bool teleport,
                                       bool girder) -> std::optional<presentation::WorldPoint> {
            const auto checked = state.clicked_target(point.x, point.y, teleport, girder);
            if (!checked) return std::nullopt;
            return presentation::WorldPoint{checked->first, checked->second};
        };
    }
    const engine::PresentationWords& words = core.presentation;
    inputs.words = {words.shake_level, words.bounds_left, words.bounds_top, words.bounds_bottom};
    auto outcome = presentation::present_match_frame(*record_, ui, core, status, inputs);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    publish_view_extent(state);
    // The tool panel's requests become the runtime's, each taken once.
    if (auto cell = std::exchange(record_->targeting.girder_request, std::nullopt)) state.girder_variant = *cell;
    if (auto side = std::exchange(record_->targeting.strike_direction_request, std::nullopt))
        state.strike_direction = *side;
    if (outcome->kind != 1) return std::nullopt;
    return WorldClick{outcome->point.x, outcome->point.y};
}

// What the frame's camera shows, in 16.16 world units, for the environment
// base step's spans.
void PreparedPresentation::publish_view_extent(PresentationState& state) const {
    if (!record_->frame.camera) return;
    const viewer::ViewerCamera& camera = *record_->frame.camera;
    const double scale = camera.effective_scale();
    if (!(scale > 0.0)) return;
    const auto units = [&](double points) {
        return static_cast<std::int32_t>(std::clamp(points / scale * 65536.0, 0.0, 2147483647.0));
    };
    state.environment_view.view_width = units(camera.viewport.width());
    state.environment_view.view_height = units(camera.viewport.height());
}

// The replay is framed as the live match is: its camera and the view
// choices the player made; the focus stays the replay's own.
void PreparedPresentation::copy_view_from(const MatchPresentation& other) {
    const auto* live = dynamic_cast<const PreparedPresentation*>(&other);
    if (live == nullptr || live == this) return;
    const presentation::FrameState& from = live->record_->frame;
    presentation::FrameState& to = record_->frame;
    to.camera = from.camera;
    to.reduce_motion = from.reduce_motion;
    to.smooth_motion = from.smooth_motion;
    to.follow_action = from.follow_action;
    to.redraw_rate_choice = from.redraw_rate_choice;
}

void PreparedPresentation::rebuild_interpolation(PresentationState&, const engine::MatchCore& core, bool snap) {
    presentation::transforms::capture_motion(record_->motion, core, snap);
    observe_scene_wind(core);
}

// The wind bar shows the engine's wind, always fully visible; its strip
// scrolls by an eighth of the wind's size a tick.
void PreparedPresentation::observe_scene_wind(const engine::MatchCore& core) {
    if (!core.actors) return;
    std::array<std::int32_t, 3>& w = record_->frame.scene_wind;
    w[0] = static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWind]);
    w[1] = 65536;
    const std::uint32_t step = static_cast<std::uint32_t>(std::abs(std::int64_t{w[0]})) / 8u;
    w[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[2]) + step);
}

void PreparedPresentation::hold_picture(PresentationState&) {
    for (presentation::transforms::MotionRecord& r : record_->motion.records) r.previous = r.current;
    for (presentation::transforms::Tether& t : record_->motion.tethers) t.previous = t.current;
    record_->frame.interpolation_fraction = 1.0;
}

// Each committed tick: the focus the frames follow moves a smoothing step
// towards the camera focus (the smoothing the environment base step uses),
// unless the player's own camera move holds it. A view the player moved
// stays where it is until the action moves on: the camera focus moves, or
// what it follows changes (a shot flies, lands, the next turn begins).
void PreparedPresentation::follow_focus(const PresentationState& state) {
    presentation::FocusRecord& focus = record_->frame.focus;
    focus.previous = focus.current;
    const std::pair<std::int32_t, std::int32_t> now{focus.current.x, focus.current.y};
    const bool moved_by_player = now != written_focus_;
    if (focus.manual_hold != 0) --focus.manual_hold;
    if (state.camera_focus) {
        const std::pair target{*state.camera_focus, state.camera_subject};
        if (moved_by_player) resting_target_ = target;
        if (focus.manual_hold == 0 && resting_target_ != target) {
            resting_target_.reset();
            focus.current = {smooth_focus(focus.current.x, target.first.first),
                             smooth_focus(focus.current.y, target.first.second)};
        }
    }
    written_focus_ = {focus.current.x, focus.current.y};
}

std::shared_ptr<const PresentationSceneLayers> PreparedPresentation::scene_layers() const {
    return std::make_shared<const PresentationSceneLayers>(presentation::release_scene_textures(record_->sprites));
}

std::expected<std::unique_ptr<PreparedPresentation>, std::string> prepare_presentation(
    const engine::MatchCore& core, const resources::PreparedMatchResources& resources,
    const preparation::SceneLayers* reusable, const presentation::SpriteDecoder* decoder) {
    const auto* layers = dynamic_cast<const PresentationSceneLayers*>(reusable);
    auto record =
        presentation::prepare_match_presentation(core, resources, layers ? &layers->sprites() : nullptr, decoder);
    if (!record) return std::unexpected(std::move(record.error()));
    return std::make_unique<PreparedPresentation>(
        std::make_unique<presentation::MatchPresentation>(std::move(*record)));
}

}  // namespace kx::client::hotseat_match::runtime
