// The background match preparation: one worker at a time, on its own thread
// ("kx-match-prepare", 8 MiB of stack), checks the setup, prepares the match
// world through a recording reader and builds the runtime, then sends one
// outcome. Between preparations one cache keeps the read record and the
// last prepared resources: the same setup started again on the same folder,
// with no file changed, reads nothing and decodes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/assets/preparation_reads.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/client/hotseat_match/configuration/hotseat_setup.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/preparation/start_order.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::hotseat_match::preparation {

inline constexpr std::string_view kPrepareThreadName = "kx-match-prepare";
inline constexpr std::size_t kPrepareStackBytes = 8'388'608;
inline constexpr std::string_view kPreparationCancelled = "Match preparation cancelled.";
inline constexpr std::string_view kPreparationStopped =
    "Match preparation stopped unexpectedly. Previous selections are retained.";

// A runtime as the builder makes it, opaque to preparation.
class PreparedRuntime {
public:
    virtual ~PreparedRuntime() = default;
};
// The scene layers a runtime built, kept (textures released) for the next.
class SceneLayers {
public:
    virtual ~SceneLayers() = default;
};

struct WorkerInputs;

// What builds the running match from a prepared start; the local runtime
// and the action-replay wrapper stand behind it.
class RuntimeBuilder {
public:
    virtual ~RuntimeBuilder() = default;
    [[nodiscard]] virtual std::expected<std::unique_ptr<PreparedRuntime>, std::string> build(
        const WorkerInputs& inputs, const PreparedHotseatStart& start, std::shared_ptr<const SceneLayers> reusable) = 0;
    // The runtime's scene layers with their textures released.
    virtual std::shared_ptr<const SceneLayers> scene_layers(PreparedRuntime& runtime) = 0;
    // The runtime inside its action-replay wrapper.
    virtual std::unique_ptr<PreparedRuntime> wrap(std::unique_ptr<PreparedRuntime> runtime) = 0;
};

struct PreparedLaunch {
    std::unique_ptr<PreparedRuntime> runtime;
    StartIdentity identity;
};
using PreparationOutcome = std::expected<PreparedLaunch, std::string>;

// Everything a worker is given, by value.
struct WorkerInputs {
    configuration::ShellSetupState shell;
    configuration::SetupSelection selection;
    configuration::SupportedMatchOptions options;
    std::string terrain_path;
    std::string sprite_archive_path;
    std::shared_ptr<const assets::NativeDirectory> directory;
    // What the reads go through; the folder itself unless a caller counts them.
    std::shared_ptr<const assets::AssetSource> source;
    std::optional<StartOrderRequest> request;
    std::uint32_t fallback_seed = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> preloaded;  // the landscape's bytes when held
    std::uint8_t default_friction = 0;
    std::shared_ptr<RuntimeBuilder> builder;
};

enum class PreparationStage : std::uint8_t { Checking = 0, Preparing = 1, Building = 2 };

// What the desktop keeps while a preparation runs.
class PreparationJob {
public:
    struct Pending {};
    using Poll = std::variant<Pending, PreparationOutcome>;

    // Never blocks: pending, the outcome once, or the stopped text when the
    // worker ended without sending.
    Poll poll();
    void cancel() { shared_->cancel.store(true, std::memory_order_release); }
    bool cancel_requested() const { return shared_->cancel.load(std::memory_order_acquire); }
    PreparationStage stage() const {
        return static_cast<PreparationStage>(shared_->stage.load(std::memory_order_acquire));
    }

    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<std::uint8_t> stage{0};
    };
    PreparationJob(base::OneShotReceiver<PreparationOutcome> receiver, std::shared_ptr<Shared> shared)
        : receiver_(std::move(receiver)), shared_(std::move(shared)) {}

private:
    base::OneShotReceiver<PreparationOutcome> receiver_;
    std::shared_ptr<Shared> shared_;
    bool done_ = false;
};

class MatchPreparationCache {
public:
    MatchPreparationCache();
    // Starts a worker; the error is the thread's start failure.
    [[nodiscard]] std::expected<PreparationJob, std::string> spawn(WorkerInputs inputs) const;
    // The same preparation on the calling thread, for a shell that prepares
    // in the foreground.
    [[nodiscard]] PreparationOutcome prepare_here(WorkerInputs inputs) const;
    // Whether starts prepare on the worker; when clear the shell prepares in
    // the foreground.
    bool background() const { return background_; }
    void set_background(bool on) { background_ = on; }

    // For tests and the status line: whether an entry is kept, and whether a
    // worker ended abnormally while it held the cache.
    bool has_entry() const;
    bool abandoned() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    bool background_ = true;
};

// The resource check over a read record, in path order: none when nothing
// recorded changed on the folder.
std::optional<std::string> check_resources_unchanged(const assets::NativeDirectory& directory,
                                                     assets::PreparationRecord& record);

}  // namespace kx::client::hotseat_match::preparation
