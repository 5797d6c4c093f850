// The "KXLB" lobby frames and the password proof.
#include "kx/net/lobby.hpp"

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/base/sha256.hpp"

#include "wire.hpp"

namespace kx::net {

namespace lobby_wire {

using base::put_u16le;
using base::put_u32le;
using base::put_u8;

// A lobby frame is these four bytes, the protocol version as a little-endian u16 at offset 4, the
// tag at offset 6 and the message's fields from offset 7. LobbyMessage::encode runs check, writes
// that head and then calls write_lobby; decode tests the head in the same order and hands the rest
// to read_lobby. The field order is spelled out twice, in a writer and in its reader, so a change
// to one must be made in the other.
constexpr std::array<std::uint8_t, 4> kLobbyMagic{'K', 'X', 'L', 'B'};
// The highest tag decode lets through, which must match the last case of read_lobby: a sixteenth
// message needs both, or decode refuses it with Bounds.
constexpr std::uint8_t kLobbyTags = 15;
// An inclusive limit: slots 0 to 5 pass and 6 is refused, in writing and in reading.
constexpr std::uint8_t kMaxSlotIndex = 5;

// Both ends must hash the same label to reach the same proof, so its length is pinned at compile
// time.
static_assert(kPasswordProofLabel.size() == 20);

// The check overloads below refuse through here, so the caller of encode learns that a limit was
// broken, not which field broke it.
std::expected<void, Error> lobby_bounds() { return wire::refuse(Error::Kind::Bounds); }

// The maximum counts bytes, not characters: a two-byte UTF-8 letter uses up two of it.
bool text_fits(std::string_view text, std::size_t maximum) { return text.size() <= maximum && wire::clean_text(text); }

// Shared by the State check and read_state, so both directions hold the same ranges; zero is
// refused for either number.
bool settings_valid(const LobbySettings& s) {
    return s.teams_per_player >= 1 && s.teams_per_player <= 5 && s.victories_required >= 1 && s.victories_required <= 9;
}

// The player count and the capacity are not compared here, so they may take any byte value.
bool room_game_valid(const RoomGame& game) {
    return game.owner != 0 && text_fits(game.name, kMaxLobbyName) && text_fits(game.address, kMaxLobbyAddress);
}

// --- checks before writing ---------------------------------------------------

std::expected<void, Error> check(const LobbyMessage::Hello& m) {
    return text_fits(m.name, kMaxLobbyName) ? std::expected<void, Error>{} : lobby_bounds();
}
std::expected<void, Error> check(const LobbyMessage::Refused& m) {
    return static_cast<std::uint8_t>(m.reason) < kRefusals ? std::expected<void, Error>{} : lobby_bounds();
}
std::expected<void, Error> check(const LobbyMessage::State& m) {
    // The counts later go out as one byte each, so these limits must stay at or below 255.
    if (m.members.size() > kMaxLobbyMembers || m.slots.size() > kMaxLobbySlots) return lobby_bounds();
    for (const Member& member : m.members) {
        if (member.peer == 0 || !text_fits(member.name, kMaxLobbyName)) return lobby_bounds();
    }
    for (const Slot& slot : m.slots) {
        if (static_cast<std::uint8_t>(slot.form) > 2) return lobby_bounds();
        // Peer 0 is refused for a held slot alone. The other forms never put their peer on the
        // wire, so what it holds there does not matter.
        if (slot.form == Slot::Form::Held && slot.peer == 0) return lobby_bounds();
    }
    if (m.setup_length > kMaxSetupBytes || !settings_valid(m.settings)) return lobby_bounds();
    return {};
}
std::expected<void, Error> check(const LobbyMessage::SetupPart& m) {
    // The index counts from 0: with a count of 3 the last valid index is 2. Empty bytes pass.
    if (m.count < 1 || m.count > kMaxSetupParts || m.index >= m.count || m.bytes.size() > kMaxSetupPartBytes) {
        return lobby_bounds();
    }
    return {};
}
std::expected<void, Error> check(const LobbyMessage::TakeSlot& m) {
    return m.slot <= kMaxSlotIndex ? std::expected<void, Error>{} : lobby_bounds();
}
std::expected<void, Error> check(const LobbyMessage::LeaveSlot& m) {
    return m.slot <= kMaxSlotIndex ? std::expected<void, Error>{} : lobby_bounds();
}
std::expected<void, Error> check(const LobbyMessage::Chat& m) {
    return m.sender != 0 && text_fits(m.line, kMaxLobbyLine) ? std::expected<void, Error>{} : lobby_bounds();
}
std::expected<void, Error> check(const LobbyMessage::TeamOffer& m) {
    if (m.teams.size() > kMaxOfferedTeams) return lobby_bounds();
    for (const auto& team : m.teams) {
        // The records are written without lengths of their own, so one of another size would shift
        // the start of whatever follows it.
        if (team.size() != kTeamRecordBytes) return lobby_bounds();
    }
    return {};
}
std::expected<void, Error> check(const LobbyMessage::ListGame& m) {
    return !m.game || room_game_valid(*m.game) ? std::expected<void, Error>{} : lobby_bounds();
}
std::expected<void, Error> check(const LobbyMessage::RoomGames& m) {
    if (m.games.size() > kMaxRoomGames) return lobby_bounds();
    for (const RoomGame& game : m.games) {
        if (!room_game_valid(game)) return lobby_bounds();
    }
    return {};
}
std::expected<void, Error> check(const LobbyMessage::Peers& m) {
    if (m.peers.size() > kMaxLobbyPeers) return lobby_bounds();
    for (PeerId peer : m.peers) {
        if (peer == 0) return lobby_bounds();
    }
    return {};
}
// Takes the messages without an overload above: Confirm, StartOffer, Leave and Challenge, whose
// fields may hold any value. An ordinary overload wins over the template for its own type, so a
// new message with limits needs its own or it passes here unnoticed.
template <class T>
std::expected<void, Error> check(const T&) {
    return {};
}

// --- writing ------------------------------------------------------------------

void put_text8(std::vector<std::uint8_t>& out, std::string_view text) {
    // The cast keeps the low eight bits, so a text of 300 bytes would announce 44 and still write
    // 300. The limits tested by check must rule that out beforehand.
    put_u8(out, static_cast<std::uint8_t>(text.size()));
    base::put_bytes(out, wire::text_bytes(text));
}

// An entry takes ten bytes plus its two texts: a name of 3 bytes and an address of 9 make 22. No
// entry length is written, so a reader finds the next entry only by reading this one to its end.
void put_room_game(std::vector<std::uint8_t>& out, const RoomGame& game) {
    put_u32le(out, game.owner);
    put_text8(out, game.name);
    put_text8(out, game.address);
    put_u8(out, game.players);
    put_u8(out, game.capacity);
    put_u8(out, game.is_protected ? 1 : 0);
    put_u8(out, game.open ? 1 : 0);
}

void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::Hello& m) {
    put_u32le(out, m.rules);
    put_text8(out, m.name);
    put_u8(out, m.nation);
    // The presence byte tells the reader whether the proof's 32 bytes follow.
    put_u8(out, m.proof ? 1 : 0);
    if (m.proof) wire::put_array(out, *m.proof);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::Refused& m) {
    put_u8(out, static_cast<std::uint8_t>(m.reason));
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::State& m) {
    put_u32le(out, m.revision);
    put_u8(out, static_cast<std::uint8_t>(m.members.size()));
    for (const Member& member : m.members) {
        put_u32le(out, member.peer);
        put_text8(out, member.name);
        put_u8(out, member.nation);
        put_u8(out, member.confirmed ? 1 : 0);
    }
    put_u8(out, static_cast<std::uint8_t>(m.slots.size()));
    for (const Slot& slot : m.slots) {
        put_u8(out, static_cast<std::uint8_t>(slot.form));
        // A held slot takes five bytes and the other forms one, so read_state has to branch on the
        // form in the same way.
        if (slot.form == Slot::Form::Held) put_u32le(out, slot.peer);
    }
    wire::put_array(out, m.setup_digest);
    put_u32le(out, m.setup_length);
    put_u8(out, m.settings.door_open ? 1 : 0);
    put_u8(out, m.settings.password_needed ? 1 : 0);
    put_u8(out, m.settings.teams_per_player);
    put_u8(out, m.settings.victories_required);
    put_u8(out, m.match_started ? 1 : 0);
    put_u8(out, m.series_in_progress ? 1 : 0);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::SetupPart& m) {
    wire::put_array(out, m.setup_digest);
    put_u16le(out, m.index);
    put_u16le(out, m.count);
    put_u16le(out, static_cast<std::uint16_t>(m.bytes.size()));
    base::put_bytes(out, m.bytes);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::TakeSlot& m) { put_u8(out, m.slot); }
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::LeaveSlot& m) { put_u8(out, m.slot); }
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::Confirm& m) {
    put_u32le(out, m.revision);
    wire::put_array(out, m.setup_digest);
    put_u8(out, m.confirmed ? 1 : 0);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::Chat& m) {
    put_u32le(out, m.sender);
    put_text8(out, m.line);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::StartOffer& m) {
    wire::put_array(out, m.session);
    put_u32le(out, m.revision);
}
// Nothing follows the tag, so the whole frame is its seven-byte head.
void write_lobby(std::vector<std::uint8_t>&, const LobbyMessage::Leave&) {}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::Challenge& m) {
    wire::put_array(out, m.nonce);
    put_u8(out, m.password_needed ? 1 : 0);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::TeamOffer& m) {
    put_u8(out, static_cast<std::uint8_t>(m.teams.size()));
    for (const auto& team : m.teams) base::put_bytes(out, team);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::ListGame& m) {
    put_u8(out, m.game ? 1 : 0);
    if (m.game) put_room_game(out, *m.game);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::RoomGames& m) {
    put_u8(out, static_cast<std::uint8_t>(m.games.size()));
    for (const RoomGame& game : m.games) put_room_game(out, game);
}
void write_lobby(std::vector<std::uint8_t>& out, const LobbyMessage::Peers& m) {
    put_u8(out, static_cast<std::uint8_t>(m.peers.size()));
    for (PeerId peer : m.peers) put_u32le(out, peer);
}

