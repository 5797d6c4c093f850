// The running local match as the shell holds it: the prepared runtime, whose
// engine ticks follow the frame clock at 50 a second.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kx/client/desktop/desktop_shell.hpp"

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

private:
    std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime_;
    hotseat_match::preparation::EngineMatchRuntime* engine_;
    std::optional<double> last_;
    double owed_ = 0.0;
};

}  // namespace kx::client::desktop
