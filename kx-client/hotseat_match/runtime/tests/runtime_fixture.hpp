// A runtime over the sample match, prepared once from the sample folder in
// memory, with a fake clock and recording stand-ins for the parts the
// runtime works through.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/preparation_reads.hpp"
#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "hotseat_fixture.hpp"
#include "sample_folder.hpp"

namespace kx::client::hotseat_match::runtime::testing {

using namespace std::chrono_literals;

// A clock the test moves; with `step` set, every read moves it on by that much.
class FakeClock final : public MonotonicClock {
public:
    Instant now() const override { return Instant(Nanos(ns_.fetch_add(step.load().count()) + step.load().count())); }
    void advance(Nanos d) { ns_ += d.count(); }
    std::atomic<Nanos> step{Nanos(0)};

private:
    mutable std::atomic<std::int64_t> ns_{1'000'000'000};
};

// Records the commands and snapshots; a snapshot's bytes are the match's
// tick counter when it was taken.
class RecordingRecorder final : public ReplayRecorder {
public:
    std::vector<AcceptedMatchCommand> commands;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> snapshots;  // tick, the counter it carries
    std::vector<std::uint64_t> retained;
    std::expected<void, std::string> push_command(const AcceptedMatchCommand& c) override {
        commands.push_back(c);
        return {};
    }
    std::expected<std::vector<std::uint8_t>, std::string> encode_snapshot(const NormalHotseatRuntime& rt) override {
        const std::uint64_t t = rt.core().actors->tick_counter();
        std::vector<std::uint8_t> bytes(8);
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(t >> (8 * i));
        return bytes;
    }
    std::expected<void, std::string> push_snapshot(std::uint64_t tick, std::vector<std::uint8_t> bytes) override {
        std::uint64_t t = 0;
        for (int i = 0; i < 8; ++i) t |= std::uint64_t{bytes[i]} << (8 * i);
        snapshots.emplace_back(tick, t);
        return {};
    }
    void retain_snapshots_from(std::uint64_t tick) override { retained.push_back(tick); }
};

// Counts the steps and their records; `before_engine` runs on the match
// inside the step, so a test can break the tick that follows.
class RecordingEnvironment final : public EnvironmentBaseStep {
public:
    std::vector<std::optional<std::uint64_t>> records;
    std::optional<std::string> refusal;
    bool produce_command = false;
    std::function<void(engine::MatchCore&)> before_engine;
    std::expected<EnvironmentStepOutcome, std::string> step(PresentationState& p, engine::MatchCore& core, bool,
                                                            std::optional<std::uint64_t> record) override {
        if (refusal) return std::unexpected(*refusal);
        records.push_back(record);
        if (before_engine) before_engine(core);
        ++p.step_count;
        ++p.outer_counter;
        return EnvironmentStepOutcome{produce_command};
    }
};

// A binding whose commits carry the tick they were made after.
class TickCues final : public CueBinding {
public:
    std::shared_ptr<const CueBinding> activated(std::uint64_t) const override { return std::make_shared<TickCues>(); }
    bool binds(std::uint32_t team, std::uint32_t kelbo) const override { return team == 1 && kelbo == 1; }
};

class RecordingPresentation final : public MatchPresentation {
public:
    int holds = 0;
    int rebuilds = 0;
    int restores = 0;
    std::expected<std::optional<WorldClick>, std::string> frame = std::nullopt;
    std::expected<std::optional<WorldClick>, std::string> present_frame(PresentationState&, ui::Ui&,
                                                                        const engine::MatchCore&,
                                                                        const engine::TurnStatus&) override {
        return frame;
    }
    void rebuild_interpolation(PresentationState&, const engine::MatchCore&, bool) override { ++rebuilds; }
    void hold_picture(PresentationState&) override { ++holds; }
    void restore_work_state() override { ++restores; }
    // The record the panels paint from; none unless a test gives one.
    presentation::MatchPresentation* record = nullptr;
    presentation::MatchPresentation* prepared_record() override { return record; }
};

// The sample folder's two-team hotseat start under `seed` (the setup's own
// when none), with two computer teams when asked.
inline std::shared_ptr<const preparation::PreparedHotseatStart> prepare_sample_start(
    std::optional<std::uint32_t> seed = std::nullopt, bool computer = false) {
    preparation::Hotseat hotseat;
    if (seed) hotseat.seed = *seed;
    if (computer)
        for (auto& team : hotseat.records) team.cpu_word = 100;
    resources::SampleFolder folder;
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    const auto shell = hotseat.shell();
    const auto selection = hotseat.selection();
    auto prepared =
        preparation::prepare_match_world({shell, selection, reads, resources::kSampleLand, resources::kSampleGfx,
                                          std::nullopt, hotseat.options, 0, std::nullopt, 96},
                                         std::nullopt);
    KX_CHECK(prepared.has_value(), "the sample match prepares");
    return std::make_shared<const preparation::PreparedHotseatStart>(std::move(*prepared));
}

// The same with the setup's seed, prepared once.
inline std::shared_ptr<const preparation::PreparedHotseatStart> sample_start() {
    static const std::shared_ptr<const preparation::PreparedHotseatStart> start = prepare_sample_start();
    return start;
}

struct Rig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingRecorder* recorder = nullptr;
    RecordingEnvironment* environment = nullptr;
    RecordingPresentation* presentation = nullptr;
    std::unique_ptr<NormalHotseatRuntime> runtime;
    ui::Context ctx;

