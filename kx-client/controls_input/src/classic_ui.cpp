// The classic weapon and chat panels. The chat panel's slide runs on the
// match's committed ticks rather than on frames, so a paused match freezes it
// and a frame gap catches up by a bounded number of steps. Every close
// releases held gameplay input, so nothing pressed while a panel was open
// stays down in the match.
#include "kx/client/controls_input/classic_ui.hpp"

#include <algorithm>
#include <cfloat>
#include <limits>

#include "kx/base/utf8.hpp"
#include "kx/client/hotseat_match/hud/weapon_palette.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::desktop {

namespace {

constexpr float kChatWidth = 640.0f;
constexpr float kChatHeight = 76.0f;
constexpr std::uint32_t kSlideMinStep = 4915;  // about 0.075 of the way
// Upper bound on the steps one call of advance_chat_slide may run, so a tick jump of thousands
// costs no more than 64 iterations.
constexpr std::uint64_t kSlideStepLimit = 64;
// Counted down by one in each slide step, so after an edit the caret stays solid for 25 committed
// ticks before it blinks again.
constexpr std::uint8_t kTypingGlow = 25;
constexpr std::size_t kShownLines = 5;
// Indexed by the cue from chat_editor_cue, which chat_draft checks to be below 2 first.
constexpr std::uint32_t kTypingSound[2] = {131152, 131153};
constexpr std::uint8_t kDraftFontRole = 8;
constexpr std::uint8_t kEnterKey = 2;  // the controls pass's chat key code

// Each id ties several calls together: the panel ids name the floating layer, its registered area
// and the child region, so opening and closing must use the same one.
const ui::Id kWeaponPanel = ui::Id::from_text("classic129-weapon-panel");
const ui::Id kChatPanel = ui::Id::from_text("classic179-chat-panel");
const ui::Id kChatOpenFlag = ui::Id::from_text("classic129-chat-open");
const ui::Id kDraftEditor = ui::Id::from_text("classic-chat-draft");

// The kind comes from a chat line; a value above 3 falls back to grey. Kind 0, white, also serves
// for the labels beside the lines.
ui::Color32 line_colour(std::uint8_t kind) {
    switch (kind) {
        case 0: return ui::Color32::from_rgb(255, 255, 255);
        case 1: return ui::Color32::from_rgb(96, 208, 96);
        case 2: return ui::Color32::from_rgb(232, 216, 72);
        case 3: return ui::Color32::from_rgb(112, 160, 255);
        default: return ui::Color32::from_rgb(160, 160, 160);
    }
}

// The match takes a choice only while it runs on its page and is not blocked.
bool match_takes_input(const ControlsShell& shell) { return shell.takes_input; }

// Null when no match runs, so callers test the result before using it.
HotseatRuntime* runtime_of(const ControlsShell& shell) { return shell.runtime; }

// An inverted rectangle, its minimum at plus infinity and its maximum at minus infinity, contains
// no point. Registered as a floating area, it takes the panel's claim on the pointer away without
// removing the layer.
ui::Rect empty_rect() {
    const float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
}

// Closes at once for input while the picture may still slide out. The flag goes first, then the
// runtime is told, which lets weapon_panel see a slide with `open` false in later frames. The area
// is emptied here rather than in the next frame, and held inputs are released last. A null runtime
// is accepted.
void close_weapon_panel(const ControlsShell& shell, HotseatRuntime* runtime, const ui::Context& ctx) {
    shell.controls.input.weapon_panel_open = false;
    if (runtime != nullptr) runtime->weapon_palette_changed(false);
    ctx.register_floating_area(ui::LayerId::floating(kWeaponPanel), empty_rect());
    release_gameplay_input(shell);
}

// Runs once a frame, open or not: it reports the state to the runtime, reads the slide back, and
// lays the palette out at that fraction. Pointer handling follows only while the panel is open,
// with a click outside taking precedence over a choice.
void weapon_panel(const ControlsShell& shell, ui::Ui& root, const std::vector<PaletteEntry>& entries) {
    ControlsState& c = shell.controls;
    const ui::Context& ctx = root.ctx();
    HotseatRuntime* runtime = runtime_of(shell);
    const bool open = c.input.weapon_panel_open;
    // Without a runtime there is no slide, so the panel is either fully in or fully out.
    PaletteSlide slide{false, open ? kSlideFull : 0};
    if (runtime != nullptr) {
        // The state is reported before the fraction is read, so the slide answered belongs to this
        // frame's open flag.
        runtime->weapon_palette_changed(open);
        slide = runtime->weapon_palette_fraction();
    }
    // A closed panel is still drawn until its slide ends or reaches zero.
    const bool sliding_out = !open && slide.sliding && slide.fraction > 0;
    if (!open && !sliding_out) return;
    // An open panel at rest counts as fully in whatever fraction was reported; a moving one uses
    // the reported value, capped at full.
    const std::uint32_t fraction = open && !slide.sliding ? kSlideFull : std::min(slide.fraction, kSlideFull);

    const ui::Rect rect = classic_weapon_panel_rect(root.max_rect(), entries, fraction);
    // Sliding out, the panel takes no pointer input.
    ctx.register_floating_area(ui::LayerId::floating(kWeaponPanel), open ? rect : empty_rect());
    ui::UiOptions options;
    options.id = kWeaponPanel;
    options.layer = ui::LayerId::floating(kWeaponPanel);
    options.max_rect = rect;
    ui::Ui panel = root.new_child(options);
    const ui::Id surface_id = ui::Id::with(kWeaponPanel, std::string_view("surface"));
    // The surface covers the whole panel, gaps between cells included, and is what the hover and
    // click-elsewhere tests below refer to.
    const ui::Response surface = panel.interact(rect, surface_id, ui::Sense::clickable());

    const std::optional<std::uint8_t> chosen =
        c.services->match_weapon_palette(shell, panel, root.max_rect(), entries, fraction);
    // The palette above was laid out for the slide-out picture too; a choice it returned while
    // closing is dropped here.
    if (!open) return;
    if (surface.hovered && runtime != nullptr) {
        std::optional<ui::Pos2> pointer;
        ctx.with_input([&](ui::InputState& in) { pointer = in.pointer; });
        // A pointer that cannot be painted leaves the system cursor.
        if (pointer && runtime->draw_weapon_palette_pointer(panel.painter(), *pointer).value_or(false)) {
            // Reached only after the runtime reports that it painted the pointer, so a failed
            // paint does not change the cursor.
            ctx.set_hover_cursor(surface_id, static_cast<ui::CursorIcon>(4));
        }
    }
    // The click that opened the panel is not a click outside it.
    const bool just_opened = std::exchange(c.just_opened, false);
    // Leaves before the choice is handled, so one click cannot both dismiss the panel and pick a
    // weapon.
    if (!just_opened && surface.clicked_elsewhere()) {
        close_weapon_panel(shell, runtime, ctx);
        return;
    }
    if (chosen && match_takes_input(shell)) {
        // A refusal becomes the notice and keeps the panel open for another pick; success clears
        // the old notice and closes the panel. The audio call runs in both cases.
        const std::optional<std::string> refused = runtime->action({MatchAction::Kind::Weapon, *chosen});
        shell.match_notice = refused.value_or(std::string());
        c.services->play_music_track(shell);
        if (!refused) close_weapon_panel(shell, runtime, ctx);
    }
}

// The draft in the original font, split at the cursor, and the caret.
void paint_draft(const ControlsShell& shell, HotseatRuntime& runtime, const ui::Painter& painter, ui::Rect area,
                 std::uint64_t cursor, bool focused, std::uint64_t tick) {
    const ControlsState& c = shell.controls;
    const std::string_view draft = c.chat_draft;
    // The cursor is a byte offset and may lie past a draft that the admission filter has just
    // shortened, so it is clamped before substr.
    const std::size_t split = std::min<std::size_t>(cursor, draft.size());
    auto before = formats::encode_windows1252(draft.substr(0, split));
    auto after = formats::encode_windows1252(draft.substr(split));
    // If either half has no Windows-1252 form, nothing is painted, not even the caret, because its
    // place depends on the width of the first half.
    if (!before || !after) return;
    float x = area.min.x;
    if (auto width =
            runtime.paint_weapon_palette_text(painter, kDraftFontRole, *before, ui::Rect{{x, area.min.y}, area.max})) {
        // The painted width of the first half places both the second half and the caret. If that
        // paint fails, x stays at the left edge.
        x += *width;
    }
    (void)runtime.paint_weapon_palette_text(painter, kDraftFontRole, *after, ui::Rect{{x, area.min.y}, area.max});
    // Sixteen ticks off, sixteen on: ticks 0 to 15 give 0, ticks 16 to 31 give 1. The match's tick
    // drives it, so the blink stops when the match does.
    const bool blink_on = (tick / 16) % 2 == 1;
    if (focused && (c.typing_glow > 0 || blink_on)) {
        painter.rect_filled(ui::Rect{{x, area.min.y + 1.0f}, {x + 2.0f, area.min.y + 11.0f}}, ui::CornerRadius{},
                            ui::Color32::from_rgb(255, 255, 255));
    }
}

// The one-line draft: the editor, the filter, the glow and typing sound, and
// the send on Enter.
void chat_draft(const ControlsShell& shell, HotseatRuntime& runtime, ui::Ui& root, ui::Pos2 origin, float rule,
                std::vector<std::uint8_t> keys) {
    ControlsState& c = shell.controls;
    const ui::Context& ctx = root.ctx();
    // The strip below the rule at y 61, two pixels in from each side; its right end follows the
    // rule of the chat layout.
    const ui::Rect area{{origin.x + 2.0f, origin.y + 62.0f}, {origin.x + rule - 2.0f, origin.y + 74.0f}};
    ui::UiOptions options;
    options.id = ui::Id::with(kChatPanel, std::string_view("draft"));
    options.layer = ui::LayerId::floating(kChatPanel);
    options.max_rect = area;
    ui::Ui region = root.new_child(options);

    // Copied before the editor runs; the glow and the typing cue compare against it afterwards.
    const std::string before = c.chat_draft;
    // A single-line editor may give up the focus on Enter; the send goes by
    // the focus the draft had when the frame began.
    const bool had_focus = ctx.focused() == kDraftEditor;
    ui::StringBuffer buffer(c.chat_draft);
    ui::TextEdit edit(buffer);
    edit.id = kDraftEditor;
    edit.char_limit = kChatDraftLimit;
    edit.desired_width = area.width();
    edit.frame = false;
    // The original font paints the text; the editor keeps cursor and selection.
    edit.layouter = [](ui::Ui& u, std::string_view text, float wrap) {
        return u.fonts().layout(std::string(text), ui::FontId::proportional(11.0f), ui::Color32::from_rgba(0, 0, 0, 0),
                                wrap);
    };
    const ui::Response r = std::move(edit).ui(region);
    ctx.edit_accessible_node(r.id, [](ui::AccessNode& n) { n.label = "Chat draft"; });
    // Focus is requested once, in the first frame after opening. Asking in every frame would keep
    // the player from moving it elsewhere.
    if (std::exchange(c.just_opened, false)) r.request_focus();
    const bool focused = r.has_focus() || ctx.focused() == r.id;
    c.chat_editor_active = focused;

    // The services filter the edited text before anything else reads it, so the glow, the cue, the
    // painting and the send all work on the admitted draft. A typed character that is filtered out
    // again leaves the text equal to `before` and lights no glow.
    std::string admitted = c.services->admit_chat_draft(c.chat_draft);
    if (admitted != c.chat_draft) c.chat_draft = std::move(admitted);
    if (c.chat_draft != before) c.typing_glow = kTypingGlow;
    // Lengths are in characters, not bytes. Replacing one character by another of a different byte
    // length therefore counts as neither growth nor shrinkage.
    const std::size_t was = base::utf8_length(before), now = base::utf8_length(c.chat_draft);
    // The bound also protects the two-element sound table, since the services' answer can be
    // overridden.
    if (auto cue = c.services->chat_editor_cue(keys, now > was, now < was); cue && *cue < 2) {
        runtime.presentation_effect(kTypingSound[*cue]);
    }
    const std::uint64_t tick = runtime.committed_tick().value_or(0);
    // With no stored cursor the caret goes to the end of the draft.
    paint_draft(shell, runtime, region.painter(), area,
                ui::TextEdit::cursor_byte(ctx, r.id).value_or(c.chat_draft.size()), focused, tick);

    // Either focus test suffices, because Enter may have taken the focus away during this very
    // frame. Requesting it again lets the player type the next line at once. The draft was painted
    // before this point, so the sent text is still visible in this frame.
    if ((had_focus || focused) && std::find(keys.begin(), keys.end(), kEnterKey) != keys.end()) {
        send_chat_draft(shell);
        r.request_focus();
    }
}

// Takes the frame's chat keys, moves the slide, paints the frame, lines and labels, and runs the
// draft editor last and only while open. A closing panel thus slides out with its lines but
// without a draft.
void chat_panel(const ControlsShell& shell, ui::Ui& root) {
    ControlsState& c = shell.controls;
    HotseatRuntime* runtime = runtime_of(shell);
    // The keys are drained even when no panel is shown, so an Enter from an earlier frame cannot
    // send a draft later.
    std::vector<std::uint8_t> keys = std::exchange(c.input.chat_keys, {});
    if (runtime == nullptr || !runtime->chat_available()) {
        // Losing the match or its chat closes the panel without a slide. The guard makes the
        // release happen once, not in every frame without a chat.
        if (c.input.chat_open) {
            c.input.chat_open = false;
            c.chat_editor_active = false;
            release_gameplay_input(shell);
        }
        return;
    }
    const bool open = c.input.chat_open;
    advance_chat_slide(c, runtime->committed_tick(), open);
    // Visible height in whole even pixels, as clearing the lowest bit rounds down. With a full
    // slide of 65536, a slide of 32768 shows 38 pixels, and 10000 gives 11, cut to 10.
    const auto visible = static_cast<float>((static_cast<std::uint64_t>(c.chat_slide) * 76 / kSlideFull) & ~1ull);
    // An open panel continues even at zero height, so its editor can take the focus before the
    // first slide step.
    if (visible == 0.0f && !open) return;

    const ui::Rect content = root.max_rect();
    // The panel hangs from the top edge: at 38 visible pixels its origin lies 38 above the
    // content, and at 76 it sits flush.
    const ui::Pos2 o{content.center().x - kChatWidth / 2.0f, content.min.y + visible - kChatHeight};
    const ui::Rect panel{o, {o.x + kChatWidth, o.y + kChatHeight}};
    root.ctx().register_floating_area(ui::LayerId::floating(kChatPanel), panel);
    const std::vector<std::string> labels = runtime->chat_labels();
    const std::vector<ChatLine> lines = runtime->chat_lines();
    const ClassicChatLayout layout = classic_chat_layout(labels.size(), lines.size());

    const ui::Painter painter(root.ctx(), ui::LayerId::floating(kChatPanel), panel);
    const ui::Color32 frame = ui::Color32::from_rgb(157, 157, 157);
    auto at = [&](float x0, float y0, float x1, float y1) {
        return ui::Rect{{o.x + x0, o.y + y0}, {o.x + x1, o.y + y1}};
    };
    painter.rect_filled(panel, ui::CornerRadius{}, ui::Color32::from_rgb(0, 0, 0));
    for (const ui::Rect& edge :
         {at(0, 0, 640, 1), at(0, 74, 640, 75), at(0, 0, 1, 76), at(639, 0, 640, 76), at(0, 61, layout.rule, 62)}) {
        painter.rect_filled(edge, ui::CornerRadius{}, frame);
    }
    const ui::FontId font = ui::FontId::proportional(11.0f);
    const std::size_t shown = layout.lines.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const ChatLine& line = lines[layout.lines[i]];
        // Lines stack upwards from the rule at y 61, newest at the bottom. Two lines start at 37
        // and 49; five start at 1, 13, 25, 37 and 49, filling the space.
        const float top = 61.0f - 12.0f * static_cast<float>(shown - i);
        // The clip ends before the rule, so a long line is cut off rather than running into the
        // labels.
        painter.with_clip_rect(at(2, top, layout.rule - 2, top + 12))
            .text({o.x + 2.0f, o.y + top}, 0, line.text, font, line_colour(line.kind));
    }
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const float top = 1.0f + 12.0f * static_cast<float>(k);
        painter.with_clip_rect(at(layout.rule + 2, top, 636, top + 12))
            .text({o.x + layout.rule + 2.0f, o.y + top}, 0, labels[k], font, line_colour(0));
    }
    if (open) chat_draft(shell, *runtime, root, o, layout.rule, std::move(keys));
}

}  // namespace

