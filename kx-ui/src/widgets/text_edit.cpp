// The text editor's pass: size, identity, the stored state, the pointer and
// the commit of edits, around the input, painting and accessibility steps; and
// the mappings between byte offsets and the accessibility tree's text positions.
#include "kx/ui/widgets/text_edit.hpp"

#include <algorithm>
#include <cmath>

#include "kx/base/check.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

#include "widgets/text_edit_pass.hpp"

namespace kx::ui {

namespace text_edit_detail {

std::string mask(std::string_view text) {
    std::string out;
    const std::size_t n = char_count(text);
    out.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) out += "\u2022";
    return out;
}

std::string strip_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') out.push_back(c);
    }
    return out;
}

float row_height_at(const Galley& galley, float y) {
    const TextRow* found = nullptr;
    for (const TextRow& r : galley.rows) {
        if (r.top <= y) found = &r;
    }
    if (found == nullptr && !galley.rows.empty()) found = &galley.rows.front();
    return found != nullptr ? found->height : galley.row_height;
}

float content_width(const Galley& galley) {
    return std::max(galley.rect.max.x, galley.ink_rect.max.x) - std::min(galley.rect.min.x, galley.ink_rect.min.x);
}

float left_overhang(const Galley& galley) {
    return std::max(-std::min(galley.rect.min.x, galley.ink_rect.min.x), 0.0f);
}

std::shared_ptr<const Galley> EditPass::layout(const std::string& shown, float wrap) {
    if (shown == entry) return sizing;
    if (last_ && shown == last_text_ && wrap == last_wrap_) return last_;
    const std::string laid = options->password ? mask(shown) : shown;
    if (options->layouter) {
        last_ = options->layouter(*ui, laid, wrap);
    } else {
        const float width = options->multiline ? wrap : std::numeric_limits<float>::infinity();
        last_ = ui->ctx().fonts()->layout(laid, font, colour, width);
    }
    last_text_ = shown;
    last_wrap_ = wrap;
    return last_;
}

}  // namespace text_edit_detail

using namespace text_edit_detail;

namespace {

// Steps 1 to 3: width, font, colour, padding and row height.
struct Measures {
    float width = 1.0f;
    FontId font;
    Color32 colour;
    Vec2 padding;
    float row_height = 0.0f;
};

Measures measure(Ui& ui, const TextEdit& e) {
    const Style& style = ui.style();
    Measures m;
    float w = e.desired_width.value_or(style.text_edit_width);
    w = std::fmax(std::fmin(w, std::max(ui.available_width(), 0.0f)), 1.0f);
    if (e.multiline) w = std::fmax(std::fmin(w, ui.ctx().content_rect().width()), 1.0f);
    m.width = w;
    m.font = style.override_font ? *style.override_font
                                 : TextStyle(TextStyle::Kind::Body).resolve(std::cref(style.text_styles));
    m.colour = style.text_color();
    m.padding = e.frame ? style.button_padding : Vec2{0, 0};
    m.row_height = ui.ctx().fonts()->layout_no_wrap("M", m.font, m.colour)->size().y;
    return m;
}

// Step 6.
Vec2 editor_size(const TextEdit& e, const Measures& m, const Galley& sizing, const Style& style) {
    const float rows = static_cast<float>(std::max<std::uint64_t>(e.desired_rows, 1));
    Vec2 size{m.width, m.row_height * rows};
    if (e.multiline) {
        size.y = std::max(sizing.size().y, m.row_height * rows);
        size.x = std::max(m.width, content_width(sizing) + 2.0f * m.padding.x);
    }
    size.y += 2.0f * m.padding.y;
    size.y = std::max(size.y, style.interact_size.y);
    return size;
}

// Step 10: the stored positions made valid for the text as it is now.
void clamp_positions(EditPass& p) {
    p.cursor = floor_boundary(p.text, p.cursor);
    if (p.anchor && !p.valid_anchor()) p.anchor.reset();
}

void enter_positions(EditPass& p, const TextEditState& stored) {
    if (stored.has_cursor) {
        p.cursor = stored.cursor;
    } else {
        p.cursor = p.options->multiline && !p.is_mutable ? 0 : p.text.size();
    }
    p.anchor = stored.anchor;
    p.preedit = stored.preedit;
    if (stored.select_all_requested) {
        p.anchor = 0;
        p.cursor = p.text.size();
        p.preedit.reset();
    }
    clamp_positions(p);
}

// Step 12.
void apply_pointer(EditPass& p) {
    const Response& r = p.response;
    const Galley& g = *p.sizing;
    const Pos2 origin{p.inner.min.x + left_overhang(g) - p.scroll_x, p.inner.min.y};
    auto byte_at = [&](Pos2 pos) {
        return char_index_to_byte(p.text, g.cursor_from_pos(Pos2{pos.x - origin.x, pos.y - origin.y}));
    };
    bool pressed = false;
    p.ui->ctx().with_input([&](InputState& in) { pressed = in.button_pressed(PointerButton::Primary); });
    if (r.pointer_down && pressed && r.pointer_pos) {
        p.preedit.reset();
        r.request_focus();
        p.cursor = byte_at(*r.pointer_pos);
        p.anchor = p.cursor;
    }
    if (r.dragged && r.pointer_pos) p.cursor = byte_at(*r.pointer_pos);
    if (r.clicked && !p.has_selection()) {
        r.request_focus();
        if (r.pointer_pos) {
            p.cursor = byte_at(*r.pointer_pos);
            p.anchor.reset();
        }
    }
}

// Step 13.
void apply_input(EditPass& p) {
    const Context& ctx = p.ui->ctx();
    std::vector<Event> events;
    ctx.with_input([&](InputState& in) { events = in.events; });
    if (!(p.response.interactive && p.options->interactive)) return;
    apply_accessibility_requests(p, events);
    p.focused = ctx.has_focus(p.id);
    if (!p.focused) return;
    ctx.register_text_edit(p.id);
    apply_events(p, events);
    take_used_keys(p);
}

// Step 14.
bool commit(EditPass& p) {
    if (p.text == p.entry) {
        clamp_positions(p);
        return false;
    }
    if (!p.options->multiline) p.text = strip_line_breaks(p.text);
    p.text.resize(char_index_to_byte(p.text, p.options->char_limit));
    clamp_positions(p);
    if (p.text != p.entry && p.is_mutable) {
        p.options->text.replace(p.text);
        return true;
    }
    return false;
}

}  // namespace

