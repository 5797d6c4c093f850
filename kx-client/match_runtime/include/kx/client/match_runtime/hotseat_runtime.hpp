// The running match as the shell sees it: what every runtime answers, with
// the defaults a runtime that has no such thing keeps.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/app/round_series.hpp"
#include "kx/client/match_runtime/match_input.hpp"
#include "kx/client/match_runtime/music.hpp"
#include "kx/client/hotseat_match/hud/weapon_palette.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/ui/input.hpp"

namespace kx::ui {
struct ColorImage;
class Context;
class Painter;
class Ui;
}  // namespace kx::ui

namespace kx::client::hotseat_match::runtime {
struct MatchDescriptionCommit;
struct MovementAudioCommit;
}

namespace kx::client::desktop {

// What the running match says of its action replay.
struct ActionReplayStatus {
    bool shown = false;  // a replay is open (preparing or playing)
    std::string text;
    std::uint64_t played_ticks = 0;
    std::uint64_t total_ticks = 0;
    bool replay_available = false;
    bool request_available = false;
    bool requested = false;
    bool preparing = false;
    bool paused = false;
    bool quarter_speed = false;
    bool fast_forwarding = false;
    bool returned_to_live = false;
};

class LocalHotseatRuntime;

// A decided match: kind 0 a team won (`team` is its identity), 1 a draw;
// the result line and the match's tick count at its end.
struct MatchResult {
    std::uint8_t kind = 1;
    std::uint64_t team = 0;
    std::string text;
    std::uint64_t ticks = 0;
    friend bool operator==(const MatchResult&, const MatchResult&) = default;
};

// A kelbo's health at the end of a match (0 for an empty slot).
struct KelboHealthRow {
    app::TeamId team;
    std::uint32_t health = 0;
    std::uint8_t kelbo = 1;
    friend bool operator==(const KelboHealthRow&, const KelboHealthRow&) = default;
};

// The music the results play: a track number and its flag.
struct ResultsMusic {
    std::uint8_t track = 0;
    bool flag = false;
    friend bool operator==(const ResultsMusic&, const ResultsMusic&) = default;
};

// A presentation effect as the match menus send it: the effect number, then
// the four words 8, 65536, 65536 and 0.
struct PresentationEffect {
    PresentationEffect(std::uint32_t effect) : words{effect, 8, 65536, 65536, 0} {}  // NOLINT: a code is an effect
    std::array<std::uint32_t, 5> words;
    friend bool operator==(const PresentationEffect&, const PresentationEffect&) = default;
};

inline constexpr std::string_view kOfflineChat = "Chat sending is unavailable in this offline match.";
inline constexpr std::string_view kNoActionReplay = "This runtime does not provide action replay.";
inline constexpr std::string_view kNoReplaySave = "This runtime does not support saving action replays.";
inline constexpr std::string_view kNoReplayLoad = "This runtime does not support loading action replays.";

// A running match as the shell sees it. The operations stand in the fixed
// order of the dispatch table (0 to 58); the few the shell's own paths add
// follow them. A body here is what a runtime without the operation answers.
class HotseatRuntime {
public:
    virtual ~HotseatRuntime() = default;

