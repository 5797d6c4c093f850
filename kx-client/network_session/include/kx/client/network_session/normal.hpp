// The bridge between one local match and the lockstep coordinator: the only
// road by which agreed network input reaches the engine. It turns the local
// player's commands into input frames, checks every packet a peer sent
// before anything runs, applies each agreed tick to the local runtime, takes
// the canonical and session digests of the state after it, and keeps what a
// later recovery or desync diagnosis needs (the capture ring, the recorded
// command frames and a canonical digest every 250 ticks). The host also
// builds recovery snapshots and checks the confirmations of rebuilt peers.
// Everything runs on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/net/capture.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/coordinator.hpp"
#include "kx/net/error.hpp"
#include "kx/net/ledger.hpp"
#include "kx/net/recovery.hpp"
#include "kx/replay/action.hpp"

namespace kx::client::hotseat_match::runtime {
class ActorCopies;
class ControlsCopies;
class NormalHotseatRuntime;
class TerrainCopies;
}
namespace kx::client::hotseat_match::replay {
class ReplayCache;
}

namespace kx::client::network_session {

class StateHasher;
using hotseat_match::runtime::ActorCopies;
using hotseat_match::runtime::ControlsCopies;
using hotseat_match::runtime::TerrainCopies;
using hotseat_match::runtime::NormalHotseatRuntime;

struct NetworkMatchError {
    enum class Kind : std::uint8_t { Net, Replay, NotPeerCommand, Text };
    Kind kind = Kind::Text;
    net::Error net{};    // for Net
    std::string detail;  // the replay layer's message for Replay, the text for Text

    static NetworkMatchError of(net::Error error) { return {Kind::Net, error, {}}; }
    static NetworkMatchError of(net::Error::Kind kind) { return of(net::Error::of(kind)); }
    static NetworkMatchError replay(std::string detail) { return {Kind::Replay, {}, std::move(detail)}; }
    static NetworkMatchError not_peer_command() { return {Kind::NotPeerCommand, {}, {}}; }
    static NetworkMatchError text(std::string text) { return {Kind::Text, {}, std::move(text)}; }

    std::string to_string() const;
    friend bool operator==(const NetworkMatchError&, const NetworkMatchError&) = default;
};

inline constexpr std::string_view kReplayInvalidText = "Network command is invalid or incompatible replay data: ";
inline constexpr std::string_view kNotPeerCommandText =
    "Presentation/base visits and local pause/Draw/Sudden Death cannot be peer gameplay commands.";
inline constexpr std::string_view kTickDisagreeText = "Normal match and lockstep tick disagree.";
inline constexpr std::string_view kRefusalChangedStateText =
    "Rejected normal command changed authoritative state; session stopped.";
inline constexpr std::string_view kNoCheckedOwnerText = "Network commands require a checked network match owner.";
inline constexpr std::string_view kNotCommittedText = "Normal runtime did not commit the ordered network tick.";
inline constexpr std::string_view kOrderExhaustedText = "Network input order exhausted.";

// The fate of one command of an agreed tick.
struct CommandDecision {
    enum class Kind : std::uint8_t { Accepted, NotOwner, Refused };
    Kind kind = Kind::Accepted;
    std::string text;  // the runtime's refusal
    friend bool operator==(const CommandDecision&, const CommandDecision&) = default;
};

struct FrameDecision {
    net::PeerId sender = 0;
    std::size_t index = 0;  // of the command in its frame
    CommandDecision decision;
    friend bool operator==(const FrameDecision&, const FrameDecision&) = default;
};

struct AcceptedTick {
    std::vector<FrameDecision> decisions;  // frame order, then command order
    std::optional<net::HashReport> report;
    std::uint64_t tick = 0;
    bool ended = false;
    bool report_deferred = false;  // this tick's report waits for `take_reports`
};

// One team slot of the prepared match: whether a computer plays it, and its skill.
struct SeatIdentity {
    bool computer = false;
    std::uint8_t skill = 0;
    friend bool operator==(const SeatIdentity&, const SeatIdentity&) = default;
};

// What every machine must share with the configuration before it may play.
struct MatchIdentity {
    std::vector<net::AssetIdentity> assets;
    std::vector<SeatIdentity> seats;
    net::Digest initial_state{};
    net::RulesIdentity rules;
    std::uint32_t seed = 0;
    friend bool operator==(const MatchIdentity&, const MatchIdentity&) = default;
};

// Player-input kinds get the runtime's next input ordinal.
bool player_input_kind(replay::ActionKind kind);
// The check every peer packet passes before anything runs: one whole action
// of a kind peers may send.
[[nodiscard]] std::expected<replay::Action, NetworkMatchError> check_peer_command(std::span<const std::uint8_t> packet);

class NetworkMatch {
public:
    NetworkMatch(NetworkMatch&&) noexcept;
    NetworkMatch& operator=(NetworkMatch&&) noexcept;
    ~NetworkMatch();