    explicit Rig(std::shared_ptr<const CueBinding> cues = nullptr) {
        RuntimeServices services;
        services.clock = clock;
        services.cue_binding = std::move(cues);
        auto recorder_owned = std::make_unique<RecordingRecorder>();
        recorder = recorder_owned.get();
        services.recorder = std::move(recorder_owned);
        auto environment_owned = std::make_unique<RecordingEnvironment>();
        environment = environment_owned.get();
        services.environment = std::move(environment_owned);
        services.presentation = [this](const engine::MatchCore&, const resources::PreparedMatchResources&)
            -> std::expected<std::unique_ptr<MatchPresentation>, std::string> {
            auto p = std::make_unique<RecordingPresentation>();
            presentation = p.get();
            return p;
        };
        auto match = std::make_unique<preparation::EngineMatchRuntime>(sample_start());
        auto built =
            NormalHotseatRuntime::new_reusing(std::move(match), sample_start()->resources, std::move(services));
        KX_CHECK(built.has_value(), "the sample runtime builds");
        runtime = std::move(*built);
    }
    NormalHotseatRuntime& rt() { return *runtime; }
    engine::MatchCore& core() { return runtime->core(); }
    std::uint64_t tick() { return core().actors->tick_counter(); }
    // One logic pass `elapsed` after the last; the repaint delay it asked for.
    ui::Duration logic(Nanos elapsed) {
        clock->advance(elapsed);
        ui::RawInput raw;
        const ui::FrameOutput out = ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { runtime->logic(c); }, [](ui::Ui&) {});
        return out.viewport_outputs.contains(0) ? out.viewport_outputs.at(0).repaint_delay : ui::Duration{};
    }
    // Ticks one at a time until a human kelbo's turn runs (phase 1).
    void until_turn() {
        for (int i = 0; i < 3000; ++i) {
            if (core().state.turn.phase == 1 && core().state.turn.active()) return;
            ASSERT_TRUE(runtime->step_tick(false).value());
        }
        FAIL() << "no turn began";
    }
    std::expected<void, std::string> submit(HotseatAction a, std::optional<std::uint64_t> ordinal = std::nullopt) {
        return runtime->submit_classic_command(a, ordinal);
    }
    MatchInput input(std::uint8_t kind, std::uint8_t value, std::uint64_t ordinal) {
        return MatchInput{tick(), runtime->input_owner(), ordinal, kind, value};
    }
};

}  // namespace kx::client::hotseat_match::runtime::testing
