// Finished cue jobs: a frontend cue plays on Effects only while its request
// is still the one the user looks at, a sound opened from Settings plays on
// its channel, and a speech cue of the selected bank falls back once to the
// default bank's cue when the failure concerns the file. Every outcome lands
// in the settings status line.
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_cd/playlist.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/source/audio_jobs.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"

namespace kx::client::desktop {

namespace {

using platform::AudioError;

constexpr std::uint8_t kRandomPickKind = 20;  // a pick among four
constexpr std::uint8_t kShotgunKind = 28;     // a pick among five

// Splits a path into its parts and drops empty ones, so "data/banks/" and "data/banks" both give
// "data", "banks".
std::vector<std::string> components(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& part : std::filesystem::path(text))
        if (!part.empty()) out.push_back(part.string());
    return out;
}

// The failures of a file (decoding, reading, its size) may try the default
// bank; the output's own failures may not.
bool may_fall_back(AudioError error) {
    // Goes by the numeric values of AudioError, so renumbering that enum changes which failures
    // qualify.
    const auto kind = static_cast<std::uint8_t>(error);
    return (kind >= 2 && kind <= 11) || error == AudioError::SourceSize;
}

}  // namespace

// Two missing folders count as the same, one missing does not. The comparison is purely textual:
// case matters and ".." is not resolved.
bool same_folder_path(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return components(*a) == components(*b);
}

std::optional<std::string> DesktopShell::data_folder_text() const {
    if (!data_folder) return std::nullopt;
    return data_folder->string();
}

// Stamps a request with the folder, choice count, directory and page of this moment;
// frontend_request_current later compares the same values to tell whether the answer is still
// wanted.
PageRequest DesktopShell::page_request(std::uint64_t number) const {
    PageRequest request;
    request.folder = data_folder_text();
    request.folder_choice_count = folder_choice_count;
    request.directory = data_directory;
    request.page = route();
    request.number = number;
    return request;
}

bool DesktopShell::frontend_request_current(const PageRequest& request) const {
    if (request.superseded) return false;
    if (!same_folder_path(request.folder, data_folder_text())) return false;
    // Catches a folder that was chosen again: the text is then equal, but the count has moved on.
    if (request.folder_choice_count != folder_choice_count) return false;
    if (!request.any_page && request.page != route()) return false;
    // Compares the directory object itself, and without a directory no request is current.
    return data_directory && data_directory == request.directory;
}

void DesktopShell::restore_request_focus(const PageRequest& request, const ui::Context& ctx) {
    // The page is tested again because a request marked any_page passes the check above from
    // another page.
    if (!frontend_request_current(request) || request.page != route() || !request.focus) return;
    ctx.with_memory([&](ui::Memory& memory) {
        // A focus request already made in this frame wins over the restored one.
        if (!memory.focus_request) memory.focus_request = *request.focus;
    });
}

void DesktopShell::request_frontend_cue(std::uint8_t kind) {
    // 1-3. Variants 20 and 28 choose among their cues from the frontend's
    // own random stream, which advances only when a cue was chosen.
    std::uint32_t flavour = 2;
    std::uint32_t value = 0;
    std::uint32_t random = frontend_random;
    if (kind == kRandomPickKind || kind == kShotgunKind) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The result stays
        // local until the cue is known to exist.
        random = random * 214013u + 2531011u;
        flavour = kind == kRandomPickKind ? 0 : 1;
        // The low 16 bits are discarded. From a state of 0 the next state is 2531011, whose upper
        // part is 38: the pick among four gives 38 & 3 = 2, the pick among five 38 % 5 = 3.
        value = kind == kRandomPickKind ? (random >> 16) & 3u : ((random >> 16) & 0x7FFFu) % 5u;
    }
    const auto cue = source::FrontendWaveformCue::from_variant(kind, flavour, value);
    if (!cue) return;
    // Committed before the folder check, so a valid pick advances the stream even when nothing can
    // be played.
    frontend_random = random;
    // 4, 5. A data folder, and a request number left.
    if (!data_directory) {
        settings_notice = "Frontend cue unavailable: choose an original data folder.";
        return;
    }
    // Stops at the largest number instead of wrapping, since results are matched to requests by
    // number.
    if (frontend_cue_number == std::numeric_limits<std::uint64_t>::max()) {
        settings_notice = "Frontend audio request limit reached.";
        return;
    }
    const std::uint64_t number = ++frontend_cue_number;
    // 6. The newest request waits for the worker; one still waiting is
    // dropped unplayed.
    PageRequest request = page_request(number);
    request.cue = cue->cue;
    pending_frontend_cue = std::move(request);
    // 7. One still decoding is superseded, and its job asked to stop.
    if (requests.frontend_cue && !requests.frontend_cue->superseded) {
        // The superseded request keeps its slot, which holds back the next start until that slot
        // is cleared.
        requests.frontend_cue->superseded = true;
        source_worker.cancel();
    }
    start_pending_frontend_cue();
}

