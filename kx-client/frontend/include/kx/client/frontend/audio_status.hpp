// The audio output and the controllers in the frame: a failed output is
// retried on a timer, the status line follows every outcome, and the frame
// keeps repainting while an open is under way or controllers must be polled.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "kx/client/preferences/audio_settings.hpp"

namespace kx::ui {
class Context;
}
namespace kx::platform {
class AudioHost;
}

namespace kx::client::frontend {

struct FrontendState;

// What the audio block reads and writes of the shell: the frontend's audio
// marks and controllers, the audio host, the output's state, status line and
// switches, the retry a settings page asked for, and the shell's clock.
struct AudioStatusView {
    FrontendState& frontend;
    platform::AudioHost& audio_host;
    desktop::AudioOutputState& audio_output;
    bool& audio_output_failed;
    std::string& audio_output_notice;
    bool& audio_output_requested;
    const bool& audio_output_switch;
    bool& device_retry;
    const std::function<std::chrono::steady_clock::time_point()>& now;
};

inline constexpr std::chrono::seconds kAudioRetryPeriod{3};
inline constexpr std::chrono::milliseconds kAudioRetryWakeCap{300};

// Once per frame (the guard is the context and its cumulative frame number):
// the retry timer, an asked-for retry answered, and the repaint cadence.
void frame_audio_status(const AudioStatusView& shell, const ui::Context& ctx);
// Answers a retry that was asked for: the output polled, then opened
// unless it is open or opening; the status line says how it went.
void answer_audio_retry(const AudioStatusView& shell);
// Asks for a retry of the output, when automatic retries are on and the
// output is not open.
void request_audio_retry(const AudioStatusView& shell);
// While the controller service exists: 20 ms while a controller is active,
// else 100 ms.
void controller_repaint_cadence(const FrontendState& frontend, const ui::Context& ctx);

}  // namespace kx::client::frontend
