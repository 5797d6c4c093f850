// Option rows, the menu text field and title cards.
#include "kx/client/menu_kit/option_row.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::menu {
namespace {

// Takes red, green and blue from the low 24 bits; the casts cut off the higher bits. 0xd0213c
// becomes 208, 33, 60.
constexpr ui::Color32 hex(std::uint32_t rgb, std::uint8_t a = 255) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
            a};
}
constexpr float kFocusSpeed = 3.5714285f;

// A curve that runs past its goal and comes back: 0 at t = 0, about 1.083 near t = 0.6, and
// exactly 1 at t = 1. The input must already be within 0..1.
float overshoot(float t) {
    const float d = t - 1.0f;
    return 1.0f + 2.5314221f * d * d * d + 1.531422f * d * d;
}

ui::Rect scale_about_centre(ui::Rect r, float s) {
    const ui::Pos2 c = r.center();
    const float hw = r.width() * s / 2.0f, hh = r.height() * s / 2.0f;
    return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

// Works on its own copy, so the caller can go on using the outline for the face after painting the
// shifted one.
std::vector<ui::Pos2> shifted(std::vector<ui::Pos2> points, float dy) {
    for (ui::Pos2& p : points) p.y += dy;
    return points;
}

void centred_label(const ui::Painter& painter, ui::Rect rect, std::string_view text, MenuTextStyle style, float size) {
    const ui::Vec2 s = measure_menu_text(painter.ctx(), text, style, size);
    paint_menu_text(painter, text, style, rect.center().x - s.x / 2.0f, rect.center().y - s.y / 2.0f, size);
}

// Both lengths are already multiplied by u when the struct is filled.
struct RaisedLook {
    float label, radius;
    ui::Color32 face;
};

// Builds the button from back to front: shadow and glow, lower edge, face, light strip, focus
// ring, then the label. The order matters because each layer covers part of the one before.
void paint_raised(MenuFrame& frame, ui::Rect rect, std::string_view label, std::uint8_t look, bool enabled,
                  bool focused, float enabled_alpha) {
    const float u = frame.u;
    // Looks 1, 3 and 6 have their own sizes; the others that reach this function share the last
    // entry.
    const RaisedLook k = look == 1   ? RaisedLook{1.4f * u, 0.8f * u, hex(0xd0213c)}
                         : look == 3 ? RaisedLook{0.8f * u, 0.6f * u, hex(0xd0213c)}
                         : look == 6 ? RaisedLook{2.0f * u, 1.2f * u, hex(0xff4560)}
                                     : RaisedLook{1.15f * u, 0.8f * u, hex(0xd0213c)};
    const ui::Painter& painter = frame.ui.painter();
    const auto outline = rounded_rect_points(rect, k.radius);
    // A disabled button loses its shadow and glow completely, while the remaining layers are faded
    // through enabled_alpha.
    if (enabled) {
        paint_thick_polyline(painter, outline, {0, 0, 0, 80}, 0.8f * u, u);
        if (look == 6) {
            // Swings between 0 and 110 and repeats every 2 of the animation clock: 55 at 0, 110 at
            // 0.5 and 0 at 1.5.
            const double glow = (0.5 + 0.5 * std::sin(std::numbers::pi * frame.animations.clock)) * 110.0;
            paint_thick_polyline(painter, outline, hex(0xff4560, static_cast<std::uint8_t>(std::round(glow))), 0.0f,
                                 2.5f * u);
        }
    }
    // A dark copy 0.3u lower, painted before the face so that just its lower rim shows, as the
    // button's thickness.
    paint_filled_polygon(painter, shifted(outline, 0.3f * u),
                         MenuFill::solid(with_opacity(hex(0x4a0612), enabled_alpha)));
    paint_filled_polygon(
        painter, outline,
        MenuFill::vertical(with_opacity(k.face, enabled_alpha), with_opacity(hex(0x8a0d22), enabled_alpha)));
    // The strip is a plain rectangle, and pulling it in by 0.6 of the radius keeps its ends away
    // from the rounded corners.
    const float inset = 0.6f * k.radius;
    painter.rect_filled({{rect.min.x + inset, rect.min.y + 0.15f * u}, {rect.max.x - inset, rect.min.y + 0.27f * u}},
                        ui::CornerRadius{}, with_opacity(ui::Color32{255, 255, 255, 70}, enabled_alpha));
    if (look != 6 && focused) {
        // The radius grows by the same 3 as the rect, which keeps the ring at an even distance
        // around the corners.
        paint_menu_outline(painter, rounded_rect_points(rect.expand(3.0f), k.radius + 3.0f), hex(0xd0213c), 2.0f);
    }
    const auto style = MenuTextStyle::display(with_opacity(hex(0xfffaf0), enabled_alpha));
    const float size = fit_menu_text_size(painter.ctx(), label, style, k.label, rect.width() - 0.8f * u);
    const auto shadow = MenuTextStyle::display(with_opacity(hex(0x4a0612), std::min(0.6f * enabled_alpha, 1.0f)));
    // The shadow uses the fitted size for its offset, so it shrinks together with a long label. It
    // must come before the label or it would lie on top.
    centred_label(painter, rect.translate({0, 0.08f * size}), label, shadow, size);
    centred_label(painter, rect, label, style, size);
}

}  // namespace

