// The session protocol: every message of a running network session is one
// "KXNS" frame (magic, 16-bit version 11, tag, fields). Encoding checks a
// message's rules first, so an invalid message is never sent; decoding
// refuses a malformed frame whole, with the first fault in this order:
// length, magic and version, tag, fields (Truncated), values (Bounds),
// leftover bytes (TrailingData). Also here: the inputs of one peer for one
// tick (`PeerFrame`) with their stored form, the agreed inputs of one tick
// (`TickBatch`) and a peer's state digests (`HashReport`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "kx/net/chat.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

inline constexpr std::size_t kMaxFrameBytes = 16384;
inline constexpr std::size_t kMaxFrameCommands = 8;
inline constexpr std::size_t kMaxCommandBytes = 17;
inline constexpr std::size_t kMaxBatchFrames = 8;
inline constexpr std::size_t kMaxHashDigests = 16;
inline constexpr std::size_t kMaxChunkData = 15360;

// One engine command packet as it travels: 1 to 17 opaque bytes, kept
// inline so that a frame's commands cost no allocation each.
struct CommandPacket {
    // The packet is the first `size` bytes; those after it mean nothing.
    std::array<std::uint8_t, kMaxCommandBytes> bytes{};
    std::uint8_t size = 0;  // 1 to 17 in a valid frame

    // None when the bytes are more than a packet holds.
    static std::optional<CommandPacket> of(std::span<const std::uint8_t> packet);
    std::span<const std::uint8_t> view() const { return {bytes.data(), size <= kMaxCommandBytes ? size : 0u}; }
    // Packets compare byte by byte over their size.
    friend bool operator==(const CommandPacket& a, const CommandPacket& b);
};

// The turn a frame's commands were made in.
struct FrameClaim {
    std::uint64_t turn = 0;  // the engine's identity of the turn
    std::uint8_t team = 1;   // 1 to 6: the seat's position in the configuration
    std::uint8_t kelbo = 0;  // 0 to 7
    friend bool operator==(const FrameClaim&, const FrameClaim&) = default;
};

// One peer's inputs for one tick. A frame has a claim exactly when it has
// commands; one with neither says the peer has nothing for that tick.
struct PeerFrame {
    std::optional<FrameClaim> claim;
    std::vector<CommandPacket> commands;  // at most 8
    SessionId session{};
    std::uint64_t revision = 0;
    std::uint64_t base = 0;  // tick - delay
    std::uint64_t tick = 0;
    std::uint64_t end = 0;  // tick + 1
    PeerId peer = 0;

    friend bool operator==(const PeerFrame&, const PeerFrame&) = default;
};

// The stored form of a whole frame inside recovery snapshots and desync
// captures: session, revision, peer, base, tick, end, then the frame body.
// Reading checks the identities and the body, not the relation of the ticks.
// Whether a frame can be stored: identities set, the body's rules kept.
bool storable_frame(const PeerFrame& frame);
// The stored form's length, and its writing into room made for it: a
// storable frame, `out` with that many bytes before `end`. Gives the byte
// after it. For records that write many frames in one go.
std::size_t stored_frame_size(const PeerFrame& frame);
std::uint8_t* store_frame(const PeerFrame& frame, std::uint8_t* out, std::uint8_t* end);
[[nodiscard]] std::expected<void, Error> encode_stored_frame(const PeerFrame& frame, std::vector<std::uint8_t>& out);
[[nodiscard]] std::expected<PeerFrame, Error> decode_stored_frame(std::span<const std::uint8_t> bytes,
                                                                  std::size_t& position);

// The agreed inputs of tick `tick`. Only the tick, the delay and the
// `announced` frames (for tick + delay, based at `tick`) travel; `frames`
// (those executed at `tick`) are restored by the receiver, so a decoded
// batch has none.
struct TickBatch {
    std::vector<PeerFrame> frames;
    std::uint64_t tick = 0;
    std::vector<PeerFrame> announced;
    SessionId session{};
    std::uint64_t revision = 0;
    // The session's input delay: every announced frame is for tick + delay.
    std::uint8_t delay = 0;

    friend bool operator==(const TickBatch&, const TickBatch&) = default;
};

// One peer's state digests of consecutive ticks from `first`.
struct HashReport {
    std::vector<Digest> digests;  // 1 to 16
    SessionId session{};
    std::uint64_t revision = 0;
    std::uint64_t first = 0;
    PeerId peer = 0;

    friend bool operator==(const HashReport&, const HashReport&) = default;
};

