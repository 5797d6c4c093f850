// The chat of one game lobby, chat room or network match as this machine
// keeps it: the machines one can talk to, those one's own lines skip, the
// last 64 lines shown and the original game's language filter. A typed line
// becomes a request for the host and shows at once; each delivery the host
// sends shows as it arrives. Beside it: a player's chat name, the filter
// read from the game data, the chat draft's admission and the chat editor's
// key sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/net/chat.hpp"
#include "kx/net/config.hpp"

namespace kx::assets {
class AssetSource;
}

namespace kx::client::network_chat {

inline constexpr std::size_t kMaxChatLines = 64;
inline constexpr std::size_t kMaxDraftCharacters = 70;
inline constexpr std::string_view kFilterPath = "Data/Filter.FTR";
inline constexpr std::string_view kEditDoneText = "*** OK ***";
inline constexpr std::string_view kSilentText = "*Whisper*";

// Below U+0020, or U+007F to U+009F.
constexpr bool is_chat_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

struct ChatLine {
    std::string text;     // as the chat panel shows it
    std::string classic;  // as the original-look pages show it
    bool local = false;   // typed here, or a local notice
    net::ChatKind kind = net::ChatKind::Say;
    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

class ChatBox {
public:
    // The session's machines in session order, this machine among them.
    void set_machines(std::vector<net::ChatMachine> machines) { machines_ = std::move(machines); }
    const std::vector<net::ChatMachine>& all_machines() const { return machines_; }
    void set_own_peer(std::optional<net::PeerId> peer) { own_peer_ = peer; }
    std::optional<net::PeerId> own_peer() const { return own_peer_; }
    void set_filter(std::optional<net::LanguageFilter> filter) { filter_ = std::move(filter); }
    const std::optional<net::LanguageFilter>& filter() const { return filter_; }
    bool filter_enabled = true;

    // The machines but this one (all of them while it is unknown); the
    // function-key numbers count in this list from 1.
    std::vector<net::ChatMachine> machines() const;
    const std::vector<net::PeerId>& excluded() const { return excluded_; }
    // Replaces the private-recipient set; kept strictly ascending.
    void set_excluded(std::vector<net::PeerId> peers);
    const std::deque<ChatLine>& lines() const { return lines_; }
    std::uint64_t serial() const { return serial_; }

    // A typed line: the request to send (shown here at once), no request
    // after an edit of the excluded machines, or the parse error (shown as a
    // local line too).
    [[nodiscard]] std::expected<std::optional<net::ChatRequest>, net::ParseError> compose(std::string_view line);
    // A delivery the codec already checked, filtered when the filter is on.
    void receive(const net::ChatDelivery& delivery);
    // A local notice.
    void notice(std::string text);

    // "F1: NAME" and so on, one per other machine.
    std::vector<std::string> shortcut_labels() const;
    // 0: the machine no longer skipped, 1: now skipped, 2: no such machine.
    std::uint8_t toggle_shortcut(std::size_t number);
    // "/msg NAME " for a whisper to machine `number`.
    std::optional<std::string> shortcut(std::size_t number) const;

private:
    std::string name_of(net::PeerId peer) const;
    void append(ChatLine line);

    std::vector<net::ChatMachine> machines_;
    std::vector<net::PeerId> excluded_;  // strictly ascending
    std::deque<ChatLine> lines_;
    std::optional<net::LanguageFilter> filter_;
    std::optional<net::PeerId> own_peer_;
    std::uint64_t serial_ = 0;
};

// A player's name without any white space: the name "/msg" expects.
std::string machine_name(std::string_view player_name);
// "Data/Filter.FTR" of the game data; none when it is missing, unreadable or
// malformed (chat then stays unfiltered).
std::optional<net::LanguageFilter> load_filter(const assets::AssetSource& source);
// Not a control character, and Windows-1252 has a byte for it.
bool chat_draft_char_admitted(char32_t c);
// The admitted characters of a draft, the first 70 of them.
std::string admit_chat_draft(std::string_view draft);
// The chat editor's key sound for one frame's editor events: 0 or 1, or 2
// for none. `first` and `second` are the two flags the chat panel passes.
std::uint8_t chat_editor_cue(std::span<const std::uint8_t> events, bool first, bool second);

}  // namespace kx::client::network_chat
