// The discovery walk over the candidate folders.
#include "kx/client/source/data_detection.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::source {

namespace {

// Tries candidate folders in order until one yields a prepared scene. scan_candidates checks the
// whole list first, then hands each distinct root to examine, which opens the folder, reads the
// landscape and sprite archive, has SceneServices prepare the scene and reads the starter files.
// The first success is returned at once with its open directory; otherwise the outcome is a list
// with one shortened reason per distinct root. Errors travel as plain text, so a refused
// checkpoint comes back from examine the same way as a missing folder.
constexpr std::string_view kWalk = "data\\spr\\wwalk.spr";
constexpr std::string_view kMasks = "data\\img\\masks.img";
constexpr std::string_view kAirborne[3] = {"data\\spr\\wflydn.spr", "data\\spr\\wland1.spr", "data\\spr\\wland2.spr"};

std::expected<PreparedScene, std::string> unavailable() {
    return std::unexpected(std::string("The scene preview is not available in this build."));
}

// Double quotes, doubled backslashes, escaped control characters.
std::string quoted_name(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", b);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The first 512 characters.
std::string cut_reason(std::string text) {
    std::size_t pos = 0;
    std::size_t chars = 0;
    while (pos < text.size() && chars < kFailureReasonCharacters) {
        base::utf8_next(text, pos);
        ++chars;
    }
    text.resize(pos);
    return text;
}

// Picks the one sprite frame that stands for the scene in the probe. An airborne state wins over
// the walk, but only with exactly three airborne poses; any state other than the three listed
// falls through to the walk or the still pose.
std::uint16_t pose_frame(const PreparedScene& scene) {
    if (scene.airborne_state && scene.airborne_poses.size() == 3) {
        if (*scene.airborne_state == 46) return scene.airborne_poses[0];
        if (*scene.airborne_state == 31) return scene.airborne_poses[1];
        if (*scene.airborne_state == 34) return scene.airborne_poses[2];
    }
    if (scene.has_walk) {
        // Scales a 16-bit phase to an index from 0 to 14: phase 32768 gives 491520 >> 16 = 7, and
        // 65535 gives 14. The multiplication is done in 32 bits before the shift.
        const std::size_t index = (static_cast<std::uint32_t>(scene.walk_phase) * 15u) >> 16;
        // A walk with fewer frames than the phase points at shows the still pose.
        if (index < scene.walk_poses.size()) return scene.walk_poses[index];
        return scene.still_pose;
    }
    return scene.still_pose;
}

using Examined = std::expected<data_detection::Found, std::string>;

// Runs the checks from cheap to costly and stops at the first failure, whose text becomes this
// root's reason. Checkpoints sit before the folder is touched, after its listing is counted and
// before the starter files are read, so a stopped job does not begin the next long step.
Examined examine(const std::string& root, const SceneProbeRequest& request, const JobContext& context,
                 SceneServices& scenes, const StarterChecks& checks) {
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is accepted. A path that cannot be
    // queried gets the same answer as one that is not a folder.
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected(std::string("Folder not present."));
    auto directory = assets::NativeDirectory::open(std::filesystem::path(root), assets::kSourceWorkerLimits);
    if (!directory) return std::unexpected(assets::to_string(directory.error()));
    std::uint64_t files = 0;
    for (const auto& [key, entry] : (*directory)->entries())
        if (!entry.is_directory()) ++files;
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    if (request.sprite_entry.empty() || request.sprite_entry.size() > 255) {
        return std::unexpected(std::string("Choose a sprite archive entry with 1 through 255 bytes."));
    }
    auto landscape = (*directory)->read(request.landscape);
    if (!landscape) return std::unexpected(assets::to_string(landscape.error()));
    // The scene limit is applied to the length actually read, before the bytes are handed to the
    // scene code; the sprite archive gets the same test below.
    if (landscape->length > kSceneInputBytes) return std::unexpected(std::string("Landscape exceeds the scene input limit."));
    auto archive_bytes = (*directory)->read(request.sprite_archive);
    if (!archive_bytes) return std::unexpected(assets::to_string(archive_bytes.error()));
    if (archive_bytes->length > kSceneInputBytes) {
        return std::unexpected(std::string("Sprite archive exceeds the scene input limit."));
    }
    auto archive = formats::Directory::parse(archive_bytes->bytes);
    if (!archive) {
        return std::unexpected(fmt::format("Could not decode sprite archive {}: {}", archive_bytes->path,
                                           formats::to_string(archive.error())));
    }
    auto entry = archive->get(request.sprite_entry);
    if (!entry) {
        return std::unexpected(fmt::format("Sprite entry {} was not found in {}.", quoted_name(request.sprite_entry),
                                           archive_bytes->path));
    }
    const std::uint16_t x = request.anchor_x;
    const std::uint16_t y = request.anchor_y;
    auto masks = archive->get(kMasks);
    // Starts as an error only because the type needs a value; each branch below that does not
    // return assigns it.
    std::expected<PreparedScene, std::string> scene = std::unexpected(std::string());
    // The walk variants need both the walk sprite, matched without regard to ASCII case, and the
    // masks entry. Without masks even the walk sprite is prepared as a plain scene.
    if (base::equal_ignoring_ascii_case(request.sprite_entry, kWalk) && masks) {
        std::optional<formats::ArchiveEntry> airborne[3];
        std::vector<std::string_view> missing;
        for (int i = 0; i < 3; ++i) {
            airborne[i] = archive->get(kAirborne[i]);
            if (!airborne[i]) missing.push_back(kAirborne[i]);
        }
        // The airborne sprites count as a set. All three present selects the airborne scene and
        // none present the walk scene, while one or two missing fails this root and names the
        // absent entries.
        if (missing.empty()) {
            scene = scenes.prepare_with_airborne(landscape->bytes, entry->payload, masks->payload, airborne[0]->payload,
                                                 airborne[1]->payload, airborne[2]->payload, x, y);
        } else if (missing.size() == 3) {
            scene = scenes.prepare_with_walk(landscape->bytes, entry->payload, masks->payload, x, y);
        } else {
            return std::unexpected(fmt::format("Incomplete airborne sprite set in {}. Missing archive entries: {}.",
                                               archive_bytes->path, fmt::join(missing, ", ")));
        }
    } else {
        scene = scenes.prepare(landscape->bytes, entry->payload, x, y);
    }
    if (!scene) {
        return std::unexpected(fmt::format("Could not prepare terrain {} and kelbo {} from {}: {}", landscape->path,
                                           quoted_name(request.sprite_entry), archive_bytes->path, scene.error()));
    }
    // Only the refusal matters here: the key itself is dropped, and the probe keeps the entry name
    // as requested.
    if (auto key = archive_entry_key(request.sprite_entry); !key) return std::unexpected(formats::to_string(key.error()));
    // The anchor is taken from the prepared scene, not from the request, so the probe reports the
    // position the scene ended up with.
    data_detection::SceneProbe probe{landscape->path, archive_bytes->path, request.sprite_entry,
                                     scene->anchor_x, scene->anchor_y, pose_frame(*scene), scene->has_walk};
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    // The health report does not decide the outcome. It travels inside Found, so a root whose
    // scene could be prepared is returned whatever the report says.
    DataHealth health = read_checked_starter_files(**directory, checks);
    return data_detection::Found{root, std::move(probe), std::move(health), *directory, files};
}

}  // namespace

// This body and the two below ignore their input and refuse. Where they are the ones called,
// examine wraps the text in its "Could not prepare terrain" message and the root is listed as a
// failure.
std::expected<PreparedScene, std::string> SceneServices::prepare(std::span<const std::uint8_t>,
                                                                 std::span<const std::uint8_t>, std::uint16_t,
                                                                 std::uint16_t) {
    return unavailable();
}
std::expected<PreparedScene, std::string> SceneServices::prepare_with_walk(std::span<const std::uint8_t>,
                                                                           std::span<const std::uint8_t>,
                                                                           std::span<const std::uint8_t>,
                                                                           std::uint16_t, std::uint16_t) {
    return unavailable();
}
std::expected<PreparedScene, std::string> SceneServices::prepare_with_airborne(
    std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<const std::uint8_t>,
    std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint16_t,
    std::uint16_t) {
    return unavailable();
}

// The value is a count for TooManyCandidates and a position in the candidate list for the other
// kinds. Doubled braces print as single ones, so an empty third root reads "EmptyRoot { index: 2
// }".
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

data_detection::Outcome data_detection::scan_candidates(std::span<const std::string> candidates,
                                                        const SceneProbeRequest& request, const JobContext& context,
                                                        SceneServices& scenes, const StarterChecks& checks) {
    using K = DetectionError::Kind;
    if (candidates.size() > kDetectionCandidateLimit) return Invalid{{K::TooManyCandidates, candidates.size()}};
    // The whole list is validated before any folder is touched, so one bad root rejects the
    // request even if an earlier one would have been found. UTF-8 validity comes first because the
    // length below is counted in characters.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        if (!base::utf8_valid(c)) return Invalid{{K::NonUnicodeRoot, i}};
        if (c.empty()) return Invalid{{K::EmptyRoot, i}};
        // stat takes a C string and would stop at an embedded zero, testing a different path from
        // the one listed.
        if (c.find('\0') != std::string::npos) return Invalid{{K::EmbeddedNulRoot, i}};
        if (base::utf8_length(c) > kDetectionRootCharacters) return Invalid{{K::RootTooLong, i}};
    }
    NotFound failures;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        // Skips a root that already occurred earlier, so it is neither examined nor reported
        // twice. In {A, B, A} the search at index 2 stops at 0 and the third root is passed over.
        // The comparison is byte for byte: "/a" and "/a/" are two roots.
        if (std::find(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(i), c) !=
            candidates.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        auto examined = examine(c, request, context, scenes, checks);
        // Reasons collected from earlier roots are dropped once one succeeds.
        if (examined) return std::move(*examined);
        failures.failures.push_back(Failure{c, cut_reason(std::move(examined.error()))});
    }
    // An empty candidate list also ends here, with no failures in it.
    return failures;
}

}  // namespace kx::client::source
