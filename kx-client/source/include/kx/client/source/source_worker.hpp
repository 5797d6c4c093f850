// The shell's background data worker: at most one pending job, each on a
// detached thread named "kx-data-inspection" with one result over a
// capacity-one channel, cancellation at the job's checkpoints, and the preview
// cache its jobs share. The worker itself is used on the main thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/base/one_shot.hpp"
#include "kx/client/source/data_detection.hpp"
#include "kx/client/source/generation_jobs.hpp"
#include "kx/client/source/inspection.hpp"
#include "kx/client/source/job_context.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::terrain {
struct GenerationRequest;
}
namespace kx::client::terrain_generation {
struct ImportRequest;
}
namespace kx::client::preview {
enum class LegacyKind : std::uint8_t;
}
namespace kx::client::desktop {
class ContentStore;
}
namespace kx::client::profile_store {
struct UserProfile;
}

namespace kx::client::source {

inline constexpr std::string_view kThreadName = "kx-data-inspection";
inline constexpr std::string_view kBusyText = "The previous data operation is still finishing. Wait before retrying.";
inline constexpr std::string_view kVanishedText = "Data inspection stopped before returning a result.";
inline constexpr std::string_view kOutOfMemoryText = "The data operation ran out of memory. Previous data retained.";
inline constexpr std::string_view kRootLimitText = "Data discovery exceeds the 64-root limit.";
inline constexpr std::size_t kDiscoveryRoots = 64;
inline constexpr std::size_t kOptionFileBytes = 4096;

// Starts a job's thread; the error is the system's text.
using Spawner = std::function<std::expected<void, std::string>(std::function<void()> body)>;
// Detached, named "kx-data-inspection", with the default 2 MiB stack.
Spawner thread_spawner();

// The files of a folder index, folders not counted: the count an index result carries.
std::uint64_t indexed_file_count(const assets::NativeDirectory& directory);

// A content load's own work on the loaded bytes: decoding and checking them;
// what it returns travels in StoredContent beside the bytes.
using ContentWork = std::function<std::expected<OwnedPayload, std::string>(std::span<const std::uint8_t> bytes,
                                                                           const JobContext& context)>;
// A content save's check of the encoded bytes, by decoding them again.
using ContentCheck = std::function<std::expected<void, std::string>(std::span<const std::uint8_t> bytes)>;

// The save form's write, shared by every job that writes a user file: a
// checkpoint, then the store's job-form save; the message when it failed. A
// save that renamed its file stands even when the job was cancelled meanwhile.
[[nodiscard]] std::optional<std::string> write_in_job(desktop::ContentStore& store,
                                                      std::span<const std::uint8_t> bytes, const JobContext& context);
// A result that says a user file was written: delivered even after a cancel.
bool committed_save(const JobResult& result);

struct SourcePoll {
    enum class Kind : std::uint8_t { Pending, Finished, Cancelled };
    Kind kind = Kind::Pending;
    std::optional<JobResult> result;  // Finished only
};

// The resource viewer's decoder: the preview of a file's bytes, or its text.
using PreviewDecoder = std::function<std::expected<ResourcePreview, std::string>(
    std::span<const std::uint8_t> bytes, const std::optional<std::string>& entry, std::uint64_t view)>;

// The resource viewer's decoder of this build (DIR listings and entries, IMG
// images, LND landscapes); a view beyond 32 bits is passed on as the largest
// 32-bit view, which the decoder refuses like any view it does not know.
PreviewDecoder resource_preview_decoder();

// What a language job does with the cached language.
struct LanguageRequest {
    enum class Kind : std::uint8_t { Load, Import, ClearSelection };
    Kind kind = Kind::Load;
    std::optional<std::uint16_t> language;  // Import only; none picks 2057 or the lowest
};

struct PreviewRequest {
    std::string path;
    std::optional<std::string> entry;
    std::uint64_t view = 0;
};

class SourceWorker {
public:
    explicit SourceWorker(Spawner spawner = thread_spawner());

    // A job that sees its context; no result means it ended without sending.
    using ContextJob = std::function<std::optional<JobResult>(const JobContext&)>;
    [[nodiscard]] std::expected<void, std::string> start_context(ContextJob job);
    // A job between two checkpoints.
    [[nodiscard]] std::expected<void, std::string> start(std::function<JobResult()> work);
    // A user file's load or save through its store; `file` names the store's
    // file in the result. A load of a file that is not stored hands back no
    // bytes and runs no work.
    [[nodiscard]] std::expected<void, std::string> load_content(std::shared_ptr<desktop::ContentStore> store,
                                                                std::string file, ContentWork work);
    [[nodiscard]] std::expected<void, std::string> save_content(std::shared_ptr<desktop::ContentStore> store,
                                                                std::string file, std::vector<std::uint8_t> encoded,
                                                                ContentCheck check);

    // The play-setup profile: encoded and written through its store
    // (ProfileSaved), or loaded, decoded, its folder indexed (a migrated
    // profile's files read from there) and its shell prepared (ProfileRestored).
    [[nodiscard]] std::expected<void, std::string> save_profile(std::shared_ptr<desktop::ContentStore> store,
                                                                profile_store::UserProfile profile);
    [[nodiscard]] std::expected<void, std::string> restore_profile(std::shared_ptr<desktop::ContentStore> store);

