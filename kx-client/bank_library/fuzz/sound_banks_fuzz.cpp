// Fuzz target: a stored "sound-banks-v1.kxlib". Whatever the decoder accepts
// must encode again to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/bank_library/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    using kx::client::bank_library::BankLibrary;
    auto library = BankLibrary::decode(input);
    if (!library) return 0;
    auto again = BankLibrary::encode(*library);
    KX_CHECK(again.has_value(), "a decoded library encodes");
    KX_CHECK(std::equal(again->begin(), again->end(), input.begin(), input.end()), "the encoding is canonical");
    KX_CHECK(BankLibrary::encoded_size(library->banks) == input.size(), "the size is computed exactly");
    return 0;
}
