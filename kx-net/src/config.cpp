// The session configuration's rules, its one encoding and its fingerprint.
#include "kx/net/config.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"

#include "wire.hpp"

namespace kx::net {

namespace config_detail {

// A computer seat's skill runs from 1 to this value; 0 is refused.
constexpr std::uint8_t kMaxSkill = 100;

std::expected<void, Error> invalid_config() { return wire::refuse(Error::Kind::InvalidConfig); }

// Looks for a neighbouring pair whose keys do not rise; finding none proves the whole order. Equal
// keys count as a break, so 3, 5, 5 fails at its second pair and duplicates are ruled out. Empty
// lists pass, so validate() tests for those separately.
template <class T, class Key>
bool strictly_ascending(const std::vector<T>& items, Key key) {
    return std::adjacent_find(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) >= key(b); }) ==
           items.end();
}

bool seat_valid(const Controller& seat, const std::vector<PeerId>& peers) {
    if (seat.form == Controller::Form::Computer) return seat.skill >= 1 && seat.skill <= kMaxSkill;
    if (seat.form != Controller::Form::Peer) return false;
    // The search needs peers in ascending order, which validate() has made sure of before it looks
    // at the seats.
    return std::binary_search(peers.begin(), peers.end(), seat.peer);
}

}  // namespace config_detail

using namespace config_detail;

std::string peer_debug_form(PeerId peer) { return "PeerId(" + std::to_string(peer) + ")"; }

AssetIdentity AssetIdentity::from_bytes(std::uint16_t kind, std::span<const std::uint8_t> bytes) {
    return {kind, bytes.size(), base::Sha256::digest(bytes)};
}

std::expected<void, Error> SessionConfig::validate() const {
    // The protocol version comes first and has its own error, so a configuration of another
    // version is reported as Version even when it breaks other rules too.
    if (rules.protocol_version != kProtocolVersion) return wire::refuse(Error::Kind::Version);
    if (wire::all_zero(session) || revision == 0 || host == 0) return invalid_config();
    if (rules.rules_version == 0 || rules.snapshot_version == 0 || rules.ai_policy_version == 0) {
        return invalid_config();
    }
    if (tick_rate != kTickRate || input_delay > kMaxInputDelay) return invalid_config();
    if (victories_required < 1 || victories_required > 9) return invalid_config();
    if (peers.empty() || peers.size() > kMaxPeers) return invalid_config();
    if (seats.size() < kMinSeats || seats.size() > kMaxSeats) return invalid_config();
    if (assets.empty() || assets.size() > kMaxAssets) return invalid_config();
    if (std::find(peers.begin(), peers.end(), PeerId{0}) != peers.end()) return invalid_config();
    // The order must be settled before the host and the seats are looked up by binary search. It
    // also leaves one way to list a given set of peers, so the fingerprint cannot differ by their
    // order.
    if (!strictly_ascending(peers, [](PeerId p) { return p; })) return invalid_config();
    if (!std::binary_search(peers.begin(), peers.end(), host)) return invalid_config();
    // Only the kind is compared, so there is at most one asset of each kind, whatever its length
    // or digest.
    if (!strictly_ascending(assets, [](const AssetIdentity& a) { return a.kind; })) return invalid_config();
    for (const Controller& seat : seats) {
        if (!seat_valid(seat, peers)) return invalid_config();
    }
    return {};
}

std::size_t SessionConfig::encoded_size() const {
    // The fields before the peer count take 16 + 33 + 32 + 32 = 113 bytes, and an asset takes 2 +
    // 8 + 32 = 42. Two peers, two peer seats, one computer seat and three assets give 113 + 1 + 8
    // + 1 + 1 + 126 + 5 + 5 + 2 = 262.
    std::size_t size = 113 + 1 + 4 * peers.size() + 1 + 1 + 42 * assets.size();
    for (const Controller& seat : seats) size += seat.form == Controller::Form::Peer ? 5 : 2;
    return size;
}

// Written into room made once, field by field in the table's order.
void SessionConfig::encode(std::vector<std::uint8_t>& out) const {
    using namespace base;
    // The writes below are not checked against the end of this room. A field added here must be
    // added to encoded_size() and decode() as well.
    std::uint8_t* p = wire::append(out, encoded_size());
    const auto put = [&p](auto bytes) { p = std::copy(bytes.begin(), bytes.end(), p); };
    put(session);
    store_u64le(p, revision);
    store_u32le(p + 8, host);
    store_u32le(p + 12, seed);
    store_u16le(p + 16, tick_rate);
    p[18] = input_delay;
    p[19] = 0;  // reserved
    p[20] = victories_required;
    store_u16le(p + 21, rules.protocol_version);
    store_u32le(p + 23, rules.rules_version);
    store_u32le(p + 27, rules.snapshot_version);
    store_u16le(p + 31, rules.ai_policy_version);
    // The numbers stored since the session take 8 + 4 + 4 + 2 + 1 + 1 + 1 + 2 + 4 + 4 + 2 = 33
    // bytes.
    p += 33;
    put(rules.rules_digest);
    put(initial_state);
    *p++ = static_cast<std::uint8_t>(peers.size());
    for (PeerId peer : peers) {
        store_u32le(p, peer);
        p += 4;
    }
    *p++ = static_cast<std::uint8_t>(seats.size());
    for (const Controller& seat : seats) {
        *p++ = static_cast<std::uint8_t>(seat.form);
        // encoded_size() splits seats the same way, with 5 bytes for a peer and 2 for any other
        // form; the two must stay in step.
        if (seat.form == Controller::Form::Peer) {
            store_u32le(p, seat.peer);
            p += 4;
        } else {
            *p++ = seat.skill;
        }
    }
    *p++ = static_cast<std::uint8_t>(assets.size());
    for (const AssetIdentity& asset : assets) {
        store_u16le(p, asset.kind);
        store_u64le(p + 2, asset.length);
        p += 10;
        put(asset.digest);
    }
}

