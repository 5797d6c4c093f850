// What the frontend program targets check of a program: any input ends in a
// bundle or a sentence; an imported bundle always reads back or is refused
// with a sentence, never read past its bytes. The language document imported
// from the same program is written and read back as its cache file.
#pragma once

#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"

namespace kx::client::frontend_menu::fuzz_program {

// The program's languages: its string tables read as a catalogue, and the
// language document imported from it.
inline void check_languages(std::span<const std::uint8_t> bytes) {
    auto image = pe::PeImage::parse(bytes);
    if (!image) return;
    if (auto blocks = pe::read_string_table_blocks(*image); blocks && !blocks->empty())
        (void)languages::LanguageCatalog::from_pe(bytes, blocks->front().language);
    if (auto document = language::LanguageDocument::import(bytes, "/home/player/Davove 2", std::nullopt)) {
        auto cache = document->encode();
        if (cache) KX_CHECK(language::LanguageDocument::decode(*cache).has_value(), "a cache reads back");
    } else {
        KX_CHECK(!document.error().empty(), "a refused import says why");
    }
}

// The bundle imported from the program, read by `read_bundle` as
// MenuAssets::from_bundle reads it.
template <typename ReadBundle>
void check_bundle(std::span<const std::uint8_t> bytes, ReadBundle read_bundle) {
    auto bundle = MenuAssets::bundle_from_pe(bytes);
    if (!bundle) {
        KX_CHECK(!bundle.error().empty(), "a refusal says why");
        return;
    }
    KX_CHECK(bundle->size() <= kBundleBound, "an imported bundle stays within its bound");
    (void)read_bundle(*bundle);
}

}  // namespace kx::client::frontend_menu::fuzz_program
