// Text to be laid out (LayoutJob) and its immutable, shared result (Galley),
// with the Fonts interface that lays text out. The toolkit core measures text
// only through Fonts; the font engine behind it is plugged in by the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/shape.hpp"

namespace kx::ui {

// Proportional (the default), Monospace, or a named family given by a shared
// text ("menu:display", "menu:body", frontend and bitmap family names).
class FontFamily {
public:
    enum class Kind : std::uint8_t { Proportional, Monospace, Name };

    FontFamily() = default;
    static FontFamily proportional() { return {}; }
    static FontFamily monospace() { return FontFamily(Kind::Monospace, nullptr); }
    static FontFamily named(std::string_view name) {
        return FontFamily(Kind::Name, std::make_shared<const std::string>(name));
    }

    Kind kind() const { return kind_; }
    // Empty unless the family is named.
    std::string_view name() const { return name_ ? std::string_view(*name_) : std::string_view(); }

    friend bool operator==(const FontFamily& a, const FontFamily& b) {
        return a.kind_ == b.kind_ && a.name() == b.name();
    }

private:
    FontFamily(Kind k, std::shared_ptr<const std::string> n) : kind_(k), name_(std::move(n)) {}
    Kind kind_ = Kind::Proportional;
    std::shared_ptr<const std::string> name_;  // shared, never copied
};
using TypefaceFamily = FontFamily;

struct FontId {
    float size = 14.0f;
    FontFamily family;

    friend bool operator==(const FontId&, const FontId&) = default;
    static FontId proportional(float size) { return {size, FontFamily::proportional()}; }
    static FontId monospace(float size) { return {size, FontFamily::monospace()}; }
};

enum class HorizontalAlign : std::uint8_t { Min = 0, Center = 1, Max = 2 };

struct TextWrapping {
    float max_width = std::numeric_limits<float>::infinity();
    std::size_t max_rows = std::numeric_limits<std::size_t>::max();
    bool break_anywhere = false;
    friend bool operator==(const TextWrapping&, const TextWrapping&) = default;
};

struct TextFormat {
    FontId font_id;
    Color32 color;
    bool italics = false;
    Stroke underline;
    Stroke strikethrough;
    Color32 background;
    friend bool operator==(const TextFormat&, const TextFormat&) = default;

    static TextFormat simple(FontId font, Color32 color) {
        TextFormat f;
        f.font_id = std::move(font);
        f.color = color;
        return f;
    }
};

struct LayoutSection {
    float leading_space = 0.0f;
    std::size_t byte_start = 0;  // byte range into the job's text, end exclusive
    std::size_t byte_end = 0;
    TextFormat format;
    friend bool operator==(const LayoutSection&, const LayoutSection&) = default;
};

struct LayoutJob {
    std::string text;
    std::vector<LayoutSection> sections;
    TextWrapping wrap;
    HorizontalAlign halign = HorizontalAlign::Min;
    friend bool operator==(const LayoutJob&, const LayoutJob&) = default;

    // Appends the text and one section covering exactly its bytes.
    void append(std::string_view more, float leading_space, TextFormat format);
    // One section over the whole text with the given wrap width.
    static LayoutJob simple(std::string text, FontId font, Color32 color, float wrap_width);
};

struct PlacedGlyph {
    std::optional<std::size_t> section;
    FontId font_id;
    std::size_t char_index = 0;
    float x = 0.0f;
    float baseline = 0.0f;
    char32_t ch = 0;
    float row_top = 0.0f;
    float advance = 0.0f;
    float row_height = 0.0f;
    bool italics = false;
};

struct TextRow {
    std::size_t char_start = 0;
    std::size_t char_end = 0;  // the line feed ending a row is outside the range
    std::size_t glyph_start = 0;
    std::size_t glyph_end = 0;
    float top = 0.0f;
    float height = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float ink_top = 0.0f;
    float ink_bottom = 0.0f;
    bool ends_with_newline = false;
};

struct Galley {
    std::vector<PlacedGlyph> glyphs;
    std::vector<Pos2> positions;  // one per character boundary, by character index
    std::vector<TextRow> rows;
    std::shared_ptr<const LayoutJob> job;
    Rect rect;
    Rect ink_rect{{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
                  {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};
    std::shared_ptr<const std::string> identity;
    float row_height = 1.0f;

    std::string_view text() const { return job ? std::string_view(job->text) : std::string_view(); }
    Vec2 size() const { return rect.size(); }
    // Position of a character index; past the end the last one, (0, 0) with none.
    Pos2 pos_from_char(std::size_t index) const;
    // Nearest character boundary to a point in galley coordinates.
    std::size_t cursor_from_pos(Pos2 p) const;
    // One rectangle per row the range [start, end) of characters touches.
    std::vector<Rect> selection_rects(std::size_t start, std::size_t end) const;
};

// Lays text out. Never fails; an implementation may be called from any thread.
class Fonts {
public:
    virtual ~Fonts() = default;

    virtual std::shared_ptr<const Galley> layout_job(LayoutJob job) const = 0;
    // The galley of a one-section request when one is kept already, else
    // null; nothing is laid out. Lets `layout` skip building a job it would
    // only look up.
    virtual std::shared_ptr<const Galley> kept_layout(std::string_view /*text*/, const FontId& /*font*/,
                                                      Color32 /*color*/, float /*wrap_width*/) const {
        return nullptr;
    }

    // One section, wrapping at `wrap_width` (+inf for none) and at line feeds.
    std::shared_ptr<const Galley> layout(std::string text, FontId font, Color32 color, float wrap_width) const;
    // One section, one row per line-feed-separated line.
    std::shared_ptr<const Galley> layout_no_wrap(std::string text, FontId font, Color32 color) const;
    // Height of one row of the font, as a laid-out "M" measures it.
    float row_height(const FontId& font) const;
};

}  // namespace kx::ui