std::expected<SessionConfig, Error> SessionConfig::decode(std::span<const std::uint8_t> bytes, std::size_t& position) {
    wire::Reader in(bytes, position);
    SessionConfig c;
    c.session = in.array<16>();
    c.revision = in.u64();
    c.host = in.u32();
    c.seed = in.u32();
    c.tick_rate = in.u16();
    c.input_delay = in.u8();
    if (in.u8() != 0) in.bad();  // reserved
    c.victories_required = in.u8();
    // validate() has this rule too, but a fault marked while reading comes out before validate()
    // runs, and so ahead of a version mismatch.
    if (c.victories_required < 1 || c.victories_required > 9) in.bad();
    c.rules.protocol_version = in.u16();
    c.rules.rules_version = in.u32();
    c.rules.snapshot_version = in.u32();
    c.rules.ai_policy_version = in.u16();
    c.rules.rules_digest = in.array<32>();
    c.initial_state = in.array<32>();

    // Counts above their maxima are faults; what they count is still walked
    // (so that a cut reads as Truncated) but not kept.
    const std::size_t peer_count = in.u8();
    if (peer_count > kMaxPeers) in.bad();
    for (std::size_t i = 0; i < peer_count && !in.stopped(); ++i) {
        const PeerId peer = in.u32();
        if (i < kMaxPeers) c.peers.push_back(peer);
    }
    const std::size_t seat_count = in.u8();
    if (seat_count > kMaxSeats) in.bad();
    for (std::size_t i = 0; i < seat_count && !in.stopped(); ++i) {
        const std::uint8_t form = in.u8();
        Controller seat;
        // 0 and 1 have to remain the numeric values of Peer and Computer, because encode() writes
        // the form by a cast.
        if (form == 0) {
            seat = Controller::of_peer(in.u32());
        } else if (form == 1) {
            seat = Controller::computer(in.u8());
        } else {
            // An unknown form does not tell whether four bytes or one follow, so the seats behind
            // it cannot be found.
            in.stop();
        }
        if (i < kMaxSeats) c.seats.push_back(seat);
    }
    const std::size_t asset_count = in.u8();
    if (asset_count > kMaxAssets) in.bad();
    for (std::size_t i = 0; i < asset_count && !in.stopped(); ++i) {
        AssetIdentity asset;
        asset.kind = in.u16();
        asset.length = in.u64();
        asset.digest = in.array<32>();
        if (i < kMaxAssets) c.assets.push_back(asset);
    }
    // Reading faults are settled first, so validate() sees only a configuration that was read
    // completely. Bytes behind it are left to the caller.
    if (auto read = in.finish(false); !read) return std::unexpected(read.error());
    KX_TRY(c.validate());
    // The caller's position moves only once both the reading and the rules have passed.
    position = in.position();
    return c;
}

// The digest covers exactly the bytes encode() produces, so a change to the layout changes the
// fingerprints. An invalid configuration gets an error instead of a fingerprint.
std::expected<Digest, Error> SessionConfig::fingerprint() const {
    KX_TRY(validate());
    std::vector<std::uint8_t> encoding;
    encoding.reserve(encoded_size());
    encode(encoding);
    return base::Sha256::digest(encoding);
}

std::expected<void, Error> SessionConfig::check_local(const RulesIdentity& local_rules,
                                                      std::span<const AssetIdentity> local_assets,
                                                      const Digest& local_initial_state) const {
    KX_TRY(validate());
    if (rules != local_rules) return wire::refuse(Error::Kind::RulesMismatch);
    // This form of equal also compares the lengths, and it goes pair by pair. The local assets
    // must therefore be in ascending order of kind like the validated list, or the same set would
    // count as a mismatch.
    if (!std::equal(assets.begin(), assets.end(), local_assets.begin(), local_assets.end())) {
        return wire::refuse(Error::Kind::AssetsMismatch);
    }
    if (initial_state != local_initial_state) return wire::refuse(Error::Kind::InitialStateMismatch);
    return {};
}

}  // namespace kx::net
