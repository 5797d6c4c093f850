// The Online screen in a game lobby over plain fields: a host's or a
// joiner's view with two members, drawn through the lobby card, with the
// accessibility tree on so that enabled states and labels can be read.
#pragma once

#include <optional>
#include <string_view>

#include "kx/ui/accessibility.hpp"

#include "online_rig.hpp"

namespace kx::client::online::testing {

struct LobbyRig : OnlineRig {
    ui::FrameOutput last;
    double at = 1.0;

    explicit LobbyRig(bool host) {
        phase = game_lobby::SessionPhase::Lobby;
        face = LobbyFace{};
        face->host = host;
        auto& view = lobby();
        view.title = "Ann's game";
        view.snapshot.is_host = host;
        view.snapshot.local_player = host ? 1 : 2;
        view.snapshot.players = {{"Ann", 1, 0, 3}, {"Bo", 2, 0, 0}};
        view.may_ready = host;
        view.door = 0;
        view.pool_team_names = std::make_shared<const std::vector<std::string>>();
        rig.h.ctx.set_accessibility_active(true);
    }
    game_lobby::LobbyView& lobby() { return face->view; }

    const ui::FrameOutput& draw(std::vector<ui::Event> events = {}) {
        at += 0.05;
        last = frame(at, std::move(events));
        return last;
    }
    // Draws, then presses the widget in the next frame.
    const ui::FrameOutput& press(ui::Id id) {
        draw();
        const auto c = centre(id);
        EXPECT_TRUE(c.has_value());
        return draw(c ? click_at(*c) : std::vector<ui::Event>{});
    }
    const ui::FrameOutput& press(std::string_view key) { return press(ui::Id::make(key)); }

    const ui::AccessNode* node(ui::Id id) const {
        return last.accessibility_update ? last.accessibility_update->find(id) : nullptr;
    }
    std::optional<ui::Rect> rect(std::string_view key) const {
        for (const auto& e : rig.focus.list)
            if (e.id == ui::Id::make(key)) return e.rect;
        return std::nullopt;
    }
    // Drawn in the last frame (registered for focus).
    bool shown(ui::Id id) const { return centre(id).has_value(); }
    bool shown(std::string_view key) const { return shown(ui::Id::make(key)); }
    // Drawn and enabled in the last frame.
    bool live(ui::Id id) const {
        const auto* n = node(id);
        return shown(id) && n != nullptr && !n->disabled;
    }
    bool live(std::string_view key) const { return live(ui::Id::make(key)); }
    bool labelled(std::string_view label) const {
        if (!last.accessibility_update) return false;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return true;
        return false;
    }
};

inline ui::Id bar(std::string_view key) { return ui::Id::from_pair("online-lobby", key); }

}  // namespace kx::client::online::testing
