// The About document of the game data, "Data/About.rtf": a small subset of
// RTF 1 (ANSI, code page 1252) read into fonts, the visible text and
// paragraphs of formatted runs. Anything outside the subset is refused with a
// sentence naming the problem; a refused document is never shown in part.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::frontend_menu::document {

inline constexpr std::size_t kAboutMaxBytes = 65'536;
inline constexpr std::size_t kAboutTextMaxBytes = 65'536;
inline constexpr std::size_t kAboutMaxParagraphs = 2'048;
inline constexpr std::size_t kAboutMaxFonts = 256;
inline constexpr std::size_t kAboutMaxColours = 256;
inline constexpr std::size_t kAboutMaxDepth = 64;
inline constexpr std::size_t kAboutMaxTabStops = 32;
inline constexpr std::size_t kAboutFontNameBytes = 256;

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct FontRecord {
    std::string name;
    std::uint16_t index = 0;
    std::uint8_t family = 0;  // 0 nil, 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech, 7 bidi
    std::uint8_t charset = 0;
    friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

// The format a character is written in.
struct CharacterFormat {
    std::uint16_t font = 0;
    std::uint16_t size = 24;  // half-points
    Rgb colour;
    bool bold = false, italic = false, underline = false;
    friend bool operator==(const CharacterFormat&, const CharacterFormat&) = default;
};

struct Run {
    std::string text;
    CharacterFormat format;
    friend bool operator==(const Run&, const Run&) = default;
};

struct Paragraph {
    std::string text;
    std::vector<Run> runs;
    std::vector<std::int32_t> tab_stops;  // ascending, distinct, twips
    bool list = false;
    std::uint16_t list_id = 0;
    std::int32_t space_before = 0, space_after = 0, left_indent = 0, right_indent = 0, first_indent = 0;
    std::uint8_t list_level = 0;
    std::size_t prefix_len = 0;  // bytes of `text` from a list-number group
    CharacterFormat mark;        // the format of the paragraph's last character
    std::uint8_t alignment = 0;  // 0 left, 1 centred, 2 right
};

struct Document {
    std::vector<FontRecord> fonts;
    std::string text;  // the visible text, breaks as U+000A
    std::vector<Paragraph> paragraphs;
    std::int32_t default_tab = 720;
    std::uint16_t default_font = 0;

    [[nodiscard]] static std::expected<Document, std::string> from_rtf(std::span<const std::uint8_t> bytes,
                                                                       const std::atomic<bool>& cancelled);
};

// The code point of a Windows-1252 byte; 0 and the five undefined bytes are refused.
[[nodiscard]] std::expected<char32_t, std::string> cp1252(std::uint8_t byte);

// Whether the About document and "manual.pdf" are present and within bounds.
struct HelpResources {
    struct About {
        enum class State : std::uint8_t { Missing, TooLarge, Present };
        State state = State::Missing;
        std::string path;
        std::uint64_t size = 0;
    };
    About about;
    std::optional<std::pair<std::string, std::uint64_t>> manual;

    static HelpResources inspect(const assets::NativeDirectory& directory);
};

}  // namespace kx::client::frontend_menu::document