Response TextEdit::ui(Ui& ui) && {
    EditPass p;
    p.ui = &ui;
    p.options = this;
    const Context& ctx = ui.ctx();
    const Measures m = measure(ui, *this);
    p.font = m.font;
    p.colour = m.colour;
    p.padding = m.padding;
    p.is_mutable = text.is_mutable();

    // Text and the sizing layout.
    p.entry = std::string(text.as_str());
    p.text = p.entry;
    p.wrap_width = std::max(m.width - 2.0f * m.padding.x, 1.0f);
    {
        const std::string laid = password ? mask(p.entry) : p.entry;
        if (layouter) {
            p.sizing = layouter(ui, laid, p.wrap_width);
        } else {
            p.sizing = ctx.fonts()->layout(laid, m.font, m.colour,
                                           multiline ? p.wrap_width : std::numeric_limits<float>::infinity());
        }
    }

    // Size, identity and space.
    const Vec2 size = editor_size(*this, m, *p.sizing, ui.style());
    const Id auto_id = ui.take_auto_id();
    p.rect = ui.reserve(size);
    p.id = id ? (id_source ? Id::with(ui.id(), *id) : *id) : auto_id;
    p.inner = Rect{p.rect.min + p.padding, p.rect.max - p.padding};

    // Interaction.
    const Sense sense = interactive ? Sense::click_and_drag() : Sense{false, false, true};
    p.response = ui.interact(p.rect, p.id, sense);
    if (interactive) p.response.on_hover_cursor(CursorIcon::Text);

    // The stored state, and the positions it gives on entry.
    const Id key = text_edit_state_key(p.id);
    TextEditState stored;
    ctx.with_typed_values([&](TypedValues& v) { stored = v.get_value<TextEditState>(key).value_or(TextEditState{}); });
    p.scroll_x = stored.scroll_x;
    enter_positions(p, stored);

    // A composition survives only while this editor may go on with it.
    p.focused = ctx.has_focus(p.id);
    bool window_focused = true;
    ctx.with_input([&](InputState& in) { window_focused = in.focused; });
    if (!(p.focused && p.response.interactive && interactive && p.is_mutable && window_focused)) p.preedit.reset();

    apply_pointer(p);
    apply_input(p);
    p.response.changed = commit(p);
    p.focused = ctx.has_focus(p.id);

    text_edit_detail::paint(p);

    TextEditState out;
    out.anchor = p.valid_anchor();
    out.preedit = p.preedit;
    out.cursor = p.cursor;
    out.scroll_x = p.scroll_x;
    out.has_cursor = true;
    out.select_all_requested = false;
    ctx.with_typed_values([&](TypedValues& v) { v.insert_value(key, std::move(out)); });

    register_accessibility(p);
    return p.response;
}

void TextEdit::select_all(const Context& ctx, Id id) {
    const Id key = text_edit_state_key(id);
    ctx.with_typed_values([&](TypedValues& v) {
        TextEditState s = v.get_value<TextEditState>(key).value_or(TextEditState{});
        s.select_all_requested = true;
        v.insert_value(key, std::move(s));
    });
}

std::optional<std::uint64_t> TextEdit::cursor_byte(const Context& ctx, Id id) {
    std::optional<std::uint64_t> out;
    ctx.with_typed_values([&](TypedValues& v) {
        if (auto s = v.get_value<TextEditState>(text_edit_state_key(id)); s && s->has_cursor) out = s->cursor;
    });
    return out;
}

std::vector<TextRun> text_runs(std::string_view text, Id editor) {
    std::vector<TextRun> runs;
    std::size_t start = 0;
    auto push = [&](std::size_t from, std::size_t to) {
        runs.push_back({Id::with_number_text_number(editor, "text-run", runs.size()), from,
                        std::string(text.substr(from, to - from))});
    };
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        push(start, end);
        start = end;
    }
    if (text.empty() || text.back() == '\n') push(text.size(), text.size());
    return runs;
}

std::uint64_t char_index_to_byte(std::string_view text, std::uint64_t n) {
    std::size_t pos = 0;
    for (std::uint64_t k = 0; k < n && pos < text.size(); ++k) pos = next_boundary(text, pos);
    return pos;
}

std::uint64_t text_position_to_byte(std::string_view text, Id editor, Id node, std::uint64_t char_index) {
    for (const TextRun& run : text_runs(text, editor)) {
        if (run.node == node) return run.byte_start + char_index_to_byte(run.text, char_index);
    }
    return char_index_to_byte(text, char_index);
}

std::pair<Id, std::uint64_t> byte_to_text_position(std::string_view text, Id editor, std::uint64_t byte) {
    const std::vector<TextRun> runs = text_runs(text, editor);
    const TextRun* found = nullptr;
    for (const TextRun& run : runs) {
        if (run.byte_start <= byte) found = &run;
    }
    KX_CHECK(found != nullptr, "editor always has a text run");
    const std::uint64_t within = std::min<std::uint64_t>(byte - found->byte_start, found->text.size());
    return {found->node, chars_before(found->text, within)};
}

}  // namespace kx::ui
