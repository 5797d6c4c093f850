// How the text editor turns a frame's events into edits of its working text,
// cursor, selection and composition: screen-reader requests, clipboard, typed
// text, the key bindings and the input method; and which keys it takes from
// the frame so that no other widget acts on them.
#include <algorithm>
#include <variant>

#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

#include "widgets/text_edit_pass.hpp"

namespace kx::ui::text_edit_detail {
namespace {

void replace_selection(EditPass& p, std::string_view with) {
    const auto [start, end] = p.selection();
    p.text.replace(start, end - start, with);
    p.cursor = start + with.size();
    p.anchor.reset();
}

void delete_selection(EditPass& p) { replace_selection(p, {}); }

void copy_selection(EditPass& p) {
    if (!p.has_selection() || p.options->password) return;
    const auto [start, end] = p.selection();
    p.ui->ctx().copy_text(p.text.substr(start, end - start));
}

void insert_typed(EditPass& p, std::string_view typed) {
    if (!p.is_mutable) return;
    if (p.options->multiline) {
        replace_selection(p, typed);
    } else {
        replace_selection(p, strip_line_breaks(typed));
    }
}

// Where a vertical move lands in a multi-line editor, as a byte offset.
std::uint64_t vertical_target(EditPass& p, Key key) {
    const std::shared_ptr<const Galley> g = p.working_galley();
    const Pos2 at = g->pos_from_char(chars_before(p.text, p.cursor));
    const float h = row_height_at(*g, at.y);
    auto nearest = [&](float y) { return char_index_to_byte(p.text, g->cursor_from_pos(Pos2{at.x, y})); };
    switch (key) {
        case Key::ArrowUp: return at.y <= 0.0f ? 0 : nearest(at.y - 0.5f);
        case Key::ArrowDown: return at.y + h >= g->size().y ? p.text.size() : nearest(at.y + h + 0.5f);
        default: break;
    }
    // A page is the visible band: the innermost vertically scrolling area's
    // view within the region's clip, else the region's clip.
    Rect band = p.ui->clip_rect();
    const auto& ancestors = p.ui->scroll_ancestors();
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (it->scroll_y) {
            band = it->view.intersect(band);
            break;
        }
    }
    const float page = std::max(band.height(), 1.0f);
    return nearest(at.y + h / 2.0f + (key == Key::PageUp ? -page : page));
}

// Where a movement key takes the cursor; none when the key does not move it.
std::optional<std::uint64_t> movement_target(EditPass& p, Key key, bool cmd) {
    const std::string_view t = p.text;
    const std::size_t c = static_cast<std::size_t>(p.cursor);
    const bool multi = p.options->multiline;
    switch (key) {
        case Key::ArrowLeft: return prev_boundary(t, c);
        case Key::ArrowRight: return next_boundary(t, c);
        case Key::Home: {
            if (cmd || c == 0) return 0;
            const std::size_t lf = t.rfind('\n', c - 1);
            return lf == std::string_view::npos ? 0 : lf + 1;
        }
        case Key::End: {
            if (cmd) return t.size();
            const std::size_t lf = t.find('\n', c);
            return lf == std::string_view::npos ? t.size() : lf;
        }
        case Key::ArrowUp:
            if (!multi) return 0;
            return vertical_target(p, key);
        case Key::ArrowDown:
            if (!multi) return t.size();
            return vertical_target(p, key);
        case Key::PageUp:
        case Key::PageDown:
            if (!multi) return std::nullopt;
            return vertical_target(p, key);
        default: return std::nullopt;
    }
}

void delete_next_to_cursor(EditPass& p, bool forward) {
    if (!p.is_mutable) return;
    if (p.has_selection()) {
        delete_selection(p);
        return;
    }
    const std::size_t c = static_cast<std::size_t>(p.cursor);
    const std::size_t start = forward ? c : prev_boundary(p.text, c);
    const std::size_t end = forward ? next_boundary(p.text, c) : c;
    p.text.erase(start, end - start);
    p.cursor = start;
    p.anchor.reset();
}

void apply_key(EditPass& p, const Event::KeyEvent& k) {
    const bool cmd = k.modifiers.ctrl || k.modifiers.command;
    const bool shift = k.modifiers.shift;
    switch (k.key) {
        case Key::A:
            if (cmd) {
                p.anchor = 0;
                p.cursor = p.text.size();
            }
            return;
        case Key::C:
            if (cmd) copy_selection(p);
            return;
        case Key::X:
            if (!cmd) return;
            copy_selection(p);
            if (p.has_selection() && p.is_mutable) delete_selection(p);
            return;
        case Key::Backspace: delete_next_to_cursor(p, false); return;
        case Key::Delete: delete_next_to_cursor(p, true); return;
        case Key::Enter:
            if (p.options->multiline && p.is_mutable) replace_selection(p, "\n");
            return;
        default: break;
    }
    // Movement: Shift keeps (or starts) the selection, its absence drops it,
    // and the move always starts from the cursor.
    const std::optional<std::uint64_t> target = movement_target(p, k.key, cmd);
    if (!target) return;
    if (shift && !p.anchor) p.anchor = p.cursor;
    p.cursor = *target;
    if (!shift) p.anchor.reset();
}

void apply_ime(EditPass& p, const ImeEvent& ime) {
    switch (ime.kind) {
        case ImeEvent::Kind::Enabled:
        case ImeEvent::Kind::Disabled: p.preedit.reset(); return;
        case ImeEvent::Kind::Preedit: {
            if (!p.is_mutable) return;
            if (ime.text.empty()) {
                p.preedit.reset();
                return;
            }
            Preedit pre;
            pre.text = ime.text;
            if (ime.cursor_range) {
                const std::uint64_t n = char_count(ime.text);
                std::uint64_t a = std::min(ime.cursor_range->first, n);
                std::uint64_t b = std::min(ime.cursor_range->second, n);
                if (a > b) std::swap(a, b);
                pre.range = std::pair{a, b};
            }
            p.preedit = std::move(pre);
            return;
        }
        case ImeEvent::Kind::Commit:
            if (!p.is_mutable) return;
            p.preedit.reset();
            insert_typed(p, ime.text);
            return;
    }
}

void apply_event(EditPass& p, const Event& ev) {
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, Event::Copy>) {
                copy_selection(p);
            } else if constexpr (std::is_same_v<T, Event::Cut>) {
                copy_selection(p);
                if (p.has_selection() && p.is_mutable) delete_selection(p);
            } else if constexpr (std::is_same_v<T, Event::Paste> || std::is_same_v<T, Event::Text>) {
                insert_typed(p, e.text);
            } else if constexpr (std::is_same_v<T, Event::KeyEvent>) {
                if (e.pressed && !p.preedit) apply_key(p, e);
            } else if constexpr (std::is_same_v<T, Event::Ime>) {
                apply_ime(p, e.ime);
            }
        },
        ev.value);
}

}  // namespace

