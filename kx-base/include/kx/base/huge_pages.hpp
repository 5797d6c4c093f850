// Advice for a large buffer about to be filled: that it be backed by huge
// pages, so that filling it takes a handful of page faults rather than
// thousands, or that its pages be mapped in ahead in one call. Only advice:
// a system that cannot follow it ignores it, and the buffer's contents and
// size are untouched.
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

// Maps in, with one call, the whole pages inside the `bytes` from `data`
// that are not yet in memory, as writing them would, page by page, one
// fault each. Their contents are untouched (a page new to the process
// stays zero). Only a request: a system that cannot do it leaves the pages
// to fault in as they are written.
void populate_pages(void* data, std::size_t bytes);

}  // namespace kx::base
