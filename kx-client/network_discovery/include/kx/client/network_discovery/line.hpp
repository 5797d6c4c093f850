// The lobby service's wire grammar: one text line per command or reply, a
// name with a kind mark and an exchange id, then positional parameters and
// key=value pairs, escaped and quoted; and the error every part of the
// lobby-service client reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/base/display.hpp"

namespace kx::client::network_discovery {

// The longest line, line feed included, that either side may send.
inline constexpr std::size_t kMaxLineBytes = 8192;

struct DiscoveryError {
    enum class Kind : std::uint8_t { Unavailable, Refused, Unexpected, Invalid };
    Kind kind = Kind::Unavailable;
    std::string text;  // the refusal's message for Refused
    std::string code;  // Refused only; never shown
    // Unavailable only: no connection reaches any service, because the
    // service's name could not be looked up or no network leads there;
    // never shown.
    bool no_connection = false;

    static DiscoveryError unavailable(std::string text) { return {Kind::Unavailable, std::move(text), {}}; }
    static DiscoveryError no_connection_to(std::string text) { return {Kind::Unavailable, std::move(text), {}, true}; }
    static DiscoveryError refused(std::string code, std::string message) {
        return {Kind::Refused, std::move(message), std::move(code)};
    }
    static DiscoveryError unexpected(std::string text) { return {Kind::Unexpected, std::move(text), {}}; }
    static DiscoveryError invalid(std::string text) { return {Kind::Invalid, std::move(text), {}}; }

    std::string to_string() const;
    friend bool operator==(const DiscoveryError&, const DiscoveryError&) = default;
};

enum class LineKind : std::uint8_t { Request, Success, Error, Stream, Simple };

// "Request", "Success", "Error", "Stream" or "Simple".
std::string_view kind_name(LineKind kind);

struct Line {
    std::string name;
    LineKind kind = LineKind::Simple;
    std::string id;
    std::vector<std::string> params;
    std::vector<std::pair<std::string, std::string>> pairs;

    // A command to send: the name alone, kind and id filled in by the client.
    static Line command(std::string name) { return Line{std::move(name), LineKind::Request, {}, {}, {}}; }
    // Appends one positional parameter.
    Line param(std::string value) && {
        params.push_back(std::move(value));
        return std::move(*this);
    }
    Line& param(std::string value) & {
        params.push_back(std::move(value));
        return *this;
    }

    // The text to send, without its line feed; Invalid for a line the
    // service could not read back as sent.
    [[nodiscard]] std::expected<std::string, DiscoveryError> encode() const;
    // Received text without its line feed.
    [[nodiscard]] static std::expected<Line, DiscoveryError> parse(std::string_view text);

    friend bool operator==(const Line&, const Line&) = default;
};

// The refusal an error line's parameters carry: the first is the code, the
// second the message ("request refused" when there is none).
DiscoveryError refusal_from_params(const std::vector<std::string>& params);

}  // namespace kx::client::network_discovery

template <>
inline constexpr bool kx::base::enable_display<kx::client::network_discovery::DiscoveryError> = true;
