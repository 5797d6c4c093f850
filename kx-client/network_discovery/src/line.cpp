// Encoding and parsing lobby-service lines, and the error's texts.
#include "kx/client/network_discovery/line.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "kx/base/debug_text.hpp"

namespace kx::client::network_discovery {

namespace line_detail {

constexpr std::string_view kNameForbidden = "\n\r !.=?|";

char mark_of(LineKind kind) {
    switch (kind) {
        case LineKind::Request: return '?';
        case LineKind::Success: return '.';
        case LineKind::Error: return '!';
        case LineKind::Stream: return '|';
        case LineKind::Simple: return '\0';
    }
    return '\0';
}

// Line feeds, carriage returns and double quotes escaped; backslashes stay
// as they are. Quoted when a space is left in it.
void append_escaped(std::string& out, std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '"') {
            escaped += "\\\"";
        } else {
            escaped += c;
        }
    }
    if (escaped.find(' ') != std::string::npos) {
        out += '"';
        out += escaped;
        out += '"';
    } else {
        out += escaped;
    }
}

// The next position of one character at or after a point of a walk that
// only moves forward; the size when there is none.
struct NextOf {
    char c;
    std::size_t position = 0;
    bool known = false;
    bool none = false;
    std::size_t at(const char* bytes, std::size_t size, std::size_t from) {
        if (none) return size;
        if (known && position >= from) return position;
        const void* found = std::memchr(bytes + from, c, size - from);
        if (found == nullptr) {
            none = true;
            return size;
        }
        position = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        known = true;
        return position;
    }
};

// The token being read. A token that holds "=" past its first character is
// a pair whose key is the text before the first "="; it is split as the
// characters arrive, so that a long value is copied once.
struct TokenBuilder {
    std::string key;
    std::string text;  // the whole token, or the value once split
    bool split = false;
    bool equals_seen = false;

    void append(const char* bytes, std::size_t count) {
        if (!equals_seen && count > 0) {
            if (const void* found = std::memchr(bytes, '=', count)) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
                equals_seen = true;
                if (text.size() + at > 0) {
                    key = std::move(text);
                    key.append(bytes, at);
                    text.assign(bytes + at + 1, count - at - 1);
                    split = true;
                    return;
                }
            }
        }
        text.append(bytes, count);
    }
    void append(char c) { append(&c, 1); }

    // Ends the token: nothing when it is empty.
    void end(Line& line) {
        if (split) {
            line.pairs.emplace_back(std::move(key), std::move(text));
        } else if (!text.empty()) {
            line.params.push_back(std::move(text));
        }
        key.clear();
        text.clear();
        split = false;
        equals_seen = false;
    }
};

}  // namespace line_detail

std::string DiscoveryError::to_string() const {
    switch (kind) {
        case Kind::Unavailable: return "the lobby service is unavailable: " + text;
        case Kind::Refused: return "the lobby service refused: " + text;
        case Kind::Unexpected: return "the lobby service sent an unexpected reply: " + text;
        case Kind::Invalid: return "invalid lobby request: " + text;
    }
    return text;
}

std::string_view kind_name(LineKind kind) {
    switch (kind) {
        case LineKind::Request: return "Request";
        case LineKind::Success: return "Success";
        case LineKind::Error: return "Error";
        case LineKind::Stream: return "Stream";
        case LineKind::Simple: return "Simple";
    }
    return "Simple";
}

std::expected<std::string, DiscoveryError> Line::encode() const {
    using line_detail::append_escaped;
    if (name.find_first_of(line_detail::kNameForbidden) != std::string::npos) {
        return std::unexpected(DiscoveryError::invalid("command name " + base::debug_quoted(name)));
    }
    std::string out = name;
    if (const char mark = line_detail::mark_of(kind); mark != '\0') out += mark;
    out += id;
    for (const std::string& value : params) {
        if (value.empty() || value.find('=') != std::string::npos) {
            return std::unexpected(DiscoveryError::invalid("parameter " + base::debug_quoted(value)));
        }
        out += ' ';
        append_escaped(out, value);
    }
    for (const auto& [key, value] : pairs) {
        if (key.empty() || value.empty() || key.find_first_of(" =") != std::string::npos) {
            return std::unexpected(
                DiscoveryError::invalid("pair " + base::debug_quoted(key) + "=" + base::debug_quoted(value)));
        }
        out += ' ';
        out += key;
        out += '=';
        append_escaped(out, value);
    }
    if (out.size() + 1 > kMaxLineBytes) {
        return std::unexpected(
            DiscoveryError::invalid(fmt::format("a {}-byte command exceeds the service limit", out.size() + 1)));
    }
    return out;
}

std::expected<Line, DiscoveryError> Line::parse(std::string_view text) {
    Line line;
    const std::size_t space = text.find(' ');
    const std::string_view head = text.substr(0, space);
    const std::string_view arguments = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);

    const std::size_t mark = head.find_first_of("!.?|");
    if (mark == std::string_view::npos) {
        line.name = head;
        line.kind = LineKind::Simple;
    } else {
        line.name = head.substr(0, mark);
        switch (head[mark]) {
            case '?': line.kind = LineKind::Request; break;
            case '.': line.kind = LineKind::Success; break;
            case '!': line.kind = LineKind::Error; break;
            default: line.kind = LineKind::Stream; break;
        }
        line.id = head.substr(mark + 1);
    }

    // Runs of plain characters are copied whole: the next space, quote and
    // backslash are found with memchr and each position is kept until the
    // walk passes it, so a long value costs a few scans, not a step per byte.
    line_detail::NextOf spaces{' '};
    line_detail::NextOf quotes{'"'};
    line_detail::NextOf backslashes{'\\'};
    const char* bytes = arguments.data();
    const std::size_t size = arguments.size();
    if (size > 0) {
        // A listing holds about a dozen pairs; room for them at once.
        line.params.reserve(4);
        line.pairs.reserve(16);
    }
    line_detail::TokenBuilder token;
    bool quoted = false;
    std::size_t i = 0;
    while (i < size) {
        std::size_t stop = std::min(quotes.at(bytes, size, i), backslashes.at(bytes, size, i));
        if (!quoted) stop = std::min(stop, spaces.at(bytes, size, i));
        token.append(bytes + i, stop - i);
        i = stop;
        if (i == size) break;
        const char c = bytes[i];
        if (c == ' ') {
            token.end(line);
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            ++i;
        } else if (i + 1 == size) {
            token.append('\\');  // a backslash as the last character
            ++i;
        } else {
            const char next = bytes[i + 1];
            if (next == '"') {
                token.append('"');
            } else if (next == 'n') {
                token.append('\n');
            } else if (next == 'r') {
                token.append('\r');
            } else {
                token.append(bytes + i, 2);  // the backslash and the character both
            }
            i += 2;
        }
    }
    if (quoted) return std::unexpected(DiscoveryError::unexpected("unterminated quote"));
    token.end(line);
    return line;
}

DiscoveryError refusal_from_params(const std::vector<std::string>& params) {
    return DiscoveryError::refused(params.empty() ? std::string{} : params[0],
                                   params.size() < 2 ? std::string("request refused") : params[1]);
}

}  // namespace kx::client::network_discovery
