// The hint footer and the context help that feeds it.
#include "kx/client/frontend_kit/hint_footer.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

// Shows one line of help at the foot of a page and lets the hovered or focused control replace its
// default text. hint_footer reserves an empty shape and stores a record of it, and
// set_context_help stores the help of a control; both then call refresh_hint_footer, which fills
// the shape. The two may therefore run in either order within a pass. Records and help carry their
// pass number, and those of an earlier pass are ignored. Help on a single line is cut to the
// footer's width by fit_hint.
constexpr std::string_view kEllipsis = "...";
constexpr float kFooterMargin = 5.0f;

float line_width(const ui::Ui& ui, std::string_view text, const ui::FontId& font) {
    return ui.ctx().fonts()->layout_no_wrap(std::string(text), font, ui::Color32::kBlack)->rect.width();
}

bool is_boundary(std::string_view text, std::size_t at) {
    // In UTF-8 a continuation byte has 10 as its top two bits, and cutting before one would split
    // a character. For the bytes C3 A9, index 1 gives A9 & C0 = 80, so it is no boundary.
    return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0u) != 0x80u;
}

// The last few fits, by the fonts that measured them. A footer shows the
// same help frame after frame, and cutting a long one measures a dozen
// prefixes; the fonts are immutable, so one that is still held (the weak
// pointer keeps its identity from being reused) measures the same again.
struct FittedHint {
    std::weak_ptr<const ui::Fonts> fonts;
    ui::FontId font;
    float room = 0.0f;
    std::string text;
    std::string fitted;
};
constexpr std::size_t kFittedHints = 4;

bool same_fonts(const std::weak_ptr<const ui::Fonts>& kept, const std::shared_ptr<const ui::Fonts>& fonts) {
    // Neither pointer ordering before the other means that both share one owner. The expired test
    // also rejects slots that were never filled.
    return !kept.owner_before(fonts) && !fonts.owner_before(kept) && !kept.expired();
}

std::string fit_hint_uncached(const ui::Ui& ui, const std::string& text, const ui::FontId& font, float room) {
    if (line_width(ui, text, font) <= room) return text;
    // When not even the dots fit, the result is empty. Past this point the empty prefix is known
    // to fit, which the search below relies on.
    if (line_width(ui, kEllipsis, font) > room) return {};
    // The longest prefix ending on a character boundary that fits with the dots.
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (is_boundary(text, at)) cuts.push_back(at);
    std::size_t lo = 0, hi = cuts.size() - 1;  // cuts[0] = 0 always fits
    while (lo < hi) {
        // Rounds up so that the range always shrinks: with lo 0 and hi 1, mid is 1, while rounding
        // down would give 0 and loop forever. With five cuts, mid is 2; if that fits, 3 is tried;
        // if 3 does not, hi becomes 2 and cuts[2] is the answer.
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (line_width(ui, text.substr(0, cuts[mid]) + std::string(kEllipsis), font) <= room) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return text.substr(0, cuts[lo]) + std::string(kEllipsis);
}

}  // namespace

std::string fit_hint(const ui::Ui& ui, const std::string& text, const ui::FontId& font, float room) {
    // Each thread has its own slots, so no lock is needed here.
    thread_local std::array<FittedHint, kFittedHints> fitted;
    thread_local std::size_t next = 0;
    const std::shared_ptr<const ui::Fonts> fonts = ui.ctx().fonts();
    // Everything that affects the result is compared, and the plain number comes first as the
    // cheapest test.
    for (const FittedHint& f : fitted)
        if (f.room == room && f.font == font && f.text == text && same_fonts(f.fonts, fonts)) return f.fitted;
    std::string result = fit_hint_uncached(ui, text, font, room);
    fitted[next] = {fonts, font, room, text, result};
    // Slots are replaced in turn, 0 to 3 and then 0 again; a hit does not protect its slot from
    // being overwritten.
    next = (next + 1) % kFittedHints;
    return result;
}

ui::Id hint_footer_key() { return ui::Id::from_text("original-hint-footer"); }
ui::Id context_help_key() { return ui::Id::from_text("original-context-help"); }

std::optional<std::string> current_context_help(const ui::Ui& ui) {
    const std::uint64_t pass = ui.ctx().cumulative_pass_nr();
    std::optional<ui::ContextHelp> help;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { help = ui::read_context_help(v, context_help_key()); });
    // Empty help counts as none, so the footer falls back to its default text.
    if (!help || help->pass != pass || help->text.empty()) return std::nullopt;
    return std::move(help->text);
}

