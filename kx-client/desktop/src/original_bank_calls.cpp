// The original-look sound-bank editor's view of the shell.
#include "kx/client/bank_editor/original/bank_window.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::desktop {

// The callbacks keep a pointer to the shell and read it when invoked, so the shell must outlive
// the view; the page, panel and catalogue file are taken at this call.
bank_editor::OriginalBankView original_bank_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return bank_editor::OriginalBankView{
        .page = bank_page_view(shell),
        .menu = shell.frontend.panel,
        .close_editor_or_confirm = [s] { frontend::close_editor_or_confirm(*s); },
        .load_speech_catalogue = [s] { s->load_speech_catalogue(); },
        .catalogue_file = shell.file_names.cue_catalogue,
        .catalogue_summary = [s] { return s->catalogue ? s->catalogue->summary : std::string(); },
        .audio_status =
            [s] {
                // An error of the audio host takes precedence over the output notice, which is
                // returned only when there is none. The stored code is cast back to its enum for
                // the text lookup.
                if (s->audio_host.last_error != platform::kNoAudioError)
                    return std::string(
                        platform::audio_error_text(static_cast<platform::AudioError>(s->audio_host.last_error)));
                return s->audio_output_notice;
            },
        .frontend_language = [s]() -> std::optional<std::uint16_t> {
            const auto& language = s->frontend.panel.language;
            // A language that is loaded but not in use counts as none.
            if (!language || !language->in_use) return std::nullopt;
            return language->catalog.language;
        },
    };
}

}  // namespace kx::client::desktop
