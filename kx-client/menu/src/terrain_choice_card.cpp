// One terrain chooser card, painted from its view: the card grows with its
// focus, the picture keeps the landscape's aspect inside its frame, and the
// badge, veil and outlines say what the chooser knows of the terrain.
#include "kx/client/menu/terrain_choice_card.hpp"

#include <algorithm>
#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {

namespace {

constexpr float kCardFocusRate = 3.5714285f;
// Height over width: terrain_card_frame multiplies the frame's width by this, so a frame 192 wide
// comes out 69.6 high.
constexpr float kLandscapeAspect = 696.0f / 1920.0f;
constexpr ui::Color32 kBadge{232, 181, 31, 255};
constexpr ui::Color32 kFrameDark{16, 10, 6, 220};
constexpr ui::Color32 kVeil{0, 0, 0, 0x8C};
// "Preparing…" sits on the dark veil; the title and subtitle on the page's
// paper, so they take the paper's dark inks.
constexpr ui::Color32 kVeilText{255, 250, 240, 255};
constexpr ui::Color32 kTitle = kInk;
constexpr ui::Color32 kSubtitle{107, 58, 18, 255};
constexpr ui::Color32 kFocusOutline{255, 255, 255, 235};
constexpr std::string_view kPreparing = "Preparing…";

// Scales about the centre, so a card 200 wide at factor 1.03 gains 3 on either side and its middle
// stays put.
ui::Rect grow(ui::Rect r, float factor) {
    const ui::Pos2 c = r.center();
    const float hw = 0.5f * r.width() * factor;
    const float hh = 0.5f * r.height() * factor;
    return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

// Corner radii are bytes. The clamp comes before the cast because converting a float outside a
// byte's range is undefined; the fraction is cut off.
std::uint8_t radius(float r) { return static_cast<std::uint8_t>(std::clamp(r, 0.0f, 255.0f)); }

// Paints whichever kind of picture the view holds. When it holds neither, nothing is drawn and the
// dark frame beneath stays visible.
void paint_picture(const ui::Painter& painter, const MenuArt& art, ui::Rect frame, const TerrainCardView& view) {
    if (const auto* texture = std::get_if<SizedTexture>(&view.picture)) {
        const ui::Rect at = fit_terrain_picture(frame, static_cast<float>(texture->size[0]),
                                                static_cast<float>(texture->size[1]));
        painter.image(texture->texture.id(), at, {{0, 0}, {1, 1}}, ui::Color32{255, 255, 255, 255});
    } else if (const auto* named = std::get_if<MenuArtPicture>(&view.picture)) {
        (void)paint_menu_art(painter, art, named->name, frame, ui::Color32{255, 255, 255, 255}, 0.0f);
    }
}

// The "Current" badge at the frame's top left corner.
void paint_current_badge(const ui::Painter& painter, ui::Rect frame, float u) {
    // The corner radius used below is half of this 1.4u height, which gives the badge round ends.
    const ui::Rect badge = ui::Rect::from_min_size({frame.min.x + 0.4f * u, frame.min.y + 0.4f * u}, {5.0f * u, 1.4f * u});
    painter.rect_filled(badge, ui::CornerRadius::same(radius(0.7f * u)), kBadge);
    const MenuTextStyle style = MenuTextStyle::display(kInk);
    const ui::Vec2 size = measure_menu_text(painter.ctx(), "Current", style, 0.75f * u);
    paint_menu_text(painter, "Current", style, badge.center().x - 0.5f * size.x, badge.center().y - 0.5f * size.y,
                    0.75f * u);
}

}  // namespace

// The height follows from the width alone and ignores the card's own height, so the caller has to
// leave room below for the title and subtitle. A card 20.8u wide gets a frame 20u by 7.25u.
ui::Rect terrain_card_frame(ui::Rect card, float u) {
    const float width = std::max(card.width() - 0.8f * u, 0.0f);
    return ui::Rect::from_min_size({card.min.x + 0.4f * u, card.min.y + 0.4f * u}, {width, width * kLandscapeAspect});
}

ui::Rect fit_terrain_picture(ui::Rect frame, float width, float height) {
    // A picture without a size would divide by zero below; it gets the whole frame instead.
    if (width <= 0.0f || height <= 0.0f) return frame;
    // The smaller ratio lets the whole picture fit and leaves bars on the other axis. A 100 by 100
    // picture in a 200 by 72.5 frame scales by 0.725, leaving 63.75 free on each side. Small
    // pictures are enlarged by the same rule.
    const float scale = std::min(frame.width() / width, frame.height() / height);
    const ui::Vec2 size{width * scale, height * scale};
    const ui::Pos2 c = frame.center();
    return {{c.x - 0.5f * size.x, c.y - 0.5f * size.y}, {c.x + 0.5f * size.x, c.y + 0.5f * size.y}};
}

MenuInteraction terrain_choice_card(MenuFrame& frame, const MenuArt& art, ui::Id id, ui::Rect card,
                                    const TerrainCardView& view, bool preparing) {
    // The interaction uses the card's resting rectangle, not the grown one painted below, so the
    // area that reacts does not change as the card swells.
    const MenuInteraction in = menu_interact_focus(frame, id, card, kFocusButton, view.enabled);
    register_menu_widget(frame.ui, id, card, ui::WidgetType::Button, view.title + ". " + view.subtitle, view.enabled);
    const float u = frame.u;
    const bool highlighted = in.focused || in.hovered;
    // Hover and focus both drive this value, whereas the ring at the end answers to focus alone.
    const float focus = row_highlight_value(
        animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), highlighted ? 1.0f : 0.0f, kCardFocusRate),
        highlighted);
    const ui::Painter& painter = frame.ui.painter();

    // 1 and 2: the card and its picture frame.
    const ui::Rect r = grow(card, 1.0f + 0.03f * focus);
    // Adding 0.5 rounds to the nearest byte: the shade goes from 20 at rest to 36 at full focus.
    const auto alpha = static_cast<std::uint8_t>(std::clamp(0.08f + 0.06f * focus, 0.0f, 1.0f) * 255.0f + 0.5f);
    painter.rect_filled(r, ui::CornerRadius::same(radius(0.7f * u)), ui::Color32{0, 0, 0, alpha});
    const ui::Rect picture = terrain_card_frame(r, u);
    painter.rect_filled(picture, ui::CornerRadius::same(radius(0.4f * u)), kFrameDark);
    // 3 and 4: the picture, veiled while the chooser builds it.
    paint_picture(painter.with_clip_rect(picture.intersect(painter.clip_rect())), art, picture, view);
    // The veil has the frame's exact shape and radius, and must follow the picture to cover it.
    if (preparing) {
        painter.rect_filled(picture, ui::CornerRadius::same(radius(0.4f * u)), kVeil);
        const MenuTextStyle style = MenuTextStyle::display(kVeilText);
        const ui::Vec2 size = measure_menu_text(painter.ctx(), kPreparing, style, u);
        paint_menu_text(painter, kPreparing, style, picture.center().x - 0.5f * size.x,
                        picture.center().y - 0.5f * size.y, u);
        // Asks for another frame as long as the terrain is being prepared, so the veil can go
        // without waiting for input.
        frame.ui.ctx().request_repaint();
    }
    // 5: the terrain in use.
    if (view.current) {
        // Painted after the veil, so the badge keeps its full colour while a picture is being
        // prepared.
        paint_current_badge(painter, picture, u);
        painter.rect_stroke(r, ui::CornerRadius::same(radius(0.7f * u)), ui::Stroke{3.0f, kBadge},
                            ui::StrokeKind::Inside);
    }
    // 6: title and subtitle under the frame.
    const MenuTextStyle title = MenuTextStyle::display(view.enabled ? kTitle : with_opacity(kTitle, 0.45f));
    // A long title shrinks to the frame's width; the subtitle is painted at a fixed size.
    const float size = fit_menu_text_size(painter.ctx(), view.title, title, u, picture.width());
    const float title_top = picture.max.y + 0.3f * u;
    paint_menu_text(painter, view.title, title, picture.min.x, title_top, size);
    // The offset counts from the title's top and not from its fitted size, so subtitles line up
    // across cards of equal size.
    paint_menu_text(painter, view.subtitle,
                    MenuTextStyle::body(view.enabled ? kSubtitle : with_opacity(kSubtitle, 0.45f)), picture.min.x,
                    title_top + 1.2f * u, 0.75f * u);
    // 7: the focus ring just outside the card.
    if (in.focused)
        painter.rect_stroke(r.expand(3.0f), ui::CornerRadius::same(radius(0.7f * u + 3.0f)),
                            ui::Stroke{2.5f, kFocusOutline}, ui::StrokeKind::Outside);
    // The card only reports what happened to it; acting on an activation is left to the caller.
    return in;
}

}  // namespace kx::client::menu