    // 0: the running match's session.
    virtual void activated(std::uint64_t /*session*/) {}
    // 1, 2: once a frame the match's queued sound and descriptions go to
    // their players, or are dropped, so the match never waits on a missing
    // player.
    virtual void drain_audio() {}
    virtual void drain_descriptions() {}
    // 3: 0 no, 1 yes, 2 not known.
    virtual std::uint8_t audio_paused() const { return 2; }
    virtual void presentation_focus(bool focused) = 0;
    // 5 to 8: the game music's playlist, the crowd's observation (the
    // identity of the match's resource source and the crowd's 16.16 level)
    // and the music status request, which reading clears.
    virtual void configure_music(cue_audio::SourceMusicPlaylist) {}
    virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> crowd_observation() const { return std::nullopt; }
    virtual std::optional<cue_audio::SourceMusicPlaylist> take_music() { return std::nullopt; }
    virtual bool music_status_requested() { return false; }
    // 9 to 11: what the controls pass asks of the match: the input context
    // (0 the world), the commands it hands over and a noted input.
    virtual std::optional<std::uint8_t> input_context() const { return std::nullopt; }
    [[nodiscard]] virtual std::expected<void, std::string> submit_input(const InputCommand&) { return {}; }
    virtual void note_input(std::uint64_t /*value*/) {}
    // 12: once per logic pass: the match's clock and the ticks that came due;
    // the runtime asks the host for its next repaint. A failed tick halts
    // the match, which then shows its text, while the shell runs on.
    virtual void logic(const ui::Context&) {}
    // 13, 14: the status page's panel (the projectile and fire lines, drawn
    // into the region) and the match menu's cursor sprite at the point
    // (true: the pointing cursor is wanted over the marker).
    virtual void draw_status(ui::Ui& /*region*/) {}
    [[nodiscard]] virtual std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter& /*painter*/,
                                                                                  ui::Pos2 /*point*/) {
        return false;
    }
    // 15: once per painted frame: draws the match into the frontend frame's region.
    virtual void draw(ui::Ui& /*region*/) {}
    // 16: the device was lost.
    virtual void graphics_unavailable() {}
    // 17: the HUD's snapshot (a `hotseat_match::runtime::MatchHud`), owned by the HUD.
    virtual std::shared_ptr<const void> hud() const { return nullptr; }
    // 18 to 22: the weapon palette's icons (index 0 to 48), its text, an
    // icon's diagnostic and a weapon's delay.
    virtual std::optional<std::uint32_t> weapon_icon(std::uint8_t /*weapon*/) const { return std::nullopt; }
    // The icon's RGBA pixels borrowed for the frame ("hi" with `variant`).
    virtual std::optional<hotseat_match::hud::PaletteIcon> weapon_icon_variant(std::uint8_t /*weapon*/,
                                                                               bool /*variant*/) const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::expected<float, std::string> paint_weapon_palette_text(
        const ui::Painter& /*painter*/, std::uint8_t /*role*/, const std::vector<std::uint8_t>& /*bytes*/,
        ui::Rect /*rect*/) {
        return std::unexpected(std::string("Original palette font unavailable."));
    }
    virtual std::optional<std::string> weapon_icon_diagnostic(std::uint8_t /*weapon*/) const { return std::nullopt; }
    virtual std::optional<std::int32_t> weapon_delay(std::uint8_t /*weapon*/) const { return std::nullopt; }
    // 23: a completed cheat word or a spent rope's capability; the refusal text.
    virtual std::optional<std::string> action(const MatchAction&) { return std::nullopt; }
    // 24: the match is in play and no action replay runs.
    virtual bool match_in_play() const { return false; }
    // 25: a classic view shortcut; the refusal text.
    virtual std::optional<std::string> classic_view(std::uint8_t /*shortcut*/) { return std::nullopt; }
    // 26 to 29: the classic overlay and weapon panel, the panel's slide and
    // the pointer over the palette.
    virtual void classic_overlay_changed(bool /*open*/) {}
    virtual void weapon_palette_changed(bool /*open*/) {}
    virtual PaletteSlide weapon_palette_fraction() const { return {}; }
    // The active team's pointer sprite at the pointer; true: it was painted
    // and the system cursor should hide.
    [[nodiscard]] virtual std::expected<bool, std::string> draw_weapon_palette_pointer(const ui::Painter& /*painter*/,
                                                                                       ui::Pos2 /*pointer*/) {
        return false;
    }
    // 30 to 34: chat, which only a network match offers; the refusal text.
    virtual bool network_match() const { return false; }
    virtual std::optional<std::string> send_chat(const std::string& /*text*/) { return std::string(kOfflineChat); }
    virtual std::vector<ChatLine> chat_lines() const { return {}; }
    virtual std::vector<std::string> chat_labels() const { return {}; }
    // The chat line of a machine's chat shortcut (F1..F12 as 1..12).
    virtual std::optional<std::string> chat_shortcut(std::uint8_t /*machine*/, bool /*control*/) {
        return std::nullopt;
    }
    // 35, 36: a presentation effect; the last committed lockstep tick.
    virtual void presentation_effect(const PresentationEffect& /*effect*/) {}
    // The effects queued since the last call, oldest first; the audio pump
    // takes them once a frame.
    virtual std::vector<PresentationEffect> take_presentation_effects() { return {}; }
    virtual std::optional<std::uint64_t> committed_tick() const { return std::nullopt; }
    // 37, 38: the frontend demo's limit in seconds of elapsed ticks, and
    // whether a demonstration match has run its time.
    virtual void set_frontend_demo_limit(std::uint32_t) {}
    virtual bool frontend_demo_expired() const { return false; }
    // 39: whether a classic strike direction takes a command.
    virtual bool classic_direction_available(const InputCommand&) const { return false; }
    // 40, 41: the decided match, none while it runs; the results music for
    // the series winner.
    virtual std::optional<MatchResult> result() const { return std::nullopt; }
    virtual ResultsMusic results_music_track(std::optional<app::TeamId> /*series_winner*/) const { return {11, true}; }
    // 42 to 47: the terminal records of a decided match, none otherwise.
    virtual std::optional<app::RoundReport> terminal_report() const { return std::nullopt; }
    virtual std::optional<std::vector<app::KelboRoundDamage>> terminal_statistics() const { return std::nullopt; }
    virtual std::optional<std::vector<KelboHealthRow>> terminal_kelbo_health() const { return std::nullopt; }
    virtual std::optional<std::vector<app::TeamInventory>> terminal_inventory() const { return std::nullopt; }
    virtual std::optional<std::vector<app::TeamValue>> terminal_outcome_health() const { return std::nullopt; }
    virtual std::uint8_t terminal_forced_draw() const { return 0; }
    // The landscape as the round began, which the series' next round is
    // prepared from again; none when the match has no picture of it.
    virtual std::shared_ptr<const ui::ColorImage> start_landscape() const { return nullptr; }
    // 48 to 51: what the match menu and the world screen may offer; the
    // capability a rope that was fired and let go leaves behind, once.
    virtual bool sudden_death_request_available() const { return false; }
    virtual bool match_menu_actions_available() const { return false; }
    virtual bool manual_kelbo_selection_available() const { return false; }
    virtual std::optional<std::uint32_t> spent_rope() { return std::nullopt; }
    // 52: the match menu opened or closed.
    [[nodiscard]] virtual std::expected<void, std::string> match_menu_changed(bool /*open*/) { return {}; }
    // 53: 255 while undecided, else 2 in match phase 2 and 0 otherwise.
    virtual std::uint8_t terminal_series_rules() const { return 255; }
    // 54 to 57: the action replay.
    virtual ActionReplayStatus action_replay_status() const { return {}; }
    [[nodiscard]] virtual std::expected<void, std::string> action_replay_command(std::uint32_t /*command*/,
                                                                                 bool /*flag*/ = false) {
        return std::unexpected(std::string(kNoActionReplay));
    }
    [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, std::string> export_action_replay_bytes() {
        return std::unexpected(std::string(kNoReplaySave));
    }
    // The bytes are the runtime's even when it refuses them.
    [[nodiscard]] virtual std::expected<void, std::string> load_action_replay_bytes(std::vector<std::uint8_t>) {
        return std::unexpected(std::string(kNoReplayLoad));
    }
    // 58: just before the match is dropped: the audio scope (its activation)
    // the shell must release.
    virtual std::optional<std::uint64_t> removing(std::uint64_t /*session*/) { return std::nullopt; }

    // The shell's own paths.
    // An action replay is present (playing or ready).
    virtual bool action_replay_present() const = 0;
    virtual void raw_input(ui::RawInput&) {}
    void drain_commits() {
        drain_audio();
        drain_descriptions();
    }
    // The result line of the decided match.
    std::optional<std::string> result_text() const {
        auto decided = result();
        if (!decided) return std::nullopt;
        return std::move(decided->text);
    }
    virtual bool chat_available() const { return false; }
    virtual bool cheat_words_accepted() const { return false; }
    // The pointer's latest position and the view's pointer options, once a frame.
    virtual void world_pointer(std::optional<ui::Pos2> /*latest*/, const WorldPointerOptions&) {}
    // The palette's weapons and the chat's lines, read by the classic panels.
    virtual std::vector<PaletteEntry> weapon_palette_entries() const { return {}; }
    // The match page's HUD actions: applied, or the refusal's text.
    [[nodiscard]] virtual std::expected<void, std::string> hud_action(const hotseat_match::runtime::HotseatAction&) {
        return std::unexpected(std::string("The match engine does not accept gameplay controls yet."));
    }
    // Hands the description records of the ticks run since the last call
    // to `sink`, oldest first.
    virtual void drain_descriptions(const std::function<void(const hotseat_match::runtime::MatchDescriptionCommit&)>&) {}
    // Hands the sound records of the ticks run since the last call to
    // `sink`, oldest first.
    virtual void drain_audio(const std::function<void(const hotseat_match::runtime::MovementAudioCommit&)>&) {}
    // Whether the match menu may request a draw now (false in a network
    // match and while an action replay plays).
    virtual bool draw_request_available() const { return false; }
    // The local match this runtime is or holds live; none for any other.
    virtual LocalHotseatRuntime* local_match() { return nullptr; }
    // Whether the runtime has action replays at all; without them (a network
    // match) the status is not the page's to show.
    virtual bool action_replays_offered() const { return false; }
};

// The local match behind an installed runtime, whatever wraps it.
inline LocalHotseatRuntime* local_match_of(HotseatRuntime* runtime) {
    return runtime != nullptr ? runtime->local_match() : nullptr;
}
inline const LocalHotseatRuntime* local_match_of(const HotseatRuntime* runtime) {
    return runtime != nullptr ? const_cast<HotseatRuntime*>(runtime)->local_match() : nullptr;
}

}  // namespace kx::client::desktop
