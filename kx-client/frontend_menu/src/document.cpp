// The About document reader: one pass over the bytes with a stack of group
// states, the font and colour tables collected on the way, and every visible
// character appended to the text, its paragraph and its run.
#include "kx/client/frontend_menu/document.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "kx/assets/native.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"

namespace kx::client::frontend_menu::document {
namespace {

using Failure = std::unexpected<std::string>;
Failure fail(std::string_view text) { return std::unexpected(std::string(text)); }

constexpr std::string_view kUndefinedCharacter = "Undefined Windows-1252 About character.";
constexpr std::string_view kFontName = "Invalid or excessive About font name.";
constexpr std::string_view kUnpaired = "Unpaired About document Unicode surrogate.";
constexpr std::string_view kUnavailableColour = "About document refers to an unavailable text colour.";

// 0x80..0x9F; 0 marks the five undefined positions.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Holds the paragraph settings as the current group sees them. It is separate from Paragraph so
// that a group can inherit and restore them without touching paragraphs already written.
struct ParagraphFormat {
    std::uint8_t alignment = 0;
    std::vector<std::int32_t> tab_stops;
    bool list = false;
    std::uint16_t list_id = 0;
    std::int32_t space_before = 0, space_after = 0, left_indent = 0, right_indent = 0, first_indent = 0;
    std::uint8_t list_level = 0;
};

// One entry of the group stack. A new group starts as a full copy of its parent, so every field
// here is inherited by nested groups and falls back to the parent's value when the group closes.
// That includes the flags that drop text or redirect it to the font table.
struct Group {
    std::uint16_t font = 0;
    // RTF counts text size in half points, so 24 is 12 point text; the plain word returns to the
    // same value.
    std::uint16_t size = 24;
    std::uint8_t colour = 0;  // index into the colour table
    bool bold = false, italic = false, underline = false, hidden = false;
    ParagraphFormat paragraph;
    std::uint8_t fallback = 1;
    bool skipped = false, font_table = false, colour_table = false, list_text = false;
    std::uint8_t family = 0, charset = 0;
};

struct Colour {
    // False for a table entry closed without any component word, which then shows as the default
    // Rgb value instead of a colour of its own.
    bool defined = false;
    Rgb rgb;
};

// Strips only these four ASCII characters, so a no-break space survives and a text holding nothing
// else still counts as non-empty.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// Copies every ParagraphFormat field and leaves the text, runs, mark and prefix length of the
// paragraph alone, so it can run repeatedly on a half-filled paragraph. A field added to
// ParagraphFormat has to be copied here too.
void apply(Paragraph& p, const ParagraphFormat& f) {
    p.alignment = f.alignment;
    p.tab_stops = f.tab_stops;
    p.list = f.list;
    p.list_id = f.list_id;
    p.space_before = f.space_before;
    p.space_after = f.space_after;
    p.left_indent = f.left_indent;
    p.right_indent = f.right_indent;
    p.first_indent = f.first_indent;
    p.list_level = f.list_level;
}

// Serves a single document: read() moves the result out at the end. The span and the cancellation
// flag are held by reference, so both must outlive the call. A failed step ends the parse and the
// partly built document is never returned.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const std::atomic<bool>& cancelled)
        : bytes_(bytes), cancelled_(cancelled) {
        // The paragraph list is never empty from here on, which is what lets the other methods
        // call back() on it without a check.
        doc_.paragraphs.emplace_back();
    }

    [[nodiscard]] std::expected<Document, std::string> read() {
        while (at_ < bytes_.size()) {
            // Checked before each step, so a cancel is noticed within one character or control
            // word.
            if (cancelled_.load(std::memory_order_acquire))
                return fail("Loading cancelled. Previous resources retained.");
            if (auto ok = step(); !ok) return std::unexpected(ok.error());
            if (doc_.text.size() > kAboutTextMaxBytes) return fail("Decoded About text exceeds its bound.");
        }
        return finish();
    }

private:
    using Step = std::expected<void, std::string>;

