// The title screen and the onboarding controls choice.
#include "kx/client/menu/title_screen.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu/animation_frame.hpp"
#include "kx/client/menu/diorama.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_pages.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_focus_motion.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/client/preferences/preferences.hpp"

namespace kx::client::menu {

namespace {

// title_screen measures this text and paint_title_button paints it. Both have to use the same
// string and style, or the label would sit off centre.
constexpr std::string_view kPress = "Press any button";
constexpr ui::Color32 kGold{255, 207, 63, 255};
constexpr ui::Color32 kCream{255, 250, 240, 255};
constexpr float kTitleFocusRate = 3.5714285f;

// One full turn in radians, for sines written in turns per second.
float tau() { return 2.0f * std::numbers::pi_v<float>; }

ui::Rect scaled(ui::Rect r, float k) {
    const ui::Pos2 c = r.center();
    const ui::Vec2 half{r.width() * k / 2.0f, r.height() * k / 2.0f};
    return {{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
}

// The primary button went up this frame, and where the pointer is.
struct PointerRelease {
    bool released = false;
    // Empty when the input state holds no pointer position.
    std::optional<ui::Pos2> at;
};
// Both values are copied out under one with_input call, so they describe the same input state.
PointerRelease primary_release(const ui::Context& ctx) {
    PointerRelease out;
    ctx.with_input([&](ui::InputState& in) {
        out.released = in.button_released(ui::PointerButton::Primary);
        out.at = in.pointer;
    });
    return out;
}

// Starting: the menu's inputs of the frame used up, the title passed, the
// start sounds, and the hub or onboarding next.
void start_from_title(MenuShell& shell, MenuFrame& frame) {
    // Cleared first, so that the press that starts the game cannot be taken a second time later in
    // the frame; onboarding_page, for one, reads back as a skip.
    frame.focus.activate = false;
    frame.focus.back = false;
    MenuUi& menu = shell.menu;
    menu.started = true;
    play_menu_cue(shell.menu_audio, menu.sound, shell.audio_host, 0, std::chrono::steady_clock::now());
    frame.cues.push_back(1);
    Screen next = Screen::Hub;
    // Onboarding is shown only to a player who has not been through it and whose controls still
    // equal the modern preset.
    if (!shell.menu_preferences.onboarded) {
        if (shell.controls.applied == desktop::modern_game_controls()) {
            next = Screen::Onboarding;
        } else {
            // Controls that differ from that preset count as a choice already made. Saving the
            // flag keeps the question from coming up at a later start.
            shell.menu_preferences.onboarded = true;
            shell.save_menu_preferences();
        }
    }
    // The change of screen is only queued here, and reset carries the screen picked above.
    menu.queue(Request::reset(next));
}

// Here p is the pulse from 0 to 1, and label is the text's size measured at 1.6u. The text size
// and the label's extent grow by the same 6% as the shape, which keeps the text centred without
// measuring it again.
void paint_title_button(ui::Ui& ui, ui::Rect rect, float p, float u, ui::Vec2 label) {
    const ui::Painter& painter = ui.painter();
    const ui::Rect shape = scaled(rect, 1.0f + 0.06f * p);
    const auto outline = rounded_rect_points(shape, shape.height() / 2.0f);
    // The glow fades in with the pulse: alpha is 0 at p = 0 and 89 at p = 1.
    const auto glow_alpha = static_cast<std::uint8_t>(std::lround(std::clamp(0.35f * p, 0.0f, 1.0f) * 255.0f));
    paint_thick_polyline(painter, outline, ui::Color32{kGold.r, kGold.g, kGold.b, glow_alpha}, 0.0f, 1.6f * u);
    paint_filled_polygon(painter, outline, MenuFill::solid(ui::Color32{20, 8, 2, 191}));
    paint_menu_outline(painter, outline, kGold, 3.0f);
    // The radius grows by the same 4 as the rectangle, so the gap between the gold and red
    // outlines stays even around the ends.
    const auto outer = rounded_rect_points(shape.expand(4.0f), shape.height() / 2.0f + 4.0f);
    paint_menu_outline(painter, outer, kTitleRed, 2.5f);
    const float size = 1.6f * u * (1.0f + 0.06f * p);
    const float lw = label.x * (1.0f + 0.06f * p);
    const float lh = label.y * (1.0f + 0.06f * p);
    paint_menu_text(painter, kPress, MenuTextStyle::display(kCream), shape.center().x - lw / 2.0f,
                    shape.center().y - lh / 2.0f, size);
}

}  // namespace

// Letter spacing is done with thin spaces in the text itself, so measuring, painting and the
// registered label all see the same string.
std::string title_product_name() {
    std::string out;
    for (const char c : std::string_view("TARVOLD")) {
        out.push_back(c);
        out += "\u2009";
    }
    // Drops the space after the last letter, which would push the centred name to the left. The
    // length is taken from the literal because a thin space is several bytes in UTF-8.
    out.resize(out.size() - std::string_view("\u2009").size());
    return out;
}

// Uses hair spaces, narrower than the name's thin ones. The blanks between words get one as well,
// so word gaps widen along with the letters.
std::string title_subtitle() {
    std::string out;
    for (const char c : std::string_view("A MODERN, UNOFFICIAL REVIVO REBUILD")) {
        out.push_back(c);
        out += "\u200A";
    }
    return out;
}

std::string title_version_line() { return "v" + std::string(desktop::kProgramVersion) + " · Tarvold"; }

void title_screen(MenuShell& shell, MenuFrame& frame, MenuPages& pages, ui::Rect content, bool any_input) {
    MenuUi& menu = shell.menu;
    const ui::Context& ctx = frame.ui.ctx();
    const ui::Painter& painter = frame.ui.painter();
    const float u = frame.u;
    const float w = content.width();
    const float h = content.height();
    const bool still = shell.comfort_motion;
    const double time = shell.menu_clock;

    // The entrance runs over the first second after the screen changed. The clamp holds it at the
    // end afterwards, and at the start if the clock is behind the change.
    float t = static_cast<float>(std::clamp(time - menu.screen_changed_at, 0.0, 1.0));
    // With comfort motion the screen appears in its final place at once; the sway, the pulse and
    // their frame requests are left out below.
    if (still) t = 1.0f;
    // The curve takes -1 to 0. A result of 1 is the resting pose; at 0 the logo would hang 0.4 of
    // the height above its place, turned by -25 degrees.
    const float e = menu_overshoot(t - 1.0f);

    const std::string name = title_product_name();
    const ui::Vec2 n = measure_menu_text(ctx, name, MenuTextStyle::heading(), 3.6f * u);
    const ui::Vec2 l = measure_menu_text(ctx, kPress, MenuTextStyle::display(kCream), 1.6f * u);
    const float cx = content.center().x;
    const float line = content.min.y + 0.09f * h;

    // The logo's sway and the button's pulse: the next frame is due once
    // the first of their edges has moved a pixel from where it is drawn now.
    const double ppp = ctx.pixels_per_point();
    // Infinity stands for nothing moving yet; the logo and the button each lower it to their own
    // next due time.
    double next_pixel = std::numeric_limits<double>::infinity();
    // Where the name goes when there is no usable logo. With one, the logo's lower edge decides
    // instead.
    float name_top = line + 8.0f * u;
    // Both sides have to be positive because each is used as a divisor when the logo is fitted.
    if (const auto logo = menu.art.find("logo");
        logo != menu.art.end() && logo->second.size.x > 0.0f && logo->second.size.y > 0.0f) {
        const float tw = logo->second.size.x;
        const float th = logo->second.size.y;
        // The height left for the logo once all below it is placed. 2.8u is kept at the bottom,
        // and 3.4u sums the offsets from logo to button centre: -2u, 0.2u, 3.2u and 2u. The last
        // term is half the button at its largest, with 4 for the outer outline on both edges.
        const float room = std::max(
            0.0f, (content.max.y - 2.8f * u) - line - (n.y + 3.4f * u + 0.5f * (1.06f * (l.y + 1.6f * u) + 8.0f)));
        // The tightest of three limits wins, the last being the width at which the logo is exactly
        // as high as the room. For a 1000 by 500 logo, w 1600, h 900 and room 200 they are 736,
        // 630 and 400, so it is painted 400 by 200.
        const float lw = std::min({0.46f * w, 0.7f * h, room * tw / th});
        const float lh = lw * tw == 0.0f ? 0.0f : lw * th / tw;
        const float top = line - 0.4f * h * (1.0f - e);
        float degrees = -25.0f * (1.0f - e);
        if (!still) {
            // A quarter turn per second makes one full sway of 2.5 degrees to either side last
            // four seconds.
            degrees += 2.5f * std::sin(tau() * 0.25f * static_cast<float>(time));
            // A corner at half the diagonal swings along an arc of up to 2.5°.
            const double corner = 0.5 * std::hypot(static_cast<double>(lw), static_cast<double>(lh)) * ppp;
            // The sway's reach as an arc length in pixels: a corner 400 pixels from the centre
            // moves about 17.5. Angle and speed repeat those of the sine above and have to change
            // with it.
            next_pixel = std::min(next_pixel, seconds_to_next_sine_pixel(corner * 2.5 * std::numbers::pi / 180.0,
                                                                        2.0 * std::numbers::pi * 0.25, time));
        }
        const ui::Rect rect{{cx - lw / 2.0f, top}, {cx + lw / 2.0f, top + lh}};
        // The shadow is the same image tinted black, 0.6u lower and turned by the same angle. It
        // goes first so that the logo covers it.
        paint_rotated_image(painter, logo->second.texture.id(), rect.translate({0.0f, 0.6f * u}),
                            {{0.0f, 0.0f}, {1.0f, 1.0f}}, ui::Color32{0, 0, 0, 100}, degrees);
        paint_rotated_image(painter, logo->second.texture.id(), rect, {{0.0f, 0.0f}, {1.0f, 1.0f}},
                            ui::Color32{255, 255, 255, 255}, degrees);
        // The name overlaps the logo's lower edge by 2u. The subtitle and button are placed from
        // name_top in turn, so the whole column follows the logo during the entrance.
        name_top = rect.max.y - 2.0f * u;
    }

    const float name_left = cx - n.x / 2.0f;
    // Eight directions at nearly equal distance: 2 along the axes and 1.4 on both axes for the
    // diagonals, about 1.98 in length. This gives the outline an even thickness.
    constexpr std::array<std::pair<float, float>, 8> kOutline{
        {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1.4f, 1.4f}, {-1.4f, 1.4f}, {1.4f, -1.4f}, {-1.4f, -1.4f}}};
    // The dark copies go down before the coloured name, which would otherwise be painted over.
    for (const auto& [dx, dy] : kOutline)
        paint_menu_text(painter, name, MenuTextStyle::display(kInk), name_left + dx, name_top + dy, 3.6f * u);
    paint_menu_text(painter, name, MenuTextStyle::heading(), name_left, name_top, 3.6f * u);
    register_menu_widget(frame.ui, ui::Id::from_text("menu-title-name"),
                         ui::Rect::from_min_size({name_left, name_top}, n), ui::WidgetType::Label, name, true);

    const float subtitle_line = name_top + n.y + 0.2f * u;
    const std::string subtitle = title_subtitle();
    const MenuTextStyle subtitle_style = MenuTextStyle::body(ui::Color32{255, 250, 240, 217});
    const ui::Vec2 s = measure_menu_text(ctx, subtitle, subtitle_style, u);
    paint_menu_text(painter, subtitle, subtitle_style, cx - s.x / 2.0f, subtitle_line + 0.8f * u - s.y / 2.0f, u);
    register_menu_widget(frame.ui, ui::Id::from_text("menu-title-subtitle"),
                         ui::Rect::from_min_size({cx - s.x / 2.0f, subtitle_line + 0.8f * u - s.y / 2.0f}, s),
                         ui::WidgetType::Label, subtitle, true);

    // These offsets are part of the 3.4u subtracted for the logo's room; a change here has to be
    // made there too, or the button can run into the version line.
    const float button_cy = subtitle_line + 3.2f * u + 2.0f * u;
    const ui::Vec2 button{l.x + 4.0f * u, l.y + 1.6f * u};
    // The resting rectangle, used for both the pointer and focus. Only the painted shape pulses.
    const ui::Rect rect{{cx - button.x / 2.0f, button_cy - button.y / 2.0f},
                        {cx + button.x / 2.0f, button_cy + button.y / 2.0f}};
    // Runs from 0 to 1 and back every 1.6 seconds; reduced motion holds it at 0, the button's
    // plain size.
    const float p = still ? 0.0f : 0.5f + 0.5f * std::sin(tau() * static_cast<float>(time) / 1.6f);
    paint_title_button(frame.ui, rect, p, u, l);
    if (!still) {
        // The button's ends, scaled by 1 + 0.06 × p: 0.03 of its half width
        // either side of their middle.
        const double half = 0.5 * static_cast<double>(button.x) * ppp;
        // A button 400 points wide at two pixels per point has a half width of 400 pixels, so each
        // end swings 12 pixels about its middle position. The speed has to match the 1.6 seconds
        // of the pulse.
        next_pixel = std::min(next_pixel, seconds_to_next_sine_pixel(half * 0.06 * 0.5, 2.0 * std::numbers::pi / 1.6, time));
        // One request with the earlier of the two times serves both movements.
        request_animation_frame(ctx, next_pixel);
    }
    const ui::Id id = ui::Id::from_text("menu-title-start");
    remember_focus_order(frame, id);
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusButton, true);
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, kPress, true);

