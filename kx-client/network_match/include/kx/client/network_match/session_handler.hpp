// The receiving side of a network session and the host's tick driver. The
// handler polls the shared transport once and acts on every transport event
// and session message for the runtime's session state; the driver turns the
// host's queued input frames into agreed ticks, applies them, sends them and
// paces the players; the admission is the one gate for the local player's
// commands. Also here: the session operations the handler, the driver and
// the shell share. Everything runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kx/client/network_match/session_state.hpp"
#include "kx/client/network_session/normal.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/client/network_transport/shared_transport.hpp"
#include "kx/net/codec.hpp"
#include "kx/replay/action.hpp"

namespace kx::client::network_match {

inline constexpr std::string_view kVictoriesMismatchText =
    "The host's offer does not match the lobby's Victories Required.";
inline constexpr std::string_view kCannotRebuildText = "This peer cannot rebuild its match.";
inline constexpr std::string_view kNoPauseText = "Network games cannot be paused.";
inline constexpr std::string_view kNoForcedDrawText = "A draw cannot be forced in a network game.";
inline constexpr std::string_view kNoSuddenDeathText = "Sudden Death cannot be requested in a network game.";
inline constexpr std::string_view kNotPlayerCommandText = "That is not a player command.";
inline constexpr std::string_view kWaitForTurnText = "Wait for your turn.";
inline constexpr std::string_view kTooManyCommandsText = "Too many commands for this moment; try again.";

// A player who stays disconnected this long during the match forfeits.
inline constexpr std::chrono::seconds kGiveUpAfter{120};

// A session failure: the match's or the transport's.
struct SessionError {
    std::variant<network_session::NetworkMatchError, network_transport::TransportError> cause;

    static SessionError of(net::Error error) { return {network_session::NetworkMatchError::of(error)}; }
    static SessionError of(const network_transport::MessageSendError& error);
    std::string to_string() const;
    friend bool operator==(const SessionError&, const SessionError&) = default;
};

using SessionResult = std::expected<void, SessionError>;

// Polls the transport once and handles every event; the first error stops
// the handling and drops the rest of the poll.
[[nodiscard]] SessionResult handle_session(NetworkHotseatRuntime& rt);
// Handles one transport event as `handle_session` does.
[[nodiscard]] SessionResult handle_event(NetworkHotseatRuntime& rt, const network_transport::PeerEvent& event);

// The host issues a session control: its own coordinator accepts it, then
// every peer is sent it. Nothing outside Live.
[[nodiscard]] SessionResult issue_control(NetworkHotseatRuntime& rt, net::ControlKind kind);
// The host sends a member the configuration and, in Live, the recovery
// snapshot in chunks.
[[nodiscard]] SessionResult send_history(NetworkHotseatRuntime& rt, net::PeerId peer);
// The host starts rebuilding a peer's match from its history.
[[nodiscard]] SessionResult begin_recovery(NetworkHotseatRuntime& rt, net::PeerId peer);
// The host stops waiting for a peer: its teams forfeit.
[[nodiscard]] SessionResult give_up_peer(NetworkHotseatRuntime& rt, net::PeerId peer);
// The host routes a chat request of `sender` among the match's peers; its
// own delivery goes to its chat box.
[[nodiscard]] SessionResult route_chat(NetworkHotseatRuntime& rt, net::PeerId sender, const net::ChatRequest& request);
// Ready becomes Live.
void go_live(NetworkHotseatRuntime& rt);
// Tells a peer the match has already started, then disconnects it.
void refuse_peer(network_transport::SessionTransport& transport, net::PeerId peer);

// What the host's driver came to.
struct DriveOutcome {
    std::optional<net::PeerId> waiting_for;  // none: done
    friend bool operator==(const DriveOutcome&, const DriveOutcome&) = default;
};

// The host agrees, applies and sends every tick it can now.
[[nodiscard]] std::expected<DriveOutcome, SessionError> drive_ticks(NetworkHotseatRuntime& rt);
// Admits one local command for the next input frame, or gives why not.
[[nodiscard]] std::expected<void, std::string> admit_command(NetworkHotseatRuntime& rt, const replay::Action& action);
// The byte a flushed pacing entry sends, none for a marked entry or a slack
// of exactly one tick.
std::optional<std::uint8_t> pace_byte(const Slack& entry);
// The joiner's lead adjustment after a Pace byte.
std::int32_t adjust_lead(std::int32_t adjustment, std::uint8_t byte);

}  // namespace kx::client::network_match
