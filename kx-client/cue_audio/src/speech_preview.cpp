/*
 * Stops a speech preview at whatever stage it has reached, be it a pending request, a running job
 * or sounding voices, and tells the caller whether there was anything to stop.
 */
#include "kx/client/cue_audio/speech_preview.hpp"

#include <atomic>
#include <utility>

namespace kx::client::cue_audio {

bool stop_speech_preview(SpeechPreview& preview, std::vector<desktop::DesktopVoice>& voices,
                         const std::function<void()>& cancel_job, std::string& status) {
    const bool voices_active = std::exchange(preview.voices_active, false);
    const bool had_request = preview.request.has_value();
    if (had_request) {
        // Clearing the flag while reading it means a second stop does not cancel the job again.
        if (std::exchange(preview.job_in_flight, false) && cancel_job) cancel_job();
        preview.request.reset();
    }
    if (voices_active)
        std::erase_if(voices, [](const desktop::DesktopVoice& v) {
            if (v.voice_class != kSpeechPreviewVoice) return false;
            v.stop->store(1, std::memory_order_release);
            return true;  // the entry and its voice handle go
        });
    if (!had_request && !voices_active) return false;
    status = "Speech preview stopped.";
    return true;
}

}  // namespace kx::client::cue_audio
