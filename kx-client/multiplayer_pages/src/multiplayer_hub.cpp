// The multiplayer page and the hub frame around its panels.
#include "kx/client/multiplayer_pages/multiplayer_hub.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/tab_list.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/lobby/game_pages.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/client/multiplayer_pages/screen/join_dialogs.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

namespace hub_parts {

// Draws the multiplayer page: a scrollable, centred frame with a tab strip or session header, the
// current panel, a back button and a status line. The outer function places the page and passes
// its origin on, and everything below it is positioned from that origin. Without a session the tab
// number picks a panel; once a game view exists, the game pages take its place. The hint gate runs
// before the widgets, the status text is built after the panels, and a back click is carried out
// last.
struct Tab {
    std::string_view label;
    float left;
    float width;
};
// The position in this table is the tab number compared with the view's tab, so the order must
// stay in step with the tab constants; left and width are offsets within the page.
constexpr std::array<Tab, 4> kTabs = {{
    {"Internet", 4, 86},
    {"Rooms", 93, 86},
    {"Local network", 182, 104},
    {"Options", 289, 86},
}};
constexpr std::uint16_t kHubTemplate = 198;

// Returns a pointer into the view's image map, or null if the image is not loaded. Callers test it
// and either leave the picture out or draw a substitute.
const ui::TextureHandle* image(const HubView& view, std::uint16_t id) {
    const auto it = view.panel.menu_images.find(id);
    return it == view.panel.menu_images.end() ? nullptr : &it->second;
}

// Uses the texture's size directly as page units, so a 640 by 480 picture covers 640 by 480 units;
// the white tint leaves its colours unchanged.
void paint_natural(const ui::Ui& ui, const ui::TextureHandle& texture, ui::Pos2 at) {
    const ui::ImageSize s = texture.size();
    ui.painter().image(texture.id(),
                       ui::Rect::from_min_size(at, {static_cast<float>(s.width), static_cast<float>(s.height)}),
                       {{0, 0}, {1, 1}}, ui::Color32::from_rgb(255, 255, 255));
}

// Menu data, its dialogs and the template can each be absent; the font then stays empty and is
// passed on that way.
void page_style(const HubView& view, ui::Ui& ui) {
    std::optional<frontend_menu::DialogFont> font;
    if (view.panel.bundle && view.panel.bundle->dialogs) {
        const auto it = view.panel.bundle->dialogs->find(kHubTemplate);
        if (it != view.panel.bundle->dialogs->end()) font = it->second.font;
    }
    frontend::original_template_fonts(ui, font);
    frontend::frontend_ui::apply_classic_style(ui);
}

// Draws the whole strip before changing anything, so every tab in a frame is compared with the
// same current tab.
void tab_strip(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    std::array<ui::Response, kTabs.size()> tabs;
    std::optional<std::uint8_t> chosen;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const Tab& t = kTabs[i];
        tabs[i] = frontend::selectable_button(ui, at(o, t.left, 3, t.width, 21), {"multiplayer-tab", t.label}, t.label,
                                              true, view.tab == i);
        // The press is marked only if the request for the cue was accepted.
        if (frontend::response_is_held(ui, tabs[i]) && view.request_cue(kTabCue)) view.mark_cue_press();
        if (tabs[i].clicked) chosen = static_cast<std::uint8_t>(i);
    }
    // Runs after the clicks are collected, so if a click and a keyboard move fall in one frame,
    // the move wins.
    if (const std::optional<std::size_t> moved = frontend::original_list_navigation(ui.ctx(), tabs, true)) {
        chosen = static_cast<std::uint8_t>(*moved);
        (void)view.request_cue(kTabCue);
    }
    // The index is capped at the last tab, so a tab number of 7 would be reported as 3.
    frontend::frontend_ui::accessible_group(ui, "Multiplayer pages", tabs,
                                            std::min<std::size_t>(view.tab, kTabs.size() - 1));
    if (chosen) choose_hub_tab(view, *chosen);
    // Called every frame and not just after a change, so the tab open at the start also gets its
    // search, and one held back by a running operation starts later.
    search_on_arrival(view);
}

