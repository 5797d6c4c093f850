// The typed-line grammar of chat, the rules of its two records, the host's
// routing, and the original game's language filter.
#include "kx/net/chat.hpp"

#include <algorithm>
#include <cstring>

#include "kx/base/ascii.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"

#include "wire.hpp"

namespace kx::net {

namespace chat_detail {

// Turns a typed line into a chat request or an exclusion edit, checks requests and deliveries,
// fans a request out to the other machines, and masks listed words in a line. Parsing ends in the
// same request check that routing runs again, so routing relies on that check and not on where the
// request came from. Routing then builds one delivery for each machine that should receive
// something. The language filter stands apart: it is parsed once from a file's bytes and
// afterwards only read while it rewrites lines.
constexpr bool chat_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_end(std::string_view text) {
    while (!text.empty() && chat_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && chat_space(text.front())) text.remove_prefix(1);
    return text;
}

// A chat line's text: at most 240 bytes of UTF-8 without control characters.
bool chat_text_clean(std::string_view text) { return text.size() <= kMaxChatText && wire::clean_text(text); }

// The trimming here only tests that something other than white space remains. The text itself is
// kept as given, so surrounding spaces still count towards the 240 bytes.
bool chat_text_valid(std::string_view text) { return chat_text_clean(text) && !trim_start(trim_end(text)).empty(); }

// Peer number 0 stands for no machine, so an optional that holds 0 is refused just like an empty
// one.
bool real_peer(const std::optional<PeerId>& peer) { return peer.has_value() && *peer != 0; }

std::expected<void, Error> chat_bounds() { return wire::refuse(Error::Kind::Bounds); }

bool among(std::span<const PeerId> machines, PeerId peer) {
    return std::find(machines.begin(), machines.end(), peer) != machines.end();
}

// The first match in list order wins when two names differ only in ASCII case. The result points
// into the caller's span and lives no longer than that does; null means no such name.
const ChatMachine* find_machine(std::span<const ChatMachine> machines, std::string_view name) {
    for (const ChatMachine& machine : machines) {
        if (base::equal_ignoring_ascii_case(machine.name, name)) return &machine;
    }
    return nullptr;
}

// Splits at the first space: the word before it and what follows it.
std::pair<std::string_view, std::string_view> first_word(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return {text, {}};
    // Only one space is consumed: "bob  hi" gives "bob" and " hi". Callers trim the remainder
    // themselves.
    return {text.substr(0, space), text.substr(space + 1)};
}

std::expected<ChatInput, ParseError> build_request(ChatKind kind, std::string_view text, std::optional<PeerId> target,
                                                   std::span<const PeerId> excluded) {
    // Emptiness is tested first, so a blank message is reported as missing and not as invalid.
    if (trim_start(trim_end(text)).empty()) return std::unexpected(ParseError{ParseError::Kind::NoMessage, {}});
    if (!chat_text_clean(text)) return std::unexpected(ParseError{ParseError::Kind::Invalid, {}});
    ChatRequest request{kind, target, {}, std::string(text)};
    // A whisper drops the excluded set, because validation refuses a whisper that carries one.
    if (kind != ChatKind::Whisper) {
        request.excluded.assign(excluded.begin(), excluded.end());
        // Validation wants strictly ascending numbers, and removing duplicates needs equal ones
        // side by side, so sorting comes first: 5, 2, 5 becomes 2, 5.
        std::sort(request.excluded.begin(), request.excluded.end());
        request.excluded.erase(std::unique(request.excluded.begin(), request.excluded.end()), request.excluded.end());
    }
    // An excluded set the record cannot carry (a machine 0, more than
    // eight) cannot be sent either.
    if (!request.validate()) return std::unexpected(ParseError{ParseError::Kind::Invalid, {}});
    return request;
}

std::expected<ChatInput, ParseError> parse_edit(ChatEdit::Kind kind, std::string_view argument,
                                                std::span<const ChatMachine> machines) {
    // No argument is a valid edit that names no machine, not an error. Otherwise the whole
    // argument is the name, so a name with spaces can be found here, while a whisper's name ends
    // at the first space.
    if (argument.empty()) return ChatEdit{kind, std::nullopt};
    const ChatMachine* machine = find_machine(machines, argument);
    if (machine == nullptr) return std::unexpected(ParseError{ParseError::Kind::UnknownMachine, std::string(argument)});
    return ChatEdit{kind, machine->peer};
}

// The name is looked up before the message is examined, so an unknown name without a message
// reports the unknown machine. The name is empty only if nothing followed the command, since the
// caller has already trimmed leading white space.
std::expected<ChatInput, ParseError> parse_whisper(std::string_view argument, std::span<const ChatMachine> machines) {
    const auto [name, rest] = first_word(argument);
    if (name.empty()) return std::unexpected(ParseError{ParseError::Kind::NoMachine, {}});
    const ChatMachine* machine = find_machine(machines, name);
    if (machine == nullptr) return std::unexpected(ParseError{ParseError::Kind::UnknownMachine, std::string(name)});
    return build_request(ChatKind::Whisper, trim_start(rest), machine->peer, {});
}

// The filter's search form of one character: look-alikes read as the
// letters they resemble, letters in lower case, anything beyond ASCII as 0.
std::uint8_t search_byte(char32_t c) {
    // This test must precede the narrowing to char below. Giving 0 instead of dropping the
    // character keeps one search byte per character, which lets the filter use the same index in
    // both arrays.
    if (c > 127) return 0;
    switch (c) {
        case '0': return 'o';
        case '1': return 'l';
        case '3': return 'b';
        case '4': return 'a';
        case '5': return 's';
        case '6': return 'b';
        case '7': return 't';
        case '8': return 'b';
        case '9': return 'g';
        case '@': return 'a';
        case '$': return 's';
        case '<': return 'c';
        case '!':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
        case '|': return 'l';
        default: return static_cast<std::uint8_t>(base::ascii_lower(static_cast<char>(c)));
    }
}

// A replacement byte as the character shown: printable ASCII stands, any
// other byte (a control or a byte beyond ASCII) shows as an asterisk.
char32_t replacement_character(char byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    return b > 32 && b < 127 ? char32_t{b} : char32_t{'*'};
}

// Splits a decoded line into word, mode and replacement, with runs of spaces counting as one
// separator. "Darn f drat" gives the word "darn", matched as a whole word and replaced by "drat";
// mode "p" also matches inside longer words. A blank line is no error: it sets the flag and
// returns a placeholder entry that the caller must not store.
std::expected<FilterEntry, Error> parse_filter_line(std::string_view line, bool& empty) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        // At the last field the search finds no space and returns npos, which the minimum cuts
        // back to the line's end.
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (fields.size() == 3) return std::unexpected(Error::of(Error::Kind::Bounds));
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    empty = fields.empty();
    if (empty) return FilterEntry{};
    if (fields.size() != 3 || fields[0].size() > kMaxFilterWord || fields[2].size() > kMaxFilterWord) {
        return std::unexpected(Error::of(Error::Kind::Bounds));
    }
    if (fields[1] != "f" && fields[1] != "p") return std::unexpected(Error::of(Error::Kind::Bounds));
    return FilterEntry{base::ascii_lower(fields[0]), fields[1] == "f", std::string(fields[2])};
}

}  // namespace chat_detail

