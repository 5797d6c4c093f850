// Frames written by hand, field by field, from the protocols' byte tables:
// the goldens the codecs are held to, never taken from the encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

inline void PrintTo(const Error& error, std::ostream* out) { *out << error.to_string(); }

namespace testing_bytes {

class Bytes {
public:
    Bytes& u8(std::uint64_t v) { return le(v, 1); }
    Bytes& u16(std::uint64_t v) { return le(v, 2); }
    Bytes& u32(std::uint64_t v) { return le(v, 4); }
    Bytes& u64(std::uint64_t v) { return le(v, 8); }
    Bytes& fill(std::size_t n, std::uint8_t v) {
        bytes_.insert(bytes_.end(), n, v);
        return *this;
    }
    Bytes& text(std::string_view s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // Magic, version 11 and tag.
    static Bytes frame(std::string_view magic, std::uint8_t tag) {
        Bytes b;
        b.text(magic).u16(11).u8(tag);
        return b;
    }
    // The session prefix: a session of sixteen `session` bytes and a revision.
    Bytes& prefix(std::uint8_t session, std::uint64_t revision) { return fill(16, session).u64(revision); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }

private:
    Bytes& le(std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// The same bytes with one byte changed.
inline std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t v) {
    bytes.at(at) = v;
    return bytes;
}

// The smallest valid configuration (one peer, two computer seats, one
// asset), 166 bytes, and its value.
inline Bytes small_config_bytes() {
    Bytes b;
    b.fill(16, 0x11)      // session
        .u64(2)           // revision
        .u32(1)           // host
        .u32(0x01020304)  // seed
        .u16(50)          // tick rate
        .u8(3)            // input delay
        .u8(0)            // reserved
        .u8(2)            // victories required
        .u16(11)          // protocol version
        .u32(27)          // rules version
        .u32(37)          // snapshot version
        .u16(1)           // AI policy version
        .fill(32, 0x22)   // rules digest
        .fill(32, 0x33)   // initial state
        .u8(1)
        .u32(1)  // peers
        .u8(2)
        .u8(1)
        .u8(40)
        .u8(1)
        .u8(60)  // seats: two computer players
        .u8(1)
        .u16(5)
        .u64(1000)
        .fill(32, 0x44);  // assets
    return b;
}

inline SessionConfig small_config() {
    SessionConfig c;
    c.session.fill(0x11);
    c.revision = 2;
    c.host = 1;
    c.seed = 0x01020304;
    c.input_delay = 3;
    c.victories_required = 2;
    c.rules.rules_digest.fill(0x22);
    c.initial_state.fill(0x33);
    c.peers = {1};
    c.seats = {Controller::computer(40), Controller::computer(60)};
    Digest digest;
    digest.fill(0x44);
    c.assets = {{5, 1000, digest}};
    return c;
}

}  // namespace testing_bytes
}  // namespace kx::net
