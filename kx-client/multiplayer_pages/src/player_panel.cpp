// The player group of the multiplayer hub.
#include "kx/client/multiplayer_pages/player_panel.hpp"

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::multiplayer_pages {

namespace {

// Draws the player's name, nation and network address and saves the settings when the name or
// nation changes. nation_has_flag settles both sides of the nation field: with a flag the picture
// is painted and the number is made transparent, without one the number shows in black.
// nation_dropdown edits a number owned by its caller, and player_panel compares that number with
// the stored one to decide whether to save.
constexpr ui::Vec2 kFlagSize{44.0f, 36.0f};
constexpr std::uint16_t kNameHelp = 206;
constexpr std::uint16_t kNationHelp = 386;

// Fully transparent ink leaves the number in the widget's text while the flag is painted in its
// place.
ui::Color32 nation_ink(const frontend::MenuPanel& panel, std::uint8_t nation) {
    return nation_has_flag(panel, nation) ? ui::Color32{0, 0, 0, 0} : ui::Color32::kBlack;
}

}  // namespace

// The nation is used directly as the index into lists.c, and 0 never has a flag. A true result
// means both the cell and its image exist, so callers may look them up without further checks.
bool nation_has_flag(const frontend::MenuPanel& panel, std::uint8_t nation) {
    if (nation < 1 || nation > kNationCount || nation >= panel.lists.c.size()) return false;
    return panel.menu_images.contains(panel.lists.c[nation].bitmap);
}

// Nation 0 is shown as a dash; other values as their number.
std::string nation_text(std::uint8_t nation) { return nation == 0 ? std::string("\u2014") : std::to_string(nation); }

void paint_nation_flag(const ui::Ui& ui, const frontend::MenuPanel& panel, std::uint8_t nation, ui::Rect rect) {
    if (!nation_has_flag(panel, nation)) return;
    const frontend::image_lists::Cell& cell = panel.lists.c[nation];
    const ui::TextureHandle& texture = panel.menu_images.at(cell.bitmap);
    // A bitmap width of zero is replaced by 1 to avoid dividing by zero. Otherwise a cell at x 44,
    // 44 wide, in a bitmap 440 wide spans 0.1 to 0.2.
    const float full = cell.bitmap_width == 0 ? 1.0f : static_cast<float>(cell.bitmap_width);
    const ui::Rect uv{{static_cast<float>(cell.x) / full, 0.0f},
                      {static_cast<float>(cell.x + cell.width) / full, 1.0f}};
    // The flag keeps its fixed size and is centred in rect, whatever the size of rect.
    const ui::Rect flag = ui::Rect::from_min_size(rect.center() - kFlagSize * 0.5f, kFlagSize);
    ui.painter().with_clip_rect(ui.clip_rect()).image(texture.id(), flag, uv, ui::Color32::from_rgb(255, 255, 255));
}

// Lists nations 1 to kNationCount, so 0 can be the current value but cannot be picked. The choice
// is written to nation, and the returned field response has its changed flag set to match.
ui::Response nation_dropdown(ui::Ui& ui, std::string_view field_text, ui::Color32 field_colour, float width,
                             const frontend::MenuPanel& panel, std::uint8_t& nation) {
    bool chosen = false;
    ui::DropdownResponse r = ui::choice_dropdown(
        ui, ui::Id::from_text("multiplayer-nation"), ui::WidgetText(field_text).with_colour(field_colour),
        [&](ui::Ui& list) {
            for (std::uint8_t n = 1; n <= kNationCount; ++n) {
                const ui::Response row = ui::choice_dropdown_row(
                    list, n == nation, ui::WidgetText(fmt::format("Nation {}", n)).with_colour(nation_ink(panel, n)));
                paint_nation_flag(list, panel, n, row.rect);
                frontend::paint_original_focus_frame(list, row, ui::Color32::kBlack, false);
                // Picking the nation already set is not a change.
                if (row.clicked && n != nation) {
                    nation = n;
                    chosen = true;
                }
            }
        },
        width);
    r.field.changed = chosen;
    return r.field;
}

void player_panel(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    desktop::MultiplayerSettings& settings = view.settings;
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    frontend::paint_classic_group_box(ui, ui::Rect{{o.x + 10, o.y + 36}, {o.x + 250, o.y + 108}}, "Player", font);
    frontend::sized_label(ui, ui::Rect{{o.x + 20, o.y + 48}, {o.x + 170, o.y + 62}},
                          settings.name.empty() ? "Player name (needed to play)" : "Player name");

    const ui::Response name =
        labelled_text_field(ui, ui::Rect{{o.x + 20, o.y + 64}, {o.x + 168, o.y + 86}}, "multiplayer-name",
                            "Player name", settings.name, true, desktop::kPlayerNameLimit, false);
    frontend::register_original_control(ui, name, view.panel.frontend_string(kNameHelp));
    // The request is cleared as it is served; otherwise the field would take the focus back on
    // each frame.
    if (view.name_focus_request) {
        view.name_focus_request = false;
        name.request_focus();
    }
    if (name.changed) {
        // The cleaned name goes back into the string the field edits, so the shown name and the
        // saved one agree.
        settings.name = desktop::storable_player_name(settings.name);
        view.save_settings();
    }

    // The dropdown works on a copy, which leaves the stored nation to compare against below.
    std::uint8_t nation = settings.nation;
    const ui::Rect field{{o.x + 176, o.y + 48}, {o.x + 240, o.y + 88}};
    ui::Ui area = ui::child_region(ui, ui::Id::from_text("multiplayer-nation"), field);
    frontend::frontend_ui::apply_classic_style(area);
    // Text and ink are worked out before the call changes nation, so they follow a new choice one
    // frame later than the flag painted next.
    const ui::Response r =
        nation_dropdown(area, nation_text(nation), nation_ink(view.panel, nation), field.width(), view.panel, nation);
    // A field 64 wide leaves 64 - 2 - 16 = 46, just enough for the flag's 44.
    paint_nation_flag(area, view.panel, nation,
                      ui::Rect{{r.rect.min.x + 2, r.rect.min.y}, {r.rect.max.x - 16, r.rect.max.y}});
    frontend::register_original_control(area, r, view.panel.frontend_string(kNationHelp));
    frontend::paint_original_focus_frame(area, r, ui::Color32::kBlack, false);
    // The label names the nation for accessibility, as the visible number may be transparent.
    const std::string label = fmt::format("Nation {}", nation_text(nation));
    area.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = label; });
    if (nation != settings.nation) {
        settings.nation = nation;
        view.save_settings();
    }

    // The address is looked up once and kept in the view; it is asked for again only if that value
    // is cleared.
    if (!view.local_address) view.local_address = view.local_network_address();
    frontend::sized_label(ui, ui::Rect{{o.x + 20, o.y + 90}, {o.x + 240, o.y + 104}},
                          fmt::format("Your IP address: {}", *view.local_address));
}

}  // namespace kx::client::multiplayer_pages