namespace {

// The pages fit the same captions into the same boxes every frame, each fit
// measuring size after size. A fitted size is kept under the text, its kind
// of face, the starting size and the room; all of them are dropped when the
// fonts, the title face or the pixel density they were measured with change.
class FittedSizes {
public:
    float fit(const ui::Context& ctx, std::string_view text, const MenuTextStyle& style, float start, float room) {
        // Has to come before the lookup, since it may empty the table; otherwise a size measured
        // with old fonts could be returned.
        use_basis(ctx.fonts(), stored_menu_bitmap_face(ctx), ctx.pixels_per_point());
        key_.assign(text);
        // Only the kind of the style goes into the key, so the same caption in another colour
        // finds the same entry.
        key_.push_back(static_cast<char>(style.kind));
        for (const float v : {start, room}) {
            char bytes[sizeof v];
            // The raw bytes of the two floats are appended, which makes the key exact without
            // formatting numbers. Kind and floats form a tail of fixed length, so captions of
            // different lengths cannot be confused with one another.
            std::memcpy(bytes, &v, sizeof v);
            key_.append(bytes, sizeof v);
        }
        if (const auto it = sizes_.find(std::string_view(key_)); it != sizes_.end()) return it->second;
        // Takes the first size that fits, or the first one at 8 or less. From 10.5 with a caption
        // that is too wide it tries 10.5, 9.5 and 8.5 and then returns 7.5 without measuring it.
        float size = start;
        while (size > 8.0f && measure_menu_text(ctx, text, style, size).x > room) size -= 1.0f;
        // Bounds the memory by starting over once 1024 entries are kept. Captions still in use are
        // simply measured again.
        if (sizes_.size() >= kKept) sizes_.clear();
        sizes_.emplace(key_, size);
        return size;
    }

private:
    static constexpr std::size_t kKept = 1024;

    template <class T>
    static bool same_owner(const std::weak_ptr<T>& kept, const std::shared_ptr<T>& now) {
        // Two pointers share an owner when neither sorts before the other. Two empty pointers also
        // count as the same, so having no bitmap face is a stable state and does not clear the
        // table each time.
        return !kept.owner_before(now) && !now.owner_before(kept);
    }

    void use_basis(const std::shared_ptr<const ui::Fonts>& fonts, const SharedFace& face, float ppp) {
        std::uint32_t bits = 0;
        // The density is compared by its bits, so the slightest difference drops the sizes.
        std::memcpy(&bits, &ppp, sizeof ppp);
        // A weak pointer keeps its owner's identity after the owner is
        // gone, so a new object at the same address is never taken for it.
        if (same_owner(fonts_, fonts) && same_owner(face_, face) && bits == ppp_bits_) return;
        sizes_.clear();
        fonts_ = fonts;
        face_ = face;
        ppp_bits_ = bits;
    }

