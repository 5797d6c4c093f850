// The reads and the choice of scene that the scene jobs and game-data
// discovery share: the landscape and the sprite archive read through the
// folder index, the entry found, and the still, walking or falling scene
// chosen from what the archive holds.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "kx/client/match_scene/scene_key.hpp"
#include "kx/client/source/data_detection.hpp"

namespace kx::client::match_scene {
struct WorldScene;
struct SceneError;
}  // namespace kx::client::match_scene

namespace kx::client::source {

enum class SceneKind : std::uint8_t { Still, Walk, Airborne };

// The bytes a preparation is given; they live as long as the call that hands them over.
struct SceneChoice {
    SceneKind kind = SceneKind::Still;
    std::string landscape_path;  // as the folder index read them
    std::string archive_path;
    std::span<const std::uint8_t> landscape;
    std::span<const std::uint8_t> archive;
    std::span<const std::uint8_t> sprite;                   // the chosen entry
    std::span<const std::uint8_t> masks;                    // walking and falling scenes
    std::array<std::span<const std::uint8_t>, 3> airborne;  // falling scenes
};

using SceneCheck = std::function<std::expected<void, std::string>()>;
using SceneUse = std::function<std::expected<void, std::string>(const SceneChoice&)>;

// Checks the entry name, reads the landscape and the archive (`after_read`
// runs after each read), parses the archive, finds the entry and chooses the
// scene, then hands the choice to `use`. The failure is the first one's text.
[[nodiscard]] std::expected<void, std::string> choose_scene(const assets::NativeDirectory& directory,
                                                            const SceneProbeRequest& request,
                                                            const SceneCheck& after_read, const SceneUse& use);

// The scene preparation the choice names, at the request's anchor.
[[nodiscard]] std::expected<match_scene::WorldScene, match_scene::SceneError> prepare_world_scene(
    const SceneChoice& choice, std::uint16_t anchor_x, std::uint16_t anchor_y);

// What discovery reads of a prepared scene.
PreparedScene summarize_scene(const match_scene::WorldScene& scene);

// The scene of one request with its key, or the text of the first failure;
// cancellation is checked after each read, after the preparation and at the end.
struct PreparedSceneJob {
    std::string landscape_path;
    std::string archive_path;
    match_scene::SceneKey key;
    std::shared_ptr<match_scene::WorldScene> scene;
};
[[nodiscard]] std::expected<PreparedSceneJob, std::string> run_scene_job(const assets::NativeDirectory& directory,
                                                                         const SceneProbeRequest& request,
                                                                         const JobContext& context);

}  // namespace kx::client::source
