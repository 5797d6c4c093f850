// The real implementation of Fonts: shaping with the installed outline faces
// and the original bitmap faces (advances, kerning, leading space), units,
// paragraph placement (line breaking, tabs, indents, alignment, row heights)
// and the ink measurement of the result. Plain layout corrects bad input and
// never fails; document layout checks its input and returns an error value.
// Results go through the per-thread layout cache.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kx/ui/paint/text.hpp"
#include "kx/ui/text/font_services.hpp"

namespace kx::ui {

class LayoutCache;

struct ParagraphLayout {
    std::vector<float> tab_stops;  // ascending
    std::size_t byte_start = 0;
    std::size_t byte_end = 0;
    float left_indent = 0.0f;
    float right_indent = 0.0f;
    float first_line_indent = 0.0f;
    float space_before = 0.0f;
    float space_after = 0.0f;
    float tab_interval = 0.0f;
    HorizontalAlign align = HorizontalAlign::Min;
};

inline constexpr std::size_t kMaxDocumentTextBytes = 65'536;
inline constexpr std::size_t kMaxDocumentParagraphs = 2'048;
inline constexpr std::size_t kMaxTabStops = 64;

struct DocumentLayoutError {
    enum class Kind {
        TextLimit,
        ParagraphLimit,
        InvalidWidth,
        InvalidParagraphRange,
        InvalidParagraphMetrics,
        InvalidTabStops,
        InvalidSection,
        IdentityLimit,
        NonfiniteGeometry,
    };
    Kind kind;
    std::size_t index = 0;  // paragraph or section, for the variants that carry one
    friend bool operator==(const DocumentLayoutError&, const DocumentLayoutError&) = default;
    // "InvalidParagraphRange { paragraph: 1 }", "TextLimit", ...
    std::string to_string() const;
};

class TextEngine final : public Fonts {
public:
    // The process's faces and this thread's layout cache.
    TextEngine();
    // Another face source; `cache` (when given) replaces this thread's cache.
    explicit TextEngine(OutlineResolver resolver, LayoutCache* cache = nullptr);

    std::shared_ptr<const Galley> layout_job(LayoutJob job) const override;
    std::shared_ptr<const Galley> kept_layout(std::string_view text, const FontId& font, Color32 color,
                                              float wrap_width) const override;
    [[nodiscard]] std::expected<std::shared_ptr<const Galley>, DocumentLayoutError> layout_document(
        LayoutJob job, std::span<const ParagraphLayout> paragraphs) const;

    // The passes without the cache: shaping, units, placement, finish and ink.
    // Documents align each paragraph against its available width.
    std::shared_ptr<Galley> layout_paragraphs(LayoutJob job, std::span<const ParagraphLayout> paragraphs) const;

    const OutlineResolver& resolver() const { return resolver_; }

private:
    LayoutCache& cache() const;
    OutlineResolver resolver_;
    LayoutCache* cache_ = nullptr;
};

// Fills the galley's ink rectangle and each row's vertical ink range.
void measure_ink(Galley& galley, const OutlineResolver& resolver);

}  // namespace kx::ui