std::vector<std::size_t> collect_palette_entries(const std::vector<PaletteEntry>& entries, std::uint8_t column) {
    std::vector<std::uint8_t> slots;
    slots.reserve(entries.size());
    // One slot per entry, in the same order, so a position in `slots` is also a position in
    // `entries`.
    for (const PaletteEntry& e : entries) slots.push_back(e.slot);
    return hotseat_match::hud::collect_palette_entries(std::span<const std::uint8_t>(slots), column);
}

// Sizes the panel for its non-empty columns, each of which becomes a row, and shifts it right by
// the part of the slide still to go. With three rows in an 800 by 600 area the scale is 1 and the
// panel is 151 by 109; fully in, it spans x 640 to 791 and y 469 to 578.
ui::Rect classic_weapon_panel_rect(ui::Rect area, const std::vector<PaletteEntry>& entries, std::uint32_t fraction) {
    std::uint32_t rows = 0;
    for (std::uint8_t column = 1; column <= 12; ++column) {
        if (!collect_palette_entries(entries, column).empty()) ++rows;
    }
    const float n = static_cast<float>(rows);
    // 169 is the width 151 plus 9 on each side; 29n + 52 is the height plus vertical margins. The
    // panel shrinks to fit a small area but is not enlarged beyond 1.
    float scale = std::min({area.width() / 169.0f, area.height() / (29.0f * n + 52.0f), 1.0f});
    // Written as a negated comparison so that NaN, as well as zero or a negative scale from an
    // empty area, ends up as the smallest normal float.
    if (!(scale >= FLT_MIN)) scale = FLT_MIN;
    const float width = 151.0f * scale;
    const float height = (29.0f * n + 22.0f) * scale;
    const std::int64_t f = std::min(fraction, kSlideFull);
    // 11862016 is 181 times 65536, so fraction 65536 gives shift 0 and fraction 0 gives 181, which
    // puts the 151-wide panel past the right edge. Integer division truncates to whole units
    // before scaling: 32768 gives 90, not 90.5.
    const float shift = scale * static_cast<float>((11862016 - f * 181) / 65536);
    const float right = area.max.x - 9.0f * scale + shift;
    const float bottom = area.max.y - 22.0f * scale;
    return {{right - width, bottom - height}, {right, bottom}};
}