    // Requests.
    [[nodiscard]] std::expected<void, std::string> discover_roots(std::vector<std::string> candidates,
                                                                  SceneProbeRequest request,
                                                                  std::uint64_t folder_choice_count,
                                                                  std::shared_ptr<SceneServices> scenes,
                                                                  StarterChecks checks = default_starter_checks());
    [[nodiscard]] std::expected<void, std::string> index(std::string folder,
                                                         StarterChecks checks = default_starter_checks());
    [[nodiscard]] std::expected<void, std::string> read(std::shared_ptr<const assets::NativeDirectory> directory,
                                                        std::string path);
    [[nodiscard]] std::expected<void, std::string> options(std::shared_ptr<const assets::NativeDirectory> directory,
                                                           std::string path);
    [[nodiscard]] std::expected<void, std::string> weapons(std::shared_ptr<const assets::NativeDirectory> directory,
                                                           std::string path);
    // The speech cue catalogue, an original setup record, the team pool of a
    // team file, and a legacy session, statistics or server-directory file.
    [[nodiscard]] std::expected<void, std::string> banks(std::shared_ptr<const assets::NativeDirectory> directory,
                                                         std::string path);
    [[nodiscard]] std::expected<void, std::string> setup(std::shared_ptr<const assets::NativeDirectory> directory,
                                                         std::string path);
    [[nodiscard]] std::expected<void, std::string> teams(std::shared_ptr<const assets::NativeDirectory> directory,
                                                         std::string path);
    [[nodiscard]] std::expected<void, std::string> legacy(std::shared_ptr<const assets::NativeDirectory> directory,
                                                          std::string path, preview::LegacyKind kind);
    [[nodiscard]] std::expected<void, std::string> bank_audio_source(std::string folder,
                                                                     std::vector<std::filesystem::path> roots);
    // A sound file of the game data opened as an audio source for a cue
    // channel (0 Music, 1 Effects, 2 Speech), and a frontend cue's sample
    // checked as cue input; the request number travels back with the cue.
    [[nodiscard]] std::expected<void, std::string> audio(std::shared_ptr<const assets::NativeDirectory> directory,
                                                         std::string path, std::uint8_t channel);
    [[nodiscard]] std::expected<void, std::string> frontend_waveform(
        std::shared_ptr<const assets::NativeDirectory> directory, FrontendWaveformCue cue, std::uint64_t request);
    [[nodiscard]] std::expected<void, std::string> preview(std::shared_ptr<const assets::NativeDirectory> directory,
                                                           PreviewRequest request, PreviewDecoder decoder);
    // A preview scene of a landscape, a sprite archive and an entry at an
    // anchor: the scene itself (Scene) or what it would show (SceneData).
    [[nodiscard]] std::expected<void, std::string> scene(std::shared_ptr<const assets::NativeDirectory> directory,
                                                         SceneProbeRequest request);
    [[nodiscard]] std::expected<void, std::string> scene_data(std::shared_ptr<const assets::NativeDirectory> directory,
                                                              SceneProbeRequest request);

    // Terrain jobs: generation from a theme archive and import from the game
    // data (TerrainGenerated, TerrainImported), import of one file of a user
    // folder outside the game data (TerrainImported), and the preparation of
    // an edited terrain's match resources (TerrainAdoption).
    [[nodiscard]] std::expected<void, std::string> generate_terrain(
        std::shared_ptr<const assets::NativeDirectory> directory, terrain::GenerationRequest request);
    [[nodiscard]] std::expected<void, std::string> import_terrain(
        std::shared_ptr<const assets::NativeDirectory> directory, terrain_generation::ImportRequest request);
    [[nodiscard]] std::expected<void, std::string> import_user_terrain(std::string folder,
                                                                       terrain_generation::ImportRequest request);
    [[nodiscard]] std::expected<void, std::string> prepare_terrain_adoption(
        std::shared_ptr<const assets::NativeDirectory> directory, TerrainAdoptionRequest request,
        std::shared_ptr<MatchResourceServices> resources);

    SourcePoll poll();
    void cancel();
    void clear_preview_cache();
    std::pair<std::size_t, std::size_t> preview_cache_usage();

    bool idle() const { return std::holds_alternative<Idle>(pending_); }
    bool inspecting() const { return std::holds_alternative<Inspecting>(pending_); }
    bool discovering() const { return std::holds_alternative<Discovering>(pending_); }
    bool cancel_requested() const { return cancel_requested_; }
    // The discovery outcome once it arrived (the worker is then idle), with the
    // folder-choice count it started under; a vanished job gives NotFound.
    std::optional<std::pair<data_detection::Outcome, std::uint64_t>> take_discovery();

    std::optional<std::array<std::uint8_t, 32>> request_fingerprint;

private:
    struct Idle {};
    struct Inspecting {
        base::OneShotReceiver<JobResult> receiver;
    };
    struct Discovering {
        base::OneShotReceiver<data_detection::Outcome> receiver;
        std::uint64_t folder_choice_count = 0;
    };

    // Steps 3 to 6 of every start: a fresh flag, the old one raised.
    JobContext fresh_context();

    std::variant<Idle, Inspecting, Discovering> pending_;
    JobContext context_;
    std::shared_ptr<std::atomic<bool>> cancel_flag_ = std::make_shared<std::atomic<bool>>(false);
    bool cancel_requested_ = false;
    Spawner spawner_;
};

}  // namespace kx::client::source
