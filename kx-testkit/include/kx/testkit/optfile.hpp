// Writer of OPTFILE option schemes: the signature and the words as given
// (31 for the short form, 32 for the extended form; any other count builds a
// file of the wrong length on purpose).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx::testkit {

std::vector<std::uint8_t> optfile(std::span<const std::int32_t> words);

}  // namespace kx::testkit