    // The reference dies when the stack grows or shrinks, so it must not be kept across open_group
    // or close_group. The word handlers may hold it because none of them pushes or pops.
    Group& state() { return stack_.back(); }
    bool open() const { return stack_.size() > 1; }  // the bottom entry is the state outside any group

    [[nodiscard]] Step step() {
        const std::uint8_t b = bytes_[at_++];
        // Once the outermost group has closed, whitespace may follow but nothing else, not even a
        // second group.
        if (closed_) {
            if (b == ' ' || b == '\t' || b == '\r' || b == '\n') return {};
            return fail("Trailing About document data.");
        }
        switch (b) {
            case '{': return open_group();
            case '}': return close_group();
            case '\\': return escape();
            // Raw line breaks in the source are only layout of the RTF file. They add no text and
            // do not use up a fallback character; a new paragraph comes from the par or line word.
            case '\r':
            case '\n': return {};
            case '\t': return character(U'\t', true);
            // A semicolon ends an entry inside the font or colour table and is plain text
            // elsewhere. The group flags decide, and the font table is asked first.
            case ';':
                if (state().font_table) return end_font();
                if (state().colour_table) return end_colour();
                return character(U';', true);
            default: break;
        }
        // Tab, CR and LF were taken by the switch above, so what is left below 0x20 is refused,
        // even inside a skipped group.
        if (b < 0x20) return fail("Invalid About document control character.");
        if (b >= 0x80 && b <= 0x9F) {
            auto c = cp1252(b);
            if (!c) return std::unexpected(c.error());
            return character(*c, true);
        }
        // Bytes 0x20..0x7F and 0xA0..0xFF have the same number in Windows-1252 and Unicode, so
        // they pass through unconverted.
        return character(b, true);
    }

    [[nodiscard]] Step open_group() {
        // The bottom entry is not a group, hence the minus one: with a bound of N, the group
        // numbered N + 1 is the one that fails.
        if (stack_.size() - 1 == kAboutMaxDepth) return fail("About document nesting exceeds its bound.");
        stack_.push_back(state());
        // A fallback run does not cross a group boundary, so any characters still owed are
        // forgotten here and in close_group.
        owed_ = 0;
        return {};
    }

    [[nodiscard]] Step close_group() {
        if (!open()) return fail("Unbalanced About document groups.");
        // Size 2 means the document's outermost group is closing. Its state is about to be popped,
        // so the last paragraph takes its final mark now. If that paragraph is empty, as after a
        // trailing par, no character has given it a format and it gets the group's here.
        if (stack_.size() == 2 && !state().skipped && !state().font_table) {
            auto format = character_format();
            if (!format) return std::unexpected(format.error());
            Paragraph& last = doc_.paragraphs.back();
            last.mark = *format;
            if (last.text.empty()) apply(last, state().paragraph);
        }
        stack_.pop_back();
        owed_ = 0;
        if (!open()) closed_ = true;
        return {};
    }

    [[nodiscard]] Step escape() {
        if (at_ == bytes_.size()) return fail("Truncated About document escape.");
        const std::uint8_t b = bytes_[at_++];
        // The letter is part of the word, so the position steps back and control_word starts
        // reading from it.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            --at_;
            return control_word();
        }
        switch (b) {
            case '\'': {
                // Here at_ never exceeds the size, so the subtraction cannot wrap, and both digits
                // are known to exist before they are read.
                if (bytes_.size() - at_ < 2) return fail("Truncated About document character.");
                const int hi = hex(bytes_[at_]), lo = hex(bytes_[at_ + 1]);
                if (hi < 0 || lo < 0) return fail("Invalid About document hex character.");
                at_ += 2;
                // For example \'80 gives 8 * 16 + 0 = 0x80, which cp1252 turns into 0x20AC. Going
                // through cp1252 also refuses \'00 and the undefined positions.
                auto c = cp1252(static_cast<std::uint8_t>(hi * 16 + lo));
                if (!c) return std::unexpected(c.error());
                return character(*c, true);
            }
            // Marks the whole group as skipped, and groups nested in it inherit that. The parser
            // still walks through the content, so braces stay balanced and malformed bytes still
            // fail.
            case '*': state().skipped = true; return {};
            case '\n':
            case '\r':
            case '-': return {};
            case '\\':
            case '{':
            case '}': return character(b, true);
            case '~': return character(0xA0, true);
            case '_': return character(0x2011, true);
            default: return fail("Invalid About document escape.");
        }
    }

