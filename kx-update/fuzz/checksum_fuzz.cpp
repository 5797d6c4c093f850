// The published checksum file: any bytes, read for the digest of one name.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/update/releases.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    if (const auto digest = kx::update::published_digest(file, "tarvold-0.3.0-linux-x86_64.deb")) {
        KX_CHECK(digest->size() == 64, "a published digest is 64 hexadecimal digits");
    }
    return 0;
}
