// What the lobby's Landscape and Game settings panels ask for while they
// draw, carried out by the Online screen after drawing: a new settings
// draft of the host, or the Play setup screen.
#pragma once

#include <cstdint>
#include <variant>

#include "kx/client/game_lobby/lobby_operations.hpp"

namespace kx::client::online::lobby {

// The host's edited room settings, the series-fixed byte passed through.
struct EditSettings {
    game_lobby::RoomSettings draft{};
    std::uint8_t series_fixed = 0;
    friend bool operator==(const EditSettings&, const EditSettings&) = default;
};
struct OpenPlaySetup {
    friend bool operator==(const OpenPlaySetup&, const OpenPlaySetup&) = default;
};
using PanelAct = std::variant<EditSettings, OpenPlaySetup>;

}  // namespace kx::client::online::lobby
