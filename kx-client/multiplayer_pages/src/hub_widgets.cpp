// The shared field, the action button and the hint gate.
#include "kx/client/multiplayer_pages/hub_widgets.hpp"

#include <cmath>
#include <memory>
#include <utility>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::multiplayer_pages {

namespace {

// Supplies the text field and action button shared by the hub's panels, and decides when their
// hints may replace a status message. Each frame gate_hints compares pointer and focus with the
// anchor remembered for the current message and stores two flags. The widgets drawn afterwards
// read those flags through show_hint_if_allowed, so the gate must run before them. Anchor and
// flags live in the context's typed values under two fixed keys.
constexpr float kPointerSlack = 4.0f;

// A press of Enter or Space counts as a click too, since either key can work a focused button.
bool frame_clicked(const ui::InputState& in) {
    if (in.button_released(ui::PointerButton::Primary)) return true;
    for (const ui::Event& e : in.events) {
        const auto* k = e.get_if<ui::Event::KeyEvent>();
        if (k && k->pressed && (k->key == ui::Key::Enter || k->key == ui::Key::Space)) return true;
    }
    return false;
}

}  // namespace

// Edits the text through the reference, so the caller reads the result from its own string after
// the call. The key gives the region, the editor and the label their ids and must therefore be
// stable and unique on the page.
ui::Response labelled_text_field(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view label,
                                 std::string& text, bool enabled, std::size_t limit, bool password) {
    // Read from the parent before the classic style is applied to the child, then put back on a
    // copy of the child's style, so a caller's text colour survives the restyling.
    const std::optional<ui::Color32> colour = ui.style().text_colour_override;
    ui::Ui field = ui::child_region(ui, ui::Id::from_text(key), rect);
    // Intersecting with the parent's clip keeps a partly scrolled field from painting outside the
    // visible part.
    field.set_clip_rect(rect.intersect(ui.clip_rect()));
    frontend::frontend_ui::apply_classic_style(field);
    if (colour) {
        auto style = std::make_shared<ui::Style>(field.style());
        style->text_colour_override = colour;
        field.set_style(std::move(style));
    }
    if (!enabled) field.set_enabled(false);

    // Registers a label that is not painted, so the editor has an accessible name even where the
    // page shows no caption or a shorter one.
    const ui::Id label_id = ui::Id::from_pair(key, "label");
    field.ctx().register_widget(label_id, rect,
                                ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(label)));
    ui::StringBuffer buffer(text);
    ui::TextEdit editor = ui::TextEdit::singleline(buffer);
    editor.id = ui::Id::from_text(key);
    editor.desired_width = rect.width();
    editor.char_limit = limit;
    editor.password = password;
    return std::move(editor).ui(field).labelled_by(label_id);
}

ui::Id message_anchor_key() { return ui::Id::from_text("multiplayer-message-anchor"); }
ui::Id hints_allowed_key() { return ui::Id::from_text("multiplayer-hints-allowed"); }

HintGate next_hint_gate(const std::optional<MessageAnchor>& anchor, std::string_view message,
                        std::optional<ui::Pos2> pointer, std::optional<ui::Id> focus, bool clicked) {
    if (anchor && anchor->message == message && !clicked) {
        // The old anchor is kept unchanged, so movement is measured from where the message
        // appeared and slow drift adds up over frames.
        HintGate gate{.anchor = *anchor};
        if (anchor->pointer && pointer) {
            const ui::Vec2 d = *pointer - *anchor->pointer;
            // The slack ignores small jitters: a shift of (3, 2) is about 3.6 and keeps the gate
            // shut, while (3, 3) is about 4.2 and opens it.
            gate.pointer_moved = std::hypot(d.x, d.y) > kPointerSlack;
        } else {
            // A pointer that appeared or vanished since the anchor counts as moved; absent both
            // times does not.
            gate.pointer_moved = anchor->pointer.has_value() != pointer.has_value();
        }
        gate.focus_moved = anchor->focus != focus;
        return gate;
    }
    // A new message or a click starts with both gates shut, so the hint under the pointer that was
    // just clicked does not hide the message at once.
    const bool free = message.empty() && !clicked;
    return {.anchor = {std::string(message), pointer, focus}, .pointer_moved = free, .focus_moved = free};
}

void gate_hints(const ui::Ui& ui, std::string_view message) {
    const ui::Context& ctx = ui.ctx();
    std::optional<ui::Pos2> pointer;
    bool clicked = false;
    ctx.with_input([&](ui::InputState& in) {
        pointer = in.pointer;
        clicked = frame_clicked(in);
    });
    const std::optional<ui::Id> focus = ctx.focused();
    std::optional<MessageAnchor> anchor;
    ctx.with_typed_values([&](ui::TypedValues& v) { anchor = v.get_value<MessageAnchor>(message_anchor_key()); });
    HintGate gate = next_hint_gate(anchor, message, pointer, focus, clicked);
    ctx.with_typed_values([&](ui::TypedValues& v) {
        v.insert_value<MessageAnchor>(message_anchor_key(), std::move(gate.anchor));
        ui::store_flag_pair(
            v, hints_allowed_key(),
            {static_cast<std::uint8_t>(gate.pointer_moved), static_cast<std::uint8_t>(gate.focus_moved)});
    });
}

void show_hint_if_allowed(const ui::Ui& ui, const ui::Response& response, std::string_view hint) {
    std::optional<ui::FlagPair> flags;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { flags = ui::read_flag_pair(v, hints_allowed_key()); });
    const bool hovered = response.hovered;
    const bool focused = response.has_focus();
    bool publish = false;
    // Without stored flags no gate has run, and hover or focus is enough. Otherwise each flag
    // covers its own cause: with flags 1 and 0, a hovered widget publishes its hint but a merely
    // focused one does not.
    if (!flags) {
        publish = hovered || focused;
    } else {
        publish = ((*flags)[0] != 0 && hovered) || ((*flags)[1] != 0 && focused);
    }
    if (publish) frontend::set_context_help(ui, response, hint);
}

// The hint is offered for a disabled button as well, while the click is reported for an enabled
// one alone. The label is part of the button's identity, so labels should differ within a page.
bool hub_action_button(ui::Ui& ui, ui::Rect rect, std::string_view label, bool enabled, std::string_view hint) {
    const ui::Response r =
        frontend::selectable_button_alt(ui, rect, {"multiplayer-action", label}, label, enabled, false);
    show_hint_if_allowed(ui, r, hint);
    return enabled && r.clicked;
}

}  // namespace kx::client::multiplayer_pages
