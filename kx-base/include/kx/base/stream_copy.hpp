// Copying into memory that other processors read last, and that this one
// will not read soon: stores that go past the caches need not first take
// each line back from the caches that hold it, as ordinary stores do, one
// after another. The bytes written are those an ordinary copy writes.
#pragma once

#include <cstddef>

namespace kx::base {

// Copies `bytes` from `from` to `to` (the two do not overlap): the whole
// 64-byte lines of `to` by streaming stores, where the processor has them,
// the ends by an ordinary copy. The stores are ordered before any later
// store of this thread, so that a release that follows publishes them.
void copy_streaming(void* to, const void* from, std::size_t bytes);

}  // namespace kx::base