    // Together with std::equal_to<> this allows lookup by string_view without building a
    // std::string. It must hash exactly as the stored keys do.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    // Weak, so that the cache does not keep replaced fonts or faces alive.
    std::weak_ptr<const ui::Fonts> fonts_;
    std::weak_ptr<const bitmap_text::Face> face_;
    std::uint32_t ppp_bits_ = 0;
    // Scratch space kept between calls to reuse its storage. It also makes fit unsuitable for
    // concurrent calls on one object.
    std::string key_;
    std::unordered_map<std::string, float, Hash, std::equal_to<>> sizes_;
};

}  // namespace

float fit_menu_text_size(const ui::Context& ctx, std::string_view text, const MenuTextStyle& style, float start,
                         float room) {
    // One table per thread, so no lock is needed.
    thread_local FittedSizes kept;
    return kept.fit(ctx, text, style, start, room);
}

MenuInteraction menu_option_row(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, std::uint8_t look,
                                bool enabled) {
    // An unknown look falls back to 0, the ordinary raised button.
    if (look >= kOptionLooks) look = 0;
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusButton, enabled);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, label, enabled);
    const float u = frame.u;

    const float t = std::clamp(
        animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), in.focused ? 1.0f : 0.0f, kFocusSpeed),
        0.0f, 1.0f);
    // Focus arrives with a bounce and leaves along a smooth curve: at t = 0.5 the first gives
    // about 1.066 and the second 0.9375. They meet at 0 and 1, so a change of focus at rest causes
    // no jump.
    const float shown = in.focused ? overshoot(t) : 1.0f - std::pow(1.0f - t, 4.0f);
    const ui::Id press_id = ui::Id::child_str(id, "press");
    // Drawn down towards 0 each frame. The activation below sets it to 1 after this read, so the
    // push shows from the next frame on.
    const float press = animate_menu_value(frame.animations, press_id, 0.0f, kFocusSpeed);
    if (in.activated) set_menu_value(frame.animations, press_id, 1.0f);

    const float enabled_alpha = enabled ? 1.0f : 0.45f;
    ui::Rect r = rect;
    // Looks 4 and 5 are bare text and stay still. For the others focus enlarges and lifts the
    // button while a press shrinks it: a focused raised button at full press is 1 + 0.04 - 0.06 =
    // 0.98 of its size. Input and the screen reader keep using the unscaled rect.
    if (look != 4 && look != 5) {
        r = scale_about_centre(rect, 1.0f + (look == 6 ? 0.08f : 0.04f) * shown - 0.06f * press)
                .translate({0, -0.15f * u * shown});
    }
    const ui::Painter& painter = frame.ui.painter();
    switch (look) {
        case 2: {
            const auto outline = rounded_rect_points(r, 0.8f * u);
            // The panel is see-through even when enabled, 0.6 at rest and 0.85 with focus; being
            // disabled multiplies this again, to 0.27 and about 0.38.
            const float fa = std::min(enabled_alpha * (in.focused ? 0.85f : 0.6f), 1.0f);
            paint_filled_polygon(painter, outline,
                                 MenuFill::solid(with_opacity(hex(in.focused ? 0x8a0d22 : 0x140802), fa)));
            paint_menu_outline(painter, outline,
                               in.focused ? with_opacity(hex(0xffcf3f), enabled_alpha)
                                          : with_opacity(ui::Color32{255, 255, 255, 77}, enabled_alpha),
                               2.0f);
            const auto style = MenuTextStyle::display(with_opacity(hex(0xfffaf0), enabled_alpha));
            centred_label(painter, r, label, style, fit_menu_text_size(painter.ctx(), label, style, u, r.width() - u));
            break;
        }
        case 4: {
            const ui::Color32 c = with_opacity(hex(in.focused ? 0xd0213c : 0x6b3a12), enabled_alpha);
            const auto style = MenuTextStyle::body(c);
            const ui::Vec2 s = measure_menu_text(painter.ctx(), label, style, 0.85f * u);
            const float x = r.center().x - s.x / 2.0f, y = r.center().y - s.y / 2.0f;
            paint_menu_text(painter, label, style, x, y, 0.85f * u);
            // The underline runs along the measured text, not along the row, and shares the colour
            // of the letters.
            painter.line_segment({x, y + s.y}, {x + s.x, y + s.y}, {1.0f, c});
            break;
        }
        case 5:
            centred_label(painter, r, label,
                          MenuTextStyle::body(with_opacity(hex(in.focused ? 0xd0213c : 0x8a0d22), enabled_alpha)),
                          0.9f * u);
            break;
        default: paint_raised(frame, r, label, look, enabled, in.focused, enabled_alpha); break;
    }
    if (in.activated) frame.cues.push_back(kCueActivate);
    return in;
}

