// The audio output's retry and status in the frontend frame. The output's
// state is the audio host's: closed, open, or lost and waiting for a retry.
// A lost output, or a closed one with a retry already scheduled, is tried
// again every three seconds; in between the idle window still wakes at most
// 300 ms apart so that the retry fires on time.
#include "kx/client/frontend/audio_status.hpp"

#include <algorithm>
#include <string>

#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"

namespace kx::client::frontend {

namespace {

constexpr std::string_view kOpening = "Opening audio output…";
constexpr std::string_view kReady = "Audio output ready.";

ui::Duration duration_of(std::chrono::steady_clock::duration d) {
    if (d <= std::chrono::steady_clock::duration::zero()) return ui::Duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return {static_cast<std::uint64_t>(ns / 1'000'000'000), static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

// The audio output's own status line, which the pages show.
void audio_status(const AudioStatusView& shell, std::string_view text) {
    shell.audio_output_notice = std::string(text);
}

void note_opened(const AudioStatusView& shell) {
    shell.audio_output = desktop::AudioOutputState::Ready;
    shell.audio_output_failed = false;
    audio_status(shell, kReady);
}

void note_failed(const AudioStatusView& shell) {
    shell.audio_output_failed = true;
    audio_status(shell, platform::audio_error_text(static_cast<platform::AudioError>(shell.audio_host.last_error)));
}

void retry_timer(const AudioStatusView& shell, const ui::Context& ctx) {
    platform::AudioHost& host = shell.audio_host;
    auto& deadline = shell.frontend.audio_retry_deadline;
    if (host.state == platform::OutputState::Open) {
        deadline.reset();
        return;
    }
    const bool lost = host.state == platform::OutputState::Lost;
    if (!lost && !deadline) return;
    const auto now = shell.now();
    if (!deadline) deadline = now + kAudioRetryPeriod;
    if (now >= *deadline && !host.pending) {
        deadline = now + kAudioRetryPeriod;
        request_audio_retry(shell);
    }
    const auto left = std::min<std::chrono::steady_clock::duration>(*deadline - now, kAudioRetryWakeCap);
    ctx.request_repaint_after(duration_of(left));
}

// An open that was under way and has finished reports its outcome. The
// shell's logic polls the output too, so the frame remembers that it saw
// the open under way rather than asking the host before its own poll.
void settle_open(const AudioStatusView& shell) {
    platform::AudioHost& host = shell.audio_host;
    (void)platform::poll_audio_output(host);
    const bool was_opening = std::exchange(shell.frontend.audio_opening, host.pending);
    if (!was_opening || host.pending) return;
    if (host.state == platform::OutputState::Open) {
        note_opened(shell);
    } else {
        note_failed(shell);
    }
}

}  // namespace

void request_audio_retry(const AudioStatusView& shell) {
    if (!shell.audio_output_switch || shell.audio_host.state == platform::OutputState::Open) return;
    shell.audio_output_requested = true;
    audio_status(shell, kOpening);
}

void answer_audio_retry(const AudioStatusView& shell) {
    if (!std::exchange(shell.audio_output_requested, false)) return;
    platform::AudioHost& host = shell.audio_host;
    (void)platform::poll_audio_output(host);
    if (host.state == platform::OutputState::Open) {
        note_opened(shell);
        return;
    }
    if (host.pending) {
        audio_status(shell, kOpening);
        return;
    }
    host.open();
    if (host.state == platform::OutputState::Open) {
        note_opened(shell);
    } else if (host.pending) {
        audio_status(shell, kOpening);
    } else {
        note_failed(shell);
    }
}

void frame_audio_status(const AudioStatusView& shell, const ui::Context& ctx) {
    const std::pair<const void*, std::uint64_t> mark{&ctx.state(), ctx.cumulative_frame_nr()};
    if (shell.frontend.audio_frame == mark) return;
    shell.frontend.audio_frame = mark;

    // A retry asked for on a settings page is answered in this frame.
    if (std::exchange(shell.device_retry, false)) shell.audio_output_requested = true;
    retry_timer(shell, ctx);
    answer_audio_retry(shell);
    // The music track belongs to the match music, which plays nothing yet.
    settle_open(shell);
    if (shell.audio_host.pending) ctx.request_repaint_after(ui::kDisplayFrame);
    if (shell.frontend.controllers && !shell.frontend.controllers->empty()) ctx.request_repaint_after({0, 100'000'000});
}

void controller_repaint_cadence(const FrontendState& frontend, const ui::Context& ctx) {
    const auto& slots = frontend.controllers;
    if (!slots) return;
    const bool active = std::any_of(slots->begin(), slots->end(), [](const ControllerSlot& s) { return s.active; });
    ctx.request_repaint_after({0, active ? 20'000'000u : 100'000'000u});
}

}  // namespace kx::client::frontend
