// What one machine keeps of its network session from the lobby's start of a
// match until the session ends: the phase with the match in it, who takes
// part, the local input not yet sent, the pacing, what a recovery and a
// desync diagnosis need, the frame's session events with the status line
// they leave, the end-of-match barrier, and the four cells shared with the
// shell. The session message handler and the tick driver work on these
// fields; the runtime's operations are built over them.
//
// Everything runs on the main thread. The shared cells are reference-counted
// values behind mutexes because the shell holds the other reference: each
// lock is taken for one read or write, never two at once, never across a
// call into the session; a poisoned lock is used as held.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kx/base/poison_mutex.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/shared_replay.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/network_lobby/session/presentation.hpp"
#include "kx/client/network_lobby/session/session_event.hpp"
#include "kx/client/network_session/identity.hpp"
#include "kx/client/network_session/normal.hpp"
#include "kx/client/network_transport/shared_transport.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/lobby.hpp"
#include "kx/net/recovery.hpp"
#include "kx/replay/action.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::network_match {

using network_lobby::session::SessionEvent;
using network_session::NetworkMatch;
using network_session::NormalHotseatRuntime;
using network_session::PreparedNetworkMatch;

inline constexpr std::size_t kMaxPendingCommands = 8;
inline constexpr std::size_t kMaxBufferedTicks = 4096;
inline constexpr std::size_t kMaxKeptCaptures = 8;

inline constexpr std::string_view kRebuildingText = "Rebuilding the match from the host's history…";
inline constexpr std::string_view kLocalRejoinedText = "Your game rejoined the match.";
inline constexpr std::string_view kReplayNotKeptText = "The shared replay could not be kept: ";

// The status text of an end reason; none for MatchOver.
std::optional<std::string_view> end_reason_text(net::EndReason reason);

// The match waiting for the host's configuration.
struct PreparedPhase {
    PreparedNetworkMatch prepared;
};
// Bound to the configuration, waiting for the host's start.
struct ReadyPhase {
    NetworkMatch match;
};
struct LivePhase {
    NetworkMatch match;
};
// The bare runtime goes on presenting the end of the match.
struct EndedPhase {
    std::unique_ptr<NormalHotseatRuntime> runtime;
    net::EndReason reason = net::EndReason::MatchOver;
    std::uint64_t final_tick = 0;  // the coordinator's T when the session ended
    net::SessionId session{};      // the ended session's identity, for its shared replay
    std::uint64_t revision = 0;
};
using NetworkPhase = std::variant<PreparedPhase, ReadyPhase, LivePhase, EndedPhase>;

// A finished match's shared replay, under the session id in 32 lowercase
// hexadecimal digits.
struct KeptReplay {
    std::string session;
    network_replay::SharedReplay replay;
};

template <class T>
using SharedCell = std::shared_ptr<base::PoisonMutex<T>>;

template <class T, class... Args>
SharedCell<T> make_cell(Args&&... args) {
    return std::make_shared<base::PoisonMutex<T>>(std::forward<Args>(args)...);
}

// The cells a running match shares with the shell.
struct SharedCells {
    // The data folder the speech banks of a rebuilt match are bound from.
    SharedCell<std::shared_ptr<const assets::NativeDirectory>> actor_audio =
        make_cell<std::shared_ptr<const assets::NativeDirectory>>();
    SharedCell<std::optional<net::EndReason>> end_reason = make_cell<std::optional<net::EndReason>>();
    // Peers that joined the lobby while the match runs; the shell appends.
    SharedCell<std::vector<net::PeerId>> late_peers = make_cell<std::vector<net::PeerId>>();
    SharedCell<std::optional<KeptReplay>> kept_replay = make_cell<std::optional<KeptReplay>>();
};

// One cell's value read under its lock.
template <class T>
T read_cell(const SharedCell<T>& cell) {
    return *cell->lock_through_poison();
}

// The host's pacing record of one peer.
struct Slack {
    net::PeerId peer = 0;
    std::int32_t ticks = 0;
    bool waited_for = false;
    friend bool operator==(const Slack&, const Slack&) = default;
};

// Why the session state could not be built: the transport's error; the lease
// and the prepared match come back.
struct SessionBuildFailure {
    network_transport::TransportError error;
    network_transport::SharedTransport transport;
    PreparedNetworkMatch prepared;
};

// The session state's fields, which the message handler and the tick
// driver work on.
struct SessionState {
    using Clock = std::chrono::steady_clock;

    SessionState(network_transport::SharedTransport lease, PreparedNetworkMatch prepared)
        : phase(PreparedPhase{std::move(prepared)}), transport(std::move(lease)) {}

