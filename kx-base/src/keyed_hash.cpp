// SipHash through OpenSSL's MAC interface, and the process key.
#include "kx/base/keyed_hash.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/random.h>

#include "kx/base/check.hpp"

namespace kx::base {

namespace {

SipKey draw_key() {
    SipKey key{};
    std::size_t filled = 0;
    // getrandom may fill only part of the request, so each pass asks for the rest. An interrupted
    // call is repeated; another error ends the loop with filled short of the key size.
    while (filled < key.size()) {
        const ssize_t n = getrandom(key.data() + filled, key.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (filled < key.size()) {
        // No random source: the clock still makes the key differ between runs.
        const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (std::size_t i = 0; i < 8; ++i) key[i] ^= static_cast<std::uint8_t>(ticks >> (8 * i));
    }
    return key;
}

}  // namespace

namespace {

// Both hashes below come through here and differ only in their round counts. The fetched algorithm
// and its context belong to this call and are freed before the result is put together.
std::uint64_t siphash_rounds(const SipKey& key, std::span<const std::uint8_t> bytes, unsigned int c_rounds,
                             unsigned int d_rounds) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    KX_CHECK(mac != nullptr, "OpenSSL offers SipHash");
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    KX_CHECK(ctx != nullptr, "a SipHash context");
    // The size is given because OpenSSL's SipHash writes 16 bytes by default. The parameters hold
    // the addresses of these locals, which must stay alive until EVP_MAC_init has read them.
    unsigned int size = 8;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
                           OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
                           OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds), OSSL_PARAM_construct_end()};
    KX_CHECK(EVP_MAC_init(ctx, key.data(), key.size(), params) == 1, "SipHash takes a 16-byte key");
    KX_CHECK(EVP_MAC_update(ctx, bytes.data(), bytes.size()) == 1, "SipHash update");
    std::array<std::uint8_t, 8> out{};
    std::size_t written = 0;
    KX_CHECK(EVP_MAC_final(ctx, out.data(), &written, out.size()) == 1 && written == 8, "SipHash final");
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    std::uint64_t value = 0;
    // The first output byte is the lowest, whatever the host's byte order: 31 0e 0e dd 47 db 6f 72
    // becomes 0x726fdb47dd0e0e31.
    for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(out[i]) << (8 * i);
    return value;
}

}  // namespace

std::uint64_t siphash64(const SipKey& key, std::span<const std::uint8_t> bytes) {
    return siphash_rounds(key, bytes, 2, 4);
}

std::uint64_t siphash13_64(const SipKey& key, std::span<const std::uint8_t> bytes) {
    return siphash_rounds(key, bytes, 1, 3);
}

SipKey draw_hash_key() { return draw_key(); }

const SipKey& process_hash_key() {
    // Drawn at the first call, and once even if several threads arrive together. Hashes under this
    // key can't be compared with those of another process.
    static const SipKey key = draw_key();
    return key;
}

std::uint64_t process_keyed_hash(std::span<const std::uint8_t> bytes) { return siphash64(process_hash_key(), bytes); }

}  // namespace kx::base
