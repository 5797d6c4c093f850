// 128-bit integers for the few rules whose intermediate values need them.
// __extension__ keeps -Wpedantic quiet about the compiler-specific type.
#pragma once

namespace kx::sim {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

}  // namespace kx::sim