void DesktopShell::start_pending_frontend_cue() {
    // Does nothing unless a request waits, none is in flight and the worker is free, so it can be
    // called at any time.
    if (!pending_frontend_cue || requests.frontend_cue || !source_worker.idle()) return;
    // A folder changed meanwhile: the request names a cue of another folder.
    if (!data_directory || pending_frontend_cue->directory != data_directory) {
        pending_frontend_cue.reset();
        return;
    }
    const PageRequest& pending = *pending_frontend_cue;
    if (!source_worker.frontend_waveform(pending.directory, source::FrontendWaveformCue{pending.cue}, pending.number))
        return;  // tried again next frame
    note_job_started();
    // Moved to the in-flight slot only after the worker accepted the job; a refusal above leaves
    // the request waiting. The reference to it must not be used after this.
    requests.frontend_cue = std::exchange(pending_frontend_cue, std::nullopt);
}

void DesktopShell::apply_frontend_cue(const ui::Context& ctx, std::uint8_t cue, std::uint64_t request,
                                      platform::AudioSource source) {
    // Both number and cue must match, so a late result of another request leaves the one in flight
    // alone.
    if (!requests.frontend_cue || requests.frontend_cue->number != request || requests.frontend_cue->cue != cue) return;
    // The slot is freed before the staleness check, so a stale result does not block the next cue.
    const PageRequest pending = *std::exchange(requests.frontend_cue, std::nullopt);
    if (!frontend_request_current(pending)) return;  // stale: closed without a word
    restore_request_focus(pending, ctx);
    const std::uint8_t played = platform::play_menu_sound(audio_host, kEffectsChannel, std::move(source), true, false);
    if (played == platform::kNoAudioError) {
        settings_notice = fmt::format("Playing frontend cue: {}", source::frontend_cue_path(cue));
        return;
    }
    settings_notice = fmt::format("Frontend cue could not play: {}. Previous playback retained.",
                                  platform::audio_error_text(static_cast<AudioError>(played)));
}

void DesktopShell::apply_settings_sound(source::inspection::Audio& audio) {
    // The flag marks a sound opened from Settings and is consumed here, so one request is answered
    // once; other audio is ignored.
    if (!std::exchange(audio_origin, false)) return;
    if (route().page != DesktopPage::Settings) {
        settings_notice = "Audio finished opening outside Settings. Previous playback retained.";
        return;
    }
    const bool music = audio.channel == kMusicChannel;
    const std::uint8_t played =
        platform::play_menu_sound(audio_host, audio.channel, std::move(audio.reader), music, false);
    if (played != platform::kNoAudioError) {
        settings_notice = std::string(platform::audio_error_text(static_cast<AudioError>(played)));
        return;
    }
    const auto channel = static_cast<platform::AudioCategory>(audio.channel);
    settings_notice = fmt::format("Playing {} on {}.", audio.path, platform::category_name(channel));
}