    [[nodiscard]] static std::expected<NetworkMatch, NetworkMatchError> create(
        std::unique_ptr<NormalHotseatRuntime> runtime, MatchIdentity identity, net::Coordinator coordinator);

    [[nodiscard]] std::expected<net::Message::Ready, NetworkMatchError> ready() const;
    [[nodiscard]] std::expected<net::PeerFrame, NetworkMatchError> make_frame_at(
        std::uint64_t tick, std::span<const replay::Action> commands) const;
    [[nodiscard]] std::expected<std::uint64_t, NetworkMatchError> place_input(net::PeerId from,
                                                                              const net::PeerFrame& input);
    [[nodiscard]] std::expected<void, NetworkMatchError> queue_frame(net::PeerId from, const net::PeerFrame& frame);
    [[nodiscard]] std::expected<net::PeerFrame, NetworkMatchError> forfeit_frame(net::PeerId peer) const;
    [[nodiscard]] std::expected<AcceptedTick, NetworkMatchError> accept_tick(net::PeerId from, net::TickBatch batch);
    [[nodiscard]] std::expected<std::optional<net::Divergence>, NetworkMatchError> accept_hash(
        net::PeerId from, const net::HashReport& report);
    [[nodiscard]] std::expected<net::Digest, NetworkMatchError> canonical_digest() const;
    [[nodiscard]] std::expected<net::Digest, NetworkMatchError> session_digest() const;
    [[nodiscard]] std::expected<net::DesyncCapture, NetworkMatchError> desync_capture(
        const net::Divergence& divergence) const;
    // Files the deferred ticks first, so that every checkpoint is in it.
    [[nodiscard]] std::expected<net::RecoverySnapshot, NetworkMatchError> recovery_snapshot();
    [[nodiscard]] std::expected<net::Message::RecoveryConfirm, NetworkMatchError> recovery_confirm() const;
    [[nodiscard]] std::expected<void, NetworkMatchError> accept_recovery_confirm(
        net::PeerId from, const net::Message::RecoveryConfirm& confirm);

    // Tests watch every accepted tick through it; the program sets none.
    using TickObserver = std::function<void(const NetworkMatch&, const AcceptedTick&)>;
    void set_tick_observer(TickObserver observer) { observer_ = std::move(observer); }

    // The recovering match starts its ledger afresh at the snapshot's tick.
    void replace_ledger(net::HashLedger ledger) { ledger_ = std::move(ledger); }
    // While a recovery replays the ticks below `until`, only checkpoint
    // ticks and the last one are digested, and the ledger records nothing.
    void begin_replay(std::uint64_t until) { replay_until_ = until; }
    void end_replay() { replay_until_.reset(); }
    // The coordinator is the recovery's to finish.
    net::Coordinator& coordinator() { return coordinator_; }

    const net::Coordinator& coordinator() const { return coordinator_; }
    const net::HashLedger& ledger() const { return ledger_; }
    const NormalHotseatRuntime& runtime() const { return *runtime_; }
    // Tests change the state between ticks through it.
    NormalHotseatRuntime& runtime() { return *runtime_; }
    // The bare runtime, once the session has ended; the match is spent.
    static std::unique_ptr<NormalHotseatRuntime> into_runtime(NetworkMatch match);
    const MatchIdentity& identity() const { return identity_; }
    const std::optional<net::Divergence>& divergence() const { return divergence_; }
    const net::CaptureRing& capture_ring() const { return ring_; }
    const std::vector<net::PeerFrame>& recorded_frames() const { return recorded_; }
    const std::vector<net::Checkpoint>& checkpoints() const { return checkpoints_; }
    bool capture_dropped() const { return capture_dropped_; }
    // Files every accepted tick whose digest is still being taken, waiting
    // for the digests: the capture ring, the ledger and `last_canonical`
    // then hold every accepted tick, as they do after each report tick.
    [[nodiscard]] std::expected<void, NetworkMatchError> file_digests();
    // With deferred reports a report tick or a checkpoint tick leaves its
    // digests with the hasher: `accept_tick` gives no report for it, and
    // `take_reports` (called at the start of the next frame, before
    // anything else goes out) files them and gives every report due since,
    // in tick order. The reports, the checkpoints and their ticks are the
    // same; only the thread that hashed them and the moment they are filed
    // differ (`recovery_snapshot` files them first). Ticks that must be
    // filed at once (the last of a session, every tick a test observes)
    // still are, and the reports of earlier report ticks filed with them
    // wait for `take_reports` too.
    void defer_reports(bool deferred) { defer_reports_ = deferred; }
    [[nodiscard]] std::expected<std::vector<net::HashReport>, NetworkMatchError> take_reports();
    // Lets the hasher's workers take the digests of the ticks accepted so
    // far: a frame calls it once it has run its ticks, so that the workers
    // digest during the rest of the frame and not beside its ticks. Until
    // then (or until a report interval of ticks waits) they are left alone;
    // filing them takes them in any case.
    void release_digests();
    // Whether a report or checkpoint tick waits to be filed.
    bool report_due() const { return filing_due_ || !due_.empty(); }
    // The canonical digest the last accepted tick left, once that tick is
    // filed: ticks are filed at every report tick, checkpoint tick and the
    // end (with deferred reports, the first two at `take_reports`), and at
    // every tick while a tick observer is set.
    const std::optional<net::Digest>& last_canonical() const { return last_canonical_; }

private:
    friend struct NetworkMatchTestAccess;