ClassicChatLayout classic_chat_layout(std::size_t labels, std::size_t lines) {
    ClassicChatLayout layout;
    // Every further six labels move the rule 120 to the left: 1 to 6 labels give 520, 7 to 12 give
    // 400. Without labels the layout's default stands.
    if (labels > 0) layout.rule = 520.0f - 120.0f * static_cast<float>((labels - 1) / 6);
    // Indices of the last five lines, oldest first: eight lines give 3 to 7. The comparison avoids
    // an unsigned wrap when there are fewer than five.
    for (std::size_t i = lines > kShownLines ? lines - kShownLines : 0; i < lines; ++i) layout.lines.push_back(i);
    return layout;
}

// Runs one slide step per tick passed since the last call. The first known tick, or one that went
// backwards, is just recorded; a missing tick changes nothing.
void advance_chat_slide(ControlsState& c, std::optional<std::uint64_t> tick, bool open) {
    if (!tick) return;
    if (c.chat_tick && *tick > *c.chat_tick) {
        const std::uint64_t steps = std::min(*tick - *c.chat_tick, kSlideStepLimit);
        const std::uint32_t target = open ? kSlideFull : 0;
        for (std::uint64_t i = 0; i < steps; ++i) {
            const std::uint32_t distance = c.chat_slide > target ? c.chat_slide - target : target - c.chat_slide;
            // A tenth of the remaining way, but at least the minimum, so the slide eases and still
            // ends. A distance of 65536 takes 13 steps: 6553, 5898, 5308, nine of 4915 and a last
            // one of 3542.
            const std::uint32_t step = std::max(distance / 10, kSlideMinStep);
            // Landing exactly on the target avoids overshooting, which on the way to 0 would wrap
            // the unsigned value.
            if (distance <= step) {
                c.chat_slide = target;
            } else {
                c.chat_slide = c.chat_slide < target ? c.chat_slide + step : c.chat_slide - step;
            }
            if (c.typing_glow > 0) --c.typing_glow;
        }
    }
    c.chat_tick = tick;
}