// --- reading ------------------------------------------------------------------

// A text of at most `maximum` bytes of UTF-8 without control characters.
std::string read_text8(wire::Reader& in, std::size_t maximum) {
    // The announced bytes are consumed before the length is held against the maximum, so a text
    // that is too long still leaves the reader at the next field. If the reader has stopped, the
    // result is empty and the bytes are not looked at.
    const std::size_t length = in.u8();
    const auto bytes = in.take(length);
    if (in.stopped()) return {};
    std::string text = wire::as_text(bytes);
    // The readers return plain values and no errors, so what bad() and stop() mark has to surface
    // through in.finish in decode. Until then a returned value may break the limits.
    if (!text_fits(text, maximum)) in.bad();
    return text;
}

RoomGame read_room_game(wire::Reader& in) {
    RoomGame game;
    game.owner = in.u32();
    if (game.owner == 0) in.bad();
    game.name = read_text8(in, kMaxLobbyName);
    game.address = read_text8(in, kMaxLobbyAddress);
    game.players = in.u8();
    game.capacity = in.u8();
    game.is_protected = in.flag();
    game.open = in.flag();
    return game;
}

LobbyMessage::Hello read_hello(wire::Reader& in) {
    LobbyMessage::Hello m;
    m.rules = in.u32();
    m.name = read_text8(in, kMaxLobbyName);
    m.nation = in.u8();
    const std::uint8_t proof = in.u8();
    // Above 1 it is unknown whether proof bytes follow, so the position of anything later is lost
    // and the reader is stopped.
    if (proof > 1) {
        in.stop();
    } else if (proof == 1) {
        m.proof = in.array<32>();
    }
    return m;
}

