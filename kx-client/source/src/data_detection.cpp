// The discovery walk over the candidate folders.
#include "kx/client/source/data_detection.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/match_scene/scene_jobs.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/source/scene_jobs.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::source {

namespace {

// The first 512 characters.
std::string cut_reason(std::string text) {
    // pos counts bytes and chars counts characters. Stepping by whole characters means the cut
    // cannot split a multi-byte one: 600 two-byte characters are 1200 bytes and are cut at byte
    // 1024. A shorter text ends the loop at its own size and stays as it was.
    std::size_t pos = 0;
    std::size_t chars = 0;
    while (pos < text.size() && chars < kFailureReasonCharacters) {
        base::utf8_next(text, pos);
        ++chars;
    }
    text.resize(pos);
    return text;
}

// Picks the one frame number that stands for the scene in the probe. An airborne pose comes first,
// then the walk, then the still pose.
std::uint16_t pose_frame(const PreparedScene& scene) {
    // The size test guards the three fixed indexes below. Any other state, or a list of another
    // length, falls through to the walk or still pose.
    if (scene.airborne_state && scene.airborne_poses.size() == 3) {
        if (*scene.airborne_state == 46) return scene.airborne_poses[0];
        if (*scene.airborne_state == 31) return scene.airborne_poses[1];
        if (*scene.airborne_state == 34) return scene.airborne_poses[2];
    }
    if (scene.has_walk) {
        // Scales a 16-bit phase to one of 15 steps: phase 0 gives 0, 32768 gives 7 (491520 >> 16)
        // and 65535 gives 14.
        const std::size_t index = (static_cast<std::uint32_t>(scene.walk_phase) * 15u) >> 16;
        // A walk with fewer frames than the phase points at shows the still pose.
        if (index < scene.walk_poses.size()) return scene.walk_poses[index];
        return scene.still_pose;
    }
    return scene.still_pose;
}

using Examined = std::expected<data_detection::Found, std::string>;

// Tries one folder from the cheapest test to the dearest: it exists, it opens, a scene can be
// prepared from it, and then its starter files are checked. The first three can reject the folder,
// and the error text becomes the reason shown for it.
[[nodiscard]] Examined examine(const std::string& root, const SceneProbeRequest& request, const JobContext& context,
                               SceneServices& scenes, const StarterChecks& checks) {
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is accepted. A missing path, a plain file
    // and a path that cannot be examined all get the same text.
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected(std::string("Folder not present."));
    auto directory = assets::NativeDirectory::open(std::filesystem::path(root), assets::kSourceWorkerLimits);
    if (!directory) return std::unexpected(assets::to_string(directory.error()));
    std::uint64_t files = 0;
    for (const auto& [key, entry] : (*directory)->entries())
        if (!entry.is_directory()) ++files;
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    std::optional<data_detection::SceneProbe> probe;
    // The first callback accepts without any test. The second does the real trial: it prepares the
    // scene and fills probe only at its very end, so a failure on the way leaves probe empty.
    auto chosen = choose_scene(
        **directory, request, [] { return std::expected<void, std::string>(); },
        [&](const SceneChoice& choice) -> std::expected<void, std::string> {
            const std::uint16_t x = request.anchor_x, y = request.anchor_y;
            // Starts as a failure, so a kind that matches no case below is refused rather than
            // read as a scene.
            std::expected<PreparedScene, std::string> scene = std::unexpected(std::string());
            switch (choice.kind) {
                case SceneKind::Still: scene = scenes.prepare(choice.landscape, choice.sprite, x, y); break;
                case SceneKind::Walk:
                    scene = scenes.prepare_with_walk(choice.landscape, choice.sprite, choice.masks, x, y);
                    break;
                case SceneKind::Airborne:
                    scene =
                        scenes.prepare_with_airborne(choice.landscape, choice.sprite, choice.masks, choice.airborne[0],
                                                     choice.airborne[1], choice.airborne[2], x, y);
                    break;
            }
            if (!scene) {
                return std::unexpected(match_scene::scene_preparation_error_text(
                    choice.landscape_path, request.sprite_entry, choice.archive_path, scene.error()));
            }
            // The key itself is not kept; only an entry name that cannot form one matters, and it
            // fails the folder even though the scene was prepared.
            if (auto key = archive_entry_key(request.sprite_entry); !key)
                return std::unexpected(formats::to_string(key.error()));
            // The anchor comes from the prepared scene, not from the request.
            probe = data_detection::SceneProbe{choice.landscape_path, choice.archive_path, request.sprite_entry,
                                               scene->anchor_x,       scene->anchor_y,     pose_frame(*scene),
                                               scene->has_walk};
            return {};
        });
    if (!chosen) return std::unexpected(chosen.error());
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    // Damaged or missing starter files do not reject the folder. They are recorded in the health
    // that goes out with the find, so the user can be told which files to replace.
    DataHealth health = read_checked_starter_files(**directory, checks);
    // Taking the value out of probe relies on choose_scene reporting success only after its second
    // callback has succeeded.
    return data_detection::Found{root, std::move(*probe), std::move(health), *directory, files};
}

// Shared end of the three prepare methods below: a scene error becomes text, and a scene is
// reduced to the summary that the detection walk reads.
[[nodiscard]] std::expected<PreparedScene, std::string> summarized(
    std::expected<match_scene::WorldScene, match_scene::SceneError> scene) {
    if (!scene) return std::unexpected(scene.error().to_string());
    return summarize_scene(*scene);
}

}  // namespace

