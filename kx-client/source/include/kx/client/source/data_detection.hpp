// The search for a usable game-data folder among a few candidates: each is
// indexed, must show a real preview scene (one kelbo on a landscape), and has
// its starter files checked. The first that passes is Found.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/source/data_health.hpp"
#include "kx/client/source/job_context.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::source {

inline constexpr std::size_t kDetectionCandidateLimit = 16;
inline constexpr std::size_t kDetectionRootCharacters = 4096;
inline constexpr std::size_t kFailureReasonCharacters = 512;
inline constexpr std::uint64_t kSceneInputBytes = 16 * 1024 * 1024;

struct SceneProbeRequest {
    std::string landscape = "Data/land.dat";
    std::string sprite_archive = "Data/Gfx/Gfx.dir";
    std::string sprite_entry = "data\\spr\\wwalk.spr";
    std::uint16_t anchor_x = 960;
    std::uint16_t anchor_y = 100;
};

// What discovery reads of a prepared preview scene.
struct PreparedScene {
    std::uint16_t anchor_x = 0;
    std::uint16_t anchor_y = 0;
    std::uint16_t still_pose = 0;
    bool has_walk = false;
    std::uint16_t walk_phase = 0;
    std::vector<std::uint16_t> walk_poses;       // pose value of each walk frame
    std::optional<std::uint8_t> airborne_state;  // with airborne frames only
    std::vector<std::uint16_t> airborne_poses;   // first, second, third airborne frame
};

// The scene viewer's preparation; the errors are its display texts.
class SceneServices {
public:
    virtual ~SceneServices() = default;
    [[nodiscard]] virtual std::expected<PreparedScene, std::string> prepare(std::span<const std::uint8_t> landscape,
                                                                            std::span<const std::uint8_t> sprite,
                                                                            std::uint16_t x, std::uint16_t y);
    [[nodiscard]] virtual std::expected<PreparedScene, std::string> prepare_with_walk(
        std::span<const std::uint8_t> landscape, std::span<const std::uint8_t> walk,
        std::span<const std::uint8_t> masks, std::uint16_t x, std::uint16_t y);
    [[nodiscard]] virtual std::expected<PreparedScene, std::string> prepare_with_airborne(
        std::span<const std::uint8_t> landscape, std::span<const std::uint8_t> walk,
        std::span<const std::uint8_t> masks, std::span<const std::uint8_t> fly, std::span<const std::uint8_t> land1,
        std::span<const std::uint8_t> land2, std::uint16_t x, std::uint16_t y);
};

namespace data_detection {

struct SceneProbe {
    std::string landscape;
    std::string sprite_archive;
    std::string sprite_entry;
    std::uint16_t anchor_x = 0;
    std::uint16_t anchor_y = 0;
    std::uint16_t pose_frame = 0;
    bool animated = false;
};

struct Failure {
    std::string root;
    std::string reason;
    bool operator==(const Failure&) const = default;
};

struct DetectionError {
    enum class Kind : std::uint8_t { TooManyCandidates, NonUnicodeRoot, EmptyRoot, EmbeddedNulRoot, RootTooLong };
    Kind kind = Kind::TooManyCandidates;
    std::uint64_t value = 0;  // the count, or the candidate's index
    bool operator==(const DetectionError&) const = default;
};
// "TooManyCandidates { count: 17 }", "EmptyRoot { index: 2 }".
std::string to_string(const DetectionError& error);

struct Found {
    std::string root;
    SceneProbe probe;
    DataHealth health;
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::uint64_t file_count = 0;
};
struct NotFound {
    std::vector<Failure> failures;
};
struct Invalid {
    DetectionError error;
};
using Outcome = std::variant<Found, NotFound, Invalid>;

// Candidates as the platform gives them (bytes, possibly not UTF-8).
Outcome scan_candidates(std::span<const std::string> candidates, const SceneProbeRequest& request,
                        const JobContext& context, SceneServices& scenes,
                        const StarterChecks& checks = default_starter_checks());

}  // namespace data_detection
}  // namespace kx::client::source
