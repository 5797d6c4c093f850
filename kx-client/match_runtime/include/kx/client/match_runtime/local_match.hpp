// The running local match as the shell holds it: the prepared runtime, whose
// frame clock runs the engine's ticks at 50 a second behind the shell, with
// the controls pass's commands handed in as timestamped inputs. The runtime
// records the match's replay itself.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"

namespace kx::client::hotseat_match::preparation {
class PreparedRuntime;
}
namespace kx::client::hotseat_match::runtime {
class NormalHotseatRuntime;
struct HudCheck;
}

namespace kx::client::desktop {

class LocalHotseatRuntime final : public HotseatRuntime {
public:
    explicit LocalHotseatRuntime(std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime);
    ~LocalHotseatRuntime() override;

    bool action_replay_present() const override { return false; }
    void activated(std::uint64_t value) override;
    // Only a change of focus reaches the match.
    void presentation_focus(bool focused) override;
    void logic(const ui::Context& ctx) override;
    // The frontend demo stops ticking once its seconds have passed.
    void set_frontend_demo_limit(std::uint32_t seconds) override;
    void draw(ui::Ui& ui) override;
    // The match's HUD model (a `hotseat_match::runtime::MatchHud`).
    std::shared_ptr<const void> hud() const override;
    // What the driver checks of `hud` each pass, built without the texts,
    // with the teams known by their setup identity.
    bool hud_check(hotseat_match::runtime::HudCheck& out) const;
    // Whether the banner of `key` is not the one last noted; notes it.
    bool note_banner(std::uint64_t key);
    // The world, while the match runs.
    std::optional<std::uint8_t> input_context() const override;
    // A gameplay control becomes a key press, its release a key release and
    // a classic shortcut a shortcut, stamped with the tick and the turn
    // owner the player sees.
    [[nodiscard]] std::expected<void, std::string> submit_input(const InputCommand& command) override;
    // Cheat words reach only a local match outside the missions.
    bool cheat_words_accepted() const override;
    std::optional<std::string> action(const MatchAction& action) override;
    bool frontend_demo_expired() const override;
    // The camera commands' refusal text, if any.
    std::optional<std::string> classic_view(std::uint8_t shortcut) override;
    std::optional<std::uint64_t> committed_tick() const override;
    void classic_overlay_changed(bool open) override;
    // The pointer's switches the controls pass decided reach the match's
    // frames; the position is the frames' own to read.
    void world_pointer(std::optional<ui::Pos2> latest, const WorldPointerOptions& options) override;
    // The sound commits wait for the cue player in a bounded queue, the
    // oldest dropped first; the descriptions without a sink are counted
    // and dropped.
    void drain_audio() override;
    void drain_descriptions() override;
    bool match_in_play() const override;
    bool network_match() const override;
    bool manual_kelbo_selection_available() const override;
    // The winner and the terminal records name teams by their setup identity.
    std::optional<MatchResult> result() const override;
    std::optional<app::RoundReport> terminal_report() const override;
    std::optional<std::vector<app::KelboRoundDamage>> terminal_statistics() const override;
    std::optional<std::vector<KelboHealthRow>> terminal_kelbo_health() const override;
    std::optional<std::vector<app::TeamInventory>> terminal_inventory() const override;
    std::optional<std::vector<app::TeamValue>> terminal_outcome_health() const override;
    std::shared_ptr<const ui::ColorImage> start_landscape() const override;
    std::uint8_t terminal_series_rules() const override;
    std::uint8_t terminal_forced_draw() const override;
    void graphics_unavailable() override;
    [[nodiscard]] std::expected<void, std::string> match_menu_changed(bool open) override;
    bool classic_direction_available(const InputCommand& command) const override;
    void weapon_palette_changed(bool open) override;
    PaletteSlide weapon_palette_fraction() const override;
    [[nodiscard]] std::expected<bool, std::string> draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                               ui::Pos2 pointer) override;
    // At the original scale, 1.0.
    [[nodiscard]] std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter& painter,
                                                                              std::uint8_t role,
                                                                              const std::vector<std::uint8_t>& bytes,
                                                                              ui::Rect rect) override;
    [[nodiscard]] std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter& painter,
                                                                          ui::Pos2 point) override;
    [[nodiscard]] std::expected<void, std::string> hud_action(
        const hotseat_match::runtime::HotseatAction& action) override;
    void drain_descriptions(
        const std::function<void(const hotseat_match::runtime::MatchDescriptionCommit&)>& sink) override;
    void draw_status(ui::Ui& region) override;
    // The match's audio: paused while the match is paused or out of focus;
    // the crowd's level with the identity of the folder its banks read; the
    // playlist the start configured, offered to the audio pump once; the
    // sound records handed to the pump (and kept for `take_audio`).
    std::uint8_t audio_paused() const override;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> crowd_observation() const override;
    void configure_music(cue_audio::SourceMusicPlaylist playlist) override;
    std::optional<cue_audio::SourceMusicPlaylist> take_music() override;
    void drain_audio(const std::function<void(const hotseat_match::runtime::MovementAudioCommit&)>& sink) override;
    // The match menu's questions and its presentation effects, none of which
    // an action replay takes.
    bool sudden_death_request_available() const override;
    bool draw_request_available() const override;
    void presentation_effect(const PresentationEffect& effect) override;
    std::vector<PresentationEffect> take_presentation_effects() override;
    // The weapon palette of the active team: its menu's weapons, their
    // delays and the original icons the match read.
    std::vector<PaletteEntry> weapon_palette_entries() const override;
    std::optional<std::int32_t> weapon_delay(std::uint8_t weapon) const override;
    std::optional<hotseat_match::hud::PaletteIcon> weapon_icon_variant(std::uint8_t weapon,
                                                                       bool variant) const override;
    std::optional<std::string> weapon_icon_diagnostic(std::uint8_t weapon) const override;
    // The commits drained so far, sound and descriptions.
    std::uint64_t drained_audio() const { return drained_audio_; }
    std::uint64_t drained_descriptions() const { return drained_descriptions_; }
    // The drained sound commits not yet taken, oldest first.
    static constexpr std::size_t kPendingAudioMax = 256;
    std::deque<hotseat_match::runtime::MovementAudioCommit> take_audio() { return std::exchange(pending_audio_, {}); }
    // The caption events of the descriptions drained last, oldest first.
    const std::deque<hotseat_match::runtime::CaptionEvent>& caption_events() const { return captions_; }

    // None for a runtime the program does not run (a stand-in), which stays still.
    hotseat_match::runtime::NormalHotseatRuntime* runtime() const { return local_; }
    // The setup identity of the engine's team `number` (1 to 6); the number
    // itself for a match prepared without its setup's teams.
    std::uint64_t team_identity(std::uint8_t number) const;
    LocalHotseatRuntime* local_match() override { return this; }

private:
    std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime_;
    hotseat_match::runtime::NormalHotseatRuntime* local_;
    std::optional<bool> focused_;
    std::uint64_t ordinal_ = 0;
    std::uint64_t drained_audio_ = 0;
    std::uint64_t drained_descriptions_ = 0;
    std::optional<std::uint64_t> noted_banner_;
    std::deque<hotseat_match::runtime::MovementAudioCommit> pending_audio_;
    std::deque<hotseat_match::runtime::CaptionEvent> captions_;
    std::optional<cue_audio::SourceMusicPlaylist> music_;
};

// The runtime the shell installs for a prepared local match: the local
// match inside its action-replay runtime.
std::unique_ptr<HotseatRuntime> install_local_match(std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime);

}  // namespace kx::client::desktop