void send_chat_draft(const ControlsShell& shell) {
    ControlsState& c = shell.controls;
    const std::string_view draft = c.chat_draft;
    if (draft.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return;  // a blank draft stays
    // The draft is emptied before the send is tried, so a refused text is not restored; the notice
    // is what remains. The `draft` view refers to the old contents and must not be read after
    // this.
    const std::string text = std::exchange(c.chat_draft, std::string());
    HotseatRuntime* runtime = runtime_of(shell);
    if (runtime == nullptr) {
        c.input.notice = "There is no active match.";
        return;
    }
    if (auto refused = runtime->send_chat(text)) c.input.notice = *refused;
}

// The frame's entry point for both panels. The weapon panel goes first: when open it consumes
// `just_opened`, and when closed it returns before touching it, leaving the flag for the chat
// editor's focus.
void classic_chat_panel(const ControlsShell& shell, ui::Ui& root, const std::vector<PaletteEntry>& entries) {
    ControlsState& c = shell.controls;
    HotseatRuntime* runtime = runtime_of(shell);
    // Both the runtime and the flag below get the state from before the panels run, so a close
    // made in this frame is reported in the next.
    if (runtime != nullptr) runtime->classic_overlay_changed(c.input.weapon_panel_open || c.input.chat_open);
    root.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(kChatOpenFlag, c.input.chat_open); });
    weapon_panel(shell, root, entries);
    chat_panel(shell, root);
    // With both panels closed the flag is stale; left set, it would make the next open panel
    // ignore an outside click or grab focus wrongly.
    if (!c.input.weapon_panel_open && !c.input.chat_open) c.just_opened = false;
}