ui::Response menu_text_edit(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string& text, std::string_view hint,
                            std::uint64_t char_limit, bool dark, bool password) {
    // Registers the whole box as a text field in the menu's own focus, which is separate from the
    // editor's keyboard focus set at the end.
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusTextField, true);
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const auto outline = rounded_rect_points(rect, 0.6f * u);
    if (dark) {
        paint_filled_polygon(painter, outline, MenuFill::solid(hex(0x140802, 140)));
        paint_menu_outline(painter, outline, in.focused ? hex(0xffcf3f) : hex(0xfffaf0, 90), 2.0f);
    } else {
        paint_filled_polygon(painter, outline, MenuFill::solid(hex(0xfffaf0, 200)));
        paint_menu_outline(painter, outline, in.focused ? hex(0xd0213c) : hex(0x9c743d), 2.0f);
    }
    // The letter size follows u but is held to half the box height. With u = 10 and a box 40 high
    // it is 12, and the editing area is 16.8 high, centred in the box.
    const float v = std::min(rect.height() / 2.0f, 1.2f * u);
    const float area_h = 1.4f * v;
    const ui::Rect area{{rect.min.x + 0.7f * u, rect.center().y - area_h / 2.0f},
                        {rect.max.x - 0.7f * u, rect.center().y + area_h / 2.0f}};
    ui::UiOptions options;
    options.max_rect = area;
    ui::Ui child = frame.ui.new_child(options);
    const ui::Color32 ink = dark ? hex(0xfffaf0) : hex(0x3a1a08);
    // The editor dims the hint from the style's text colour: the field's
    // ink, not the page's, or the hint vanishes into the dark look.
    auto style = std::make_shared<ui::Style>(child.style());
    // Set on a fresh copy of the style, so the page's shared style and its text colour stay as
    // they are.
    style->text_colour_override = ink;
    child.set_style(std::move(style));
    ui::StringBuffer buffer(text);
    ui::TextEdit edit(buffer);
    edit.id = id;
    edit.hint_text = std::string(hint);
    edit.char_limit = char_limit;
    edit.password = password;
    // The box and its outline are already painted above, so the editor must not draw a second
    // frame.
    edit.frame = false;
    edit.desired_width = area.width();
    // Ignores the offered width and never wraps, which keeps the text on one line. Size and colour
    // are captured by value, so the function does not depend on this call's locals.
    edit.layouter = [v, ink](ui::Ui& ui, std::string_view s, float) {
        return ui.ctx().fonts()->layout_no_wrap(std::string(s), menu_body_font(v), ink);
    };
    const ui::Response response = std::move(edit).ui(child);
    // Hands the keyboard to the editor when menu focus arrives or activate is pressed on the
    // field. Doing it on every focused frame would stop the user from leaving the editor while the
    // field stays selected. It follows the editor's run because it needs the id in its response.
    if (in.focus_arrived || (in.focused && frame.focus.activate)) {
        frame.ui.ctx().with_memory([&](ui::Memory& memory) { memory.focus = response.id; });
    }
    return response;
}

namespace {

// How far a title card has come in: 0 as it opens, 1 from 0.45 s on.
float title_card_progress(const MenuAnimations& anim, double opened_at) {
    // Reduced motion skips straight to the finished state. The clamp also covers a clock that is
    // still before opened_at, which gives 0.
    return anim.reduced_motion ? 1.0f : std::clamp(static_cast<float>((anim.clock - opened_at) / 0.45), 0.0f, 1.0f);
}

}  // namespace

