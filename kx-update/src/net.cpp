// The request over libcurl. libcurl's own time-out covers the connection;
// the head and body time-outs are watched from its progress callback, and
// the "location" value is taken raw from its header callback.
#include "kx/update/net.hpp"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "kx/base/huge_pages.hpp"

namespace kx::update::net {

namespace {

using Clock = std::chrono::steady_clock;

void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const Request* request = nullptr;
    const Timeouts* timeouts = nullptr;
    Response response;
    Clock::time_point started = Clock::now();
    std::optional<Clock::time_point> connected;
    std::optional<Clock::time_point> head_done;
    std::string failure;  // our own reason for stopping
    CURL* handle = nullptr;
    bool follows = false;  // redirects are followed
};

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (blank(text.front()))) text.remove_prefix(1);
    while (!text.empty() && (blank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

bool header_named(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response begins (after a redirect or an interim answer).
        t.response.location.reset();
        t.response.content_length.reset();
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && !t.head_done) t.head_done = Clock::now();
        // A followed redirect's head is not the answer the caller reads.
        const bool followed = status >= 300 && status <= 399 && t.follows && t.response.location;
        if (status >= 200 && !followed && t.request->on_head) {
            if (auto reason = t.request->on_head(status, t.response.content_length)) {
                t.failure = std::move(*reason);
                return 0;
            }
        }
    } else if (header_named(line, "location")) {
        t.response.location = std::string(trimmed(line.substr(9)));
    } else if (header_named(line, "content-length")) {
        std::uint64_t value = 0;
        const std::string_view digits = trimmed(line.substr(15));
        bool ok = !digits.empty() && digits.size() <= 19;
        for (const char c : digits) {
            if (c < '0' || c > '9') ok = false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (ok) t.response.content_length = value;
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(data), n);
    if (t.request->keep_body) {
        if (t.response.body.size() + n > t.request->body_limit) {
            t.failure = fmt::format("an answer larger than {} bytes", t.request->body_limit);
            return 0;
        }
        t.response.body.insert(t.response.body.end(), piece.begin(), piece.end());
    }
    if (t.request->on_body && !t.request->on_body(piece)) {
        if (t.failure.empty()) t.failure = "the transfer was stopped";
        return 0;
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    const Clock::time_point now = Clock::now();
    if (!t.connected) {
        curl_off_t connected_us = 0;
        curl_easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &connected_us);
        if (connected_us > 0) t.connected = now;
    }
    if (t.connected && !t.head_done && now - *t.connected > t.timeouts->head) {
        t.failure = fmt::format("no answer within {} ms", t.timeouts->head.count());
        return 1;
    }
    if (t.head_done && now - *t.head_done > t.timeouts->body) {
        t.failure = fmt::format("the transfer took longer than {} ms", t.timeouts->body.count());
        return 1;
    }
    return 0;
}

}  // namespace

std::string host_of(std::string_view url) {
    std::size_t at = 0;
    for (int piece = 0; piece < 2; ++piece) {
        const std::size_t slash = url.find('/', at);
        if (slash == std::string_view::npos) return std::string(url);
        at = slash + 1;
    }
    return std::string(url.substr(at, url.find('/', at) - at));
}

std::expected<Response, std::string> get(const ClientOptions& options, const Request& request) {
    initialise_curl_once();
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return std::unexpected(std::string("the HTTP client could not start"));
    Transfer t;
    t.request = &request;
    t.timeouts = &options.timeouts;
    t.handle = handle;
    t.follows = options.redirect_limit > 0;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, options.redirect_limit > 0 ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, options.redirect_limit);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.trust_anchors) curl_easy_setopt(handle, CURLOPT_CAINFO, options.trust_anchors->c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeouts.connect.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(kChunkBytes));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &t);
    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &t.response.status);
    curl_easy_cleanup(handle);
    if (code != CURLE_OK) {
        if (!t.failure.empty()) return std::unexpected(std::move(t.failure));
        if (error_text[0] != '\0') return std::unexpected(std::string(error_text));
        return std::unexpected(std::string(curl_easy_strerror(code)));
    }
    return std::move(t.response);
}

std::expected<std::vector<std::uint8_t>, std::string> fetch(const ClientOptions& options, std::string_view url,
                                                            std::size_t limit, const Progress& progress) {
    const std::string address(url);
    auto unreachable = [&](std::string_view reason) {
        return std::unexpected(fmt::format("Could not reach {}: {}", host_of(address), reason));
    };
    std::vector<std::uint8_t> body;
    std::optional<std::uint64_t> announced;
    bool answer = false;  // the head of a 200 answer arrived
    std::string stopped;  // our own reason for stopping the body
    ClientOptions followed = options;
    followed.redirect_limit = kRedirectLimit;
    Request request{address};
    request.on_head = [&](long status, std::optional<std::uint64_t> length) -> std::optional<std::string> {
        if (status != 200) return std::nullopt;
        if (length && *length > limit) return std::string("the file is larger than expected");
        answer = true;
        announced = length;
        if (length) {
            body.reserve(static_cast<std::size_t>(*length));
            // A release is held whole in memory: filling it takes a few
            // hundred page faults rather than tens of thousands.
            base::advise_huge_pages(body);
        }
        return std::nullopt;
    };
    request.on_body = [&](std::span<const std::uint8_t> piece) {
        if (!answer) return true;  // the page of a refusal, never kept
        while (!piece.empty()) {
            const std::size_t n = std::min(piece.size(), kChunkBytes);
            if (body.size() + n > limit) {
                stopped = "the file is larger than expected";
                return false;
            }
            body.insert(body.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
            piece = piece.subspan(n);
            if (progress) progress(body.size(), announced);
        }
        return true;
    };
    auto response = get(followed, request);
    if (!response) {
        if (!stopped.empty()) return unreachable(stopped);
        // The connection closed before the announced length arrived.
        if (answer && announced && body.size() < *announced) return unreachable("the download ended early");
        return unreachable(response.error());
    }
    if (response->status != 200) return unreachable(fmt::format("HTTP {}", response->status));
    if (announced && body.size() != *announced) return unreachable("the download ended early");
    return body;
}

}  // namespace kx::update::net