    static int hex(std::uint8_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads letters, an optional signed number and one optional delimiter space, then hands both
    // to word_effect. For \fs24 followed by a space and "Hi" the word is fs, the number is 24, and
    // the text resumes at H.
    [[nodiscard]] Step control_word() {
        const std::size_t start = at_;
        while (at_ < bytes_.size() &&
               ((bytes_[at_] >= 'a' && bytes_[at_] <= 'z') || (bytes_[at_] >= 'A' && bytes_[at_] <= 'Z')))
            ++at_;
        if (at_ - start > 32) return fail("About document control word exceeds its bound.");
        const std::string word(reinterpret_cast<const char*>(bytes_.data() + start), at_ - start);
        std::optional<std::int32_t> number;
        bool negative = false;
        if (at_ < bytes_.size() && bytes_[at_] == '-') {
            negative = true;
            ++at_;
        }
        std::int64_t value = 0;
        bool digits = false;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            value = value * 10 + (bytes_[at_++] - '0');
            digits = true;
            // Testing after each digit keeps the 64-bit value far from overflow however long the
            // digit run is. The limit is one above the 32-bit maximum because -2147483648 is
            // valid; the unsigned 2147483648 gets past this test and is refused once the sign is
            // known.
            if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
                return fail("About document number overflows.");
        }
        if (negative && !digits) return fail("Invalid About document control number.");
        if (digits) {
            if (negative) value = -value;
            if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
                return fail("About document number overflows.");
            number = static_cast<std::int32_t>(value);
        }
        // Exactly one space belongs to the control word. A second one is text.
        if (at_ < bytes_.size() && bytes_[at_] == ' ') ++at_;
        return word_effect(word, number);
    }

    // A number in lo..hi, else `invalid`; absent, `missing` (or `invalid` when none is named).
    [[nodiscard]] static std::expected<std::int32_t, std::string> ranged(std::optional<std::int32_t> n, std::int64_t lo,
                                                                         std::int64_t hi, std::string_view invalid,
                                                                         std::string_view missing = {}) {
        if (!n) return fail(missing.empty() ? invalid : missing);
        if (*n < lo || *n > hi) return fail(invalid);
        return *n;
    }

