// The multiplayer settings and servers records and the endpoint check.
#include "kx/client/preferences/multiplayer_records.hpp"

#include <fmt/format.h>

#include "kx/base/utf8.hpp"

#include "kx/client/preferences/record_text.hpp"

namespace kx::client::desktop {

namespace {

// Turns player and server choices into text records and back, and normalises typed server
// addresses. Both decoders write the parsed values out again and compare them with the input, so
// only text the encoders would produce is accepted. Server addresses pass through
// parse_server_endpoint whether typed or read from a record, which keeps the stored and the
// entered form under the same rules.
bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Lists the blanks itself, so the result depends neither on the locale nor on the sign of char.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the argument and lives no longer than the text behind it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The size message spells out 192, so it must change together with kMultiplayerSettingsLimit.
const detail::RecordTexts kSettingsTexts{
    "kx-multiplayer",
    kMultiplayerSettingsLimit,
    "Multiplayer settings exceed 192 bytes.",
    "Multiplayer settings are not UTF-8.",
    "Multiplayer settings have an invalid version or record layout.",
    "Multiplayer settings lack {}.",
    "Multiplayer settings have a noncanonical record layout.",
};

}  // namespace

// Gives both addresses with an explicit port, the form the servers record is compared against when
// read.
Servers Servers::defaults() {
    return {fmt::format("{}:{}", kDefaultServerHost, kLobbyDefaultPort),
            fmt::format("{}:{}", kDefaultServerHost, kRelayDefaultPort)};
}

// Returns "host:port", adding the default port when none was typed. Blank input succeeds with an
// empty string, and the caller decides whether that is allowed.
[[nodiscard]] std::expected<std::string, std::string> parse_server_endpoint(std::string_view text,
                                                                            std::uint16_t default_port) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return std::string();
    const auto refused = [&] {
        return std::unexpected(fmt::format("\"{}\" is not a host name or host:port.", trimmed));
    };
    if (trimmed.size() > kEndpointLimit) return refused();
    const std::size_t colon = trimmed.find(':');
    // Without a colon the position is npos, and substr then takes the whole text as the host.
    const std::string_view host = trimmed.substr(0, colon);
    if (host.empty()) return refused();
    for (char c : host)
        if (!host_char(c)) return refused();
    // The normalised form is what the servers record stores and reads back, so
    // it keeps within the bound too.
    const auto normalised = [&](std::uint32_t port) -> std::expected<std::string, std::string> {
        // A host that fits by itself can pass the limit once ":port" is added, so the finished
        // text is measured again.
        std::string endpoint = fmt::format("{}:{}", host, port);
        if (endpoint.size() > kEndpointLimit) return refused();
        return endpoint;
    };
    if (colon == std::string_view::npos) return normalised(default_port);
    std::string_view port = trimmed.substr(colon + 1);
    // One leading plus is accepted and, like leading zeros, vanishes in the normalised form:
    // "host:+080" becomes "host:80".
    if (!port.empty() && port.front() == '+') port.remove_prefix(1);
    if (port.empty()) return refused();
    std::uint32_t value = 0;
    for (char c : port) {
        // This also refuses a second colon, as in "host:1:2", because the port text runs to the
        // end of the input.
        if (c < '0' || c > '9') return refused();
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit keeps the value at 65535 or less before the next
        // multiplication. The largest intermediate value is 655359, so a long row of digits cannot
        // overflow.
        if (value > 65535) return refused();
    }
    if (value == 0) return refused();
    return normalised(value);
}

[[nodiscard]] std::expected<Servers, std::string> check_server_addresses(std::string_view lobby,
                                                                         std::string_view relay) {
    auto l = parse_server_endpoint(lobby, kLobbyDefaultPort);
    if (!l) return std::unexpected("Lobby service: " + l.error());
    // The lobby is required, whereas an empty relay address passes through and is stored as an
    // empty value.
    if (l->empty())
        return std::unexpected(fmt::format("Lobby service: enter a host name, such as {}.", kDefaultServerHost));
    auto r = parse_server_endpoint(relay, kRelayDefaultPort);
    if (!r) return std::unexpected("Relay: " + r.error());
    return Servers{std::move(*l), std::move(*r)};
}

// Drops control characters, turns spaces into dots and stops at the limit, so "A B" with a tab
// after the B becomes "A.B". Applying it to its own result changes nothing, which lets the encoder
// use it as a test.
std::string storable_player_name(std::string_view name) {
    std::string out;
    std::size_t kept = 0;
    std::size_t pos = 0;
    // The limit counts kept code points, not bytes, and dropped characters do not use it up.
    while (pos < name.size() && kept < kPlayerNameLimit) {
        const char32_t c = base::utf8_next(name, pos);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        base::utf8_append(out, c == U' ' ? U'.' : c);
        ++kept;
    }
    return out;
}

