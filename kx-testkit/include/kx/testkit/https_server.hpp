// A scripted HTTPS server on 127.0.0.1 for the updater's tests: a CA and a
// 127.0.0.1 certificate made when it starts, one scripted answer per request
// (statuses, raw header bytes, body pieces, chunked bodies, early closes and
// stalls), bounded in requests, bytes and time, and stopping by itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kx/testkit/temp_dir.hpp"

namespace kx::testkit {

struct HttpsAnswer {
    int status = 200;
    std::string reason = "OK";
    // Written as "name: value\r\n", the value's bytes as they are.
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> pieces;  // the body, sent piece by piece
    bool chunked = false;             // each piece one chunk; otherwise a Content-Length
    std::chrono::milliseconds stall_before_head{0};
    std::chrono::milliseconds stall_between_pieces{0};
    std::optional<std::size_t> close_after;  // body bytes sent before the connection drops

    static HttpsAnswer redirect(std::string location, int status = 302);
};

struct HttpsRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    // The value of a header named case-insensitively, or none.
    std::optional<std::string> header(std::string_view name) const;
};

class HttpsServer {
public:
    struct Options {
        // A certificate from another CA than ca_file()'s, which a client that
        // trusts only the test CA must refuse.
        bool foreign_certificate = false;
        std::size_t max_requests = 16;
        std::size_t max_bytes = 16 * 1024 * 1024;  // answer bytes over the server's life
        std::chrono::milliseconds lifetime{30'000};
    };

    // Answers the requests in order with the script; later requests get its last answer.
    explicit HttpsServer(std::vector<HttpsAnswer> script);
    HttpsServer(std::vector<HttpsAnswer> script, Options options);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url() const;  // "https://127.0.0.1:{port}"
    // The PEM file of the test CA that signed the server's certificate.
    const std::filesystem::path& ca_file() const { return ca_file_; }
    std::vector<HttpsRequest> requests() const;

    struct Tls;

private:
    void serve();
    void answer(int fd);
    bool stopping() const;

    std::vector<HttpsAnswer> script_;
    Options options_;
    TempDir folder_;
    std::filesystem::path ca_file_;
    std::unique_ptr<Tls> tls_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    std::size_t sent_bytes_ = 0;
    std::size_t answered_ = 0;
    mutable std::mutex mutex_;
    std::vector<HttpsRequest> requests_;
    std::thread thread_;
};

}  // namespace kx::testkit
