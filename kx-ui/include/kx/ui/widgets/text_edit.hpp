// The text editor: edits a caller's text in place, on one line or on several.
// It works on a copy, keeps cursor, selection, composition and horizontal
// scroll in typed memory between frames, and writes the text back only when an
// edit changed it. Positions are byte offsets on character boundaries; laid-out
// text counts characters. The editor's node reads its text to the screen reader
// line by line, one text run per line.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {

class Context;
class Ui;
struct Galley;

// An editable text as the editor sees it.
class TextBuffer {
public:
    virtual ~TextBuffer() = default;
    virtual std::string_view as_str() const = 0;
    // Whether edits may be applied and written back.
    virtual bool is_mutable() const = 0;
    virtual void replace(std::string_view text) = 0;
};

// A caller's owned string, always editable.
class StringBuffer final : public TextBuffer {
public:
    explicit StringBuffer(std::string& text) : text_(text) {}
    std::string_view as_str() const override { return text_; }
    bool is_mutable() const override { return true; }
    void replace(std::string_view text) override { text_.assign(text); }

private:
    std::string& text_;
};

// A composition in progress: the input method's text and the characters of it
// it marks as its target.
struct Preedit {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;  // characters, start <= end <= count
    std::string text;                                              // never empty
    friend bool operator==(const Preedit&, const Preedit&) = default;
};

// What one editor keeps between frames, under Id::child_str(editor id, "edit-state").
struct TextEditState {
    std::optional<std::uint64_t> anchor;  // bytes; with cursor it spans the selection
    std::optional<Preedit> preedit;
    std::uint64_t cursor = 0;  // bytes
    float scroll_x = 0.0f;     // single-line editors only, points
    bool has_cursor = false;   // false: cursor was never set
    bool select_all_requested = false;
    friend bool operator==(const TextEditState&, const TextEditState&) = default;
};

inline Id text_edit_state_key(Id editor) { return Id::child_str(editor, "edit-state"); }

// Lays the editor's text out in place of the built-in layout: (ui, text, wrap width).
using TextLayouter = std::function<std::shared_ptr<const Galley>(Ui&, std::string_view, float)>;

struct TextEdit {
    std::optional<Id> id;    // absent: the Ui's next automatic id
    bool id_source = false;  // with id: the widget id is Id::with(ui id, id)
    std::string hint_text;
    std::optional<float> desired_width;
    TextBuffer& text;
    std::uint64_t desired_rows = 1;                                        // below 1 counts as 1
    std::uint64_t char_limit = std::numeric_limits<std::uint64_t>::max();  // characters kept after an edit
    TextLayouter layouter;
    bool multiline = false;
    bool frame = true;        // frame, and inset by the style's button padding
    bool interactive = true;  // false: the editor can only take focus
    // Paints one bullet per character and keeps the text out of the
    // accessibility tree, the output events and the clipboard.
    bool password = false;

    explicit TextEdit(TextBuffer& buffer) : text(buffer) {}
    static TextEdit singleline(TextBuffer& buffer) { return TextEdit(buffer); }
    static TextEdit multiline_editor(TextBuffer& buffer) {
        TextEdit e(buffer);
        e.multiline = true;
        return e;
    }

    // `changed` is set when this call wrote a new text into the buffer.
    Response ui(Ui& ui) &&;

    // The editor `id` (its final widget id) selects its whole text on its next pass.
    static void select_all(const Context& ctx, Id id);
    // The stored cursor, when the editor has run and set one.
    static std::optional<std::uint64_t> cursor_byte(const Context& ctx, Id id);
};

// One line of an editor's text as the accessibility tree sees it.
struct TextRun {
    Id node = Id::from_value(1);  // Id::with_number_text_number(editor, "text-run", line index)
    std::uint64_t byte_start = 0;
    std::string text;  // with its terminating line feed, when it has one
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The text cut after every line feed; an empty text or one ending in a line
// feed gets a last, empty run, so every text has at least one.
std::vector<TextRun> text_runs(std::string_view text, Id editor);
// A tree text position as a byte offset: within its run, or from the start of
// the whole text when no run has that node; clamped either way.
std::uint64_t text_position_to_byte(std::string_view text, Id editor, Id node, std::uint64_t char_index);
// A byte offset as (run node, characters from the run's start).
std::pair<Id, std::uint64_t> byte_to_text_position(std::string_view text, Id editor, std::uint64_t byte);
// The byte offset after the first n characters; the text length when it has fewer.
std::uint64_t char_index_to_byte(std::string_view text, std::uint64_t n);

}  // namespace kx::ui