// ---- the services' defaults ----

namespace {

// The running match as the weapon palette asks it.
class RuntimePalette final : public hotseat_match::hud::PaletteMatch {
public:
    explicit RuntimePalette(HotseatRuntime& runtime) : runtime_(runtime) {}
    std::optional<std::int32_t> weapon_delay(std::uint8_t slot) const override { return runtime_.weapon_delay(slot); }
    std::optional<hotseat_match::hud::PaletteIcon> weapon_icon_variant(std::uint8_t slot, bool hi) const override {
        return runtime_.weapon_icon_variant(slot, hi);
    }
    std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter& painter, std::uint8_t role,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                ui::Rect rect) override {
        return runtime_.paint_weapon_palette_text(painter, role, bytes, rect);
    }

private:
    // Borrowed, not owned: the adapter is built on the stack for a single palette call and must
    // not outlive the runtime.
    HotseatRuntime& runtime_;
};

}  // namespace

// The selection and the pause come from the match's HUD; a match that takes
// no input now takes no choice either.
std::optional<std::uint8_t> ControlsServices::match_weapon_palette(const ControlsShell& shell, ui::Ui& panel,
                                                                   ui::Rect area,
                                                                   const std::vector<PaletteEntry>& entries,
                                                                   std::uint32_t fraction) {
    HotseatRuntime* runtime = runtime_of(shell);
    std::vector<hotseat_match::hud::PaletteEntry> shown;
    shown.reserve(entries.size());
    for (const PaletteEntry& e : entries) shown.push_back({e.name, e.stock, e.available, e.slot});
    hotseat_match::hud::PaletteState state;
    state.fraction = fraction;
    state.paused = !match_takes_input(shell);
    // Stays empty without a match, and the palette then gets a null pointer instead of an adapter.
    std::optional<RuntimePalette> palette;
    if (runtime != nullptr) {
        palette.emplace(*runtime);
        // The cast is unchecked, so the runtime's hud() must really hold a MatchHud; a null one
        // skips the block.
        if (const auto hud = std::static_pointer_cast<const hotseat_match::runtime::MatchHud>(runtime->hud())) {
            // Either reason is enough to pause: the shell taking no input, or the match itself
            // being paused.
            state.paused = state.paused || hud->paused;
            if (hud->has_weapon) state.selection = hud->weapon;
        }
    }
    return hotseat_match::hud::match_weapon_palette(palette ? &*palette : nullptr, panel, area, shown, state);
}

