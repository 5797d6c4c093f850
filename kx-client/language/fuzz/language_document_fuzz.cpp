// Fuzz target: the language document cache file. Any input ends in a
// document or a sentence; a decoded document encodes to the same bytes.
#include "kx/client/language/language_document.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto document = kx::client::language::LanguageDocument::decode(bytes);
    if (!document) return 0;
    auto encoded = document->encode();
    KX_CHECK(encoded.has_value(), "a decoded document encodes again");
    // The single-template form is read only; the record form comes back byte for byte.
    if ((bytes[8] & 4) || document->dialogs.empty())
        KX_CHECK(std::equal(encoded->begin(), encoded->end(), bytes.begin(), bytes.end()),
                 "the record form round-trips");
    return 0;
}
