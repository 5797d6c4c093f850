// SipHash-2-4 over OpenSSL with a key drawn from the system's random bytes
// once per process: a hash that differs between runs, for seeds of
// presentation randomness that must not repeat from one start to the next.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx::base {

using SipKey = std::array<std::uint8_t, 16>;

// The 64-bit SipHash-2-4 of the bytes under the key.
std::uint64_t siphash64(const SipKey& key, std::span<const std::uint8_t> bytes);
// The 64-bit SipHash-1-3 (one compression and three finalisation rounds).
std::uint64_t siphash13_64(const SipKey& key, std::span<const std::uint8_t> bytes);
// 16 bytes from getrandom (the clock mixed in when it gives none).
SipKey draw_hash_key();
// The process's own key: 16 bytes from getrandom, drawn on the first call.
const SipKey& process_hash_key();
// siphash64 under the process's key.
std::uint64_t process_keyed_hash(std::span<const std::uint8_t> bytes);

}  // namespace kx::base
