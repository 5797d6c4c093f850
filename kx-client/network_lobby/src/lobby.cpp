// The team limit, the lobby's send path and the cleaning of what members
// type.
#include "kx/client/network_lobby/lobby.hpp"

#include <algorithm>

#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"
#include "kx/client/network_chat/chat_box.hpp"

namespace kx::client::network_lobby {

// Holds the lobby's rules for slots, members and typed text, together with the one path by which a
// message is encoded and sent. The team limit edits the slot table in place, while the other
// helpers return a new value, with an empty optional for input they reject. Text cleaning works on
// whole UTF-8 characters and measures its limits in bytes, so a cut never splits a character.
void member_team_counts(std::vector<net::Slot>& slots, std::span<const Reservation> reservations, std::uint8_t limit) {
    std::vector<std::pair<net::PeerId, std::uint32_t>> counts;
    const auto count_of = [&](net::PeerId peer) -> std::uint32_t& {
        for (auto& [p, n] : counts) {
            if (p == peer) return n;
        }
        return counts.emplace_back(peer, 0).second;
    };
    // Entered reservations are counted before any slot, so they use up the limit first. With a
    // limit of 2, a peer with one entered reservation keeps the first of its other held slots
    // (count 2) and loses the second (count 3).
    for (const Reservation& r : reservations) {
        if (r.kind == Reservation::kEntered) ++count_of(r.peer);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const bool reserved = i < reservations.size() && reservations[i].kind == Reservation::kEntered;
        // A slot with an entered reservation was already counted above and is never cleared here,
        // even when its peer is over the limit.
        if (reserved || slots[i].form != net::Slot::Form::Held) continue;
        if (++count_of(slots[i].peer) > limit) slots[i] = net::Slot{};
    }
}

std::expected<void, network_transport::LobbyError> send(network_transport::SessionTransport& transport,
                                                        network_transport::Recipient target,
                                                        const net::LobbyMessage& message) {
    // A message that cannot be encoded returns its error before the transport is touched.
    auto bytes = message.encode();
    if (!bytes) return std::unexpected(network_transport::LobbyError::from(bytes.error()));
    if (auto sent = transport.send(target, false, *bytes); !sent) {
        return std::unexpected(network_transport::LobbyError::from(std::move(sent.error())));
    }
    return {};
}

namespace {

// The text without control characters, cut before the first character that
// would pass `limit` bytes (none: no cut).
std::string without_controls(std::string_view text, std::optional<std::size_t> limit) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf8_next(text, pos);
        if (network_chat::is_chat_control(c)) continue;
        const std::string_view one = text.substr(start, pos - start);
        // Stops at the first character that does not fit instead of skipping it, so a shorter one
        // further on cannot slip in and leave a gap. Control characters were skipped before this
        // and use none of the limit.
        if (limit && out.size() + one.size() > *limit) break;
        out.append(one);
    }
    return out;
}

// True for empty text as well, which is how clean_chat comes to reject an empty line.
bool only_white_space(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (!base::is_unicode_white_space(base::utf8_next(text, pos))) return false;
    }
    return true;
}

// The result is a view into the given text, which must outlive it.
std::string_view trimmed(std::string_view text) {
    // Walk forward to the first character that is not white space, and
    // remember where the last such character ends.
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (!base::is_unicode_white_space(base::utf8_next(text, pos))) {
            first = std::min(first, start);
            end = pos;
        }
    }
    // With no visible character, first stays at the size and end at 0, which gives the empty view.
    // For two spaces, "ab" and a space, first is 2 and end is 4.
    return first >= end ? std::string_view() : text.substr(first, end - first);
}

}  // namespace

std::optional<std::string> clean_chat(std::string_view text) {
    // The white space test sees the text after the cut, so it judges what would really be sent.
    // Spaces around the words are kept.
    std::string out = without_controls(text, kMaxCleanChat);
    if (only_white_space(out)) return std::nullopt;
    return out;
}

std::optional<std::string> clean_name(std::string_view text) {
    // Controls go first, so that one at the edge cannot shield the white space behind it from the
    // trim. The string is kept in a local because name is a view into it.
    const std::string bare = without_controls(text, std::nullopt);
    const std::string_view name = trimmed(bare);
    if (name.empty()) return std::nullopt;
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        base::utf8_next(name, pos);
        // pos is the end of the character just read, so a character that ends exactly at the limit
        // is still kept.
        if (pos > kMaxCleanName) break;
        out.append(name.substr(start, pos - start));
    }
    return out;
}

MemberSplit split_members(std::span<const net::PeerId> members, std::span<const net::Slot> slots) {
    MemberSplit split;
    for (const net::PeerId member : members) {
        // The host is a player even without a slot. For others the form is tested as well, since
        // the peer value counts only in a held slot. Both lists keep the order of the members.
        const bool seated = member == net::kHostPeer || std::ranges::any_of(slots, [&](const net::Slot& s) {
                                return s.form == net::Slot::Form::Held && s.peer == member;
                            });
        (seated ? split.players : split.spectators).push_back(member);
    }
    return split;
}

namespace rooms {

// A game that passes is returned unchanged: the name is trimmed only for the test. A full game
// passes, such as 8 players with a capacity of 8.
std::optional<net::RoomGame> checked(const net::RoomGame& game) {
    if (trimmed(game.name).empty()) return std::nullopt;
    const std::string_view address = game.address;
    if (address.size() < 7 || address.size() > 200) return std::nullopt;
    if (!address.starts_with("enet://") && !address.starts_with("noray://")) return std::nullopt;
    if (game.capacity > 8 || game.capacity < game.players) return std::nullopt;
    return game;
}

}  // namespace rooms
}  // namespace kx::client::network_lobby
