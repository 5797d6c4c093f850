// SHA-256 over OpenSSL's EVP interface.
#include "kx/base/sha256.hpp"

#include <new>
#include <stdexcept>

#include <openssl/evp.h>

namespace kx::base {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {
// The implementation is fetched once: a digest started from the bare
// EVP_sha256() looks it up in the provider again every time, which costs
// more than hashing a small buffer.
const EVP_MD* sha256_implementation() {
    static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
}

void start(EVP_MD_CTX* ctx) {
    if (EVP_DigestInit_ex(ctx, sha256_implementation(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 initialisation failed");
    }
}
}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (state_->ctx == nullptr) {
        throw std::bad_alloc();
    }
    start(state_->ctx);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

void Sha256::update(std::string_view text) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(state_->ctx, out.data(), &len) != 1 || len != out.size()) {
        throw std::runtime_error("SHA-256 finalisation failed");
    }
    start(state_->ctx);
    return out;
}

Sha256 Sha256::copy() const {
    Sha256 out;
    if (EVP_MD_CTX_copy_ex(out.state_->ctx, state_->ctx) != 1) {
        throw std::runtime_error("SHA-256 copy failed");
    }
    return out;
}

namespace {
// A one-call digest reuses its thread's context: making and freeing one
// costs more than hashing the short messages most calls give. Each call
// starts the context afresh, so nothing of an earlier message is left.
Sha256Digest digest_of(const void* data, std::size_t size) {
    struct Reused {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        ~Reused() { EVP_MD_CTX_free(ctx); }
    };
    thread_local Reused reused;
    if (reused.ctx == nullptr) {
        throw std::bad_alloc();
    }
    start(reused.ctx);
    Sha256Digest out{};
    unsigned int len = 0;
    if ((size != 0 && EVP_DigestUpdate(reused.ctx, data, size) != 1) ||
        EVP_DigestFinal_ex(reused.ctx, out.data(), &len) != 1 || len != out.size()) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    return out;
}
}  // namespace

Sha256Digest Sha256::digest(std::span<const std::uint8_t> bytes) { return digest_of(bytes.data(), bytes.size()); }

Sha256Digest Sha256::digest(std::string_view text) { return digest_of(text.data(), text.size()); }

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

}  // namespace kx::base