using namespace chat_detail;

std::expected<void, Error> ChatRequest::validate() const {
    // An enum can hold a number outside its named values, so the kind is checked by number before
    // it is relied on.
    if (static_cast<std::uint8_t>(kind) > static_cast<std::uint8_t>(ChatKind::Whisper)) return chat_bounds();
    if (kind == ChatKind::Whisper) {
        if (!real_peer(target) || !excluded.empty()) return chat_bounds();
    } else if (target.has_value()) {
        return chat_bounds();
    }
    if (excluded.size() > kMaxChatExcluded) return chat_bounds();
    if (std::find(excluded.begin(), excluded.end(), PeerId{0}) != excluded.end()) return chat_bounds();
    // Finds a neighbour pair whose left number is not below its right one, so both 5, 5 and 5, 2
    // are refused while 2, 5 passes. Routing's binary search depends on this order.
    if (std::adjacent_find(excluded.begin(), excluded.end(), std::greater_equal<PeerId>()) != excluded.end()) {
        return chat_bounds();
    }
    if (!chat_text_valid(text)) return chat_bounds();
    return {};
}

// The kind decides which of sender and recipient must be present and which must be absent, so an
// anonymous record that still names its sender is refused.
std::expected<void, Error> ChatDelivery::validate() const {
    switch (kind) {
        case ChatKind::Say:
        case ChatKind::Emote:
            if (!real_peer(sender) || recipient.has_value()) return chat_bounds();
            break;
        case ChatKind::Anonymous:
            if (sender.has_value() || recipient.has_value()) return chat_bounds();
            break;
        case ChatKind::Whisper:
            if (!real_peer(sender) || !real_peer(recipient)) return chat_bounds();
            break;
        case ChatKind::Silent:
            if (sender.has_value() || recipient.has_value() || !text.empty()) return chat_bounds();
            // Returns early because a silent record has empty text, which the shared check below
            // would refuse.
            return {};
        default: return chat_bounds();
    }
    if (!chat_text_valid(text)) return chat_bounds();
    return {};
}

