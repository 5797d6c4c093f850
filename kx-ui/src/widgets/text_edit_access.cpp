// What the text editor tells the accessibility tree: its widget information,
// its node with the selection as text positions, and one text-run node per
// line so that a screen reader can read the text line by line. A password
// editor gives its role and nothing of its text.
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

#include "widgets/text_edit_pass.hpp"

namespace kx::ui::text_edit_detail {
namespace {

std::vector<std::uint8_t> character_lengths(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = next_boundary(text, i);
        out.push_back(static_cast<std::uint8_t>(next - i));
        i = next;
    }
    return out;
}

AccessBounds run_bounds(const Galley& g, Pos2 origin, std::size_t char_start, std::size_t char_end) {
    std::optional<Rect> all;
    for (const Rect& r : g.selection_rects(char_start, char_end)) all = all ? all->union_with(r) : r;
    if (!all) {
        const Pos2 at = g.pos_from_char(char_start);
        all = Rect{at, Pos2{at.x, at.y + g.row_height}};
    }
    const Rect r = all->translate(origin.to_vec2());
    return AccessBounds{r.min.x, r.min.y, r.max.x, r.max.y};
}

}  // namespace

void register_accessibility(EditPass& p) {
    const Context& ctx = p.ui->ctx();
    const TextEdit& e = *p.options;
    std::optional<std::string> label;
    if (!e.hint_text.empty()) label = e.hint_text;
    if (e.password) {
        ctx.register_widget(p.id, p.rect, WidgetInfo::text_edit(std::move(label), p.response.interactive, {}, {}));
        ctx.edit_accessible_node(p.id, [&](AccessNode& n) {
            n.role = Role::PasswordInput;
            n.value.reset();
            n.children.clear();
            n.add_action(AccessAction::SetTextSelection);
            if (p.is_mutable) n.add_action(AccessAction::SetValue);
            n.read_only = !p.is_mutable;
        });
        return;
    }
    ctx.register_widget(
        p.id, p.rect,
        WidgetInfo::text_edit(std::move(label), p.response.interactive, p.entry, std::string(e.text.as_str())));

    const std::shared_ptr<const Galley> galley = p.displayed_text == p.text ? p.displayed : p.working_galley();
    const std::vector<TextRun> runs = text_runs(p.text, p.id);

    const std::uint64_t anchor = p.valid_anchor().value_or(p.cursor);
    const auto [anchor_node, anchor_char] = byte_to_text_position(p.text, p.id, anchor);
    const auto [focus_node, focus_char] = byte_to_text_position(p.text, p.id, p.cursor);
    ctx.edit_accessible_node(p.id, [&](AccessNode& n) {
        n.role = e.multiline ? Role::MultilineTextField : Role::TextField;
        n.children.clear();
        for (const TextRun& run : runs) n.children.push_back(run.node);
        n.text_selection = TextSelection{{anchor_node, anchor_char}, {focus_node, focus_char}};
        n.add_action(AccessAction::SetTextSelection);
        if (p.is_mutable) n.add_action(AccessAction::SetValue);
        n.read_only = !p.is_mutable;
    });

    std::size_t char_start = 0;
    for (const TextRun& run : runs) {
        const std::size_t count = char_count(run.text);
        const AccessBounds bounds = run_bounds(*galley, p.origin, char_start, char_start + count);
        ctx.edit_accessible_node(run.node, [&](AccessNode& n) {
            n.role = Role::TextRun;
            n.value = run.text;
            n.character_lengths = character_lengths(run.text);
            n.text_direction = kTextDirectionLeftToRight;
            n.bounds = bounds;
        });
        char_start += count;
    }
}

}  // namespace kx::ui::text_edit_detail