ui::Color32 menu_title_backdrop(const MenuFrame& frame, double opened_at) {
    const float g = title_card_progress(frame.animations, opened_at);
    // Darkens at twice the card's pace: at a quarter of the way the alpha is 70, and from halfway
    // on it is the full 140.
    return hex(0x0a0400, static_cast<std::uint8_t>(std::round(std::min(2.0f * g, 1.0f) * 140.0f)));
}

// Paints the backdrop, the card, the optional artwork and the title, and returns the area left for
// the page's content. That area moves and grows with the card while it opens, so content must be
// placed from it anew each frame.
ui::Rect paint_menu_title_card(MenuFrame& frame, ui::Rect page, ui::Vec2 wanted, std::string_view title,
                               std::optional<std::uint32_t> artwork, double opened_at) {
    const float u = frame.u;
    const MenuAnimations& anim = frame.animations;
    const float g = title_card_progress(anim, opened_at);
    const ui::Painter& painter = frame.ui.painter();
    painter.rect_filled(page, ui::CornerRadius{}, menu_title_backdrop(frame, opened_at));
    const float a = overshoot(g);
    // Starts at 0.85, passes 1 slightly at the peak of the overshoot, about 1.012, and settles at
    // 1.
    const float s = 0.85f + 0.15f * a;
    // The limits of 90 and 88 percent of the page apply before the scale.
    const ui::Vec2 size{std::min(wanted.x, 0.9f * page.width()) * s, std::min(wanted.y, 0.88f * page.height()) * s};
    // Enters from 3u below the centre. While the overshoot is above 1 the card rides a little
    // higher than its resting place.
    const ui::Pos2 c{page.center().x, page.center().y + (1.0f - a) * 3.0f * u};
    const ui::Rect card{{c.x - size.x / 2.0f, c.y - size.y / 2.0f}, {c.x + size.x / 2.0f, c.y + size.y / 2.0f}};
    paint_menu_paper_panel(painter, card, 11, u, anim.high_contrast);
    float top = card.min.y + 1.6f * u;
    if (artwork && frame.paint_art) {
        const ui::Rect art{{card.center().x - 4.0f * u, card.min.y - 4.4f * u},
                           {card.center().x + 4.0f * u, card.min.y + 3.6f * u}};
        // The title makes room only if the artwork was really painted. The picture is 8u square
        // and reaches 3.6u into the card, so a title at 4u clears it by 0.4u.
        if (frame.paint_art(frame.ui, *artwork, art)) top = card.min.y + 4.0f * u;
    }
    if (!title.empty()) {
        // The 3.6u held back are the two side margins of 1.8u that the returned area also has.
        const float tsize =
            fit_menu_text_size(painter.ctx(), title, MenuTextStyle::title(), 2.2f * u, card.width() - 3.6f * u);
        const ui::Vec2 ts = measure_menu_text(painter.ctx(), title, MenuTextStyle::title(), tsize);
        paint_menu_text(painter, title, MenuTextStyle::title(), card.center().x - ts.x / 2.0f, top, tsize);
        register_menu_widget(frame.ui, ui::Id::from_pair("menu-card-title", title),
                             ui::Rect::from_min_size({card.center().x - ts.x / 2.0f, top}, ts)
                                 .intersect(painter.clip_rect()),
                             ui::WidgetType::Label, title, true);
        top += ts.y + 0.8f * u;
    }
    // Keeps frames coming until the card has arrived, then lets the page rest.
    if (g < 1.0f) frame.ui.ctx().request_repaint();
    return {{card.min.x + 1.8f * u, top}, {card.max.x - 1.8f * u, card.max.y - 1.6f * u}};
}

// Gives the x at which a small-caps caption must start to end 0.4u short of right. With u = 10,
// right = 300 and a caption 60 wide that is 236. The text and size measured here must match what
// is painted, or the edge will be off.
float align_menu_caps_right(const MenuFrame& frame, std::string_view caption, float right) {
    const ui::Vec2 s =
        measure_menu_text(frame.ui.ctx(), menu_caps_text(caption), MenuTextStyle::body(kInk), 0.72f * frame.u);
    return right - s.x - 0.4f * frame.u;
}

}  // namespace kx::client::menu