std::string ParseError::to_string() const {
    switch (kind) {
        case Kind::UnknownCommand: return "unknown command";
        case Kind::UnknownMachine: return "unknown machine '" + name + "'";
        case Kind::NoMessage: return "no message specified";
        case Kind::NoMachine: return "no machine specified";
        case Kind::Invalid: return "the message is too long or contains invalid characters";
    }
    KX_UNREACHABLE("a parse error is one of its variants");
}

std::string ParseError::debug_form() const {
    switch (kind) {
        case Kind::UnknownCommand: return "UnknownCommand";
        case Kind::UnknownMachine: return base::debug_tuple("UnknownMachine", base::debug_quoted(name));
        case Kind::NoMessage: return "NoMessage";
        case Kind::NoMachine: return "NoMachine";
        case Kind::Invalid: return "Invalid";
    }
    KX_UNREACHABLE("a parse error is one of its variants");
}

std::expected<ChatInput, ParseError> parse_input(std::string_view line, std::span<const ChatMachine> machines,
                                                 std::span<const PeerId> excluded) {
    line = trim_end(line);
    // Only the end was trimmed, so a line with a space before its slash is said as plain text. An
    // empty line also goes this way and comes back as a missing message.
    if (line.empty() || line.front() != '/') return build_request(ChatKind::Say, line, std::nullopt, excluded);
    const auto [word, rest] = first_word(line.substr(1));
    // Commands ignore ASCII case: "/ME waves" becomes an emote with the text "waves".
    const std::string command = base::ascii_lower(word);
    const std::string_view argument = trim_start(rest);
    if (command == "me") return build_request(ChatKind::Emote, argument, std::nullopt, excluded);
    if (command == "anon") return build_request(ChatKind::Anonymous, argument, std::nullopt, excluded);
    if (command == "msg") return parse_whisper(argument, machines);
    if (command == "ex") return parse_edit(ChatEdit::Kind::Exclude, argument, machines);
    if (command == "inc") return parse_edit(ChatEdit::Kind::Include, argument, machines);
    return std::unexpected(ParseError{ParseError::Kind::UnknownCommand, {}});
}

// Produces deliveries in the order of the machine list and none for the sender. The request is
// validated before its target is dereferenced or its excluded set searched; a sender outside the
// list is refused.
std::expected<std::vector<RoutedChat>, Error> route(PeerId sender, const ChatRequest& request,
                                                    std::span<const PeerId> machines) {
    KX_TRY(request.validate());
    if (!among(machines, sender)) return std::unexpected(Error::of(Error::Kind::UnauthenticatedPeer));
    std::vector<RoutedChat> out;
    if (request.kind == ChatKind::Whisper) {
        const PeerId target = *request.target;
        if (target == sender || !among(machines, target)) {
            return std::unexpected(Error::of(Error::Kind::UnauthenticatedPeer));
        }
        for (PeerId machine : machines) {
            if (machine == sender) continue;
            if (machine == target) {
                out.push_back({machine, {ChatKind::Whisper, sender, target, request.text}});
            } else {
                // Machines that are neither end of the whisper still get a record, but one without
                // sender, recipient or text. With machines 1, 2 and 3, a whisper from 1 to 2 sends
                // the text to 2 and a silent record to 3.
                out.push_back({machine, {ChatKind::Silent, std::nullopt, std::nullopt, {}}});
            }
        }
        return out;
    }
    // An anonymous message leaves the sender out of the record itself, so receivers are not told
    // who wrote it. The real number is still used below to skip the sender's own machine.
    const std::optional<PeerId> shown = request.kind == ChatKind::Anonymous ? std::nullopt : std::optional(sender);
    for (PeerId machine : machines) {
        if (machine == sender || std::binary_search(request.excluded.begin(), request.excluded.end(), machine)) {
            continue;
        }
        out.push_back({machine, {request.kind, shown, std::nullopt, request.text}});
    }
    return out;
}