std::expected<PreparedScene, std::string> SceneServices::prepare(std::span<const std::uint8_t> landscape,
                                                                 std::span<const std::uint8_t> sprite, std::uint16_t x,
                                                                 std::uint16_t y) {
    return summarized(match_scene::WorldScene::prepare(landscape, sprite, x, y));
}
std::expected<PreparedScene, std::string> SceneServices::prepare_with_walk(std::span<const std::uint8_t> landscape,
                                                                           std::span<const std::uint8_t> walk,
                                                                           std::span<const std::uint8_t> masks,
                                                                           std::uint16_t x, std::uint16_t y) {
    return summarized(match_scene::WorldScene::prepare_with_walk(landscape, walk, masks, x, y));
}
std::expected<PreparedScene, std::string> SceneServices::prepare_with_airborne(
    std::span<const std::uint8_t> landscape, std::span<const std::uint8_t> walk, std::span<const std::uint8_t> masks,
    std::span<const std::uint8_t> fly, std::span<const std::uint8_t> land1, std::span<const std::uint8_t> land2,
    std::uint16_t x, std::uint16_t y) {
    return summarized(match_scene::WorldScene::prepare_with_airborne(landscape, walk, masks, fly, land1, land2, x, y));
}

// The doubled braces print as single ones, so a count of 40 reads "TooManyCandidates { count: 40
// }". The value is a count for that kind and a position in the candidate list for the others.
std::string data_detection::to_string(const DetectionError& e) {
    switch (e.kind) {
        case DetectionError::Kind::TooManyCandidates: return fmt::format("TooManyCandidates {{ count: {} }}", e.value);
        case DetectionError::Kind::NonUnicodeRoot: return fmt::format("NonUnicodeRoot {{ index: {} }}", e.value);
        case DetectionError::Kind::EmptyRoot: return fmt::format("EmptyRoot {{ index: {} }}", e.value);
        case DetectionError::Kind::EmbeddedNulRoot: return fmt::format("EmbeddedNulRoot {{ index: {} }}", e.value);
        case DetectionError::Kind::RootTooLong: return fmt::format("RootTooLong {{ index: {} }}", e.value);
    }
    return {};
}

// Checks the whole list before touching the disk, so one malformed entry makes the call Invalid
// even if an earlier folder would have been found. After that the order of the list is the order
// of preference.
data_detection::Outcome data_detection::scan_candidates(std::span<const std::string> candidates,
                                                        const SceneProbeRequest& request, const JobContext& context,
                                                        SceneServices& scenes, const StarterChecks& checks) {
    using K = DetectionError::Kind;
    if (candidates.size() > kDetectionCandidateLimit) return Invalid{{K::TooManyCandidates, candidates.size()}};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        // Validity is tested before the length below, which counts characters and not bytes.
        if (!base::utf8_valid(c)) return Invalid{{K::NonUnicodeRoot, i}};
        if (c.empty()) return Invalid{{K::EmptyRoot, i}};
        // The root is later passed to stat as a C string, which ends at the first NUL, so a
        // different, shorter path would be examined.
        if (c.find('\0') != std::string::npos) return Invalid{{K::EmbeddedNulRoot, i}};
        if (base::utf8_length(c) > kDetectionRootCharacters) return Invalid{{K::RootTooLong, i}};
    }
    NotFound failures;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        // Skips a root already seen earlier in the list: for /a, /b, /a the third is passed over
        // and at most two failures are recorded. The comparison is of exact text, so /a and /a/
        // count as different.
        if (std::find(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(i), c) !=
            candidates.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        auto examined = examine(c, request, context, scenes, checks);
        // The first folder that passes ends the walk. Failures gathered before it are dropped, and
        // later candidates are not examined.
        if (examined) return std::move(*examined);
        failures.failures.push_back(Failure{c, cut_reason(std::move(examined.error()))});
    }
    // Holds one reason for each distinct root, in list order; an empty candidate list gives an
    // empty NotFound.
    return failures;
}

}  // namespace kx::client::source
