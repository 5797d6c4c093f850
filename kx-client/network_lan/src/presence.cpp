// LAN presence: the "KXLP" datagram, announcing and listening.
#include "kx/client/network_lan/presence.hpp"

#include <algorithm>
#include <cstring>

#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"

namespace kx::client::network_lan {

namespace presence_detail {

// The name without white space at either end.
std::string_view trimmed(std::string_view name) {
    // The first pass moves start past leading white space, one whole character at a time: next
    // runs ahead, and start follows only if the character was white. "  Anna  " gives start 2.
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t next = start;
        if (!base::is_unicode_white_space(base::utf8_next(name, next))) break;
        start = next;
    }
    // The second pass sets end behind each character that is not white, so inner spaces stay and
    // trailing ones drop: "  Anna  " gives end 6, hence four bytes from 2. A name of white space
    // alone leaves end at start and yields an empty view.
    std::size_t end = start;
    std::size_t pos = start;
    while (pos < name.size()) {
        const char32_t c = base::utf8_next(name, pos);
        if (!base::is_unicode_white_space(c)) end = pos;
    }
    return name.substr(start, end - start);
}

// Judges the trimmed text, so outer white space never counts towards the limit, which is in bytes
// and not characters. Callers check utf8_valid first, because the walk decodes character by
// character.
bool valid_name(std::string_view name) {
    const std::string_view text = trimmed(name);
    if (text.empty() || text.size() > kMaxLanName) return false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (lan_detail::control_character(base::utf8_next(text, pos))) return false;
    }
    return true;
}

}  // namespace presence_detail

std::optional<std::vector<std::uint8_t>> encode_presence(const Token& player_token, std::string_view name) {
    if (!base::utf8_valid(name) || !presence_detail::valid_name(name)) return std::nullopt;
    const std::string_view text = presence_detail::trimmed(name);
    // Layout: magic at 0, version at 4, the token at 5 to 20, the name's length at 21, the name
    // from 22.
    std::vector<std::uint8_t> bytes(kPresenceFixedBytes);
    std::memcpy(bytes.data(), kPresenceMagic.data(), 4);
    bytes[4] = kLanVersion;
    std::memcpy(bytes.data() + 5, player_token.data(), 16);
    // The cast loses nothing: valid_name has already held the text to kMaxLanName bytes.
    bytes[21] = static_cast<std::uint8_t>(text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

std::optional<PresenceDatagram> decode_presence(std::span<const std::uint8_t> datagram) {
    // The size test must come first: it guards the fixed reads and keeps the subtraction from
    // wrapping. The length byte has to match exactly, so "Bob" needs 25 bytes in all and a 3 at
    // 21.
    if (datagram.size() < kPresenceFixedBytes || std::memcmp(datagram.data(), kPresenceMagic.data(), 4) != 0 ||
        datagram[4] != kLanVersion || datagram[21] != datagram.size() - kPresenceFixedBytes) {
        return std::nullopt;
    }
    const std::string_view name(reinterpret_cast<const char*>(datagram.data()) + kPresenceFixedBytes,
                                datagram.size() - kPresenceFixedBytes);
    if (!base::utf8_valid(name) || !presence_detail::valid_name(name)) return std::nullopt;
    PresenceDatagram decoded;
    std::copy_n(datagram.begin() + 5, 16, decoded.player_token.begin());
    // The name is kept as received, outer white space included, although it was judged trimmed.
    decoded.name = std::string(name);
    return decoded;
}

// Each bind draws a new token, by which poll later tells its own datagrams from those of others.
std::expected<LanPresence, std::string> LanPresence::bind(const SocketAddress& local) {
    auto socket = lan_detail::open_socket(local, true);
    if (!socket) return std::unexpected(std::move(socket.error()));
    return LanPresence(std::move(*socket), random_token());
}

std::expected<void, std::string> LanPresence::announce(std::string_view name, std::span<const SocketAddress> targets,
                                                       LanClock::time_point now) {
    // Set before anything can fail, so an invalid name or a failed send still moves the time of
    // the last announcement.
    last_announcement_ = now;
    const auto datagram = encode_presence(token_, name);
    if (!datagram) return {};
    return lan_detail::send_to_all(socket_, targets, *datagram);
}

std::vector<PresenceChange> LanPresence::poll(LanClock::time_point now) {
    std::vector<PresenceChange> changes;
    std::array<std::uint8_t, kMaxLanDatagram> buffer{};
    // At most 128 receives a call, so steady traffic cannot hold the caller here. A failed receive
    // uses up one turn and the loop goes on.
    for (std::size_t taken = 0; taken < 128; ++taken) {
        lan_detail::Received received;
        const auto status = lan_detail::receive(socket_, buffer, received);
        if (status == lan_detail::ReceiveStatus::Empty) break;
        if (status == lan_detail::ReceiveStatus::Failed) continue;
        auto datagram = decode_presence(std::span(buffer).first(received.length));
        if (!datagram || datagram->player_token == token_) continue;
        // Players are matched by token, not by name, so a rename updates the entry and reports no
        // change.
        const auto seen = std::find_if(players_.begin(), players_.end(), [&](const SeenPlayer& player) {
            return player.token == datagram->player_token;
        });
        if (seen != players_.end()) {
            seen->name = std::move(datagram->name);
            seen->last_seen = now;
        } else if (players_.size() < kMaxPresencePlayers) {
            // Joined copies the name before the next line moves it away. With the list full, a
            // newcomer is passed over without a report, while known players are still refreshed
            // above.
            changes.push_back({PresenceChange::Joined{datagram->name}});
            players_.push_back({std::move(datagram->name), datagram->player_token, now});
        }
    }
    // Runs after the receiving loop, so a player heard in this very call is not dropped, and
    // departures follow arrivals in the result.
    std::erase_if(players_, [&](const SeenPlayer& player) {
        // The first test keeps players when now lies before last_seen. Silence is cut to whole
        // seconds before the comparison, so 5.9 seconds counts as 5.
        const bool gone = now > player.last_seen &&
                          std::chrono::duration_cast<std::chrono::seconds>(now - player.last_seen) > kLanSilence;
        if (gone) changes.push_back({PresenceChange::Left{player.name}});
        return gone;
    });
    return changes;
}

}  // namespace kx::client::network_lan
