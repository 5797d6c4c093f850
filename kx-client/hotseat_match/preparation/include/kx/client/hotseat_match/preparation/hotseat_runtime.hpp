// The running local match that preparation builds: the engine's match state
// begun from an immutable prepared start, with the engine's phases over the
// match's own footprints and captions, and what the factory stores beside it
// (the action-replay copy of the start and the replay-options word). The
// local runtime's builder makes one through `build_hotseat_runtime`.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"
#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

namespace kx::client::hotseat_match::preparation {

inline constexpr std::uint64_t kReplayCopyMaxBytes = 67'108'864;
inline constexpr std::uint64_t kReplayFixedBytes = 1'466'368;
inline constexpr std::string_view kReplayCopyTooLarge =
    "Action replay preparation exceeds the 64 MiB resource-copy limit.";
inline constexpr std::string_view kNoReplayPreparation = "This runtime has no immutable initial replay preparation.";

// A shared copy of the prepared start to restart the match from, or why none was made.
using InitialReplayPreparation = std::variant<std::shared_ptr<const PreparedHotseatStart>, std::string>;

// The bytes an action-replay copy of the start duplicates: the landscape's
// planes with the fixed addend, the collision mask and every present
// resource group with its sprites and images.
[[nodiscard]] std::expected<std::uint64_t, std::string> replay_terrain_resources(const PreparedHotseatStart& start);
// The copy when `size` is within the 64 MiB limit, else the text; a failed
// size computation gives its own text. Never a failure of the build.
InitialReplayPreparation initial_replay_preparation(const std::expected<std::uint64_t, std::string>& size,
                                                    std::shared_ptr<const PreparedHotseatStart> start);

// Bits 0-15 option word 10, bits 16-23 option word 9, bit 24 option word 11
// non-zero.
std::uint32_t replay_options_word(const formats::OptionProjection& projection);

// The match's root captions from the original program's texts.
class PreparedCaptions final : public engine::RootCaptionSource {
public:
    explicit PreparedCaptions(const std::optional<resources::OriginalCaptions>& captions) : captions_(captions) {}
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> root_caption_text(
        const engine::CaptionQuery& query) const override;
    std::optional<engine::KelboActivationRecord> activation_record(std::span<const engine::TeamRecord>,
                                                                   std::uint32_t) const override {
        return std::nullopt;
    }

private:
    const std::optional<resources::OriginalCaptions>& captions_;
};

// The match's poses from its prepared sprites.
class PreparedPoses final : public engine::MatchPoses {
public:
    explicit PreparedPoses(const resources::PreparedMatchResources& resources) : resources_(resources) {}
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override;

private:
    const resources::PreparedMatchResources& resources_;
};

class EngineMatchRuntime final : public PreparedRuntime {
public:
    // The match state begins from its own copy of the start's engine record;
    // the footprints view the start's resources, which the runtime keeps.
    explicit EngineMatchRuntime(std::shared_ptr<const PreparedHotseatStart> start);
    // The match of `start` as `core` holds it (a copy taken while it ran).
    EngineMatchRuntime(std::shared_ptr<const PreparedHotseatStart> start, std::unique_ptr<engine::MatchCore> core);

    // One 20 ms tick of the match, then the environment base event beside it
    // with `environment`. The commands go through the admission pre-check
    // first: one it refuses (a value outside its kind, a Teleport target the
    // tick would refuse) is dropped, and its text kept in `refused()` until
    // the next tick. A failed tick leaves the match as it was and runs no
    // event; a failed event leaves the ticked match with its environment as
    // it was before the event, and its text is returned.
    [[nodiscard]] std::expected<engine::TickOutcome, std::string> tick(
        std::span<const engine::MatchCommand> commands = {}, std::uint8_t control_byte = 0,
        const engine::EnvironmentInputs& environment = {});
    // The tick alone, its commands through the same pre-check; the local
    // runtime runs the environment base event itself, before the tick.
    [[nodiscard]] std::expected<engine::TickOutcome, std::string> tick_engine(
        std::span<const engine::MatchCommand> commands, std::uint8_t control_byte);
    const std::vector<std::string>& refused() const { return refused_; }
    // What the last successful base event journalled (idle cues), for the
    // sound side to take.
    const engine::EnvironmentOutcome& environment_outcome() const { return environment_outcome_; }

    const engine::MatchCore& core() const { return *core_; }
    engine::MatchCore& core() { return *core_; }
    // Marks a recognised cheat word (1..7) for the next tick; refused outside
    // a local match or inside a mission.
    [[nodiscard]] std::expected<void, std::string> apply_cheat_word(std::uint8_t cheat);
    const PreparedHotseatStart& start() const { return *start_; }
    const std::shared_ptr<const PreparedHotseatStart>& start_shared() const { return start_; }
    engine::EngineTickPhases& phases() { return *phases_; }
    // The cursor's clicked-target check between ticks, over the committed
    // match with the match's own footprints (the Girder's read-only
    // admission, the Teleport's free row); a refusal leaves its sentence in
    // `error_slot`.
    std::optional<engine::WorldPoint> preview_target(engine::WorldPoint point, bool teleport, bool girder,
                                                     std::optional<std::string>& error_slot) const {
        return phases_->preview_target(*core_, point, teleport, girder, error_slot);
    }
    std::optional<engine::WorldPoint> cursor_target(engine::WorldPoint point) const {
        return phases_->cursor_target(*core_, point);
    }
    bool over() const;

    InitialReplayPreparation replay_preparation = std::string(kNoReplayPreparation);
    std::uint32_t replay_options = 0;
    std::optional<AudioRoster> audio_roster;  // bound by the build

private:
    std::shared_ptr<const PreparedHotseatStart> start_;
    EngineFootprints footprints_;
    PreparedCaptions captions_;
    PreparedPoses poses_;
    std::unique_ptr<engine::MatchCore> core_;
    std::unique_ptr<engine::EngineTickPhases> phases_;
    engine::EnvironmentOutcome environment_outcome_;
    std::vector<engine::MatchCommand> admitted_;
    std::vector<std::string> refused_;
};

// The runtime of a prepared start: the replay copy (stored, never a
// failure), the engine's match, the replay-options word, the runtime teams
// checked against the selected teams of the pool, and the audio roster that
// binds every revivo to its team's speech bank.
[[nodiscard]] std::expected<std::unique_ptr<EngineMatchRuntime>, std::string> build_hotseat_runtime(
    const WorkerInputs& inputs, const PreparedHotseatStart& start);

}  // namespace kx::client::hotseat_match::preparation
