// The test server over OpenSSL: certificates made in memory, one connection
// at a time on its own thread, every wait in short steps so that it stops
// promptly.
#include "kx/testkit/https_server.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::testkit {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void tls_failure(const char* what) { throw std::runtime_error(fmt::format("HttpsServer: {}", what)); }

EVP_PKEY* new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) tls_failure("key");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) tls_failure("extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* new_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial,
                      bool authority) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : cert;
    add_extension(cert, signer, NID_subject_key_identifier, "hash");
    if (authority) {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(cert, signer, NID_authority_key_identifier, "keyid:always");
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert, signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
    }
    if (X509_sign(cert, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) tls_failure("sign");
    return cert;
}

bool send_all(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        const int n = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<HttpsRequest> parse_request(std::string_view head) {
    HttpsRequest r;
    std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    const std::size_t a = line.find(' ');
    const std::size_t b = line.find(' ', a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) return std::nullopt;
    r.method = std::string(line.substr(0, a));
    r.target = std::string(line.substr(a + 1, b - a - 1));
    while (end != std::string_view::npos) {
        const std::size_t start = end + 2;
        end = head.find("\r\n", start);
        const std::string_view h = head.substr(start, end - start);
        const std::size_t colon = h.find(':');
        if (h.empty() || colon == std::string_view::npos) continue;
        std::string_view value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        r.headers.emplace_back(std::string(h.substr(0, colon)), std::string(value));
    }
    return r;
}

}  // namespace

struct HttpsServer::Tls {
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

HttpsAnswer HttpsAnswer::redirect(std::string location, int status) {
    HttpsAnswer a;
    a.status = status;
    a.reason = "Found";
    a.headers = {{"Location", std::move(location)}};
    return a;
}

std::optional<std::string> HttpsRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (same_name(n, name)) return v;
    return std::nullopt;
}

HttpsServer::HttpsServer(std::vector<HttpsAnswer> script) : HttpsServer(std::move(script), Options{}) {}

HttpsServer::HttpsServer(std::vector<HttpsAnswer> script, Options options)
    : script_(std::move(script)), options_(options), tls_(std::make_unique<Tls>()) {
    // A client that hangs up mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    if (script_.empty()) script_.push_back({});
    EVP_PKEY* ca_key = new_key();
    X509* ca = new_certificate(ca_key, "Tarvold test CA", nullptr, nullptr, 1, true);
    EVP_PKEY* other_key = new_key();
    X509* other = new_certificate(other_key, "Another test CA", nullptr, nullptr, 2, true);
    EVP_PKEY* leaf_key = new_key();
    X509* leaf = options_.foreign_certificate ? new_certificate(leaf_key, "127.0.0.1", other, other_key, 3, false)
                                              : new_certificate(leaf_key, "127.0.0.1", ca, ca_key, 3, false);
    ca_file_ = folder_ / "test-ca.pem";
    if (FILE* f = std::fopen(ca_file_.c_str(), "w")) {
        PEM_write_X509(f, ca);
        std::fclose(f);
    }
    tls_->context = SSL_CTX_new(TLS_server_method());
    if (tls_->context == nullptr || SSL_CTX_use_certificate(tls_->context, leaf) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->context, leaf_key) != 1)
        tls_failure("context");
    X509_free(leaf);
    X509_free(other);
    X509_free(ca);
    EVP_PKEY_free(leaf_key);
    EVP_PKEY_free(other_key);
    EVP_PKEY_free(ca_key);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        tls_failure("listen");
    port_ = ntohs(address.sin_port);
    deadline_ = Clock::now() + options_.lifetime;
    thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string HttpsServer::url() const { return fmt::format("https://127.0.0.1:{}", port_); }

std::vector<HttpsRequest> HttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HttpsServer::stopping() const { return stop_ || Clock::now() > deadline_; }

void HttpsServer::serve() {
    while (!stopping() && answered_ < options_.max_requests && sent_bytes_ < options_.max_bytes) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(fd);
        ::close(fd);
    }
}

void HttpsServer::answer(int fd) {
    timeval wait{0, 200'000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    SSL* ssl = SSL_new(tls_->context);
    SSL_set_fd(ssl, fd);
    auto finish = [&] {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    };
    // The handshake and the request head, retried over the short receive waits.
    int accepted = 0;
    while (!stopping() && (accepted = SSL_accept(ssl)) <= 0) {
        const int error = SSL_get_error(ssl, accepted);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE &&
            !(error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
            break;
    }
    if (accepted <= 0) {
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    std::string head;
    char buffer[4096];
    while (!stopping() && head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n > 0) {
            head.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        const int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_WANT_READ || (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
            continue;
        break;
    }
    const auto request = parse_request(head);
    if (!request) {
        finish();
        return;
    }
    const HttpsAnswer& a = script_[std::min(answered_, script_.size() - 1)];
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
    }
    ++answered_;
    auto pause = [&](std::chrono::milliseconds length) {
        const auto until = Clock::now() + length;
        while (!stopping() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    pause(a.stall_before_head);
    std::size_t body_bytes = 0;
    for (const std::string& piece : a.pieces) body_bytes += piece.size();
    std::string out = fmt::format("HTTP/1.1 {} {}\r\n", a.status, a.reason);
    for (const auto& [name, value] : a.headers) out += fmt::format("{}: {}\r\n", name, value);
    out += a.chunked ? "Transfer-Encoding: chunked\r\n" : fmt::format("Content-Length: {}\r\n", body_bytes);
    out += "Connection: close\r\n\r\n";
    bool open = !stopping() && send_all(ssl, out);
    sent_bytes_ += out.size();
    std::size_t sent_body = 0;
    for (std::size_t i = 0; open && i < a.pieces.size(); ++i) {
        if (i > 0) pause(a.stall_between_pieces);
        std::string_view piece = a.pieces[i];
        bool cut = false;
        if (a.close_after && sent_body + piece.size() > *a.close_after) {
            piece = piece.substr(0, *a.close_after - sent_body);
            cut = true;
        }
        if (stopping() || sent_bytes_ + piece.size() > options_.max_bytes) break;
        const std::string framed = a.chunked ? fmt::format("{:x}\r\n{}\r\n", piece.size(), piece) : std::string(piece);
        if (!piece.empty()) open = send_all(ssl, framed);
        sent_body += piece.size();
        sent_bytes_ += framed.size();
        if (cut) {
            // Gone without a word: no TLS close, so the client sees the cut.
            SSL_free(ssl);
            return;
        }
    }
    if (open && a.chunked) send_all(ssl, "0\r\n\r\n");
    finish();
}

}  // namespace kx::testkit