// Why a session ended.
enum class EndReason : std::uint8_t { HostLeft, HostLost, Disagreement, MatchOver, SessionLimit, ReconnectTimeout };
inline constexpr std::uint8_t kEndReasons = 6;

// The session controls only the host issues; the kind's number on the wire
// is its position in `ControlKind`.
namespace control {

struct Pause {
    bool pause = true;  // false: resume
    friend bool operator==(const Pause&, const Pause&) = default;
};
struct PeerLost {
    PeerId peer = 0;
    bool no_reason = false;  // the transport gave no reason for the loss
    friend bool operator==(const PeerLost&, const PeerLost&) = default;
};
struct PeerRestored {
    PeerId peer = 0;
    friend bool operator==(const PeerRestored&, const PeerRestored&) = default;
};
struct End {
    EndReason reason = EndReason::HostLeft;
    friend bool operator==(const End&, const End&) = default;
};
struct PeerDiverged {
    PeerId peer = 0;
    std::uint64_t tick = 0;
    friend bool operator==(const PeerDiverged&, const PeerDiverged&) = default;
};
struct PeerForfeited {
    PeerId peer = 0;
    friend bool operator==(const PeerForfeited&, const PeerForfeited&) = default;
};
}  // namespace control

using ControlKind = std::variant<control::Pause, control::PeerLost, control::PeerRestored, control::End,
                                 control::PeerDiverged, control::PeerForfeited>;

struct Message {
    struct Ready {
        SessionId session{};
        std::uint64_t revision = 0;
        Digest fingerprint{};
        PeerId peer = 0;
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    struct Start {
        SessionId session{};
        std::uint64_t revision = 0;
        Digest fingerprint{};
        friend bool operator==(const Start&, const Start&) = default;
    };
    using ControlKind = net::ControlKind;
    struct Control {
        SessionId session{};
        std::uint64_t revision = 0;
        std::uint64_t sequence = 0;
        std::uint64_t tick = 0;
        ControlKind kind;
        friend bool operator==(const Control&, const Control&) = default;
    };
    struct RecoveryChunk {
        SessionId session{};
        std::uint64_t revision = 0;
        std::uint64_t snapshot_tick = 0;
        std::uint32_t index = 0;
        std::uint32_t count = 0;
        std::uint32_t total_length = 0;
        Digest snapshot_digest{};
        std::vector<std::uint8_t> data;  // at most 15360 bytes
        // Every field but the data: chunks of one snapshot share it.
        bool same_header(const RecoveryChunk& other) const {
            return session == other.session && revision == other.revision && snapshot_tick == other.snapshot_tick &&
                   index == other.index && count == other.count && total_length == other.total_length &&
                   snapshot_digest == other.snapshot_digest;
        }
        friend bool operator==(const RecoveryChunk&, const RecoveryChunk&) = default;
    };
    struct RecoveryConfirm {
        SessionId session{};
        std::uint64_t revision = 0;
        PeerId peer = 0;
        std::uint64_t tick = 0;
        Digest digest{};
        friend bool operator==(const RecoveryConfirm&, const RecoveryConfirm&) = default;
    };
    struct PresentationDone {
        SessionId session{};
        std::uint64_t revision = 0;
        PeerId peer = 0;
        std::uint64_t ticks = 0;  // ticks agreed when the sender's session ended
        friend bool operator==(const PresentationDone&, const PresentationDone&) = default;
    };
    struct Pace {
        SessionId session{};
        std::uint64_t revision = 0;
        std::uint8_t slack = 0;  // 0 to 127; 255: the match waits for the recipient
        friend bool operator==(const Pace&, const Pace&) = default;
    };

    // The tag on the wire is the alternative's position: 0 Config, 1 Ready,
    // 2 Start, 3 Frame, 4 Tick, 5 Control, 6 Hash, 7 RecoveryChunk,
    // 8 RecoveryConfirm, 9 ChatRequest, 10 ChatDelivery, 11 PresentationDone,
    // 12 Pace.
    using Value = std::variant<SessionConfig, Ready, Start, PeerFrame, TickBatch, Control, HashReport, RecoveryChunk,
                               RecoveryConfirm, ChatRequest, ChatDelivery, PresentationDone, Pace>;
    Value value;

    std::uint8_t tag() const { return static_cast<std::uint8_t>(value.index()); }

    [[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> encode() const;
    [[nodiscard]] static std::expected<Message, Error> decode(std::span<const std::uint8_t> frame);

    friend bool operator==(const Message&, const Message&) = default;
};

}  // namespace kx::net
