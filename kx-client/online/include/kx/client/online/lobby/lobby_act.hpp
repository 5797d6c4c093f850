// What the online lobby page and the lobby card's overlays ask for while
// they draw: one `Act` per request, collected in drawing order and applied
// by the Online screen after the frame, each as its own call into the shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kx/client/game_lobby/lobby_operations.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {
struct OnlineShell;
}

namespace kx::client::online::lobby {

// The host's edited room settings, as the settings rows hand them over.
struct SettingsDraft {
    std::optional<std::string> password{};
    std::optional<std::string> game_name{};
    std::uint8_t series_fixed = 0;  // passed through from the view
    std::uint8_t teams_allowed = 0;
    std::uint8_t teams_per_player = 0;
    std::uint8_t victories_required = 0;
    friend bool operator==(const SettingsDraft&, const SettingsDraft&) = default;
};

struct Act {
    struct TakeSlot {
        std::size_t slot = 0;
        friend bool operator==(const TakeSlot&, const TakeSlot&) = default;
    };
    struct GiveUpSlot {
        std::size_t slot = 0;
        friend bool operator==(const GiveUpSlot&, const GiveUpSlot&) = default;
    };
    struct SetReady {
        bool ready = false;
        friend bool operator==(const SetReady&, const SetReady&) = default;
    };
    struct SendChat {
        friend bool operator==(const SendChat&, const SendChat&) = default;
    };
    struct Start {
        friend bool operator==(const Start&, const Start&) = default;
    };
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };
    struct Dismiss {
        std::uint32_t member = 0;
        friend bool operator==(const Dismiss&, const Dismiss&) = default;
    };
    struct SetDoor {
        bool open = false;
        friend bool operator==(const SetDoor&, const SetDoor&) = default;
    };
    struct Apply {
        friend bool operator==(const Apply&, const Apply&) = default;
    };
    struct CancelChanges {
        friend bool operator==(const CancelChanges&, const CancelChanges&) = default;
    };
    struct EditSettings {
        SettingsDraft draft{};
        friend bool operator==(const EditSettings&, const EditSettings&) = default;
    };
    struct OfferTeams {
        std::vector<std::size_t> pool_indices{};
        friend bool operator==(const OfferTeams&, const OfferTeams&) = default;
    };
    struct Spectate {
        friend bool operator==(const Spectate&, const Spectate&) = default;
    };
    struct SaveReplay {
        friend bool operator==(const SaveReplay&, const SaveReplay&) = default;
    };
    struct SubmitPassword {
        friend bool operator==(const SubmitPassword&, const SubmitPassword&) = default;
    };
    struct CopyCode {
        std::string code{};
        friend bool operator==(const CopyCode&, const CopyCode&) = default;
    };
    struct OpenPlaySetup {
        friend bool operator==(const OpenPlaySetup&, const OpenPlaySetup&) = default;
    };

    using Value =
        std::variant<TakeSlot, GiveUpSlot, SetReady, SendChat, Start, Cancel, Dismiss, SetDoor, Apply, CancelChanges,
                     EditSettings, OfferTeams, Spectate, SaveReplay, SubmitPassword, CopyCode, OpenPlaySetup>;
    Value value;

    template <class T>
    requires std::is_constructible_v<Value, T&&> Act(T&& v)
        : value(std::forward<T>(v)) {}  // NOLINT: each variant converts
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    friend bool operator==(const Act&, const Act&) = default;
};

// The hosted room's settings as they stand, with whether a round series
// fixes the victories; what a settings draft is measured against.
struct HostedSettings {
    game_lobby::RoomSettings current{};
    bool series_fixed = false;
};

// The draft limited to what a room allows: teams allowed 2 to 6, teams per
// player 1 to 5, victories 1 to 9 (or the current ones while a series
// runs), a blank password none and the name by the listed-name rule.
game_lobby::RoomSettings normalised_settings(const SettingsDraft& draft, const HostedSettings& hosted,
                                             std::string_view player_name);

// Applies the frame's actions in order; the list is emptied.
// `host`: this side hosts the game (a joiner alone submits a password).
void apply_lobby_acts(OnlineShell& shell, menu::MenuFrame& frame, bool host, std::vector<Act>& acts);

}  // namespace kx::client::online::lobby