LobbyMessage::Refused read_refused(wire::Reader& in) {
    const std::uint8_t reason = in.u8();
    if (reason >= kRefusals) in.bad();
    // An unknown reason is replaced by 0 so that the cast cannot yield a Refusal outside the known
    // ones; the mark from bad() is what tells the two apart.
    return {static_cast<Refusal>(reason < kRefusals ? reason : 0)};
}

LobbyMessage::State read_state(wire::Reader& in) {
    LobbyMessage::State m;
    m.revision = in.u32();
    const std::size_t members = in.u8();
    if (members > kMaxLobbyMembers) in.bad();
    // Testing stopped() in each round keeps a large count in a short frame from running on after
    // the reader has given up.
    for (std::size_t i = 0; i < members && !in.stopped(); ++i) {
        Member member;
        member.peer = in.u32();
        if (member.peer == 0) in.bad();
        member.name = read_text8(in, kMaxLobbyName);
        member.nation = in.u8();
        member.confirmed = in.flag();
        // The loop does not count on bad() to end it: entries past the limit are read to stay in
        // step with the frame, then dropped, so the list never outgrows the limit.
        if (i < kMaxLobbyMembers) m.members.push_back(std::move(member));
    }
    const std::size_t slots = in.u8();
    if (slots > kMaxLobbySlots) in.bad();
    for (std::size_t i = 0; i < slots && !in.stopped(); ++i) {
        Slot slot;
        const std::uint8_t form = in.u8();
        // An unknown form hides whether a peer id follows, so the rest cannot be located. The
        // reads after the loop still run, on a stopped reader.
        if (form > 2) {
            in.stop();
            break;
        }
        slot.form = static_cast<Slot::Form>(form);
        if (slot.form == Slot::Form::Held) {
            slot.peer = in.u32();
            if (slot.peer == 0) in.bad();
        }
        if (i < kMaxLobbySlots) m.slots.push_back(slot);
    }
    m.setup_digest = in.array<32>();
    m.setup_length = in.u32();
    // Only the announced length is tested here; the setup's bytes travel in SetupPart messages,
    // which carry a setup digest too.
    if (m.setup_length > kMaxSetupBytes) in.bad();
    m.settings.door_open = in.flag();
    m.settings.password_needed = in.flag();
    m.settings.teams_per_player = in.u8();
    m.settings.victories_required = in.u8();
    if (!settings_valid(m.settings)) in.bad();
    m.match_started = in.flag();
    m.series_in_progress = in.flag();
    return m;
}