// Needs a session, which the caller has checked. Between rounds takes precedence, so a host sees
// "Between rounds" there and not "Your game".
void session_header(const HubView& view, ui::Ui& ui, ui::Pos2 o) {
    const std::string_view caption = view.session->between_rounds ? "Between rounds"
                                     : view.session->hosts        ? "Your game"
                                                                  : "Game lobby";
    (void)frontend::frontend_ui::default_font_caption_button(ui, at(o, 4, 3, 120, 21), "multiplayer-lobby-tab", caption,
                                                             false);
}

// Only reports the click; the caller leaves or goes back once the rest of the page is drawn. A
// caption button stands in when the picture is not loaded.
bool back_button(const HubView& view, ui::Ui& ui, ui::Pos2 o) {
    const bool session = view.session.has_value();
    const std::string_view label = session ? "Leave game" : "Back";
    const std::string_view hint =
        session ? "Leave this game and return to the multiplayer menu." : "Return to the main menu.";
    const ui::Rect rect = at(o, 554, 0, 80, 25);
    ui::Response r;
    if (image(view, kBackImage)) {
        r = frontend::frontend_ui::image_button(ui, view.panel, rect, rect,
                                                {kBackImage, kBackHighlightImage, kBackImage}, label, true, false);
    } else {
        frontend::frontend_ui::CaptionButtonSpec spec;
        spec.font = frontend::frontend_ui::frontend_font(ui);
        spec.rect = rect;
        spec.caption = std::string(label);
        r = frontend::frontend_ui::caption_button(ui, ui::Id::from_text("multiplayer-back"), spec);
    }
    show_hint_if_allowed(ui, r, hint);
    return r.clicked;
}

}  // namespace hub_parts

// Centres the page and rounds down, so an origin of 12.5 becomes 12 and the page does not start on
// a fraction of a unit.
ui::Pos2 page_origin(ui::Rect content) {
    return {std::floor(content.min.x + content.width() / 2.0f - kPageSize.x / 2.0f),
            std::floor(content.min.y + content.height() / 2.0f - kPageSize.y / 2.0f)};
}

void choose_hub_tab(HubView& view, std::uint8_t tab) {
    // Choosing the current tab again must not clear its status and selection or start another
    // search.
    if (tab == view.tab) return;
    view.tab = tab;
    view.status.clear();
    view.selected_listing.reset();
    const std::uint8_t before = view.settings.connection;
    if (tab == kInternetTab || tab == kRoomsTab) {
        // Clearing the flag lets search_on_arrival search again. The strip calls it right after
        // this function, so the search can start in the same frame.
        view.searched = false;
        view.settings.connection = kInternetConnection;
    } else if (tab == kLocalNetworkTab) {
        view.settings.connection = kLocalConnection;
    }
    // Going from Internet to Rooms leaves the connection as it was and saves nothing; going from
    // Internet to Local network changes it and saves. The Options tab does not touch it.
    if (view.settings.connection != before) view.save_settings();
}

void search_on_arrival(HubView& view) {
    if (view.tab != kInternetTab && view.tab != kRoomsTab) return;
    // A pending operation leaves the flag unset, so the search is only postponed to a later frame.
    if (view.searched || view.operation_pending() || view.in_room) return;
    // Set before the search starts, so a search that finds nothing is not repeated on every frame.
    view.searched = true;
    view.find_games();
}

// Picks the text by rank: a page's own status, below the view's status if there is one; then the
// view's status alone; then nothing during a session; and last the help for the tab. With "Saved"
// in the view and "Waiting" from the page, the result is two lines, "Saved" first.
std::string hub_status_text(const HubView& view, const std::optional<std::string>& page_status) {
    if (page_status) return view.status.empty() ? *page_status : fmt::format("{}\n{}", view.status, *page_status);
    if (!view.status.empty()) return view.status;
    if (view.session) return {};
    switch (view.tab) {
        case kInternetTab:
            return fmt::format(
                "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service {}, relay "
                "{}.",
                view.servers.lobby,
                view.servers.relay.empty() ? std::string("none, games are hosted directly") : view.servers.relay);
        case kRoomsTab: return "Enter a room to chat with its members and join their games, or create your own room.";
        case kLocalNetworkTab: return "Create a game on this computer, or join one found on your local network.";
        default: return "Choose the Internet servers and local-network search, or check a shared replay.";
    }
}