    const std::string version = title_version_line();
    const MenuTextStyle version_style = MenuTextStyle::body(ui::Color32{255, 250, 240, 140});
    const ui::Vec2 v = measure_menu_text(ctx, version, version_style, 0.75f * u);
    paint_menu_text(painter, version, version_style, cx - v.x / 2.0f, content.max.y - 1.6f * u - v.y / 2.0f, 0.75f * u);
    register_menu_widget(frame.ui, ui::Id::from_text("menu-title-version"),
                         ui::Rect::from_min_size({cx - v.x / 2.0f, content.max.y - 1.6f * u - v.y / 2.0f}, v),
                         ui::WidgetType::Label, version, true);

    // A click beside the button disturbs the scene where it was let go.
    const PointerRelease release = primary_release(ctx);
    // A release without a known position counts as beside the button: it disturbs nothing and
    // starts nothing.
    const bool over = release.at && rect.contains(*release.at);
    if (!over && release.released && menu.overlay == kNoOverlay) {
        // The scene belongs to the loaders, which may not exist yet; the click is then used up
        // without an effect.
        if (release.at && menu.loaders) pages.diorama_impact(menu.loaders->diorama, *release.at, kMenuStrikeRadius);
        return;
    }
    // Reached only after the return above, so a click beside the button does not start the game
    // even when any_input is set.
    if (any_input || frame.focus.activate || frame.focus.back || in.activated) start_from_title(shell, frame);
}