LobbyMessage::SetupPart read_setup_part(wire::Reader& in) {
    LobbyMessage::SetupPart m;
    m.setup_digest = in.array<32>();
    m.index = in.u16();
    m.count = in.u16();
    const std::size_t length = in.u16();
    if (m.count < 1 || m.count > kMaxSetupParts || m.index >= m.count || length > kMaxSetupPartBytes) in.bad();
    const auto bytes = in.take(length);
    // The copy has its own length test because the code goes on after bad(), so an oversized part
    // is consumed but not stored.
    if (length <= kMaxSetupPartBytes) m.bytes.assign(bytes.begin(), bytes.end());
    return m;
}

std::uint8_t read_slot_index(wire::Reader& in) {
    const std::uint8_t slot = in.u8();
    // A bad index is marked yet returned unchanged, so it must not be used as a slot before
    // in.finish has passed.
    if (slot > kMaxSlotIndex) in.bad();
    return slot;
}

LobbyMessage::Confirm read_lobby_confirm(wire::Reader& in) {
    LobbyMessage::Confirm m;
    m.revision = in.u32();
    m.setup_digest = in.array<32>();
    m.confirmed = in.flag();
    return m;
}

LobbyMessage::Chat read_chat(wire::Reader& in) {
    LobbyMessage::Chat m;
    m.sender = in.u32();
    if (m.sender == 0) in.bad();
    m.line = read_text8(in, kMaxLobbyLine);
    return m;
}

LobbyMessage::StartOffer read_start_offer(wire::Reader& in) {
    LobbyMessage::StartOffer m;
    m.session = in.array<16>();
    m.revision = in.u32();
    return m;
}

LobbyMessage::Challenge read_challenge(wire::Reader& in) {
    LobbyMessage::Challenge m;
    m.nonce = in.array<16>();
    m.password_needed = in.flag();
    return m;
}

LobbyMessage::TeamOffer read_team_offer(wire::Reader& in) {
    LobbyMessage::TeamOffer m;
    const std::size_t count = in.u8();
    if (count > kMaxOfferedTeams) in.bad();
    for (std::size_t i = 0; i < count && !in.stopped(); ++i) {
        const auto record = in.take(kTeamRecordBytes);
        // The stop is tested after take, so a record cut off by the end of the frame is not added
        // as a team.
        if (i < kMaxOfferedTeams && !in.stopped()) m.teams.emplace_back(record.begin(), record.end());
    }
    return m;
}

LobbyMessage::ListGame read_list_game(wire::Reader& in) {
    LobbyMessage::ListGame m;
    const std::uint8_t listed = in.u8();
    // As with the proof byte in read_hello, a value above 1 leaves it open whether an entry
    // follows, so reading ends.
    if (listed > 1) {
        in.stop();
    } else if (listed == 1) {
        m.game = read_room_game(in);
    }
    return m;
}

LobbyMessage::RoomGames read_room_games(wire::Reader& in) {
    LobbyMessage::RoomGames m;
    const std::size_t count = in.u8();
    if (count > kMaxRoomGames) in.bad();
    for (std::size_t i = 0; i < count && !in.stopped(); ++i) {
        RoomGame game = read_room_game(in);
        if (i < kMaxRoomGames) m.games.push_back(std::move(game));
    }
    return m;
}

