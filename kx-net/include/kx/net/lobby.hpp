// The game-lobby protocol: before a match, and in chat rooms, machines talk
// in "KXLB" frames (magic, 16-bit version 11, tag, fields). A joiner never
// sends its password: it answers the host's challenge with a SHA-256 proof
// over a fixed label, the host's nonce and the password (`password_proof`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

inline constexpr std::size_t kMaxLobbyName = 64;
inline constexpr std::size_t kMaxLobbyAddress = 200;
inline constexpr std::size_t kMaxLobbyLine = 240;
inline constexpr std::size_t kMaxLobbyMembers = 8;
inline constexpr std::size_t kMaxLobbySlots = 6;
inline constexpr std::size_t kMaxRoomGames = 8;
inline constexpr std::size_t kMaxLobbyPeers = 8;
inline constexpr std::size_t kMaxOfferedTeams = 5;
inline constexpr std::size_t kTeamRecordBytes = 412;
inline constexpr std::uint32_t kMaxSetupBytes = 1048576;
inline constexpr std::uint16_t kMaxSetupParts = 86;
inline constexpr std::size_t kMaxSetupPartBytes = 12288;

using Nonce = std::array<std::uint8_t, 16>;

struct Member {
    PeerId peer = 0;   // never 0
    std::string name;  // at most 64 bytes
    std::uint8_t nation = 0;
    bool confirmed = false;  // has confirmed the current revision and Setup
    friend bool operator==(const Member&, const Member&) = default;
};

struct Slot {
    enum class Form : std::uint8_t { Open, Fixed, Held };
    Form form = Form::Open;
    PeerId peer = 0;  // the holder of a held slot; never 0 then
    friend bool operator==(const Slot&, const Slot&) = default;
};

// A game a member lists in a chat room.
struct RoomGame {
    PeerId owner = 0;     // never 0
    std::string name;     // at most 64 bytes
    std::string address;  // at most 200 bytes: a join address
    std::uint8_t players = 0;
    std::uint8_t capacity = 0;
    bool is_protected = false;  // a password is needed
    bool open = false;          // open for joining
    friend bool operator==(const RoomGame&, const RoomGame&) = default;
};

struct LobbySettings {
    bool door_open = true;
    bool password_needed = false;
    std::uint8_t teams_per_player = 1;    // 1 to 5
    std::uint8_t victories_required = 1;  // 1 to 9
    friend bool operator==(const LobbySettings&, const LobbySettings&) = default;
};

struct LobbyMessage {
    struct Hello {
        std::uint32_t rules = kRulesVersion;
        std::string name;
        std::uint8_t nation = 0;
        std::optional<Digest> proof;
        friend bool operator==(const Hello&, const Hello&) = default;
    };
    struct Refused {
        Refusal reason = Refusal::VersionMismatch;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct State {
        std::uint32_t revision = 0;
        std::vector<Member> members;  // at most 8
        std::vector<Slot> slots;      // at most 6
        Digest setup_digest{};        // all zero without a Setup
        std::uint32_t setup_length = 0;
        LobbySettings settings;
        bool match_started = false;
        bool series_in_progress = false;
        friend bool operator==(const State&, const State&) = default;
    };
    struct SetupPart {
        Digest setup_digest{};
        std::uint16_t index = 0;
        std::uint16_t count = 1;          // 1 to 86; index below it
        std::vector<std::uint8_t> bytes;  // at most 12288
        friend bool operator==(const SetupPart&, const SetupPart&) = default;
    };
    struct TakeSlot {
        std::uint8_t slot = 0;  // 0 to 5
        friend bool operator==(const TakeSlot&, const TakeSlot&) = default;
    };
    struct LeaveSlot {
        std::uint8_t slot = 0;  // 0 to 5
        friend bool operator==(const LeaveSlot&, const LeaveSlot&) = default;
    };
    struct Confirm {
        std::uint32_t revision = 0;
        Digest setup_digest{};
        bool confirmed = false;
        friend bool operator==(const Confirm&, const Confirm&) = default;
    };
    struct Chat {
        PeerId sender = 0;  // never 0
        std::string line;   // at most 240 bytes
        friend bool operator==(const Chat&, const Chat&) = default;
    };
    struct StartOffer {
        SessionId session{};
        std::uint32_t revision = 0;
        friend bool operator==(const StartOffer&, const StartOffer&) = default;
    };
    struct Leave {
        friend bool operator==(const Leave&, const Leave&) = default;
    };
    struct Challenge {
        Nonce nonce{};
        bool password_needed = false;
        friend bool operator==(const Challenge&, const Challenge&) = default;
    };
    struct TeamOffer {
        std::vector<std::vector<std::uint8_t>> teams;  // at most 5 original team records of 412 bytes
        friend bool operator==(const TeamOffer&, const TeamOffer&) = default;
    };
    struct ListGame {
        std::optional<RoomGame> game;  // none: the listing is withdrawn
        friend bool operator==(const ListGame&, const ListGame&) = default;
    };
    struct RoomGames {
        std::vector<RoomGame> games;  // at most 8
        friend bool operator==(const RoomGames&, const RoomGames&) = default;
    };
    struct Peers {
        std::vector<PeerId> peers;  // at most 8, none 0
        friend bool operator==(const Peers&, const Peers&) = default;
    };

    // The tag on the wire is the alternative's position plus one.
    using Value = std::variant<Hello, Refused, State, SetupPart, TakeSlot, LeaveSlot, Confirm, Chat, StartOffer, Leave,
                               Challenge, TeamOffer, ListGame, RoomGames, Peers>;
    Value value;

    std::uint8_t tag() const { return static_cast<std::uint8_t>(value.index() + 1); }

    [[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> encode() const;
    [[nodiscard]] static std::expected<LobbyMessage, Error> decode(std::span<const std::uint8_t> frame);

    friend bool operator==(const LobbyMessage&, const LobbyMessage&) = default;
};

// The label every machine puts before the nonce and the password.
inline constexpr std::string_view kPasswordProofLabel = "kx-lobby-password-v1";

// SHA-256 of the label, the host's nonce and the password's bytes.
Digest password_proof(const Nonce& nonce, std::span<const std::uint8_t> password);
// Compares two proofs in time independent of where they differ.
bool proof_equal(const Digest& a, const Digest& b);

}  // namespace kx::net