// Handles the result of a speech job, up to twice per request: first for the selected bank, then,
// if that failed in a way that allows it, for the default bank. The request is taken out of its
// slot at the start and put back only when the second job has started.
void DesktopShell::apply_speech_cue(std::variant<source::inspection::Audio, std::string> result) {
    auto taken = std::exchange(requests.speech, std::nullopt);
    if (!taken) {
        // With no speech request open, only a failure is reported, in the settings or the data
        // notice depending on where the sound was opened.
        if (const auto* failure = std::get_if<std::string>(&result))
            (std::exchange(audio_origin, false) ? settings_notice : data_notice) = *failure;
        return;
    }
    audio_origin = false;
    SpeechRequest request = std::move(*taken);

    // Page, bank and the cue's name, file and description must all be unchanged; comparing the
    // contents and not just the index catches a catalogue whose entries moved.
    const bool selection_holds = [&] {
        if (request.page != route() || bank_selection != request.bank) return false;
        // The index is checked against the current cue list before it is used below.
        if (!catalogue || !catalogue->catalogue || catalogue->selection >= catalogue->catalogue->cues.size())
            return false;
        const preview::BankCue& cue = catalogue->catalogue->cues[catalogue->selection];
        return request.entry == std::array<std::string, 3>{cue.name, cue.wav.text(), cue.cue_description};
    }();
    if (!selection_holds) {
        settings_notice = "Speech selection changed. Previous playback retained.";
        return;
    }

    std::string failure;
    bool falls_back = true;
    if (auto* audio = std::get_if<source::inspection::Audio>(&result)) {
        // A request without a selected path starts on the default bank, so its result is checked
        // against the default path from the outset.
        const bool on_default = request.fallback || !request.selected_path;
        const std::string& expected = on_default ? request.default_path : *request.selected_path;
        if (!base::equal_ignoring_ascii_case(audio->path, expected)) {  // A-Z only
            settings_notice = "Speech source no longer matches the requested cue. Previous playback retained.";
            return;
        }
        const std::uint8_t played =
            platform::play_menu_sound(audio_host, kSpeechChannel, std::move(audio->reader), true, false);
        if (played == platform::kNoAudioError) {
            speech_playing = true;
            const std::string_view bank = request.fallback        ? "default bank fallback"
                                          : request.selected_path ? "selected bank"
                                                                  : "default bank";
            settings_notice = fmt::format("Playing {} on Speech ({}).", audio->path, bank);
            return;
        }
        const auto error = static_cast<AudioError>(played);
        failure = std::string(platform::audio_error_text(error));
        // A failure of the output itself would hit the default cue as well, so it ends the request
        // here. A failure delivered as text leaves falls_back true.
        falls_back = may_fall_back(error);
    } else {
        failure = std::get<std::string>(std::move(result));
    }

    // Without a folder there is no default bank to open: the failure stands alone.
    if (falls_back && !request.fallback && request.selected_path && data_directory) {
        // Set before the retry, so a second failure cannot start a third job.
        request.fallback = true;
        request.selected_failure = failure;
        auto started = source_worker.audio(data_directory, request.default_path, kSpeechChannel);
        // The request is already out of its slot, so returning here drops it for good.
        if (!started) {
            settings_notice = started.error();
            return;
        }
        note_job_started();
        settings_notice = "Selected bank cue unavailable. Opening default bank cue…";
        // Restored because it was cleared at the start, and the retry's result comes back through
        // this same function.
        audio_origin = true;
        requests.speech = std::move(request);
        return;
    }
    // After a failed fallback both reasons are shown, the selected bank's first.
    if (request.selected_failure && request.fallback)
        settings_notice = fmt::format("Selected bank: {} Default bank: {} Previous playback retained.",
                                      *request.selected_failure, failure);
    else
        settings_notice = fmt::format("{} Previous playback retained.", failure);
}

}  // namespace kx::client::desktop