LobbyMessage::Peers read_peers(wire::Reader& in) {
    LobbyMessage::Peers m;
    const std::size_t count = in.u8();
    if (count > kMaxLobbyPeers) in.bad();
    for (std::size_t i = 0; i < count && !in.stopped(); ++i) {
        const PeerId peer = in.u32();
        if (peer == 0) in.bad();
        if (i < kMaxLobbyPeers) m.peers.push_back(peer);
    }
    return m;
}

// The case numbers are the wire's tags and must agree with what tag() gives for the same message,
// since encode writes that value.
LobbyMessage::Value read_lobby(wire::Reader& in, std::uint8_t tag) {
    switch (tag) {
        case 1: return read_hello(in);
        case 2: return read_refused(in);
        case 3: return read_state(in);
        case 4: return read_setup_part(in);
        case 5: return LobbyMessage::TakeSlot{read_slot_index(in)};
        case 6: return LobbyMessage::LeaveSlot{read_slot_index(in)};
        case 7: return read_lobby_confirm(in);
        case 8: return read_chat(in);
        case 9: return read_start_offer(in);
        case 10: return LobbyMessage::Leave{};
        case 11: return read_challenge(in);
        case 12: return read_team_offer(in);
        case 13: return read_list_game(in);
        case 14: return read_room_games(in);
        case 15: return read_peers(in);
    }
    // Reached only with a tag outside 1 to 15, which decode refuses first; another caller would
    // have to make the same test.
    KX_UNREACHABLE("the tag was checked");
}

}  // namespace lobby_wire

using namespace lobby_wire;

std::expected<std::vector<std::uint8_t>, Error> LobbyMessage::encode() const {
    // This has to come before any writing: the writers narrow counts and lengths to one or two
    // bytes without testing them.
    KX_TRY(std::visit([](const auto& fields) { return check(fields); }, value));
    std::vector<std::uint8_t> out;
    out.reserve(64);
    base::put_bytes(out, kLobbyMagic);
    put_u16le(out, kProtocolVersion);
    put_u8(out, tag());
    std::visit([&](const auto& fields) { write_lobby(out, fields); }, value);
    // The checks limit fields one by one and not their sum, so the finished frame is measured,
    // head included.
    if (out.size() > wire::kMaxFrame) return std::unexpected(Error::of(Error::Kind::Bounds));
    return out;
}

std::expected<LobbyMessage, Error> LobbyMessage::decode(std::span<const std::uint8_t> frame) {
    if (frame.size() > wire::kMaxFrame) return std::unexpected(Error::of(Error::Kind::Bounds));
    // The length is tested anew before each part of the head is read. Five bytes with the right
    // magic are Truncated, while five with another magic are refused as Version.
    if (frame.size() < 4) return std::unexpected(Error::of(Error::Kind::Truncated));
    if (!std::equal(kLobbyMagic.begin(), kLobbyMagic.end(), frame.begin())) {
        return std::unexpected(Error::of(Error::Kind::Version));
    }
    if (frame.size() < 6) return std::unexpected(Error::of(Error::Kind::Truncated));
    if (base::load_u16le(frame.data() + 4) != kProtocolVersion) return std::unexpected(Error::of(Error::Kind::Version));
    // Six bytes hold the magic and the version but no tag, so reading frame[6] would pass the end.
    if (frame.size() == 6) return std::unexpected(Error::of(Error::Kind::Truncated));
    const std::uint8_t tag = frame[6];
    if (tag == 0 || tag > kLobbyTags) return std::unexpected(Error::of(Error::Kind::Bounds));
    wire::Reader in(frame, 7);
    LobbyMessage message{read_lobby(in, tag)};
    KX_TRY(in.finish(true));
    return message;
}

Digest password_proof(const Nonce& nonce, std::span<const std::uint8_t> password) {
    base::Sha256 hasher;
    // Label, nonce and password are fed in this order without separators, and the other end must
    // do the same. With the password last, its varying length cannot move the other two.
    hasher.update(kPasswordProofLabel);
    hasher.update(nonce);
    hasher.update(password);
    return hasher.finish();
}

bool proof_equal(const Digest& a, const Digest& b) {
    std::uint8_t difference = 0;
    // Each unequal pair leaves a bit that later pairs cannot clear: 0x12 against 0x13 gives 1.
    // There is no early exit, so the number of rounds does not tell where the first difference
    // lies.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    // Read through a volatile so the loop is not cut short.
    volatile std::uint8_t settled = difference;
    return settled == 0;
}

}  // namespace kx::net
