// What the modern Online screen keeps between frames in the menu's state:
// the join field, the focus of its text fields, the times that drive its
// searches, probe and shake, the browser's scroll, the open online dialog
// and the drafts of the dialogs. Everything starts empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kx/base/one_shot.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::menu {

// The open online dialog.
enum class OnlineOverlay : std::uint8_t { CreateGame = 0, CreateRoom = 1, Room = 2, Servers = 3, LeaveConfirm = 4 };

// A Setup's digest: SHA-256 of its encoding.
using SetupDigest = std::array<std::uint8_t, 32>;
// What a landscape preview worker sends: the picture, or why it failed.
using LandscapeResult = std::variant<std::shared_ptr<const ui::ColorImage>, std::string>;

// The lobby's landscape picture: the texture of one Setup, the worker that
// builds one, and the last Setup whose build failed.
struct LandscapePreviewState {
    struct Cached {
        SetupDigest digest{};
        ui::TextureHandle texture;
    };
    struct Pending {
        SetupDigest digest{};
        base::OneShotReceiver<LandscapeResult> result;
    };
    std::optional<Cached> cache;
    std::optional<Pending> pending;
    std::optional<SetupDigest> failed;
};

struct OnlineScreenState {
    std::string join_text;
    // The online text field that held keyboard focus in this frame and in
    // the one before.
    std::optional<ui::Id> focused_field;
    std::optional<ui::Id> previous_focused_field;
    std::optional<std::uint64_t> focus_frame;  // the frame the two were last moved in
    std::optional<double> lobby_entered_at;
    std::optional<double> browser_drawn_at;
    std::optional<double> address_checked_at;
    bool offline = false;  // the last probe found no local address
    std::optional<double> join_refused_at;
    std::size_t browser_scroll = 0;  // the first game row shown
    std::optional<OnlineOverlay> overlay;
    double overlay_opened_at = 0.0;
    std::optional<std::string> dialog_problem;
    std::optional<std::string> chosen_listing;
    bool dialog_busy = false;
    // The dialogs' drafts and the lobby face's password entry.
    std::string room_chat_line;
    std::string room_name_draft;
    std::string room_password_draft;
    std::string game_name_draft;
    std::string game_password_draft;
    std::optional<std::string> name_draft;
    std::string game_password_entry;
    bool unlisted = false;
    bool waiting = false;  // a create dialog's request is under way
    // The room dialog's recipient: everyone, or the member while private.
    bool room_private = false;
    std::uint32_t room_recipient = 0;
    // The lobby's game settings fields while the host edits them.
    std::optional<std::string> setting_name;
    std::optional<std::string> setting_password;
    LandscapePreviewState landscape;
    // The lobby page: the pool team the team picker shows, and the edit
    // buffers of the host's game-name and password settings rows.
    std::size_t team_pick = 0;
    std::string lobby_name_edit;
    std::string lobby_password_edit;
};

}  // namespace kx::client::menu
