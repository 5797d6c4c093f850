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
    // Called when the head of a final (not interim) answer is complete, with
    // its status and announced length; a reason stops the transfer with it.
    std::function<std::optional<std::string>(long status, std::optional<std::uint64_t> length)> on_head = {};
};

// One GET. A transport failure (connection, TLS, time-out, refused
// protocol) is the client's own description of it.
[[nodiscard]] std::expected<Response, std::string> get(const ClientOptions& options, const Request& request);

// How far a download has come: the bytes so far and the announced length.
using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

inline constexpr std::size_t kChunkBytes = 65'536;
inline constexpr long kRedirectLimit = 10;

// One GET of a whole body of at most `limit` bytes, following up to ten
// redirects, https only. Progress is reported after every chunk of at most
// 64 KiB. Failures are "Could not reach {}: {}" with the host and the reason:
// the client's text, "HTTP {}" for any status but 200, "the file is larger
// than expected" when the announced length is above the limit, and "the
// download ended early" when fewer bytes arrive than were announced.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> fetch(const ClientOptions& options,
                                                                          std::string_view url, std::size_t limit,
                                                                          const Progress& progress);

// The host part of a URL as the messages show it: the third "/"-separated
// piece, or the whole URL when it has fewer.
std::string host_of(std::string_view url);

}  // namespace kx::update::net