    NetworkMatch(std::unique_ptr<NormalHotseatRuntime> runtime, MatchIdentity identity, net::Coordinator coordinator,
                 net::HashLedger ledger, std::unique_ptr<hotseat_match::replay::ReplayCache> cache);

    struct Turn {
        std::uint64_t turn = 0;
        std::uint8_t team = 0;   // 1-based seat
        std::uint8_t kelbo = 0;  // 0-based, as a frame claims it
    };
    std::optional<Turn> current_turn() const;
    std::optional<net::FrameClaim> current_claim() const;
    bool owns(const net::PeerFrame& frame) const;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, NetworkMatchError> canonical_bytes() const;
    [[nodiscard]] std::expected<CommandDecision, NetworkMatchError> admit(const replay::Action& action);
    // An agreed tick whose state digest is still with the hasher: what
    // filing it needs of the moment it ran.
    struct UnfiledTick {
        std::vector<net::PeerFrame> frames;
        std::uint64_t tick = 0;
        net::Digest checkpoint{};
        std::array<std::uint32_t, 3> shared_words{};
    };
    // Takes the batch's frames: the tick keeps them until the capture ring does.
    UnfiledTick unfiled(net::TickBatch& batch, const net::Digest& checkpoint) const;
    [[nodiscard]] std::expected<std::optional<net::HashReport>, NetworkMatchError> digest_tick(net::TickBatch& batch,
                                                                                               bool ended);
    [[nodiscard]] std::expected<std::optional<net::HashReport>, NetworkMatchError> file_unfiled();
    // `session`, when given, is the tick's session digest as the digest
    // workers took it (`session_of`).
    [[nodiscard]] std::expected<std::optional<net::HashReport>, NetworkMatchError> record_tick(
        UnfiledTick tick, const net::Digest& canonical, const net::Digest* session = nullptr);
    void record_frames(const net::TickBatch& batch);
    void latch_host_divergence();
    static net::Digest session_of(const net::Digest& checkpoint, const net::Digest& canonical);

    std::unique_ptr<NormalHotseatRuntime> runtime_;
    std::optional<net::Divergence> divergence_;
    net::HashLedger ledger_;
    net::CaptureRing ring_;
    std::vector<net::PeerFrame> recorded_;
    std::vector<net::Checkpoint> checkpoints_;
    bool capture_dropped_ = false;
    MatchIdentity identity_;
    net::Coordinator coordinator_;
    std::unique_ptr<hotseat_match::replay::ReplayCache> cache_;
    std::optional<net::Digest> last_canonical_;
    std::optional<std::uint64_t> replay_until_;
    TickObserver observer_;
    std::vector<UnfiledTick> unfiled_;
    std::vector<UnfiledTick> filing_;   // empty but while filing: its storage serves `unfiled_` next
    std::vector<net::HashReport> due_;  // filed reports not taken yet
    bool defer_reports_ = false;
    bool filing_due_ = false;  // a report or checkpoint tick is among `unfiled_`
    std::unique_ptr<StateHasher> hasher_;
    std::unique_ptr<TerrainCopies> terrain_;
    std::unique_ptr<ControlsCopies> controls_;
    std::unique_ptr<ActorCopies> actors_;
};

}  // namespace kx::client::network_session