void multiplayer_hub(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    // Must come before the buttons, which read the flags it stores. It sees the status as it stood
    // when the frame began.
    gate_hints(ui, view.status);
    hub_parts::page_style(view, ui);
    if (const ui::TextureHandle* frame = hub_parts::image(view, kFrameImage))
        hub_parts::paint_natural(ui, *frame, {o.x, o.y - 23});
    if (const ui::TextureHandle* hub = hub_parts::image(view, kHubImage))
        hub_parts::paint_natural(ui, *hub, {o.x + 3, o.y + 5});

    if (!view.session) {
        hub_parts::tab_strip(view, ui, o);
    } else {
        hub_parts::session_header(view, ui, o);
    }
    const bool back = hub_parts::back_button(view, ui, o);

    // In a game the game pages choose between the Players and Teams page and
    // the between-round page, and put the Ready footer below either.
    std::optional<std::string> page_status;
    if (!view.session) {
        switch (view.tab) {
            case kInternetTab: internet_panel(view, ui, o); break;
            case kRoomsTab: rooms_panel(view, ui, o); break;
            case kLocalNetworkTab: local_network_panel(view, ui, o); break;
            default: options_panel(view, ui, o); break;
        }
    } else if (view.game) {
        page_status = hub_game_pages(view, *view.game, ui, o);
    } else if (view.session->between_rounds && view.between_round_page) {
        (void)view.between_round_page(ui, {o.x, o.y + 26});
    }
    // Comes after the page below it, and is tested apart from the session so that it is drawn with
    // any game view.
    if (view.game) game_password_dialog(view, *view.game, ui, o);

    // Built after the panels, so a message they set in this frame is shown at once.
    const std::string text = hub_status_text(view, page_status);
    ui::Ui status = frontend::classic_region(ui, "multiplayer-status", at(o, 119, 380, 490, 40));
    (void)frontend::frontend_ui::status_help_line(status, text);

    // Kept to the end because going back or leaving may change the view that the drawing above
    // relies on.
    if (!back) return;
    if (!view.session) {
        view.back();
    } else {
        game_lobby::LobbyRequest request;
        request.leave = true;
        view.handle_lobby_request(request);
    }
}

void original_multiplayer_page(HubView& view, ui::Ui& root) {
    ui::Ui panel = frontend::black_central_panel(root);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    ui::ScrollArea(scroll).show(panel, [&](ui::Ui& content) {
        // Takes at least the page size: in a smaller window the content overflows and can be
        // scrolled, in a larger one the spare room lets page_origin centre the page.
        const ui::Vec2 size{std::max(content.available_width(), kPageSize.x),
                            std::max(content.available_height(), kPageSize.y)};
        const ui::Rect area = content.reserve(size);
        const ui::Pos2 o = page_origin(area);
        const ui::Rect page = ui::Rect::from_min_size(o, kPageSize);
        // The plain backdrop is only needed where no hub picture will cover the page.
        if (!hub_parts::image(view, kHubImage)) content.painter().rect_filled(page, ui::CornerRadius{}, kPageBackdrop);
        if (const ui::TextureHandle* frame = hub_parts::image(view, kFrameImage)) {
            const ui::ImageSize s = frame->size();
            const float ppp = content.ctx().pixels_per_point();
            content.painter().rect_filled(
                ui::Rect::from_min_size({o.x, o.y - 23},
                                        {static_cast<float>(s.width) / ppp, static_cast<float>(s.height) / ppp}),
                ui::CornerRadius{}, ui::Color32::kBlack);
            frontend::paint_image_pixel_snapped(content, *frame, {o.x, o.y - 23});
        }
        ui::Ui hub = frontend::classic_region(content, "original-multiplayer", page);
        multiplayer_hub(view, hub, o);
    });
    // Drawn on the root after the scroll area, so the dialogs do not scroll with the page.
    if (view.game) original_join_dialogs(view, *view.game, root);
}

}  // namespace kx::client::multiplayer_pages