// Card 1 is the modern preset and any other value the classic one. The preset is applied whether
// or not it can be saved; the returned text is the reason saving failed, and is empty on success.
std::optional<std::string> apply_onboarding_preset(MenuShell& shell, std::uint8_t card) {
    desktop::ControlsState& c = shell.controls;
    c.applied = card == 1 ? desktop::modern_game_controls() : desktop::classic_game_controls();
    // The draft is replaced too, so no earlier unsaved edit differs from what was just applied.
    c.draft = c.applied;
    c.resynchronise = true;
    std::optional<std::string> failure;
    // Storage is optional and is dereferenced in the branch below, so its absence has to be
    // handled first.
    if (!shell.storage) {
        failure = "Control storage unavailable; applied for this run.";
    } else if (auto saved = c.services->save_controls(*shell.storage, c.applied); !saved) {
        failure = saved.error();
    }
    // Set even when saving the controls failed: the choice has been made, and start_from_title
    // then goes straight to the hub.
    shell.menu_preferences.onboarded = true;
    shell.save_menu_preferences();
    return failure;
}

namespace {

// Both texts are views that own nothing, so they have to point at text that outlives the card, as
// the literals below do.
struct Card {
    std::string_view title;
    std::string_view description;
};
// The position in this array is the number passed to apply_onboarding_preset. Swapping the entries
// would give each card the other's controls.
constexpr std::array<Card, 2> kControlCards{{
    {"Classic controls",
     "Exactly the original game's keys, shortcuts and mouse. The arrows walk and aim, Space fires."},
    {"Modern controls",
     "The classic keys plus WASD. The mouse aims, a click fires, the wheel picks revivo and the screen edges move "
     "the camera."},
}};

// One card; true when it was activated this frame.
bool onboarding_card(MenuFrame& frame, std::size_t index, ui::Rect rect) {
    const float u = frame.u;
    const Card& card = kControlCards[index];
    // The byte runs opposite to the index, 1 for the first card and 0 for the second. It only has
    // to differ between them, so that focus and animation are kept apart.
    const ui::Id id = ui::Id::from_text_and_byte("menu-onboarding", index == 0 ? 1 : 0);
    if (index == 0) remember_focus_order(frame, id);
    const MenuInteraction in = menu_interact_focus(frame, id, rect, kFocusButton, true);
    // The first card's "Default" caption is read with its title.
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button,
                         std::string(card.title) + (index == 0 ? " (default). " : ". ") + std::string(card.description),
                         true);
    // Driven by focus alone; hovering without focus does not raise the card.
    const float v =
        animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), in.focused ? 1.0f : 0.0f, kTitleFocusRate);
    // Gaining focus follows the overshoot curve. Losing it follows a quartic that lets go slowly
    // at first: halfway back, at v = 0.5, e is still 0.9375.
    const float e = in.focused ? menu_overshoot(v - 1.0f) : 1.0f - std::pow(1.0f - v, 4.0f);
    // The size may use e as it is, but colours need a value within 0 and 1.
    const float c = std::clamp(e, 0.0f, 1.0f);
    // Blends one colour byte from base to base plus span: red goes from 58 to 255 and alpha from
    // 20 to 150, so a faint brown card turns nearly white.
    const auto channel = [c](float base, float span) {
        return static_cast<std::uint8_t>(std::min(255.0f, std::round(base + span * c)));
    };
    const ui::Rect shape = scaled(rect, 1.0f + 0.03f * e);
    const auto outline = rounded_rect_points(shape, 0.9f * u);
    const ui::Painter& painter = frame.ui.painter();
    paint_filled_polygon(painter, outline,
                         MenuFill::solid({channel(58, 197), channel(26, 229), channel(8, 247), channel(20, 130)}));
    if (in.focused) paint_menu_outline(painter, outline, kTitleRed, 3.0f);
    const float left = shape.min.x + 1.1f * u;
    const float room = shape.width() - 2.2f * u;
    if (index == 0) paint_menu_caps(painter, "Default", kDeepRed, {left, shape.min.y + u}, u);
    const MenuTextStyle title = MenuTextStyle::display(kInk);
    // The title shrinks to fit the card, and the description below is placed from the fitted size.
    const float size = fit_menu_text_size(frame.ui.ctx(), card.title, title, 1.5f * u, room);
    const float title_top = shape.min.y + 2.2f * u;
    paint_menu_text(painter, card.title, title, left, title_top, size);
    ui::UiOptions options;
    options.max_rect = ui::Rect{{left, shape.min.y + u}, {shape.max.x - 1.1f * u, shape.max.y - u}};
    ui::Ui clip = frame.ui.new_child(options);
    // A description too long for the card is cut at its inner margin instead of running over the
    // edge.
    clip.set_clip_rect(*options.max_rect);
    paint_menu_paragraph(clip.painter(), card.description, kLabelBrown, left, title_top + 1.3f * size, room, 0.9f * u);
    return in.activated;
}

}  // namespace

