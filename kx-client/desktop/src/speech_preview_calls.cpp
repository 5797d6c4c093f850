// The speech preview of the editor pages: a bank's speech file played as a
// preview voice of the shell, and its stop, which also ends that voice's
// sound on the output.
#include <algorithm>
#include <atomic>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/team_editor/modern/team_speech_preview.hpp"

namespace kx::client::desktop {

void DesktopShell::preview_speech(std::string_view bank, std::string_view file) {
    // Previews whose sound ended on its own leave the shell's voices.
    platform::poll_audio_output(audio_host);
    std::erase_if(speech_preview_sounds, [&](const auto& sound) {
        if (std::ranges::any_of(audio_host.voices,
                                [&](const platform::Active& a) { return &a.voice.controls() == sound.second; }))
            return false;
        std::erase_if(voices, [&](const DesktopVoice& v) { return v.stop == sound.first; });
        return true;
    });
    const std::size_t before = audio_host.voices.size();
    team_editor::modern::preview_team_speech(data_directory.get(), bank_panel.resolver.get(), audio_host, bank, file);
    if (audio_host.voices.size() <= before) return;  // nothing started
    DesktopVoice voice;
    voice.channel = kSpeechChannel;
    voice.voice_class = cue_audio::kSpeechPreviewVoice;
    speech_preview_sounds.emplace_back(voice.stop, &audio_host.voices.back().voice.controls());
    voices.push_back(std::move(voice));
    speech_preview.voices_active = true;
}

void DesktopShell::stop_speech_preview() {
    cue_audio::stop_speech_preview(
        speech_preview, voices, [this] { source_worker.cancel(); }, audio_notice);
    // A preview voice whose stop flag was raised ends its sound; a sound that
    // already ended was swept from the output and matches nothing.
    std::erase_if(speech_preview_sounds, [&](const auto& sound) {
        if (sound.first->load(std::memory_order_acquire) == 0) return false;
        audio_host.stop_voices([&](const platform::Active& a) { return &a.voice.controls() == sound.second; });
        return true;
    });
}

}  // namespace kx::client::desktop
