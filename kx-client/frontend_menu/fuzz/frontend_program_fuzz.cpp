// Fuzz target: the original frontend program's resources. Any input ends in
// a bundle or a sentence; an imported bundle always reads back or is refused
// with a sentence, never read past its bytes. The language document imported
// from the same program is written and read back as its cache file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto image = fm::pe::PeImage::parse(bytes);
    if (!image) return 0;
    if (auto blocks = fm::pe::read_string_table_blocks(*image); blocks && !blocks->empty())
        (void)fm::languages::LanguageCatalog::from_pe(bytes, blocks->front().language);
    if (auto document = kx::client::language::LanguageDocument::import(bytes, "/home/player/Davove 2", std::nullopt)) {
        auto cache = document->encode();
        if (cache) KX_CHECK(kx::client::language::LanguageDocument::decode(*cache).has_value(), "a cache reads back");
    } else {
        KX_CHECK(!document.error().empty(), "a refused import says why");
    }
    auto bundle = fm::MenuAssets::bundle_from_pe(bytes);
    if (!bundle) {
        KX_CHECK(!bundle.error().empty(), "a refusal says why");
        return 0;
    }
    KX_CHECK(bundle->size() <= fm::kBundleBound, "an imported bundle stays within its bound");
    (void)fm::MenuAssets::from_bundle(*bundle);
    return 0;
}
