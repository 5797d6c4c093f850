// The scene preparation jobs' body and the choice of scene it shares with
// discovery.
#include "kx/client/source/scene_jobs.hpp"

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/match_scene/scene_jobs.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::source {

namespace ms = match_scene;

// Reads a landscape and a sprite archive, decides which kind of scene they support, prepares it
// and reports the result either whole or as plain measurements. The choice is handed to a callback
// while the file buffers are alive, so a caller must finish with it or copy what it keeps before
// returning. Both worker jobs go through the same body, which tests for cancellation between its
// costly steps.
[[nodiscard]] std::expected<void, std::string> choose_scene(const assets::NativeDirectory& directory,
                                                            const SceneProbeRequest& request,
                                                            const SceneCheck& after_read, const SceneUse& use) {
    if (request.sprite_entry.empty() || request.sprite_entry.size() > ms::kSceneEntryMaxBytes)
        return std::unexpected(std::string("Choose a sprite archive entry with 1 through 255 bytes."));
    auto landscape = directory.read(request.landscape);
    if (!landscape) return std::unexpected(assets::to_string(landscape.error()));
    // The length is tested per file, right after its read, so an oversized landscape fails before
    // the archive is touched.
    if (landscape->length > kSceneInputBytes)
        return std::unexpected(std::string("Landscape exceeds the scene input limit."));
    // The caller's check runs after each read and its error passes through unchanged; this is how
    // a cancelled job stops between the two files.
    if (auto ok = after_read(); !ok) return ok;
    auto archive_bytes = directory.read(request.sprite_archive);
    if (!archive_bytes) return std::unexpected(assets::to_string(archive_bytes.error()));
    if (archive_bytes->length > kSceneInputBytes)
        return std::unexpected(std::string("Sprite archive exceeds the scene input limit."));
    if (auto ok = after_read(); !ok) return ok;

    // The parsed archive serves all the lookups below: the chosen sprite, the masks and the
    // airborne sprites.
    auto archive = formats::Directory::parse(archive_bytes->bytes);
    if (!archive) {
        return std::unexpected(fmt::format("Could not decode sprite archive {}: {}", archive_bytes->path,
                                           formats::to_string(archive.error())));
    }
    auto entry = archive->get(request.sprite_entry);
    if (!entry) {
        return std::unexpected(fmt::format("Sprite entry {} was not found in {}.",
                                           ms::quoted_entry_name(request.sprite_entry), archive_bytes->path));
    }
    SceneChoice choice;
    choice.landscape_path = landscape->path;
    choice.archive_path = archive_bytes->path;
    choice.landscape = landscape->bytes;
    choice.archive = archive_bytes->bytes;
    choice.sprite = entry->payload;
    auto masks = archive->get(ms::kMasksEntry);
    // Walking needs both the walk entry, in any ASCII case, and the masks entry. If either is
    // absent, the kind stays at its initial value and the airborne sprites aren't looked for, so
    // an incomplete set is no error then.
    if (base::equal_ignoring_ascii_case(request.sprite_entry, ms::kWalkEntry) && masks) {
        choice.masks = masks->payload;
        const auto airborne = ms::find_flying_sprites(*archive);
        std::vector<std::string_view> missing;
        // Slot numbers tie three things together: the sprites found, the names in kAirborneEntries
        // and the order in which prepare_world_scene passes them on. Reordering one of them means
        // reordering all.
        for (std::size_t slot = 0; slot < airborne.size(); ++slot) {
            if (airborne[slot])
                choice.airborne[slot] = airborne[slot]->payload;
            else
                missing.push_back(ms::kAirborneEntries[slot]);
        }
        // The airborne set counts as all or nothing. With three slots, 0 missing gives an airborne
        // scene, 3 missing a plain walk, and 1 or 2 missing an error naming the absent entries.
        if (missing.empty()) {
            choice.kind = SceneKind::Airborne;
        } else if (missing.size() == airborne.size()) {
            choice.kind = SceneKind::Walk;
        } else {
            return std::unexpected(fmt::format("Incomplete airborne sprite set in {}. Missing archive entries: {}.",
                                               archive_bytes->path, fmt::join(missing, ", ")));
        }
    }
    // Called last, with the landscape and archive buffers still in scope; they are released when
    // this function returns.
    return use(choice);
}

[[nodiscard]] std::expected<ms::WorldScene, ms::SceneError> prepare_world_scene(const SceneChoice& choice,
                                                                                std::uint16_t anchor_x,
                                                                                std::uint16_t anchor_y) {
    // Each kind passes on only the parts choose_scene filled in for it: masks for a walk, masks
    // and three airborne sprites for an airborne scene. There is no default case, so a new kind
    // needs its own branch here.
    switch (choice.kind) {
        case SceneKind::Still: return ms::WorldScene::prepare(choice.landscape, choice.sprite, anchor_x, anchor_y);
        case SceneKind::Walk:
            return ms::WorldScene::prepare_with_walk(choice.landscape, choice.sprite, choice.masks, anchor_x, anchor_y);
        case SceneKind::Airborne:
            return ms::WorldScene::prepare_with_airborne(choice.landscape, choice.sprite, choice.masks,
                                                         choice.airborne[0], choice.airborne[1], choice.airborne[2],
                                                         anchor_x, anchor_y);
    }
    KX_UNREACHABLE("every scene kind is prepared");
}

PreparedScene summarize_scene(const ms::WorldScene& scene) {
    PreparedScene p;
    p.anchor_x = scene.anchor_x;
    p.anchor_y = scene.anchor_y;
    // A scene without atlas frames reports pose 0, which is also a possible frame index, so 0
    // alone doesn't prove that a frame exists.
    p.still_pose = scene.atlas.frames.empty() ? 0 : scene.atlas.frames[0].frame_index;
    if (scene.walk) {
        p.has_walk = true;
        p.walk_phase = static_cast<std::uint16_t>(scene.walk->phase);
        for (const auto& frame : scene.walk->frames) p.walk_poses.push_back(frame.frame_index);
    }
    if (scene.airborne_frames) {
        // The state is set only when an airborne sprite is present, while the poses below are
        // listed whenever the frames were loaded.
        if (scene.airborne.presence != ms::kAirborneAbsent)
            p.airborne_state = static_cast<std::uint8_t>(scene.airborne.sprite_kind);
        for (const auto& frame : scene.airborne_frames->frames) p.airborne_poses.push_back(frame.frame_index);
    }
    return p;
}

[[nodiscard]] std::expected<PreparedSceneJob, std::string> run_scene_job(const assets::NativeDirectory& directory,
                                                                         const SceneProbeRequest& request,
                                                                         const JobContext& context) {
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
    PreparedSceneJob out;
    // The first callback makes choose_scene stop on cancellation after each read; the second does
    // the preparation and fills the output while the choice is valid.
    auto chosen = choose_scene(
        directory, request, [&] { return context.checkpoint(); },
        [&](const SceneChoice& choice) -> std::expected<void, std::string> {
            auto scene = prepare_world_scene(choice, request.anchor_x, request.anchor_y);
            if (!scene) {
                // The preparation error is wrapped with both paths and the entry name, since on
                // its own it doesn't say which inputs were used.
                return std::unexpected(ms::scene_preparation_error_text(
                    choice.landscape_path, request.sprite_entry, choice.archive_path, scene.error().to_string()));
            }
            // Preparation can't be interrupted from here, so cancellation is tested once it is
            // done and before both files are hashed.
            if (auto ok = context.checkpoint(); !ok) return ok;
            // The key is built from the two files' contents and the entry name, not from their
            // paths, so the same files read from another place give the same key.
            auto key = ms::scene_key(base::Sha256::digest(choice.landscape), base::Sha256::digest(choice.archive),
                                     request.sprite_entry);
            if (!key) return std::unexpected(formats::to_string(key.error()));
            // The output is filled only after every step that can fail, so it is never left half
            // written.
            out.landscape_path = choice.landscape_path;
            out.archive_path = choice.archive_path;
            out.key = std::move(*key);
            out.scene = std::make_shared<ms::WorldScene>(std::move(*scene));
            return {};
        });
    if (!chosen) return std::unexpected(chosen.error());
    if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());  // the scene goes with it
    return out;
}