    // The order of the tests matters. Words up to the unicode escape act in any group, the table
    // words come next, and unsupported layout words are refused before the skipped test, so they
    // fail the document even inside a skipped group. Only words in a group that is not skipped
    // reach format_word.
    [[nodiscard]] Step word_effect(const std::string& w, std::optional<std::int32_t> n) {
        Group& g = state();
        // Words that act anywhere.
        if (w == "rtf") {
            // An absent number compares unequal to 1, so a bare rtf word fails as well. This also
            // catches a number such as 12, which the header test in from_rtf lets through because
            // it compares only the leading characters.
            if (n != 1) return fail("Unsupported About document RTF version.");
            return {};
        }
        if (w == "ansi") {
            ansi_ = true;
            return {};
        }
        if (w == "ansicpg") {
            if (n != 1252) return fail("Unsupported About document code page.");
            return {};
        }
        if (w == "mac" || w == "pc" || w == "pca" || w == "upr" || w == "bin")
            return fail("Unsupported About document encoding or binary data.");
        if (w == "colortbl") {
            g.colour_table = true;
            return {};
        }
        static constexpr std::array<std::string_view, 10> kSkipped = {
            "info",     "pict",  "object",     "header",    "footer",
            "footnote", "field", "stylesheet", "listtable", "listoverridetable"};
        if (std::find(kSkipped.begin(), kSkipped.end(), w) != kSkipped.end()) {
            g.skipped = true;
            return {};
        }
        if (w == "u") return unicode(n);
        // Inside the font table f declares a font instead of selecting one, so its words must
        // branch off before format_word sees them.
        if (g.font_table) return font_table_word(w, n);
        if (g.colour_table && (w == "red" || w == "green" || w == "blue")) {
            auto v = ranged(n, 0, 255, "Invalid About colour component.", "Missing About colour component.");
            if (!v) return std::unexpected(v.error());
            // One component is enough to define the colour; those not named keep the value from a
            // fresh Rgb.
            pending_colour_.defined = true;
            (w == "red"     ? pending_colour_.rgb.red
             : w == "green" ? pending_colour_.rgb.green
                            : pending_colour_.rgb.blue) = static_cast<std::uint8_t>(*v);
            return {};
        }
        static constexpr std::array<std::string_view, 17> kLayout = {
            "qj",   "sl",   "slmult", "tqc",   "tqr",  "tqdec", "tldot", "tlhyph", "tlth",
            "tlul", "tleq", "row",    "trowd", "cell", "intbl", "page",  "rtlpar"};
        if (std::find(kLayout.begin(), kLayout.end(), w) != kLayout.end())
            return fail("Unsupported About paragraph layout.");
        if (g.skipped) return {};
        return format_word(w, n);
    }

    [[nodiscard]] Step font_table_word(const std::string& w, std::optional<std::int32_t> n) {
        Group& g = state();
        if (w == "f") {
            auto v = ranged(n, 0, 65535, "Invalid About font index.", "Missing About font index.");
            if (!v) return std::unexpected(v.error());
            // From here until the semicolon, characters are collected as this font's name. Family
            // and charset are reset so that one entry does not inherit those of the entry before
            // it.
            pending_font_ = static_cast<std::uint16_t>(*v);
            g.family = 0;
            g.charset = 0;
            return {};
        }
        static constexpr std::array<std::string_view, 8> kFamilies = {"fnil",    "froman", "fswiss", "fmodern",
                                                                      "fscript", "fdecor", "ftech",  "fbidi"};
        if (auto it = std::find(kFamilies.begin(), kFamilies.end(), w); it != kFamilies.end()) {
            // The stored number is the position in kFamilies, so fswiss gives 2. Reordering the
            // list would change the values in FontRecord.
            g.family = static_cast<std::uint8_t>(it - kFamilies.begin());
            return {};
        }
        if (w == "fcharset") {
            auto v = ranged(n, 0, 255, "Invalid About font charset.", "Missing About font charset.");
            if (!v) return std::unexpected(v.error());
            g.charset = static_cast<std::uint8_t>(*v);
        }
        return {};
    }

