// Encoding and parsing lobby-service lines, and the error's texts.
#include "kx/client/network_discovery/line.hpp"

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

    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        if (c == ' ' && !quoted) {
            if (!token.empty()) tokens.push_back(std::move(token));
            token.clear();
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < arguments.size()) {
            const char next = arguments[++i];
            if (next == '"') {
                token += '"';
            } else if (next == 'n') {
                token += '\n';
            } else if (next == 'r') {
                token += '\r';
            } else {
                token += '\\';
                token += next;
            }
        } else {
            token += c;
        }
    }
    if (quoted) return std::unexpected(DiscoveryError::unexpected("unterminated quote"));
    if (!token.empty()) tokens.push_back(std::move(token));

    for (std::string& t : tokens) {
        const std::size_t equals = t.find('=');
        if (equals != std::string::npos && equals > 0) {
            line.pairs.emplace_back(t.substr(0, equals), t.substr(equals + 1));
        } else {
            line.params.push_back(std::move(t));
        }
    }
    return line;
}

DiscoveryError refusal_from_params(const std::vector<std::string>& params) {
    return DiscoveryError::refused(params.empty() ? std::string{} : params[0],
                                   params.size() < 2 ? std::string("request refused") : params[1]);
}

}  // namespace kx::client::network_discovery
