// The running local match as the shell holds it: the prepared runtime, whose
// engine ticks follow the frame clock at 50 a second, and the replay header
// cache its periodic snapshots ask for the match's identity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"

namespace kx::client::hotseat_match::preparation {
class PreparedRuntime;
class EngineMatchRuntime;
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::desktop {

class LocalHotseatRuntime final : public HotseatRuntime {
public:
    explicit LocalHotseatRuntime(std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime);
    ~LocalHotseatRuntime() override;

    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    [[nodiscard]] std::expected<void, std::string> run_due_ticks(double now) override;
    // Cheat words reach only a local match outside the missions.
    bool cheat_words_accepted() const override;
    std::optional<std::string> action(const MatchAction& action) override;

    // None for a runtime the engine does not run (a stand-in), which stays still.
    hotseat_match::preparation::EngineMatchRuntime* engine() const { return engine_; }

    // A snapshot is due after every 50th tick.
    static constexpr std::uint64_t kSnapshotInterval = 50;
    // The replay header cache; none without an engine, or when the header
    // could not be computed, whose text `replay_failure` then keeps. The
    // match plays on without its replay either way.
    const hotseat_match::replay::ReplayCache* replay_cache() const { return replay_cache_ ? &*replay_cache_ : nullptr; }
    const std::optional<std::string>& replay_failure() const { return replay_failure_; }

private:
    // The periodic snapshot: for now it asks the cache for the header, so the
    // match's identity is ready for the snapshot the replay log will take.
    void take_snapshot();

    std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime_;
    hotseat_match::preparation::EngineMatchRuntime* engine_;
    std::optional<double> last_;
    double owed_ = 0.0;
    std::optional<hotseat_match::replay::ReplayCache> replay_cache_;
    std::optional<std::string> replay_failure_;
    std::uint64_t ticks_run_ = 0;
};

}  // namespace kx::client::desktop