// The match page's palette: the same cells laid out in the page's flow at
// `scale` (16.16), the whole palette in at once; a pick selects the weapon.
// A paused match still takes the choice: the runtime says when it cannot.
std::optional<hotseat_match::runtime::HotseatAction> ControlsServices::compact_weapon_palette(
    const ControlsShell& shell, ui::Ui& ui, const hotseat_match::runtime::MatchHud& hud, std::uint32_t scale) {
    HotseatRuntime* runtime = runtime_of(shell);
    if (runtime == nullptr || scale == 0) return std::nullopt;
    std::vector<hotseat_match::hud::PaletteEntry> shown;
    for (const PaletteEntry& e : runtime->weapon_palette_entries())
        shown.push_back({e.name, e.stock, e.available, e.slot});
    const float s = static_cast<float>(scale) / 65536.0f;
    // Only the row count is wanted here, so the layout is asked at full width in an area far
    // taller than the rows need.
    const std::size_t rows = hotseat_match::hud::palette_layout({{0, 0}, {169, 10000}}, shown, 65536).rows.size();
    if (rows == 0) return std::nullopt;
    // Same proportions as classic_weapon_panel_rect: three rows at scale 32768, which is 0.5, take
    // 84.5 by 69.5.
    const ui::Vec2 size{169.0f * s, (29.0f * static_cast<float>(rows) + 52.0f) * s};
    const ui::Rect area = ui::Rect::from_min_size(ui.cursor(), size);
    hotseat_match::hud::PaletteState state;
    // Unlike match_weapon_palette, the HUD's own pause is not added here.
    state.paused = !match_takes_input(shell);
    if (hud.has_weapon) state.selection = hud.weapon;
    RuntimePalette palette(*runtime);
    const std::optional<std::uint8_t> slot = hotseat_match::hud::match_weapon_palette(&palette, ui, area, shown, state);
    // The space is reserved whether or not a weapon was picked, so the page below does not jump on
    // a click.
    ui.reserve(size);
    if (!slot) return std::nullopt;
    return hotseat_match::runtime::action::SelectWeapon{*slot};
}

std::optional<std::uint8_t> ControlsServices::chat_editor_cue(const std::vector<std::uint8_t>& keys, bool grew,
                                                              bool shrank) {
    const std::uint8_t cue = network_chat::chat_editor_cue(keys, grew, shrank);
    // 2 means no sound; turning it into an empty result lets the caller skip the effect.
    if (cue == 2) return std::nullopt;
    return cue;
}

}  // namespace kx::client::desktop