    [[nodiscard]] Step format_word(const std::string& w, std::optional<std::int32_t> n) {
        Group& g = state();
        ParagraphFormat& p = g.paragraph;
        // Switch words such as b turn on when they have no number or a nonzero one, so \b and \b1
        // set bold and \b0 clears it.
        const bool on = !n || *n != 0;
        if (w == "deff") {
            auto v = ranged(n, 0, 65535, "Invalid About default font.", "Missing About default font.");
            if (!v) return std::unexpected(v.error());
            doc_.default_font = static_cast<std::uint16_t>(*v);
            // The current group switches to the new default at once; groups opened later inherit
            // it.
            g.font = doc_.default_font;
        } else if (w == "deftab") {
            auto v = ranged(n, 1, std::numeric_limits<std::int32_t>::max(), "Invalid About default tab interval.");
            if (!v) return std::unexpected(v.error());
            doc_.default_tab = *v;
        } else if (w == "fonttbl") {
            g.font_table = true;
        } else if (w == "f") {
            auto v = ranged(n, 0, 65535, "Invalid About text font.", "Missing About text font.");
            if (!v) return std::unexpected(v.error());
            g.font = static_cast<std::uint16_t>(*v);
        } else if (w == "fs") {
            auto v = ranged(n, 1, 384, "Unsupported About text size.");
            if (!v) return std::unexpected(v.error());
            g.size = static_cast<std::uint16_t>(*v);
        } else if (w == "b") {
            g.bold = on;
        } else if (w == "i") {
            g.italic = on;
        } else if (w == "ul") {
            g.underline = on;
        } else if (w == "ulnone") {
            g.underline = false;
        } else if (w == "v") {
            g.hidden = on;
        } else if (w == "cf") {
            auto v = ranged(n, 0, 255, "Invalid About text colour index.");
            if (!v) return std::unexpected(v.error());
            // Only the index is kept. It is looked up when a character is appended, so the colour
            // table may be filled after this word is read but before the text.
            g.colour = static_cast<std::uint8_t>(*v);
        } else if (w == "plain") {
            // Resets character properties only. Paragraph settings, the fallback count and the
            // list prefix flag stay as they were.
            g.size = 24;
            g.bold = g.italic = g.underline = g.hidden = false;
            g.font = doc_.default_font;
            g.colour = 0;
        } else if (w == "pntext") {
            g.list_text = true;
        } else if (w == "uc") {
            auto v = ranged(n, 0, 16, "Invalid About document Unicode fallback count.");
            if (!v) return std::unexpected(v.error());
            g.fallback = static_cast<std::uint8_t>(*v);
        } else if (w == "par" || w == "line") {
            // Words that stand for a character go through character(), so one such word uses up
            // one owed fallback, and hidden or skipped text drops it.
            return character(U'\n', true);
        } else if (w == "tab") {
            return character(U'\t', true);
        } else if (auto c = symbol(w)) {
            return character(*c, true);
        } else if (auto ok = paragraph_word(w, n, p); !ok) {
            return ok;
        }
        return {};
    }

    static std::optional<char32_t> symbol(std::string_view w) {
        if (w == "bullet") return 0x2022;
        if (w == "emdash") return 0x2014;
        if (w == "endash") return 0x2013;
        if (w == "lquote") return 0x2018;
        if (w == "rquote") return 0x2019;
        if (w == "ldblquote") return 0x201C;
        if (w == "rdblquote") return 0x201D;
        return std::nullopt;
    }

    // Paragraph properties; each also gives the current paragraph the format at once.
    [[nodiscard]] Step paragraph_word(const std::string& w, std::optional<std::int32_t> n, ParagraphFormat& p) {
        if (w == "pard") {
            p = ParagraphFormat{};
        } else if (w == "ql" || w == "qc" || w == "qr") {
            p.alignment = w == "ql" ? 0 : w == "qc" ? 1 : 2;
        } else if (w == "li" || w == "ri" || w == "fi" || w == "sb" || w == "sa") {
            if (!n) return fail("Missing About paragraph dimension.");
            (w == "li"   ? p.left_indent
             : w == "ri" ? p.right_indent
             : w == "fi" ? p.first_indent
             : w == "sb" ? p.space_before
                         : p.space_after) = *n;
        } else if (w == "tx") {
            auto v = ranged(n, 0, std::numeric_limits<std::int32_t>::max(), "Invalid About tab stop.");
            if (!v) return std::unexpected(v.error());
            // Keeps the stops sorted and free of duplicates. Adding 720 to {360, 1440} gives {360,
            // 720, 1440}; a repeated 720 is ignored and does not count against the bound.
            const auto at = std::lower_bound(p.tab_stops.begin(), p.tab_stops.end(), *v);
            if (at == p.tab_stops.end() || *at != *v) {
                if (p.tab_stops.size() == kAboutMaxTabStops) return fail("About tab stops exceed their bound.");
                p.tab_stops.insert(at, *v);
            }
        } else if (w == "ls") {
            auto v = ranged(n, 0, 65535, "Invalid About list reference.", "Missing About list reference.");
            if (!v) return std::unexpected(v.error());
            p.list_id = static_cast<std::uint16_t>(*v);
            // List reference 0 means the paragraph belongs to no list, so it also switches the
            // list flag off.
            p.list = *v != 0;
        } else if (w == "ilvl") {
            auto v = ranged(n, 0, 8, "Unsupported About list level.");
            if (!v) return std::unexpected(v.error());
            p.list_level = static_cast<std::uint8_t>(*v);
        } else {
            return {};  // a word without an effect
        }
        // Needed for a paragraph that never receives a character: append() would not run for it,
        // and it would keep the format copied from its predecessor.
        apply(doc_.paragraphs.back(), p);
        return {};
    }