void onboarding_page(MenuShell& shell, MenuFrame& frame, ui::Rect content) {
    MenuUi& menu = shell.menu;
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    // The panel has a preferred size and shrinks in small windows. With u = 20 and a content area
    // of 1600 by 900 it is 920 by 500.
    const ui::Vec2 size{std::min(0.92f * content.width(), 46.0f * u), std::min(25.0f * u, 0.8f * content.height())};
    // Runs from -1 to 0 over the first 0.6 seconds, the range menu_overshoot is given on the title
    // screen too.
    float x = static_cast<float>(std::clamp((shell.menu_clock - menu.screen_changed_at) / 0.6, 0.0, 1.0)) - 1.0f;
    if (shell.comfort_motion) x = 0.0f;
    // The whole page is laid out from the panel, so this one offset moves the cards and their
    // clickable areas with it.
    const float drop = (1.0f - menu_overshoot(x)) * 3.0f * u;
    const ui::Pos2 c = content.center();
    const ui::Rect panel{{c.x - size.x / 2.0f, c.y - size.y / 2.0f + drop},
                         {c.x + size.x / 2.0f, c.y + size.y / 2.0f + drop}};
    paint_menu_paper_panel(painter, panel, 7, u, shell.comfort_contrast);

    const float left = panel.min.x + 2.2f * u;
    const float inner = panel.width() - 4.4f * u;
    const float caps_top = panel.min.y + 1.8f * u;
    paint_heard_menu_caps(frame.ui, ui::Id::from_text("menu-onboarding-kicker"), "Before you play", kDeepRed,
                          {left, caps_top}, u);
    const float heading_top = caps_top + 1.3f * u;
    const MenuTextStyle heading = MenuTextStyle::title();
    const float hs = fit_menu_text_size(frame.ui.ctx(), "Choose your controls", heading, 2.6f * u, inner);
    paint_heard_menu_text(frame.ui, ui::Id::from_text("menu-onboarding-heading"), "Choose your controls", heading, left,
                          heading_top, hs);
    const float paragraph_top = heading_top + 1.25f * hs + 0.4f * u;
    // The note may wrap, so its painted height is returned and the cards start below it.
    const float ph = paint_heard_menu_paragraph(frame.ui, ui::Id::from_text("menu-onboarding-note"),
                                                "Change this any time in Settings → Controls.", kLabelBrown, left,
                                                paragraph_top, inner, u);

    const float cards_top = paragraph_top + ph + u;
    // The cards keep a height of at least 6u, even if a short panel means they reach past its
    // lower margin.
    const float cards_bottom = std::max(panel.max.y - 1.8f * u, cards_top + 6.0f * u);
    // Two cards and a gap of u fill the inner width exactly.
    const float card_w = (inner - u) / 2.0f;
    std::optional<std::uint8_t> chosen;
    // Runs through both cards even after one was activated, since this call is also what paints
    // them.
    for (std::size_t i = 0; i < kControlCards.size(); ++i) {
        const float l = left + static_cast<float>(i) * (card_w + u);
        if (onboarding_card(frame, i, {{l, cards_top}, {l + card_w, cards_bottom}}))
            chosen = static_cast<std::uint8_t>(i);
    }
    bool skipped = false;
    // Going back skips the question and takes the classic preset, overriding a card activated in
    // the same frame. With an overlay open, back is left untouched.
    if (frame.focus.back && menu.overlay == kNoOverlay) {
        frame.focus.back = false;
        // The skip adds its cue here, and the flag stops the shared line below from adding a
        // second one.
        frame.cues.push_back(1);
        chosen = 0;
        skipped = true;
    }
    // Without a choice nothing is applied and the page simply stays.
    if (!chosen) return;
    if (!skipped) frame.cues.push_back(1);
    const std::optional<std::string> failure = apply_onboarding_preset(shell, *chosen);
    // The notice names the chosen preset; if saving failed, the reason takes the place of the
    // hint.
    show_menu_notice(frame, std::string(kControlCards[*chosen].title),
                     failure ? *failure : std::string("Change them any time in Settings → Controls."));
    // The hub follows in either case, because the preset already applies to this run.
    menu.queue(Request::reset(Screen::Hub));
}

}  // namespace kx::client::menu
