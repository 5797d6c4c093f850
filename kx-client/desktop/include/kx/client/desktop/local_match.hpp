// The running local match as the shell holds it: the prepared runtime, whose
// frame clock runs the engine's ticks at 50 a second behind the shell, with
// the controls pass's commands handed in as timestamped inputs, and the replay
// header cache its periodic snapshots ask for the match's identity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/replay/replay_cache.hpp"

namespace kx::client::hotseat_match::preparation {
class PreparedRuntime;
}
namespace kx::client::hotseat_match::runtime {
class NormalHotseatRuntime;
}

namespace kx::client::desktop {

class LocalHotseatRuntime final : public HotseatRuntime {
public:
    explicit LocalHotseatRuntime(std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime);
    ~LocalHotseatRuntime() override;

    bool action_replay_present() const override { return false; }
    void activated(std::uint64_t value) override;
    // Only a change of focus reaches the match.
    void presentation_focus(bool focused) override;
    void logic(const ui::Context& ctx) override;
    // The frontend demo stops ticking once its seconds have passed.
    void set_frontend_demo_limit(std::uint32_t seconds) override;
    void draw(ui::Ui& ui) override;
    // The world, while the match runs.
    std::optional<std::uint8_t> input_context() const override;
    // A gameplay control becomes a key press, its release a key release and
    // a classic shortcut a shortcut, stamped with the tick and the turn
    // owner the player sees.
    [[nodiscard]] std::expected<void, std::string> submit_input(const InputCommand& command) override;
    // Cheat words reach only a local match outside the missions.
    bool cheat_words_accepted() const override;
    std::optional<std::string> action(const MatchAction& action) override;

    // None for a runtime the program does not run (a stand-in), which stays still.
    hotseat_match::runtime::NormalHotseatRuntime* runtime() const { return local_; }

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
    hotseat_match::runtime::NormalHotseatRuntime* local_;
    std::optional<bool> focused_;
    std::uint64_t ordinal_ = 0;
    std::optional<hotseat_match::replay::ReplayCache> replay_cache_;
    std::optional<std::string> replay_failure_;
    // The tick count at the last snapshot.
    std::uint64_t snapshot_tick_ = 0;
};

}  // namespace kx::client::desktop
