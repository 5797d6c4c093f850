// Writes the seed corpora of the networking core's fuzz targets: one frame
// of every session and lobby tag, a configuration, a filter file and typed
// chat lines of every command.
#include <filesystem>
#include <string>
#include <vector>

#include "kx/net/chat.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/coordinator.hpp"
#include "kx/net/lobby.hpp"
#include "kx/net/recovery.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "recovery_session.hpp"

using namespace kx::net;

namespace {

// Has the id (all 7s) and revision 3 that seed_frame and session_seeds repeat, so the frames and
// the configuration describe one session. It is written twice: inside a Config message, and bare
// for the target that reads a configuration without a frame around it.
SessionConfig seed_config() {
    SessionConfig c;
    c.peers = {1, 2};
    c.seats = {Controller::of_peer(1), Controller::of_peer(2), Controller::computer(50)};
    c.assets = {{1, 10, {}}, {4, 20, {}}};
    c.session.fill(7);
    c.revision = 3;
    c.host = 1;
    c.seed = 99;
    c.input_delay = 2;
    c.victories_required = 3;
    return c;
}

// Covers a single tick, since `end` is always `tick + 1`. Callers keep `tick` two above `base`,
// the input delay of seed_config. With `claimed` false the frame keeps its default claim and has
// no commands.
PeerFrame seed_frame(PeerId peer, std::uint64_t base, std::uint64_t tick, bool claimed) {
    PeerFrame f;
    f.session.fill(7);
    f.revision = 3;
    f.peer = peer;
    f.base = base;
    f.tick = tick;
    f.end = tick + 1;
    if (claimed) {
        f.claim = FrameClaim{42, 2, 1};
        const std::vector<std::uint8_t> three{0, 1, 2};
        const std::vector<std::uint8_t> seventeen(17, 9);
        // Two packets of unequal length, 3 and 17 bytes, so the commands cannot be read back as if
        // they had one fixed size.
        f.commands = {*CommandPacket::of(three), *CommandPacket::of(seventeen)};
    }
    return f;
}

// The position in this list becomes the file name, tag0 to tag17, so inserting a message in the
// middle renames every seed after it.
std::vector<Message> session_seeds() {
    SessionId s;
    s.fill(7);
    // The batch is for tick 10 with a delay of 2, so both frames it announces are for tick 12:
    // peer 1's with commands, peer 2's empty.
    TickBatch batch{{}, 10, {seed_frame(1, 10, 12, true), seed_frame(2, 10, 12, false)}, s, 3, 2};
    return {
        Message{seed_config()},
        Message{Message::Ready{s, 3, {}, 2}},
        Message{Message::Start{s, 3, {}}},
        Message{seed_frame(2, 5, 7, true)},
        Message{batch},
        Message{Message::Control{s, 3, 1, 10, control::PeerLost{2, true}}},
        Message{Message::Control{s, 3, 2, 10, control::PeerDiverged{2, 9}}},
        Message{Message::Control{s, 3, 3, 10, control::End{EndReason::MatchOver}}},
        Message{HashReport{{{}, {}}, s, 3, 14, 2}},
        Message{Message::RecoveryChunk{s, 3, 16, 0, 1, 5, {}, {1, 2, 3, 4, 5}}},
        // The longest frame, so that campaigns reach the frame limit.
        Message{Message::RecoveryChunk{s, 3, 16, 1, 2, 15365, {}, std::vector<std::uint8_t>(kMaxChunkData, 6)}},
        Message{Message::RecoveryConfirm{s, 3, 2, 16, {}}},
        Message{ChatRequest{ChatKind::Say, std::nullopt, {3}, "hello"}},
        Message{ChatRequest{ChatKind::Whisper, 2, {}, "psst"}},
        Message{ChatDelivery{ChatKind::Whisper, 1, 2, "psst"}},
        Message{ChatDelivery{ChatKind::Silent, std::nullopt, std::nullopt, {}}},
        Message{Message::PresentationDone{s, 3, 2, 500}},
        Message{Message::Pace{s, 3, 255}},
    };
}

// The order gives the file names here too. One game serves both the single listing and, twice
// over, the room's list.
std::vector<LobbyMessage> lobby_seeds() {
    RoomGame game{2, "Kelbo night", "enet://127.0.0.1:4000", 2, 6, true, true};
    LobbyMessage::State state{7,
                              {{1, "Host", 3, true}, {2, "bob", 0, false}},
                              {{Slot::Form::Open, 0}, {Slot::Form::Fixed, 0}, {Slot::Form::Held, 2}},
                              {},
                              100,
                              {true, true, 2, 3},
                              false,
                              true};
    return {
        LobbyMessage{LobbyMessage::Hello{27, "bob", 4, Digest{}}},
        LobbyMessage{LobbyMessage::Refused{Refusal::WrongPassword}},
        LobbyMessage{state},
        LobbyMessage{LobbyMessage::SetupPart{{}, 0, 2, {1, 2, 3}}},
        LobbyMessage{LobbyMessage::SetupPart{{}, 1, 2, std::vector<std::uint8_t>(kMaxSetupPartBytes, 6)}},
        LobbyMessage{LobbyMessage::TakeSlot{3}},
        LobbyMessage{LobbyMessage::LeaveSlot{3}},
        LobbyMessage{LobbyMessage::Confirm{7, {}, true}},
        LobbyMessage{LobbyMessage::Chat{2, "hi all"}},
        LobbyMessage{LobbyMessage::StartOffer{{}, 7}},
        LobbyMessage{LobbyMessage::Leave{}},
        LobbyMessage{LobbyMessage::Challenge{{}, true}},
        LobbyMessage{LobbyMessage::TeamOffer{{std::vector<std::uint8_t>(kTeamRecordBytes, 5)}}},
        LobbyMessage{LobbyMessage::ListGame{game}},
        LobbyMessage{LobbyMessage::RoomGames{{game, game}}},
        LobbyMessage{LobbyMessage::Peers{{1, 2, 5}}},
    };
}

// A valid snapshot of the recovery targets' session at `tick`, with command
// frames of both seated peers at the first `recorded` slots from tick 2.
RecoverySnapshot seed_snapshot(std::uint64_t tick, std::size_t recorded) {
    const SessionConfig config = fuzzing::recovery_session();
    // Id 9 is not among the session's peers 1 and 2; the spectator serves only to build frames for
    // them through frame_at.
    const Coordinator spectator = *Coordinator::observe(config, 9);
    RecoverySnapshot s;
    // Session, revision and fingerprint are taken from the configuration that main later validates
    // the snapshot against.
    s.session = config.session;
    s.revision = config.revision;
    s.fingerprint = *config.fingerprint();
    s.tick = tick;
    s.control_sequence = 2;
    s.paused = true;
    s.interrupted = {2};
    for (std::size_t i = 0; i < recorded; ++i) {
        // Peers alternate and the tick rises every second frame, which keeps (tick, peer) order: i
        // = 0 and 1 are peers 1 and 2 at tick 2, i = 19 is peer 2 at tick 11. Callers keep
        // `recorded` small enough that the last frame stays below `tick`.
        const PeerId peer = static_cast<PeerId>(1 + i % 2);
        // Sizes vary with i: packets run from 1 to 17 bytes and frames from 1 to 8 commands. For i
        // = 18 that is three commands of 2 bytes, each byte 18.
        const std::vector<std::uint8_t> packet(1 + i % 17, static_cast<std::uint8_t>(i));
        std::vector<CommandPacket> commands(1 + i % 8, *CommandPacket::of(packet));
        const FrameClaim claim{i / 7, static_cast<std::uint8_t>(peer), static_cast<std::uint8_t>(i % 8)};
        s.recorded.push_back(*spectator.frame_at(peer, 2 + i / 2, claim, commands));
    }
    // An empty frame of each seated peer for the ticks the input delay of 2 has already fixed: 260
    // and 261 for a snapshot at 260. The literal 2 must follow recovery_session's delay.
    for (std::uint64_t t = tick; t < tick + 2; ++t) {
        for (PeerId peer : {1, 2}) s.pending.push_back(*spectator.frame_at(peer, t, {}, {}));
    }
    // One checkpoint at the end of each full 250 ticks before `tick`: 249 for a snapshot at 260,
    // 249 and 499 for one at 600.
    for (std::uint64_t t = 249; t < tick; t += 250) s.checkpoints.push_back({t, {}});
    return s;
}

// A snapshot's chunks as the frames a host sends, each after its length,
// last chunk first.
std::vector<std::uint8_t> chunk_stream(const RecoverySnapshot& snapshot) {
    // An empty result means failure, which main tests for; a chunk that does not encode therefore
    // drops the whole stream instead of leaving a partial one.
    std::vector<std::uint8_t> out;
    auto chunks = snapshot.chunks();
    if (!chunks) return out;
    for (auto at = chunks->rbegin(); at != chunks->rend(); ++at) {
        auto frame = Message{*at}.encode();
        if (!frame) return {};
        // The length goes low byte first, as the chunk target reads it: 300 is stored as 44, then
        // 1.
        out.push_back(static_cast<std::uint8_t>(frame->size()));
        out.push_back(static_cast<std::uint8_t>(frame->size() >> 8));
        out.insert(out.end(), frame->begin(), frame->end());
    }
    return out;
}

// The filter file's form: every byte from 33 up is stored 17 higher.
std::string filter_file(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Unsigned, so that a byte from 128 up does not compare as negative. Spaces and line ends
        // stay as they are; 'd' (100) becomes 'u' (117).
        const auto b = static_cast<unsigned char>(c);
        out.push_back(static_cast<char>(b > 32 ? b + 17 : b));
    }
    return out;
}

}  // namespace

