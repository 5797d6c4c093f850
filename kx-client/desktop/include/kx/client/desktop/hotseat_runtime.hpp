// The running match as the shell sees it: what every runtime answers, with
// the defaults a runtime that has no such thing keeps.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/cue_audio/music.hpp"
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"
#include "kx/ui/input.hpp"

namespace kx::ui {
class Context;
class Painter;
class Ui;
}  // namespace kx::ui

namespace kx::client::hotseat_match::runtime {
struct MatchDescriptionCommit;
}

namespace kx::client::desktop {

// What the running match says of its action replay.
struct ActionReplayStatus {
    bool shown = false;  // a replay is being shown
};

// A running match as the shell sees it.
class HotseatRuntime {
public:
    virtual ~HotseatRuntime() = default;
    // An action replay is present (playing or ready).
    virtual bool action_replay_present() const = 0;
    virtual void presentation_focus(bool focused) = 0;
    virtual void raw_input(ui::RawInput&) {}
    // Once per logic pass: the match's clock and the ticks that came due;
    // the runtime asks the host for its next repaint. A failed tick halts
    // the match, which then shows its text, while the shell runs on.
    virtual void logic(const ui::Context&) {}
    // Once per painted frame: draws the match into the frontend frame's region.
    virtual void draw(ui::Ui& /*region*/) {}
    // What the match start hands over: the activation value, the game music,
    // and the frontend demo's limit in seconds of elapsed ticks.
    virtual void activated(std::uint64_t) {}
    virtual void configure_music(cue_audio::SourceMusicPlaylist) {}
    virtual void set_frontend_demo_limit(std::uint32_t) {}
    // A demonstration match has run its time.
    virtual bool frontend_demo_expired() const { return false; }
    // The HUD's snapshot, owned by the HUD.
    virtual std::shared_ptr<const void> hud() const { return nullptr; }
    // What the controls pass asks of the match: the input context (0 the
    // world), the commands it hands over, whether it offers chat, the classic
    // view shortcuts' text and whether a classic strike direction takes a
    // command.
    virtual std::optional<std::uint8_t> input_context() const { return std::nullopt; }
    [[nodiscard]] virtual std::expected<void, std::string> submit_input(const InputCommand&) { return {}; }
    virtual bool chat_available() const { return false; }
    virtual std::optional<std::string> classic_view(std::uint8_t /*shortcut*/) { return std::nullopt; }
    virtual bool classic_direction_available(const InputCommand&) const { return false; }
    // A completed cheat word or a spent rope's capability; the result text.
    virtual std::optional<std::string> action(const MatchAction&) { return std::nullopt; }
    // The chat line of a machine's chat shortcut (F1..F12 as 1..12).
    virtual std::optional<std::string> chat_shortcut(std::uint8_t /*machine*/, bool /*control*/) {
        return std::nullopt;
    }
    // The capability a rope that was fired and let go leaves behind, once.
    virtual std::optional<std::uint32_t> spent_rope() { return std::nullopt; }
    virtual bool cheat_words_accepted() const { return false; }
    // The pointer's latest position and the view's pointer options, once a frame.
    virtual void world_pointer(std::optional<ui::Pos2> /*latest*/, const WorldPointerOptions&) {}
    virtual ActionReplayStatus action_replay_status() const { return {}; }
    // What the classic weapon and chat panels ask of the match: whether an
    // overlay or the weapon panel is open, the panel's slide, the palette's
    // weapons and the pointer over them, the chat's lines and labels, the
    // last committed tick, the palette font's painting (the painted width),
    // a presentation effect and a chat line to send.
    virtual void classic_overlay_changed(bool /*open*/) {}
    virtual void weapon_palette_changed(bool /*open*/) {}
    virtual PaletteSlide weapon_palette_fraction() const { return {}; }
    virtual std::vector<PaletteEntry> weapon_palette_entries() const { return {}; }
    // The active team's pointer sprite at the pointer; true: it was painted
    // and the system cursor should hide.
    [[nodiscard]] virtual std::expected<bool, std::string> draw_weapon_palette_pointer(const ui::Painter& /*painter*/,
                                                                                       ui::Pos2 /*pointer*/) {
        return false;
    }
    virtual std::vector<ChatLine> chat_lines() const { return {}; }
    virtual std::vector<std::string> chat_labels() const { return {}; }
    virtual std::optional<std::uint64_t> committed_tick() const { return std::nullopt; }
    [[nodiscard]] virtual std::expected<float, std::string> paint_weapon_palette_text(
        const ui::Painter& /*painter*/, std::uint8_t /*role*/, const std::vector<std::uint8_t>& /*bytes*/,
        ui::Rect /*rect*/) {
        return std::unexpected(std::string("Original palette font unavailable."));
    }
    virtual void presentation_effect(std::uint32_t /*code*/) {}
    virtual std::optional<std::string> send_chat(const std::string& /*text*/) { return std::nullopt; }
    // Once a frame: hands the match's queued sound to its players, or drops
    // it, so the match never waits on a missing player (the descriptions go
    // through `drain_descriptions`).
    virtual void drain_commits() {}
    // The decided match's result line ("{} wins." or "The match is a draw.").
    virtual std::optional<std::string> result_text() const { return std::nullopt; }
    virtual void graphics_unavailable() {}
    [[nodiscard]] virtual std::expected<void, std::string> match_menu_changed(bool /*open*/) { return {}; }
    // The match menu's cursor sprite at the point; true: the pointing cursor
    // is wanted over the marker.
    [[nodiscard]] virtual std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter& /*painter*/,
                                                                                  ui::Pos2 /*point*/) {
        return false;
    }
    // The match page's HUD actions: applied, or the refusal's text.
    [[nodiscard]] virtual std::expected<void, std::string> hud_action(const hotseat_match::runtime::HotseatAction&) {
        return std::unexpected(std::string("The match engine does not accept gameplay controls yet."));
    }
    // Whether the active team may pick its kelbo by hand now.
    virtual bool manual_kelbo_selection_available() const { return false; }
    // Hands the description records of the ticks run since the last call
    // to `sink`, oldest first.
    virtual void drain_descriptions(const std::function<void(const hotseat_match::runtime::MatchDescriptionCommit&)>&) {}
    // The match's status lines (projectiles, fire), drawn into the region.
    virtual void draw_status(ui::Ui& /*region*/) {}
};

}  // namespace kx::client::desktop