    // Handles one UTF-16 unit. Characters outside the basic plane arrive as two escapes, so the
    // high half waits in high_ until the low half comes.
    [[nodiscard]] Step unicode(std::optional<std::int32_t> n) {
        const Group& g = state();
        if (g.font_table) return fail("Unsupported Unicode About font name.");
        // The escape produces nothing here and owes no fallback, because the characters after it
        // are dropped by the same flags.
        if (g.skipped || g.colour_table || g.hidden) return {};
        auto v = ranged(n, -32768, 65535, "Invalid About document Unicode character.");
        if (!v) return std::unexpected(v.error());
        // RTF writes units above 32767 as negative numbers: -10179 becomes 65536 - 10179 = 55357,
        // which is 0xD83D.
        const auto unit = static_cast<char32_t>(*v < 0 ? 65536 + *v : *v);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (high_) return fail(kUnpaired);
            high_ = unit;
            // Each half carries its own fallback, so characters between the two escapes are
            // swallowed here before character() can report an unpaired surrogate.
            owed_ = g.fallback;
            return {};
        }
        char32_t c = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!high_) return fail(kUnpaired);
            // With 0xD83D and 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((*high_ - 0xD800) << 10) + (unit - 0xDC00);
            if (c > 0x10FFFF) return fail("Invalid About document Unicode scalar.");
            high_.reset();
        } else if (high_) {
            return fail(kUnpaired);
        }
        if (auto ok = append(c); !ok) return ok;
        // Set after the append, since the fallback follows the escape in the source and is dropped
        // in favour of the character just added.
        owed_ = g.fallback;
        return {};
    }

    // One text character: owed to a fallback, part of a font name, dropped, or visible.
    [[nodiscard]] Step character(char32_t c, bool counts) {
        // Fallback is paid off before anything else is considered, so an owed character never
        // reaches a font name or the text.
        if (counts && owed_ > 0) {
            --owed_;
            return {};
        }
        const Group& g = state();
        if (g.font_table) return font_name(c);
        if (g.skipped || g.colour_table || g.hidden) return {};
        // Visible text arrived while a high surrogate was waiting for its partner. Dropped
        // characters have returned already and do not trigger this.
        if (high_) return fail(kUnpaired);
        return append(c);
    }

    [[nodiscard]] Step font_name(char32_t c) {
        // Spaces and the like between table entries are harmless; any other character without a
        // preceding f number has no font to belong to.
        if (!pending_font_) {
            if (base::is_unicode_white_space(c)) return {};
            return fail(kFontName);
        }
        if (c != U' ' && (base::is_unicode_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)))
            return fail(kFontName);
        std::string utf8;
        base::utf8_append(utf8, c);
        // The bound applies to the UTF-8 bytes collected so far, before trimming, so surrounding
        // spaces count too.
        if (font_name_.size() + utf8.size() > kAboutFontNameBytes) return fail(kFontName);
        font_name_ += utf8;
        return {};
    }

    [[nodiscard]] Step end_font() {
        if (!pending_font_) return fail("About font name has no index.");
        const std::string name = trimmed(font_name_);
        const bool taken = std::any_of(doc_.fonts.begin(), doc_.fonts.end(),
                                       [&](const FontRecord& f) { return f.index == *pending_font_; });
        if (name.empty() || doc_.fonts.size() >= kAboutMaxFonts || taken)
            return fail("Invalid or excessive About font table.");
        // Family and charset come from the group in which the semicolon stands, so an entry's
        // words and its semicolon belong in the same group.
        doc_.fonts.push_back({name, *pending_font_, state().family, state().charset});
        font_name_.clear();
        pending_font_.reset();
        return {};
    }

    [[nodiscard]] Step end_colour() {
        if (colours_.size() == kAboutMaxColours) return fail("About colour table exceeds its bound.");
        // Entries are numbered by their semicolons. In {\colortbl;\red255;} the first semicolon
        // stores an undefined entry 0 and the second stores red as entry 1, the one \cf1 selects.
        colours_.push_back(pending_colour_);
        pending_colour_ = Colour{};
        return {};
    }

    // Resolves the group's state into the format stored in runs and marks. An undefined entry
    // gives the default Rgb, and so does index 0 when there is no table at all; any other index
    // past the end is an error.
    [[nodiscard]] std::expected<CharacterFormat, std::string> character_format() {
        const Group& g = state();
        Rgb rgb;
        if (g.colour < colours_.size()) {
            if (colours_[g.colour].defined) rgb = colours_[g.colour].rgb;
        } else if (!(g.colour == 0 && colours_.empty())) {
            return fail(kUnavailableColour);
        }
        return CharacterFormat{g.font, g.size, rgb, g.bold, g.italic, g.underline};
    }

    // Text is written twice: to the whole document and to the current paragraph. A line feed goes
    // into the document text but not into the paragraph, so the document text equals the paragraph
    // texts joined by line feeds.
    [[nodiscard]] Step append(char32_t c) {
        std::string utf8;
        base::utf8_append(utf8, c);
        if (doc_.text.size() + utf8.size() > kAboutTextMaxBytes) return fail("Decoded About text exceeds its bound.");
        auto format = character_format();
        if (!format) return std::unexpected(format.error());
        doc_.text += utf8;
        Paragraph& p = doc_.paragraphs.back();
        // Overwritten by each character, so a finished paragraph ends up with the format of the
        // line feed that closed it.
        p.mark = *format;
        apply(p, state().paragraph);
        if (c == U'\n') {
            if (doc_.paragraphs.size() == kAboutMaxParagraphs) return fail("About document has too many paragraphs.");
            Paragraph next;
            // The new paragraph continues with the current format until a pard or another
            // paragraph word changes it.
            apply(next, state().paragraph);
            next.mark = *format;
            doc_.paragraphs.push_back(std::move(next));
            return {};
        }
        if (state().list_text) {
            // The prefix must be an unbroken start of the paragraph, measured in UTF-8 bytes. A
            // bullet and a tab make it 3 + 1 = 4; once ordinary text follows, the lengths differ
            // and further prefix text is refused.
            if (p.prefix_len != p.text.size()) return fail("About list prefix must precede paragraph text.");
            p.prefix_len += utf8.size();
        }
        p.text += utf8;
        // A run grows while the format stays equal, so neighbouring runs differ in format and none
        // is left empty.
        if (p.runs.empty() || p.runs.back().format != *format) p.runs.push_back({{}, *format});
        p.runs.back().text += utf8;
        return {};
    }

    // Checks what can be judged only at the end: closed groups, no half surrogate, the ansi word
    // seen, some visible text, and a font record for each index in use.
    [[nodiscard]] std::expected<Document, std::string> finish() {
        if (open() || high_ || owed_ > 0) return fail("Truncated About document.");
        if (!ansi_ || trimmed(doc_.text).empty() || doc_.text.find_first_not_of(" \t\n") == std::string::npos)
            return fail("About document has no supported visible text.");
        if (!trimmed(font_name_).empty()) return fail("Unterminated About font name.");
        std::vector<std::uint16_t> used{doc_.default_font};
        for (const Paragraph& p : doc_.paragraphs) {
            // Marks are included because an empty paragraph has no runs, yet its mark still names
            // a font.
            used.push_back(p.mark.font);
            for (const Run& r : p.runs) used.push_back(r.format.font);
        }
        if (doc_.fonts.empty()) {
            // Without a font table, index 0 is accepted as the implied font; any other number
            // points at nothing.
            if (std::any_of(used.begin(), used.end(), [](std::uint16_t f) { return f != 0; }))
                return fail("About document refers to an unavailable font table.");
        } else {
            for (std::uint16_t f : used)
                if (std::none_of(doc_.fonts.begin(), doc_.fonts.end(),
                                 [&](const FontRecord& r) { return r.index == f; }))
                    return fail("About document refers to an unavailable font.");
        }
        return std::move(doc_);
    }

    std::span<const std::uint8_t> bytes_;
    const std::atomic<bool>& cancelled_;
    std::size_t at_ = 0;
    // Starts with the one bottom entry, which close_group never pops, so state() is valid
    // throughout.
    std::vector<Group> stack_{Group{}};
    bool closed_ = false;
    bool ansi_ = false;
    std::size_t owed_ = 0;
    std::optional<char32_t> high_;
    std::optional<std::uint16_t> pending_font_;
    std::string font_name_;
    std::vector<Colour> colours_;
    Colour pending_colour_;
    Document doc_;
};

}  // namespace

