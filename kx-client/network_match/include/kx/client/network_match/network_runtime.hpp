// The running network match as the shell sees it: the session state behind
// the same operations a local match answers. Presentation and reports come
// from the inner match; whatever would change the match goes through command
// admission and the lockstep frames instead of straight into the engine, or
// is refused; the rest keeps the defaults of a runtime without it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/network_match/session_state.hpp"

namespace kx::client::network_match {

// Repaints are asked for at least this often while the match is installed.
inline constexpr std::chrono::milliseconds kLongestRepaint{20};
inline constexpr std::string_view kNoTargetOwnerText = "There is no active target owner.";

// The replay action a HUD action becomes.
replay::Action hud_replay_action(const hotseat_match::runtime::HotseatAction& action);
// The replay action a player's input becomes (a classic view once the inner
// match resolved it).
replay::Action input_replay_action(const desktop::InputCommand& input);
// The replay action of a completed cheat word or a palette slot; none for a
// capability, which the network match does not take.
std::optional<replay::Action> match_replay_action(const desktop::MatchAction& action);

class NetworkMatchRuntime final : public desktop::HotseatRuntime {
public:
    explicit NetworkMatchRuntime(NetworkHotseatRuntime session);

    NetworkHotseatRuntime& session() { return session_; }
    const NetworkHotseatRuntime& session() const { return session_; }

    bool action_replay_present() const override { return false; }
    void activated(std::uint64_t instant) override;
    void drain_audio() override;
    void drain_audio(const std::function<void(const hotseat_match::runtime::MovementAudioCommit&)>& sink) override;
    void drain_descriptions() override;
    // The descriptions with the caption events of other humans' seats left out.
    void drain_descriptions(
        const std::function<void(const hotseat_match::runtime::MatchDescriptionCommit&)>& sink) override;
    std::uint8_t audio_paused() const override;
    // Losing focus on turn lets go of every control, through the frames.
    void presentation_focus(bool focused) override;
    void configure_music(cue_audio::SourceMusicPlaylist playlist) override;
    std::optional<cue_audio::SourceMusicPlaylist> take_music() override;
    std::optional<std::uint8_t> input_context() const override;
    [[nodiscard]] std::expected<void, std::string> submit_input(const desktop::InputCommand& input) override;
    // The late peers, the session messages, the paced network steps, the
    // session events; then the next repaint, never later than 20 ms.
    void logic(const ui::Context& ctx) override;
    void draw_status(ui::Ui& region) override;
    [[nodiscard]] std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter& painter,
                                                                          ui::Pos2 point) override;
    // The inner match's frame, its world clicks and HUD choices admitted as
    // commands for the next input frame; then the end-of-match tint.
    void draw(ui::Ui& region) override;
    void graphics_unavailable() override;
    // The inner match's HUD; on another human's turn without the stock of
    // its menu entries.
    std::shared_ptr<const void> hud() const override;
    std::optional<hotseat_match::hud::PaletteIcon> weapon_icon_variant(std::uint8_t weapon,
                                                                       bool variant) const override;
    [[nodiscard]] std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter& painter,
                                                                              std::uint8_t role,
                                                                              const std::vector<std::uint8_t>& bytes,
                                                                              ui::Rect rect) override;
    std::optional<std::string> weapon_icon_diagnostic(std::uint8_t weapon) const override;
    std::optional<std::int32_t> weapon_delay(std::uint8_t weapon) const override;
    // The classic weapon panel's list: the HUD's menu, another human seat's stock unknown.
    std::vector<desktop::PaletteEntry> weapon_palette_entries() const override;
    std::optional<std::string> action(const desktop::MatchAction& action) override;
    [[nodiscard]] std::expected<void, std::string> hud_action(
        const hotseat_match::runtime::HotseatAction& action) override;
    std::optional<std::string> classic_view(std::uint8_t shortcut) override;
    void classic_overlay_changed(bool open) override;
    void weapon_palette_changed(bool open) override;
    desktop::PaletteSlide weapon_palette_fraction() const override;
    [[nodiscard]] std::expected<bool, std::string> draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                               ui::Pos2 pointer) override;
    bool network_match() const override { return true; }
    bool chat_available() const override { return true; }
    std::optional<std::string> send_chat(const std::string& text) override;
    std::vector<desktop::ChatLine> chat_lines() const override;
    std::vector<std::string> chat_labels() const override;
    std::optional<std::string> chat_shortcut(std::uint8_t machine, bool control) override;
    void presentation_effect(const desktop::PresentationEffect& effect) override;
    std::vector<desktop::PresentationEffect> take_presentation_effects() override;
    std::optional<std::uint64_t> committed_tick() const override;
    bool classic_direction_available(const desktop::InputCommand& input) const override;
    // Only once the session ended with the match over and every machine's
    // end-of-match presentation finished.
    std::optional<desktop::MatchResult> result() const override;
    // The outcome track: 13 when the team sits on a seat of this machine's
    // player, 12 otherwise; 11 when none is asked for.
    desktop::ResultsMusic results_music_track(std::optional<app::TeamId> series_winner) const override;
    // The terminal records of the decided match, as a local match gives
    // them, teams named by their setup identity.
    std::optional<app::RoundReport> terminal_report() const override;
    std::optional<std::vector<app::KelboRoundDamage>> terminal_statistics() const override;
    std::optional<std::vector<desktop::KelboHealthRow>> terminal_kelbo_health() const override;
    std::optional<std::vector<app::TeamInventory>> terminal_inventory() const override;
    std::optional<std::vector<app::TeamValue>> terminal_outcome_health() const override;
    std::uint8_t terminal_forced_draw() const override;
    bool manual_kelbo_selection_available() const override;
    [[nodiscard]] std::expected<void, std::string> match_menu_changed(bool open) override;
    std::uint8_t terminal_series_rules() const override;

private:
    // The inner match's answers (team identities, terminal records) as a
    // local match gives them, over the session's current inner match.
    hotseat_match::runtime::NormalHotseatRuntime* inner() { return session_.inner(); }
    const hotseat_match::runtime::NormalHotseatRuntime* inner() const { return session_.inner(); }
    // The setup identity of the engine's team `number`, and back; the number
    // itself for a match prepared without its setup's teams.
    std::uint64_t team_identity(std::uint8_t number) const;
    std::optional<std::uint8_t> team_number(std::uint64_t identity) const;
    // Lets go of every control when the local player is on turn.
    void release_on_turn();
    // Whether the engine's team `number` sits on a seat another human plays
    // while the local machine plays too: what that seat's player knows alone
    // (its descriptions, its stock on turn) stays hidden here. An observer
    // sees every seat.
    bool seat_hidden(std::uint32_t number) const;
    // The end-of-match fade as a tint over the whole view.
    void draw_end_tint(ui::Ui& region) const;

    NetworkHotseatRuntime session_;
    std::optional<cue_audio::SourceMusicPlaylist> music_;
};

}  // namespace kx::client::network_match