std::expected<LanguageFilter, Error> LanguageFilter::parse(std::span<const std::uint8_t> file) {
    if (file.size() > kMaxFilterFile) return std::unexpected(Error::of(Error::Kind::Bounds));
    LanguageFilter filter;
    std::string line;
    const auto finish_line = [&]() -> std::expected<void, Error> {
        bool empty = false;
        auto entry = parse_filter_line(line, empty);
        line.clear();
        if (!entry) return std::unexpected(entry.error());
        if (empty) return {};
        // Blank lines have returned by now, so only real entries count towards the limit.
        if (filter.entries_.size() == kMaxFilterEntries) return std::unexpected(Error::of(Error::Kind::Bounds));
        filter.entries_.push_back(std::move(*entry));
        return {};
    };
    for (const std::uint8_t byte : file) {
        if (byte == '\n') {
            KX_TRY(finish_line());
        } else if (byte != '\r') {
            // Printable bytes are stored 17 above the character they mean.
            line.push_back(static_cast<char>(byte >= 33 ? byte - 17 : byte));
        }
    }
    // Finishes a last line that has no newline after it. If the file did end in one, the buffer is
    // empty and counts as a blank line.
    KX_TRY(finish_line());
    return filter;
}

// Matching runs on the folded search bytes while replacing happens in the characters, so text that
// is not matched keeps its case and accents. Entries apply in list order, each to the result of
// those before it, and both arrays keep their length throughout.
std::string LanguageFilter::apply(std::string_view line) const {
    std::vector<char32_t> characters;
    characters.reserve(line.size());
    for (std::size_t pos = 0; pos < line.size();) characters.push_back(base::utf8_next(line, pos));
    std::vector<std::uint8_t> search(characters.size());
    std::transform(characters.begin(), characters.end(), search.begin(), search_byte);

    const std::size_t length = characters.size();
    for (const FilterEntry& entry : entries_) {
        const std::size_t n = entry.word.size();
        // An empty word has no first byte to look for, and a longer word than the line would make
        // the unsigned length below wrap.
        if (n == 0 || n > length) continue;
        const auto* word = reinterpret_cast<const std::uint8_t*>(entry.word.data());
        for (std::size_t i = 0; i + n <= length;) {
            // Only where the first byte matches can the word start.
            const void* first = std::memchr(search.data() + i, word[0], length - n + 1 - i);
            // The scan covers only positions where the whole word still fits: with 10 characters,
            // a word of 4 and i at 3, it looks at positions 3 to 6. Null therefore means this
            // entry has no further match.
            if (first == nullptr) break;
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - search.data());
            if (!std::equal(word, word + n, search.begin() + static_cast<std::ptrdiff_t>(i))) {
                // Moves on by one character and not by the word's length, because a real match may
                // overlap this failed one.
                ++i;
                continue;
            }
            if (!entry.whole_word) {
                std::fill_n(characters.begin() + static_cast<std::ptrdiff_t>(i), n, U'*');
                // The search bytes are masked too, so later entries no longer see the letters that
                // were hidden.
                std::fill_n(search.begin() + static_cast<std::ptrdiff_t>(i), n, std::uint8_t{'*'});
                i += n;
                continue;
            }
            // Only a space or the line's edge bounds a whole word, so "darn" followed by a comma
            // is left alone.
            const bool starts = i == 0 || characters[i - 1] == U' ';
            const bool ends = i + n == length || characters[i + n] == U' ';
            if (!starts || !ends) {
                ++i;
                continue;
            }
            for (std::size_t k = 0; k < n; ++k) {
                // The replacement is cut or padded to the matched length: for a word of 4, "heck!"
                // shows as "heck" and "no" as "no" with two spaces after it. This keeps the
                // indices of both arrays in step.
                const char32_t c = k < entry.replacement.size() ? replacement_character(entry.replacement[k]) : U' ';
                characters[i + k] = c;
                search[i + k] = search_byte(c);
            }
            i += n;
        }
    }
    std::string out;
    out.reserve(line.size());
    for (const char32_t c : characters) base::utf8_append(out, c);
    return out;
}

}  // namespace kx::net
