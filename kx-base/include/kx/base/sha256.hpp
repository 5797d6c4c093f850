// SHA-256 digests, streaming or in one call. Used for fingerprints, state
// digests, landscape identities and file checksums.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kx::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view text);
    // Returns the digest and resets the hasher for a new message.
    Sha256Digest finish();
    // A hasher in the same state, fed the same bytes so far: a long message
    // can be resumed from a point inside it without hashing the start again.
    Sha256 copy() const;

    static Sha256Digest digest(std::span<const std::uint8_t> bytes);
    static Sha256Digest digest(std::string_view text);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Lower-case hexadecimal, two digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace kx::base