namespace {

// The frame count of the sprite the scene shows: the airborne sprite's when
// airborne, the walk's at its frame, else the still sprite's.
std::uint16_t shown_frame_count(const ms::WorldScene& scene) {
    // The first instance names its atlas frame by index, which is tested against the frame list
    // before use. With 4 frames, index 3 is read directly, while index 4 falls through to frame 0,
    // and an empty atlas gives 0.
    if (!scene.batch.instances.empty() && scene.batch.instances[0].frame < scene.atlas.frames.size())
        return scene.atlas.frames[scene.batch.instances[0].frame].frame_count;
    return scene.atlas.frames.empty() ? 0 : scene.atlas.frames[0].frame_count;
}

}  // namespace

std::expected<void, std::string> SourceWorker::scene(std::shared_ptr<const assets::NativeDirectory> directory,
                                                     SceneProbeRequest request) {
    return start_context([directory = std::move(directory),
                          request = std::move(request)](const JobContext& context) -> std::optional<JobResult> {
        auto prepared = run_scene_job(*directory, request, context);
        if (!prepared) return JobResult{std::move(prepared.error())};
        // The entry name is copied, not moved, because the lambda isn't mutable and its captures
        // are const.
        return JobResult{Inspection{inspection::Scene{std::move(prepared->landscape_path), request.sprite_entry,
                                                      std::move(prepared->archive_path), std::move(prepared->key),
                                                      std::move(prepared->scene)}}};
    });
}

std::expected<void, std::string> SourceWorker::scene_data(std::shared_ptr<const assets::NativeDirectory> directory,
                                                          SceneProbeRequest request) {
    return start_context([directory = std::move(directory),
                          request = std::move(request)](const JobContext& context) -> std::optional<JobResult> {
        auto prepared = run_scene_job(*directory, request, context);
        if (!prepared) return JobResult{std::move(prepared.error())};
        // The reference stays valid while prepared holds the scene. Moving the paths and the key
        // out below doesn't disturb it.
        const ms::WorldScene& scene = *prepared->scene;
        // Only measurements leave this job; its hold on the scene ends on return, unlike the scene
        // job above, which hands the scene over.
        inspection::SceneData data{std::move(prepared->landscape_path),
                                   request.sprite_entry,
                                   std::move(prepared->archive_path),
                                   std::move(prepared->key),
                                   scene.scene_width,
                                   scene.scene_height,
                                   shown_frame_count(scene),
                                   scene.anchor_x,
                                   scene.anchor_y,
                                   scene.walk.has_value()};
        return JobResult{Inspection{std::move(data)}};
    });
}

}  // namespace kx::client::source