[[nodiscard]] std::expected<char32_t, std::string> cp1252(std::uint8_t byte) {
    // Zero is refused here although Windows-1252 has a position for it, so a NUL cannot enter the
    // text through a hex escape.
    if (byte == 0) return fail(kUndefinedCharacter);
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t c = kHigh[byte - 0x80];
        if (c == 0) return fail(kUndefinedCharacter);
        return c;
    }
    return byte;
}

std::expected<Document, std::string> Document::from_rtf(std::span<const std::uint8_t> bytes,
                                                        const std::atomic<bool>& cancelled) {
    static constexpr std::string_view kHeader = "{\\rtf1";
    // The size is compared first, so memcmp never reads past a short input. The reader then starts
    // again at the first byte, since the opening brace and the rtf word are part of the parse.
    if (bytes.size() < kHeader.size() || bytes.size() > kAboutMaxBytes ||
        std::memcmp(bytes.data(), kHeader.data(), kHeader.size()) != 0)
        return fail("Unsupported or oversized About document; expected ANSI RTF1 text.");
    return Reader(bytes, cancelled).read();
}

// Looks only at directory entries and parses nothing. An entry that is not found leaves its member
// as HelpResources initialises it.
HelpResources HelpResources::inspect(const assets::NativeDirectory& directory) {
    HelpResources out;
    if (auto about = directory.info("Data/About.rtf")) {
        // Uses the same bound as from_rtf, so a file of exactly kAboutMaxBytes is still Present. A
        // larger one keeps its length but no text.
        if ((*about)->length > kAboutMaxBytes) {
            out.about = {About::State::TooLarge, {}, (*about)->length};
        } else {
            out.about = {About::State::Present, std::string((*about)->text), (*about)->length};
        }
    }
    if (auto manual = directory.info("manual.pdf"))
        out.manual = std::pair(std::string((*manual)->text), (*manual)->length);
    return out;
}

}  // namespace kx::client::frontend_menu::document