[[nodiscard]] std::expected<std::string, std::string> encode_multiplayer_settings(std::string_view name,
                                                                                  std::uint8_t connection,
                                                                                  std::uint8_t nation) {
    // A name in this form holds no line break, so it cannot add lines to the record.
    if (storable_player_name(name) != name)
        return std::unexpected(std::string("The multiplayer player name is not canonical."));
    return fmt::format("kx-multiplayer\nversion=1\nname={}\nconnection={}\nnation={}\n", name, connection, nation);
}

[[nodiscard]] PreferenceResult<MultiplayerSettings> decode_multiplayer_settings(std::span<const std::uint8_t> bytes) {
    using Kind = PreferenceError::Kind;
    const std::string_view text = detail::as_text(bytes);
    detail::LineReader lines(text);
    if (auto e = detail::check_head(text, kSettingsTexts, lines)) return std::unexpected(*e);
    auto name = detail::key_line(lines, "name", kSettingsTexts);
    if (!name) return std::unexpected(name.error());
    auto connection = detail::key_line(lines, "connection", kSettingsTexts);
    if (!connection) return std::unexpected(connection.error());
    auto nation = detail::key_line(lines, "nation", kSettingsTexts);
    if (!nation) return std::unexpected(nation.error());
    // The value must be one digit from 0 to 2, so "02" is refused here and the subtraction below
    // gives the number directly.
    if (connection->size() != 1 || (*connection)[0] < '0' || (*connection)[0] > '2') {
        return detail::refuse(Kind::InvalidValue, "Multiplayer settings hold an invalid connection.");
    }
    auto n = detail::parse_unsigned<std::uint8_t>(*nation);
    if (!n) return detail::refuse(Kind::InvalidValue, "Multiplayer settings hold an invalid Nation.");
    MultiplayerSettings value{std::string(*name), static_cast<std::uint8_t>((*connection)[0] - '0'), *n};
    auto written = encode_multiplayer_settings(value.name, value.connection, value.nation);
    if (!written) return detail::refuse(Kind::Refused, written.error());
    // Trailing lines are not looked for separately; they make this comparison fail, as do numbers
    // written in another form.
    if (*written != text) return detail::refuse(Kind::Noncanonical, kSettingsTexts.noncanonical);
    return value;
}

// Expects addresses already normalised by check_server_addresses; others would be written but not
// accepted on reading.
std::string encode_servers_record(const Servers& servers) {
    return fmt::format("kx-multiplayer-servers\nversion=1\nlobby={}\nrelay={}\n", servers.lobby, servers.relay);
}

[[nodiscard]] PreferenceResult<Servers> decode_servers_record(std::span<const std::uint8_t> bytes) {
    using Kind = PreferenceError::Kind;
    const std::string_view text = detail::as_text(bytes);
    constexpr std::string_view kLayout = "Multiplayer servers have an invalid record layout.";
    // Size, encoding and layout failures share one message here, and only the kind tells them
    // apart.
    if (text.size() > kMultiplayerServersLimit) return detail::refuse(Kind::TooLarge, kLayout);
    if (!base::utf8_valid(text)) return detail::refuse(Kind::NotUtf8, kLayout);
    detail::LineReader lines(text);
    auto signature = lines.next();
    auto version = lines.next();
    auto lobby = lines.next();
    auto relay = lines.next();
    // Each line is tested for presence before it is looked into, so a short record ends the test
    // early.
    if (!signature || *signature != "kx-multiplayer-servers" || !version || *version != "version=1" || !lobby ||
        !lobby->starts_with("lobby=") || !relay || !relay->starts_with("relay=") || !lines.at_end()) {
        return detail::refuse(Kind::Layout, kLayout);
    }
    // "lobby=" and "relay=" are both six characters long.
    auto servers = check_server_addresses(lobby->substr(6), relay->substr(6));
    if (!servers) return detail::refuse(Kind::InvalidValue, servers.error());
    // Parsing is more lenient than the record: "lobby=host:080" parses as "host:80" and is refused
    // here because the text differs.
    if (encode_servers_record(*servers) != text) {
        return detail::refuse(Kind::Noncanonical, "Multiplayer servers have a noncanonical record layout.");
    }
    return *servers;
}

}  // namespace kx::client::desktop
