// A speech preview: the sample of a speech bank an editor page plays on
// request, and its stop. The stop runs when the user leaves an editor, opens
// a bank page or a match begins; only the preview's own voices and its
// fetch job end, every other voice plays on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/preferences/audio_settings.hpp"

namespace kx::client::cue_audio {

// The voice class of a speech preview in the shell's voices.
inline constexpr std::uint8_t kSpeechPreviewVoice = 2;

// The preview whose audio is being fetched: the bank and the file.
struct SpeechPreviewRequest {
    std::string bank;
    std::string file;
};

struct SpeechPreview {
    bool voices_active = false;  // preview voices may be playing
    std::optional<SpeechPreviewRequest> request;
    bool job_in_flight = false;  // the request's job started and has not answered
};

// Ends the preview: its job told to cancel (through `cancel_job`, which
// raises the running job's cancel flag) and its voices' stop flags raised
// and their entries removed, the others keeping their order. The status
// text says so when there was a request or preview voices; otherwise
// nothing changes. True when it did.
bool stop_speech_preview(SpeechPreview& preview, std::vector<desktop::DesktopVoice>& voices,
                         const std::function<void()>& cancel_job, std::string& status);

}  // namespace kx::client::cue_audio
