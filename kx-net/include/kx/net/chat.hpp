// Chat through the host: a typed line becomes a request (`parse_input`), the
// host routes it into one delivery per recipient (`route`), and a recipient
// masks the words of the original game's language filter (`LanguageFilter`)
// before showing it. The wire forms are session messages 9 and 10 (codec.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

inline constexpr std::size_t kMaxChatText = 240;
inline constexpr std::size_t kMaxChatExcluded = 8;

enum class ChatKind : std::uint8_t { Say, Emote, Anonymous, Whisper, Silent };
inline constexpr std::uint8_t kChatKinds = 5;

// What a machine asks the host to send.
struct ChatRequest {
    ChatKind kind = ChatKind::Say;  // Say to Whisper
    std::optional<PeerId> target;   // exactly for Whisper, never 0
    std::vector<PeerId> excluded;   // at most 8, strictly ascending, none 0; empty for Whisper
    std::string text;               // UTF-8, 1 to 240 bytes after trimming, no control characters

    [[nodiscard]] std::expected<void, Error> validate() const;
    friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
};

// What one recipient receives.
struct ChatDelivery {
    ChatKind kind = ChatKind::Say;
    std::optional<PeerId> sender;     // Say, Emote, Whisper
    std::optional<PeerId> recipient;  // Whisper
    std::string text;                 // as a request's; empty for Silent

    [[nodiscard]] std::expected<void, Error> validate() const;
    friend bool operator==(const ChatDelivery&, const ChatDelivery&) = default;
};

// A machine a chat line can name.
struct ChatMachine {
    PeerId peer = 0;
    std::string name;
};

// An edit of the chat box's own excluded set ("/ex", "/inc").
struct ChatEdit {
    enum class Kind : std::uint8_t { Exclude, Include };
    Kind kind = Kind::Exclude;
    std::optional<PeerId> machine;
    friend bool operator==(const ChatEdit&, const ChatEdit&) = default;
};

using ChatInput = std::variant<ChatRequest, ChatEdit>;

struct ParseError {
    enum class Kind : std::uint8_t { UnknownCommand, UnknownMachine, NoMessage, NoMachine, Invalid };
    Kind kind = Kind::UnknownCommand;
    std::string name;  // the typed machine name of UnknownMachine

    // "unknown machine 'bob'".
    std::string to_string() const;
    std::string debug_form() const;
    friend bool operator==(const ParseError&, const ParseError&) = default;
};

// A typed line: plain text, "/me", "/anon", "/msg NAME", "/ex", "/inc".
[[nodiscard]] std::expected<ChatInput, ParseError> parse_input(std::string_view line,
                                                               std::span<const ChatMachine> machines,
                                                               std::span<const PeerId> excluded);

struct RoutedChat {
    PeerId recipient = 0;
    ChatDelivery delivery;
    friend bool operator==(const RoutedChat&, const RoutedChat&) = default;
};

// The deliveries of one request, in machine order: every machine but the
// sender hears a whisper (the target) or its silent stand-in.
[[nodiscard]] std::expected<std::vector<RoutedChat>, Error> route(PeerId sender, const ChatRequest& request,
                                                                  std::span<const PeerId> machines);

struct FilterEntry {
    std::string word;         // 1 to 29 bytes, lower case
    bool whole_word = false;  // "f"; "p" matches anywhere
    std::string replacement;  // 0 to 29 bytes; whole-word entries only
    friend bool operator==(const FilterEntry&, const FilterEntry&) = default;
};

inline constexpr std::size_t kMaxFilterFile = 65536;
inline constexpr std::size_t kMaxFilterEntries = 1024;
inline constexpr std::size_t kMaxFilterWord = 29;

// The original game's language filter, read from the bytes of its file.
class LanguageFilter {
public:
    [[nodiscard]] static std::expected<LanguageFilter, Error> parse(std::span<const std::uint8_t> file);
    // The line with filtered words masked or replaced; never fails.
    std::string apply(std::string_view line) const;
    const std::vector<FilterEntry>& entries() const { return entries_; }

private:
    std::vector<FilterEntry> entries_;
};

}  // namespace kx::net

template <>
inline constexpr bool kx::base::enable_display<kx::net::ParseError> = true;
