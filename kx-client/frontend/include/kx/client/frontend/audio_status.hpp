// The audio output and the controllers in the frame: a failed output is
// retried on a timer, the status line follows every outcome, and the frame
// keeps repainting while an open is under way or controllers must be polled.
#pragma once

#include <chrono>

namespace kx::ui {
class Context;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

inline constexpr std::chrono::seconds kAudioRetryPeriod{3};
inline constexpr std::chrono::milliseconds kAudioRetryWakeCap{300};

// Once per frame (the guard is the context and its cumulative frame number):
// the retry timer, an asked-for retry answered, and the repaint cadence.
void frame_audio_status(desktop::DesktopShell& shell, const ui::Context& ctx);
// Answers a retry that was asked for: the output polled, then opened
// unless it is open or opening; the status line says how it went.
void answer_audio_retry(desktop::DesktopShell& shell);
// Asks for a retry of the output, when automatic retries are on and the
// output is not open.
void request_audio_retry(desktop::DesktopShell& shell);
// While the controller service exists: 20 ms while a controller is active,
// else 100 ms.
void controller_repaint_cadence(const desktop::DesktopShell& shell, const ui::Context& ctx);

}  // namespace kx::client::frontend
