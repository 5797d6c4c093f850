// The two sides of a gathering: the game lobby where one network game's
// players choose teams, confirm the host's Setup and wait for the start, and
// the chat room where players meet. The host admits peers with a challenge
// and a password proof, seats them, keeps the slot table, shares its Setup in
// parts and relays chat; every joiner's side follows its state. Both report
// to the shell through a queue of events the pumps drain.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_transport/lobby_error.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/net/chat.hpp"
#include "kx/net/lobby.hpp"

namespace kx::client::network_lobby {

using network_transport::LobbyError;
using LobbyResult = std::expected<void, LobbyError>;

inline constexpr std::uint32_t kLobbyRules = 27;
inline constexpr std::size_t kMaxLobbyPassword = 64;

struct LobbyEvent {
    struct MemberJoined {
        net::PeerId peer = 0;
        friend bool operator==(const MemberJoined&, const MemberJoined&) = default;
    };
    struct MemberLeft {
        net::PeerId peer = 0;
        friend bool operator==(const MemberLeft&, const MemberLeft&) = default;
    };
    struct ChatLine {
        std::string text;
        std::optional<net::PeerId> sender;  // none: a line of the chat box
        friend bool operator==(const ChatLine&, const ChatLine&) = default;
    };
    struct StateChanged {
        friend bool operator==(const StateChanged&, const StateChanged&) = default;
    };
    struct SetupReceived {
        friend bool operator==(const SetupReceived&, const SetupReceived&) = default;
    };
    struct Refused {
        net::Refusal reason = net::Refusal::VersionMismatch;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct StartOffered {
        friend bool operator==(const StartOffered&, const StartOffered&) = default;
    };
    struct PasswordRequired {
        friend bool operator==(const PasswordRequired&, const PasswordRequired&) = default;
    };
    struct OfferedTeamsChanged {
        net::PeerId peer = 0;
        friend bool operator==(const OfferedTeamsChanged&, const OfferedTeamsChanged&) = default;
    };
    struct RoomGamesChanged {
        friend bool operator==(const RoomGamesChanged&, const RoomGamesChanged&) = default;
    };
    struct Closed {
        std::string text;
        friend bool operator==(const Closed&, const Closed&) = default;
    };
    std::variant<MemberJoined, MemberLeft, ChatLine, StateChanged, SetupReceived, Refused, StartOffered,
                 PasswordRequired, OfferedTeamsChanged, RoomGamesChanged, Closed>
        value;
    friend bool operator==(const LobbyEvent&, const LobbyEvent&) = default;
};

// A peer that connected and was challenged, not yet admitted.
struct PendingPeer {
    net::PeerId peer = 0;
    net::Nonce nonce{};
};

// The host's Setup as it travels: the Setup, its bytes and their digest.
struct StoredSetup {
    NetworkSetup setup;
    std::vector<std::uint8_t> bytes;
    net::Digest digest{};
};

struct StandingStartOffer {
    net::SessionId session{};
    std::uint32_t revision = 0;
};

class LobbyHost {
public:
    // A host over `transport`, which outlives it. A chat room starts with the
    // door open, a game lobby with it closed.
    LobbyHost(network_transport::SessionTransport& transport, std::string host_name, std::uint8_t nation,
              bool door_open);
    ~LobbyHost();
    LobbyHost(const LobbyHost&) = delete;
    LobbyHost& operator=(const LobbyHost&) = delete;

    net::LobbyMessage state_message() const;
    [[nodiscard]] LobbyResult broadcast_state();
    [[nodiscard]] LobbyResult revise_settings();
    [[nodiscard]] LobbyResult refuse(net::PeerId peer, net::Refusal reason);
    void seat_member(net::PeerId peer);
    bool take_slot(net::PeerId peer, std::size_t index);
    [[nodiscard]] LobbyResult remove_member(net::PeerId peer);
    [[nodiscard]] LobbyResult set_password(std::optional<std::string_view> text);
    [[nodiscard]] LobbyResult set_setup(const NetworkSetup& setup, std::span<const bool> fixed_slots,
                                        std::size_t slot_count);
    [[nodiscard]] LobbyResult publish_setup(const NetworkSetup& setup, std::span<const bool> fixed_slots,
                                            std::size_t slot_count);
    [[nodiscard]] LobbyResult send_setup_parts(net::PeerId peer);
    [[nodiscard]] LobbyResult relay_chat(net::PeerId sender, std::string text);
    void refresh_chat_machines();
    [[nodiscard]] LobbyResult route_chat(net::PeerId sender, const net::ChatRequest& request);
    [[nodiscard]] LobbyResult set_room_game(net::PeerId owner, std::optional<net::RoomGame> game);
    [[nodiscard]] LobbyResult send_room_games(net::PeerId peer);
    [[nodiscard]] LobbyResult accept_room_game(net::PeerId owner, std::optional<net::RoomGame> game);
    // Keeps a member's offered teams, cut to the teams per player; an offer
    // with any malformed record, or one after the match started, is dropped
    // whole.
    void accept_team_offer(net::PeerId peer, std::vector<std::vector<std::uint8_t>> records);
    [[nodiscard]] LobbyResult handle_transport_event(const network_transport::PeerEvent& event);

    // Drains the events queued since the last call, oldest first.
    std::vector<LobbyEvent> take_events();

    std::vector<net::Member> members;  // the host first
    std::vector<PendingPeer> pending;
    std::vector<net::Slot> slots;
    std::vector<std::pair<net::PeerId, std::vector<std::vector<std::uint8_t>>>> offered_teams;
    std::vector<Reservation> reservations;
    std::vector<net::RoomGame> room_games;
    network_chat::ChatBox chat;
    std::deque<LobbyEvent> events;
    std::optional<StoredSetup> stored_setup;
    std::optional<std::string> game_name;
    std::optional<StandingStartOffer> start_offer;
    net::LobbySettings settings;
    std::uint32_t rules = kLobbyRules;
    std::uint32_t revision = 0;
    bool series_in_progress = false;
    bool match_started = false;

    bool has_password() const { return password_.has_value(); }
    // For the host's own settings draft to compare against; never logged or shown.
    const std::optional<std::string>& password() const { return password_; }
    const net::Member* member(net::PeerId peer) const;
    network_transport::SessionTransport& transport() { return *transport_; }

private:
    void handle_connected(net::PeerId peer);
    [[nodiscard]] LobbyResult handle_hello(net::PeerId peer, const net::LobbyMessage::Hello& hello);
    [[nodiscard]] LobbyResult handle_member_message(net::PeerId peer, const net::LobbyMessage& message);
    [[nodiscard]] LobbyResult handle_frame(net::PeerId peer, std::span<const std::uint8_t> bytes);
    std::optional<net::Refusal> hello_refusal(const PendingPeer& pending, const net::LobbyMessage::Hello& hello,
                                              const std::string* cleaned) const;
    bool reserved(std::size_t index) const;
    template <class E>
    void push(E e) {
        events.push_back(LobbyEvent{std::move(e)});
    }
    void wipe_password();

    network_transport::SessionTransport* transport_;
    std::optional<std::string> password_;  // 1 to 64 bytes; never logged or shown
};

// Why the host cannot start yet; none when it can.
std::optional<std::string> lobby_start_blocker(const LobbyHost& host);

}  // namespace kx::client::network_lobby
