// The shell's match audio pump, run over the shell's audio state; a music
// track the pump found damaged is named and counted as the title music is.
#include <utility>

#include "kx/client/cue_audio/match_audio_pump.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/menu/menu_loaders.hpp"

namespace kx::client::desktop {

void DesktopShell::play_music_track() {
    const bool running = active_match && active_match->runtime;
    // The match page's bank audio record, kept past the match for the bank page.
    std::optional<match_ui::BankSpeech> speech;
    std::optional<std::string> failure;
    if (running) {
        speech = active_match->page.bank_speech;
        failure = active_match->page.audio_failure;
    }
    cue_audio::pump_match_audio({.pump = match_audio,
                                 .cue_audio = cue_audio,
                                 .host = audio_host,
                                 .notice = audio_notice,
                                 .data = data_directory,
                                 .music_pattern = applied_music_pattern,
                                 .resolver = bank_panel.resolver,
                                 .runtime = running ? active_match->runtime.get() : nullptr,
                                 .match_session = running ? active_match->session : 0,
                                 .page = running ? &active_match->page : nullptr,
                                 .scope_session = audio_scope ? audio_scope->activation : 0});
    if (running) {
        const auto& now = active_match->page;
        if (now.bank_speech && (!speech || speech->cue != now.bank_speech->cue ||
                                speech->default_fallback != now.bank_speech->default_fallback))
            bank_panel.last_match_speech =
                bank_library::MatchBankSpeech{now.bank_speech->cue, now.bank_speech->default_fallback};
        if (now.audio_failure && now.audio_failure != failure) bank_panel.audio_failure = now.audio_failure;
    }
    if (match_audio.damaged.empty()) return;
    menu::MenuShell view = menu_shell(*this);
    for (cue_audio::DamagedTrack& track : std::exchange(match_audio.damaged, {}))
        menu::note_damaged_data(view, {std::move(track.path), {}, std::move(track.text)});
}

}  // namespace kx::client::desktop
