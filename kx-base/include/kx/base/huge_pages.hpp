// Advice that a large buffer about to be filled be backed by huge pages, so
// that filling it takes a handful of page faults rather than thousands. Only
// advice: a system without huge pages ignores it, and the buffer's contents
// and size are untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::base {

// Applies to the whole 2 MiB pages inside the `bytes` from `data`; a buffer
// smaller than two of them is left alone.
void advise_huge_pages(void* data, std::size_t bytes);

// The same for a vector's whole capacity.
inline void advise_huge_pages(std::vector<std::uint8_t>& buffer) {
    advise_huge_pages(buffer.data(), buffer.capacity());
}

}  // namespace kx::base
