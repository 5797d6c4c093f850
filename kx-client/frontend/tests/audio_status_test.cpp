// The audio output's retry and the controllers' repaint cadence on a clock
// moved by hand: the once-per-frame guard, the wake-up cap while failed, the
// retry period, the cadence during an open, with and without controllers.
#include <deque>

#include <gtest/gtest.h>

#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using desktop::DesktopShell;

using namespace std::chrono_literals;
using platform::AudioError;
using Opening = platform::AudioBackend::Opening;

// Opens as scripted: each begin takes the next answer (else unavailable).
class ScriptedBackend final : public platform::AudioBackend {
public:
    std::deque<std::expected<Opening, AudioError>> opens;
    std::optional<std::expected<void, AudioError>> answer;  // to a pending opening
    int begins = 0;
    int closes = 0;

    std::expected<platform::MixerVoice, AudioError> start_voice(std::uint8_t, platform::AudioSource, bool) override {
        return std::unexpected(AudioError::OutputNotOpen);
    }
    std::expected<Opening, AudioError> begin_open() override {
        ++begins;
        if (opens.empty()) return std::unexpected(AudioError::OutputUnavailable);
        auto next = opens.front();
        opens.pop_front();
        return next;
    }
    std::optional<std::expected<void, AudioError>> poll_open() override { return std::exchange(answer, std::nullopt); }
    bool lost() const override { return false; }
    void close() override { ++closes; }
};

struct Audio {
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ScriptedBackend* backend = nullptr;
    ui::Context ctx;

    Audio() {
        shell =
            std::make_unique<DesktopShell>(std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
        auto fresh = std::make_unique<ScriptedBackend>();
        backend = fresh.get();
        shell->audio_host = platform::AudioHost(std::move(fresh));
        shell->audio_output_requested = false;  // the start's own request
    }
    // One frame that runs the audio block `runs` times; its repaint delay.
    ui::Duration frame(int runs = 1) {
        const ui::FrameOutput out = ctx.run_ui({}, [&](ui::Ui& u) {
            for (int i = 0; i < runs; ++i) frame_audio_status(*shell, u.ctx());
            controller_repaint_cadence(*shell, u.ctx());
        });
        return out.viewport_outputs.at(0).repaint_delay;
    }
    void advance(std::chrono::steady_clock::duration d) { *rig.clock.at += d; }
};

constexpr ui::Duration ms(std::uint32_t n) { return {n / 1000, (n % 1000) * 1'000'000}; }

TEST(AudioStatus, AFailedOutputWakesTheFrameAndIsRetriedEveryThreeSeconds) {
    Audio a;
    a.shell->audio_host.state = platform::OutputState::Lost;
    EXPECT_EQ(a.frame(), ms(300));  // the deadline is three seconds off; the wait is capped
    a.advance(2900ms);
    EXPECT_EQ(a.frame(), ms(100));
    EXPECT_EQ(a.backend->begins, 0);
    a.advance(100ms);
    a.frame(2);  // two runs in one frame: one retry
    EXPECT_EQ(a.backend->begins, 1);
    EXPECT_EQ(a.backend->closes, 1);  // the half-opened output is closed
    EXPECT_EQ(a.shell->audio_host.state, platform::OutputState::Closed);
    EXPECT_EQ(a.shell->audio_output_notice, platform::audio_error_text(AudioError::OutputUnavailable));
    // Closed with the deadline kept: the timer goes on.
    a.advance(1s);
    EXPECT_EQ(a.frame(), ms(300));
    a.advance(2s);
    a.frame();
    EXPECT_EQ(a.backend->begins, 2);
}

TEST(AudioStatus, AClosedOutputWithoutADeadlineStaysIdle) {
    Audio a;
    EXPECT_EQ(a.frame(), ui::Duration::seconds(60));
    a.advance(10s);
    a.frame();
    EXPECT_EQ(a.backend->begins, 0);
    EXPECT_FALSE(a.shell->frontend.audio_retry_deadline);
}

TEST(AudioStatus, AnOpenUnderWayRepaintsUntilItsOutcomeReplacesTheOpeningLine) {
    Audio a;
    a.backend->opens.push_back(Opening::Pending);
    a.shell->audio_output_requested = true;
    EXPECT_EQ(a.frame(), ui::kDisplayFrame);
    EXPECT_EQ(a.shell->audio_output_notice, "Opening audio output…");
    EXPECT_EQ(a.frame(), ui::kDisplayFrame);
    a.backend->answer = std::expected<void, AudioError>();
    a.frame();
    EXPECT_EQ(a.shell->audio_host.state, platform::OutputState::Open);
    EXPECT_EQ(a.shell->audio_output_notice, "Audio output ready.");

    // An open that fails later says why.
    Audio b;
    b.backend->opens.push_back(Opening::Pending);
    b.shell->audio_output_requested = true;
    b.frame();
    b.backend->answer = std::unexpected(AudioError::OutputLost);
    b.frame();
    EXPECT_EQ(b.shell->audio_output_notice, "Audio output was lost. Retry your device.");
}

TEST(AudioStatus, ARetryIsAskedForOnlyWhileAutomaticRetriesAreOnAndTheOutputIsNotOpen) {
    Audio a;
    a.shell->audio_output_switch = false;
    request_audio_retry(*a.shell);
    EXPECT_FALSE(a.shell->audio_output_requested);
    a.shell->audio_output_switch = true;
    a.shell->audio_host.state = platform::OutputState::Open;
    request_audio_retry(*a.shell);
    EXPECT_FALSE(a.shell->audio_output_requested);
    a.shell->audio_host.state = platform::OutputState::Closed;
    request_audio_retry(*a.shell);
    EXPECT_TRUE(a.shell->audio_output_requested);
    EXPECT_EQ(a.shell->audio_output_notice, "Opening audio output…");
}

TEST(ControllerCadence, RepaintsOnlyWhileTheServiceExists) {
    Audio a;
    EXPECT_EQ(a.frame(), ui::Duration::seconds(60));
    a.shell->frontend.controllers.emplace();
    EXPECT_EQ(a.frame(), ms(100));
    a.shell->frontend.controllers->push_back({1, false});
    EXPECT_EQ(a.frame(), ms(100));
    a.shell->frontend.controllers->push_back({2, true});
    EXPECT_EQ(a.frame(), ms(20));
}

}  // namespace
}  // namespace kx::client::frontend
