// The updater's HTTP client: one libcurl handle per request, HTTP/1.1 over
// TLS only ("https" for the request and every redirect), certificates always
// verified, statuses handed back to the caller, and the time-outs to connect,
// for the response head and for the body.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::update::net {

struct Timeouts {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds head{30'000};
    std::chrono::milliseconds body{600'000};
};

struct ClientOptions {
    std::string user_agent;
    long redirect_limit = 0;  // 0: a redirect is handed back as it is
    // The trust anchors in place of the system's store; set only by tests.
    std::optional<std::filesystem::path> trust_anchors;
    Timeouts timeouts;
};

struct Response {
    long status = 0;
    // The raw value of the last "location" header, if any, without the
    // surrounding blanks and line end.
    std::optional<std::string> location;
    std::optional<std::uint64_t> content_length;
    std::vector<std::uint8_t> body;  // kept up to the request's body limit
};

struct Request {
    std::string url;
    // Body bytes kept in the response; more ends the transfer with a failure.
    std::size_t body_limit = 0;
    bool keep_body = false;
    // Called with each piece of the body as it arrives; false stops the transfer.
    std::function<bool(std::span<const std::uint8_t>)> on_body = {};
};

// One GET. A transport failure (connection, TLS, time-out, refused
// protocol) is the client's own description of it.
[[nodiscard]] std::expected<Response, std::string> get(const ClientOptions& options, const Request& request);

// The host part of a URL as the messages show it: the third "/"-separated
// piece, or the whole URL when it has fewer.
std::string host_of(std::string_view url);

}  // namespace kx::update::net