// Returns 2 without a corpus root and 1 when a frame or snapshot seed cannot be built; files
// written before that stay on disk.
int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    int n = 0;
    for (const Message& message : session_seeds()) {
        auto bytes = message.encode();
        if (!bytes) return 1;
        kx::testkit::write_seed(*corpus / "net_session_frame", "tag" + std::to_string(n++) + ".kxns", *bytes);
    }
    n = 0;
    for (const LobbyMessage& message : lobby_seeds()) {
        auto bytes = message.encode();
        if (!bytes) return 1;
        // Counts before use, so lobby files run from tag1 to tag16 while session files start at
        // tag0.
        kx::testkit::write_seed(*corpus / "net_lobby_frame", "tag" + std::to_string(++n) + ".kxlb", *bytes);
    }
    for (const auto& [name, snapshot] :
         {std::pair{"small", seed_snapshot(260, 20)}, std::pair{"three-chunks", seed_snapshot(600, 400)}}) {
        auto bytes = snapshot.encode();
        const auto stream = chunk_stream(snapshot);
        // The snapshot target stops early on a snapshot its session refuses, so an invalid seed
        // would never reach the rebuilding of batches.
        if (!bytes || stream.empty() || !snapshot.validate(fuzzing::recovery_session())) return 1;
        kx::testkit::write_seed(*corpus / "net_recovery_snapshot", std::string(name) + ".kxrs", *bytes);
        kx::testkit::write_seed(*corpus / "net_recovery_chunks", std::string(name) + ".chunks", stream);
    }
    std::vector<std::uint8_t> config;
    seed_config().encode(config);
    kx::testkit::write_seed(*corpus / "net_session_config", "two-peers.bin", config);
    // The entries mix both modes, p and f, with CRLF and LF endings, a blank line and extra
    // spaces.
    kx::testkit::write_seed(*corpus / "net_chat_filter", "three-entries.ftr",
                            filter_file("darn p x\r\nheck f gosh\n\n  blast   f   b  \n"));
    // Plain text, one line per file. "/ME", "BOB" and "host" differ in case from "/me" and from
    // the target's machines "bob" and "Host"; "/inc" names no machine.
    const auto inputs = *corpus / "net_chat_input";
    kx::testkit::write_seed(inputs, "say.txt", "  hello there  ");
    kx::testkit::write_seed(inputs, "emote.txt", "/ME waves");
    kx::testkit::write_seed(inputs, "anon.txt", "/anon boo");
    kx::testkit::write_seed(inputs, "whisper.txt", "/msg BOB  meet at the hill");
    kx::testkit::write_seed(inputs, "exclude.txt", "/ex host");
    kx::testkit::write_seed(inputs, "include.txt", "/inc");
    return 0;
}