void apply_accessibility_requests(EditPass& p, const std::vector<Event>& events) {
    for (const Event& ev : events) {
        const auto* a = ev.get_if<Event::AccessibilityAction>();
        if (a == nullptr || a->request.target != p.id) continue;
        const AccessibilityRequest& r = a->request;
        const std::uint64_t before_cursor = p.cursor;
        const std::optional<std::uint64_t> before_anchor = p.anchor;
        if (r.action == action::kSetTextSelection) {
            if (const auto* sel = std::get_if<TextSelectionData>(&r.data)) {
                p.anchor = text_position_to_byte(p.text, p.id, sel->anchor_node, sel->anchor_char);
                p.cursor = text_position_to_byte(p.text, p.id, sel->focus_node, sel->focus_char);
            }
        } else if (r.action == action::kSetValue && p.is_mutable) {
            if (const auto* value = std::get_if<std::string>(&r.data)) {
                p.text = *value;
                p.cursor = p.text.size();
                p.anchor.reset();
            }
        }
        if (p.cursor != before_cursor || p.anchor != before_anchor) p.cursor_or_selection_changed = true;
    }
}

void apply_events(EditPass& p, const std::vector<Event>& events) {
    for (const Event& ev : events) {
        if (ev.get_if<Event::AccessibilityAction>() != nullptr) continue;
        const std::uint64_t before_cursor = p.cursor;
        const std::optional<std::uint64_t> before_anchor = p.anchor;
        apply_event(p, ev);
        if (p.cursor != before_cursor || p.anchor != before_anchor) p.cursor_or_selection_changed = true;
    }
}

void take_used_keys(EditPass& p) {
    const bool multi = p.options->multiline;
    p.ui->ctx().with_input([&](InputState& in) {
        std::erase_if(in.events, [&](const Event& ev) {
            const auto* k = ev.get_if<Event::KeyEvent>();
            if (k == nullptr || !k->pressed) return false;
            switch (k->key) {
                case Key::ArrowDown:
                case Key::ArrowLeft:
                case Key::ArrowRight:
                case Key::ArrowUp:
                case Key::Backspace:
                case Key::Delete:
                case Key::Home:
                case Key::End: return true;
                case Key::PageUp:
                case Key::PageDown: return multi;
                default: return false;
            }
        });
    });
}

}  // namespace kx::ui::text_edit_detail
