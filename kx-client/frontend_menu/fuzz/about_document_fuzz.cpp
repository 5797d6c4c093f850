// Fuzz target: the About document reader. Any input ends in a document or a
// sentence; an accepted document keeps its bounds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/frontend_menu/document.hpp"

namespace doc = kx::client::frontend_menu::document;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::atomic<bool> kNotCancelled{false};
    const auto parsed = doc::Document::from_rtf(std::span(data, size), kNotCancelled);
    if (parsed) {
        KX_CHECK(parsed->text.size() <= doc::kAboutTextMaxBytes, "the visible text stays within its bound");
        KX_CHECK(!parsed->paragraphs.empty() && parsed->paragraphs.size() <= doc::kAboutMaxParagraphs,
                 "a document has 1 through 2,048 paragraphs");
    } else {
        KX_CHECK(!parsed.error().empty(), "a refusal says why");
    }
    return 0;
}
