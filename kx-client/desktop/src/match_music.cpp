// The match start's audio switch: the menu's background loads and previews
// stopped, the match view reset, the game music playlist built from the CD
// order (silent, with a notice, when it cannot be), and a fresh cue session;
// and the cue session's reset when a match's audio scope ends.
#include <algorithm>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/frontend_cd/playlist.hpp"

namespace kx::client::desktop {

namespace {

constexpr std::uint32_t kFrontendDemoSeconds = 600;
constexpr std::size_t kMatchViewEvents = 64;
constexpr std::uint32_t kLanguageCdLabels[] = {2132, 2134, 2135, 2136};

// The first eight of the nine order words; the ninth position never plays.
std::array<std::uint32_t, 8> order_words(const frontend_cd::OrderWords& words) {
    std::array<std::uint32_t, 8> first{};
    std::copy_n(words.begin(), first.size(), first.begin());
    return first;
}

}  // namespace

void DesktopShell::release_audio_scope(CueAudioState& state, std::optional<AudioScope>& scope) {
    new_original_audio_session(state, audio_host);
    if (!std::exchange(scope, std::nullopt)) return;
    std::erase_if(voices, [](const DesktopVoice& v) {
        if (v.channel != kMusicChannel) return false;
        v.stop->store(1, std::memory_order_release);
        return true;
    });
}

// The match's playlist from the CD order: none (no music, no notice), the
// playlist, or the error the notice names.
[[nodiscard]] static std::expected<std::optional<cue_audio::SourceMusicPlaylist>, std::string> build_game_playlist(
    DesktopShell& shell, std::uint64_t activation) {
    std::vector<std::uint8_t> tracks = frontend_cd::game_playlist(order_words(*shell.cd.saved_words), shell.frontend_random);
    if (tracks.size() >= 2 && tracks.front() == 3) std::swap(tracks.front(), tracks.back());
    if (tracks.empty()) return std::nullopt;
    if (!shell.data_directory) return std::unexpected(std::string("no data folder is selected for music files."));
    std::vector<cue_audio::TrackEntry> files;
    for (std::uint8_t track : tracks) {
        if (std::ranges::any_of(files, [&](const cue_audio::TrackEntry& t) { return t.identity == track; })) continue;
        auto path = resolve_music_track(shell.applied_music_pattern, track, *shell.data_directory);
        if (!path) return std::unexpected(path.error());
        files.push_back({track, path->text(), {}});
    }
    std::vector<std::uint32_t> order(tracks.begin(), tracks.end());
    auto playlist = cue_audio::SourceMusicPlaylist::create(activation, shell.data_directory, 1, std::move(order), 0,
                                                           std::move(files));
    if (!playlist) return std::unexpected(playlist.error());
    return std::move(*playlist);
}

void DesktopShell::prepare_match_music(const StartedMatch& match, HotseatRuntime& runtime) {
    if (match_preparation) services->cancel_match_preparation(*this);
    if (menu_audio.loading()) menu_audio.cancel_load();
    services->stop_speech_preview(*this);
    match_view.label = fmt::format("{}", match.number);
    match_view.counters = {};
    match_view.flags = 0;
    if (match.frontend_demo) runtime.set_frontend_demo_limit(kFrontendDemoSeconds);
    runtime.activated(match.activation);
    std::erase_if(voices, [](const DesktopVoice& v) {
        if (v.survives_match) return false;
        v.stop->store(1, std::memory_order_release);
        return true;
    });

    if (cd.saved_words) {
        auto playlist = build_game_playlist(*this, match.activation);
        if (!playlist)
            audio_notice = fmt::format("Game music is silent: {}", playlist.error());
        else if (*playlist)
            runtime.configure_music(std::move(**playlist));
    }

    std::shared_ptr<const void> hud = runtime.hud();
    new_original_audio_session(cue_audio, audio_host);
    audio_scope = AudioScope{match.activation};
    match_view.events.clear();
    match_view.events.reserve(kMatchViewEvents);
    match_view.hud = std::move(hud);
    match_view.runtime = &runtime;
    match_view.activation = match.activation;
    // The demo never shows the flag; the one-byte value stays the previous match's.
    if (match.frontend_demo) match_view.presentation_flag = false;
}

bool DesktopShell::original_cd_labels_available() const {
    if (!data_directory || !language_resources || language_directory != data_directory) return false;
    return std::ranges::all_of(kLanguageCdLabels,
                               [&](std::uint32_t id) { return services->language_holds_string(*this, id); });
}

}  // namespace kx::client::desktop