    // Phase.
    NetworkPhase phase;
    bool prepared_used = false;  // the prepared match was taken by a Config

    // Identity and membership.
    net::PeerId local_peer = 0;
    bool observer = false;
    std::uint8_t victories_required = 1;
    std::vector<net::PeerId> members;
    std::vector<net::PeerId> absent;
    std::vector<net::PeerId> ready_peers;
    // A connecting peer that is not a member is tolerated; the shell sets it.
    bool admit_newcomers = false;
    std::vector<std::pair<net::PeerId, std::string>> member_names;  // by PeerId, chat names

    // Transport and chat.
    network_transport::SharedTransport transport;
    network_chat::ChatBox chat;

    // Local input.
    std::vector<replay::Action> pending_commands;  // at most 8
    std::optional<std::uint64_t> last_frame_tick;
    std::optional<std::uint64_t> last_command_base;

    // Pacing. The session clock is injectable so that tests step it.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
    Clock::time_point now() const { return clock(); }
    Clock::time_point started;
    Clock::duration consumed{};
    std::int32_t lead_adjustment = 0;
    std::vector<Slack> slack;
    // The entries a deferred report tick closed, oldest first: each goes out
    // with its report at the start of the next frame.
    std::deque<std::vector<Slack>> reported_slack;
    std::uint32_t stall_count = 0;
    std::optional<net::PeerId> waiting_for;

    // Recovery and diagnosis.
    std::optional<net::RecoveryAssembler> assembler;
    std::optional<net::SessionConfig> offer;    // the host's configuration message as it came
    std::deque<net::TickBatch> buffered_ticks;  // at most 4,096
    std::vector<net::PeerId> recovering;
    std::vector<std::pair<net::PeerId, Clock::time_point>> disconnected;
    std::vector<std::pair<net::PeerId, std::uint64_t>> forfeit_marks;
    std::deque<std::pair<net::PeerId, std::vector<std::uint8_t>>> captures;  // at most 8, oldest first
    std::function<std::expected<PreparedNetworkMatch, network_session::NetworkMatchError>()> recovery_base;
    // Watches every accepted tick of this and every rebuilt match (tests).
    NetworkMatch::TickObserver tick_observer;

    // Session output.
    std::vector<SessionEvent> events;
    std::string status;
    std::optional<network_lobby::session::FinishPresentation> finish;
    std::optional<std::uint64_t> activation;
    // Present when the finished match's shared replay is to be kept: the
    // Setup the match was prepared from.
    std::shared_ptr<const network_replay::NetworkSetup> recorder;

    // Cells shared with the shell.
    SharedCells cells;

    bool farewell_sent = false;
};

class NetworkHotseatRuntime : public SessionState {
public:
    // The state of a match the lobby starts: the local peer is asked of the
    // lease; the members' chat names come from their player names.
    [[nodiscard]] static std::expected<NetworkHotseatRuntime, SessionBuildFailure> build(
        network_transport::SharedTransport transport, std::span<const net::Member> members,
        PreparedNetworkMatch prepared);

    NetworkHotseatRuntime(NetworkHotseatRuntime&&) noexcept;
    NetworkHotseatRuntime& operator=(NetworkHotseatRuntime&&) = delete;
    NetworkHotseatRuntime(const NetworkHotseatRuntime&) = delete;
    // Sends the farewell unless it was sent.
    ~NetworkHotseatRuntime();

    // Applies the frame's events in order, each leaving its status line.
    void apply_events();
    // The local player may act now.
    bool on_turn() const;
    // Ends a Ready or Live session here with `reason`; the match keeps
    // presenting in Ended and the event joins the frame's events.
    void end_session(net::EndReason reason);
    // The farewell: the host tells every peer the game ends (when it can
    // still issue a control) and ends the session here; a joiner tells the
    // host it leaves. Then every peer is disconnected. Once only.
    void leave();
    // Restarts the inner runtime's frame clock and remembers the instant.
    void activated(std::uint64_t instant);

    // The inner runtime of Ready, Live or Ended; none in Prepared.
    NormalHotseatRuntime* inner();
    const NormalHotseatRuntime* inner() const;
    NetworkMatch* match();
    const NetworkMatch* match() const;

private:
    using SessionState::SessionState;
    void apply(const SessionEvent& event);
    void keep_shared_replay();
};

// The session id as 32 lowercase hexadecimal digits.
std::string session_hex(const net::SessionId& session);

}  // namespace kx::client::network_match
