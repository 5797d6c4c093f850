// The runtime's side of a match's prepared presentation: the record made
// once before the match starts, the per-tick motion capture it keeps, and
// the scene layers it hands on (textures released) to the next runtime of
// the same setup, so that runtime decodes no sprite again.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"

namespace kx::client::hotseat_match::presentation {
struct MatchPresentation;
class SpriteDecoder;
namespace sprites {
struct Sprite;
}
}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::runtime {

// A runtime's sprite list with its textures released, for the worker's cache.
class PresentationSceneLayers final : public preparation::SceneLayers {
public:
    explicit PresentationSceneLayers(std::vector<presentation::sprites::Sprite> sprites);
    ~PresentationSceneLayers() override;
    const std::vector<presentation::sprites::Sprite>& sprites() const { return *sprites_; }

private:
    std::unique_ptr<std::vector<presentation::sprites::Sprite>> sprites_;
};

class PreparedPresentation final : public MatchPresentation {
public:
    explicit PreparedPresentation(std::unique_ptr<presentation::MatchPresentation> record);
    ~PreparedPresentation() override;

    // The match frame under the local display clock.
    [[nodiscard]] std::expected<std::optional<WorldClick>, std::string> present_frame(
        PresentationState& state, ui::Ui& ui, const engine::MatchCore& core, const engine::TurnStatus& status) override;
    void rebuild_interpolation(PresentationState& state, const engine::MatchCore& core, bool snap) override;
    void hold_picture(PresentationState& state) override;
    void follow_focus(const PresentationState& state) override;
    presentation::MatchPresentation* prepared_record() override { return record_.get(); }
    void copy_view_from(const MatchPresentation& other) override;

    const presentation::MatchPresentation& record() const { return *record_; }
    presentation::MatchPresentation& record() { return *record_; }
    std::shared_ptr<const PresentationSceneLayers> scene_layers() const;

private:
    void publish_view_extent(PresentationState& state) const;
    void observe_scene_wind(const engine::MatchCore& core);

    std::unique_ptr<presentation::MatchPresentation> record_;
    // The follow focus as the last tick left it, which tells a frame's
    // manual camera use (the frame puts the focus elsewhere), and the camera
    // focus with its subject when the player last moved the view: followed
    // again once either moves on.
    std::pair<std::int32_t, std::int32_t> written_focus_;
    std::optional<std::pair<std::pair<std::int32_t, std::int32_t>, std::uint64_t>> resting_target_;
};

// The presentation of a new match: the reused layers' sprite list when they
// are this presentation's kind, else the match's sprites decoded.
[[nodiscard]] std::expected<std::unique_ptr<PreparedPresentation>, std::string> prepare_presentation(
    const engine::MatchCore& core, const resources::PreparedMatchResources& resources,
    const preparation::SceneLayers* reusable, const presentation::SpriteDecoder* decoder);

}  // namespace kx::client::hotseat_match::runtime