std::optional<std::string> take_context_help(const ui::Context& ctx) {
    const std::uint64_t pass = ctx.cumulative_pass_nr();
    std::optional<ui::ContextHelp> help;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        help = ui::read_context_help(v, context_help_key());
        // Removes the entry even when it is from an earlier pass and nothing is returned. Unlike
        // current_context_help, this passes on an empty text from the current pass.
        v.take_value<ui::ContextHelp>(context_help_key());
    });
    if (!help || help->pass != pass) return std::nullopt;
    return std::move(help->text);
}

void refresh_hint_footer(const ui::Ui& ui) {
    const ui::Context& ctx = ui.ctx();
    std::optional<HintFooterRecord> footer;
    ctx.with_typed_values([&](ui::TypedValues& v) { footer = v.get_value<HintFooterRecord>(hint_footer_key()); });
    // The slot number belongs to the pass that reserved it, so an older record must not be used to
    // write a shape.
    if (!footer || footer->pass != ctx.cumulative_pass_nr()) return;

    std::string shown = footer->default_text;
    if (std::optional<std::string> help = current_context_help(ui)) {
        // Only single-line help is shortened, to the width less the margin: a footer 200 wide fits
        // it into 195. Help with a line break is kept whole and wrapped by the layout below, as is
        // the default text.
        shown = help->find('\n') == std::string::npos
                    ? fit_hint(ui, *help, footer->font, std::max(footer->rect.width() - kFooterMargin, 0.0f))
                    : std::move(*help);
    }
    auto galley = ctx.fonts()->layout(shown, footer->font, ui::Color32::kBlack, footer->rect.width());
    ctx.set_shape(footer->slot, ui::Shape::Text{footer->rect.min, std::move(galley), ui::Color32::kBlack, {}});
    // The node's label stays the default text set by hint_footer; what changes is the value,
    // marked live so that a screen reader can announce it.
    ctx.edit_accessible_node(footer->footer, [&](ui::AccessNode& node) {
        node.value = shown;
        node.live = ui::Live::Polite;
        node.live_atomic = true;
    });
}

void set_context_help(const ui::Ui& ui, const ui::Response& response, std::optional<std::string_view> help) {
    if (!response.interactive) return;
    const bool focused = response.has_focus();
    if (!response.hovered && !focused) return;
    const std::uint64_t pass = ui.ctx().cumulative_pass_nr();
    ui.ctx().with_typed_values([&](ui::TypedValues& values) {
        const auto stored = ui::read_context_help(values, context_help_key());
        // A hovered control's help wins over a focused one's within the pass.
        if (!response.hovered && stored && stored->pass == pass && stored->flag) return;
        // Missing help is stored as an empty text rather than skipped, so a hovered control
        // without help clears a focused one's text and brings the default back.
        values.insert_value(context_help_key(),
                            ui::ContextHelp{help ? std::string(*help) : std::string(), pass, response.hovered});
    });
    refresh_hint_footer(ui);
}

namespace frontend_ui {

ui::Response hint_footer(ui::Ui& ui, ui::Rect rect, std::string_view id_text, std::string_view default_text,
                         const ui::FontId& font) {
    const ui::Context& ctx = ui.ctx();
    const ui::Id id = ui::Id::child_str(ui.id(), id_text);
    const ui::Response r = ui.interact(rect, id, ui::Sense::hover());
    ctx.register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(default_text)));
    ctx.edit_accessible_node(id, [&](ui::AccessNode& node) { node.label = std::string(default_text); });
    // Reserving an empty shape now fixes the footer's place in the painting order, while controls
    // laid out later can still change its text.
    const std::size_t slot = ctx.add_shape(ui.layer(), ui.clip_rect().intersect(rect), ui::Shape::Noop{});
    HintFooterRecord record{font, std::string(default_text), ctx.cumulative_pass_nr(), id, slot, rect};
    // There is one record under one key, so a second footer in the same pass takes over the help
    // from the first.
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(hint_footer_key(), std::move(record)); });
    refresh_hint_footer(ui);
    return r;
}

ui::Response status_help_line(ui::Ui& ui, std::string_view default_text) {
    const ui::Style& style = ui.style();
    ui::FontId font = system_font().font;
    if (style.override_font) {
        // An override wins, then the second entry in the order of the text style map, and the
        // system font only when there are fewer than two entries.
        font = *style.override_font;
    } else if (style.text_styles.size() >= 2) {
        font = std::next(style.text_styles.begin())->second;
    }
    const ui::Pos2 at = ui.cursor();
    const float width = std::max(ui.available_width(), 0.0f);
    // Takes all that is left below the cursor: a cursor at 580 in an area ending at 600 gives 20,
    // and a cursor past the end gives 0.
    const float height = std::max(ui.max_rect().max.y - at.y, 0.0f);
    return hint_footer(ui, {at, {at.x + width, at.y + height}}, "original-status-help", default_text, font);
}

}  // namespace frontend_ui

}  // namespace kx::client::frontend
