// Fuzz target: the menu bundle's sections after its images (the default
// weapon scheme, samples, texts, dialogs, labels, names, titles, icons and
// the artwork groups). The menu-bundle target reaches them only behind 22
// images of fixed sizes, about a megabyte an input; here the input is the
// sections alone, seeded with those of a few kilobytes. Any input ends read
// or with a sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fm::MenuAssets assets;
    auto read = fm::MenuAssets::read_sections(std::span(data, size), 0, assets);
    if (!read) KX_CHECK(!read.error().empty(), "a refusal says why");
    return 0;
}
