// The servers dialog: two columns of fields (Internet left, the local
// network and shared replays right), the defaults and save buttons, the
// status band and Close.
#include "kx/client/online/servers_dialog.hpp"

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/dialogs.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online {

using menu::MenuFrame;

namespace {

inline constexpr ui::Color32 kServersHeadingInk{138, 13, 34, 255};

// One labelled field in the dialog. The numbers must differ because they tell apart fields that
// share one identity name; server_field uses 1 to 5, and the replay path, which is drawn without
// this struct, takes 6.
struct ServerField {
    OnlineSlot slot;
    std::uint8_t number;  // the field's number in its identity
    std::string_view label;
    std::string_view hint;
    std::size_t limit;
};

// Draws the label and the field under it. The report is dropped on purpose: typing lands in the
// slot's string by itself, and Enter in these fields saves nothing.
void server_field(OnlineShell& shell, MenuFrame& frame, const ServerField& f, float x0, float x1, float label_y,
                  float field_y) {
    const float u = frame.u;
    menu::paint_menu_text(frame.ui.painter(), f.label, menu::MenuTextStyle::body(look::kSecondaryInk), x0, label_y,
                          0.85f * u);
    (void)online_text_field(shell, frame, ui::Id::make("online-server-field", f.number),
                            {{x0, field_y}, {x1, field_y + 2.6f * u}}, f.slot, f.hint, f.limit, false);
}

}  // namespace

// An empty relay is written as none, which matches the closing sentence about hosting directly.
// The defaults come from the same constants the program uses, so the text follows them when they
// change.
std::string servers_in_use_text(std::string_view lobby, std::string_view relay) {
    return fmt::format(
        "In use: lobby {}, relay {}. Defaults are {}, ports {} and {}. With no relay, Internet games are hosted "
        "directly and need a forwarded port.",
        lobby, relay.empty() ? std::string_view("none") : relay, desktop::kDefaultServerHost,
        desktop::kLobbyDefaultPort, desktop::kRelayDefaultPort);
}

// The literal 2 is the local network tab, kTabLocal in online_screen.cpp. On the Internet tab
// closing the dialog starts no search.
void refresh_online_listing(OnlineShell& shell) {
    if (shell.online_tab != 2) return;
    if (shell.restart_lan_search) shell.restart_lan_search();
}

void servers_dialog(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    menu::OnlineScreenState& st = shell.menu.online;
    const float u = frame.u;
    const ui::Rect card =
        menu::paint_menu_title_card(frame, rect, {56.0f * u, 40.0f * u}, "Servers", std::nullopt, st.overlay_opened_at);
    const float l = card.min.x, t = card.min.y, r = card.max.x, b = card.max.y;
    // Two equal columns with 2 u between them: an inner width of 52 u gives 25 u each, and the
    // right one starts at l + 27 u.
    const float c = (r - l - 2.0f * u) / 2.0f;
    const float x = l + c + 2.0f * u;
    const float a = t + 1.6f * u;
    const ui::Painter& painter = frame.ui.painter();
    menu::paint_menu_caps(painter, "Internet", kServersHeadingInk, {l, t}, u);
    menu::paint_menu_caps(painter, "Local network", kServersHeadingInk, {x, t}, u);

    // Filled only when there is no draft yet; doing it every frame would wipe out what is being
    // typed. Closing the dialog does not clear the drafts here, so unsaved text can still be there
    // when it opens again.
    if (!shell.server_drafts) shell.server_drafts.emplace(shell.lobby_server, shell.relay_server);
    server_field(shell, frame, {OnlineSlot::ServerLobby, 4, "Lobby service (nohub)", "host:port", 96}, l, l + c, a,
                 a + 1.4f * u);
    server_field(shell, frame, {OnlineSlot::ServerRelay, 5, "Relay (Noray)", "Empty to host directly", 96}, l, l + c,
                 a + 4.7f * u, a + 6.1f * u);
    // The note quotes the servers in use, not the drafts, so it does not change while the player
    // types.
    const float note_h =
        menu::paint_menu_paragraph(painter, servers_in_use_text(shell.lobby_server, shell.relay_server),
                                   look::kSecondaryInk, l, a + 9.4f * u, c, 0.78f * u);
    // The buttons hang below the note's measured height, because long server names can wrap it
    // onto more lines. A note 3 u high puts them at a + 13.2 u.
    const float by = a + 9.4f * u + note_h + 0.8f * u;
    // Two buttons with 0.8 u between them share the column, 12.1 u each when it is 25 u wide.
    const float bw = (c - 0.8f * u) / 2.0f;
    const menu::MenuInteraction defaults =
        menu::menu_option_row(frame, ui::Id::make("online-servers-defaults"), {{l, by}, {l + bw, by + 2.6f * u}},
                              "Use defaults", look::kLookFramed, true);
    const menu::MenuInteraction save = menu::menu_option_row(frame, ui::Id::make("online-servers-save"),
                                                             {{l + bw + 0.8f * u, by}, {l + c, by + 2.6f * u}},
                                                             "Save servers", look::kLookLarge, true);

    // These three fields edit the shell's own values directly, unlike the lobby and relay fields,
    // whose text waits in the drafts. Save servers is not what makes them take hold in the shell.
    server_field(shell, frame, {OnlineSlot::GamePort, 1, "Game port", "27215", 5}, x, r, a, a + 1.4f * u);
    server_field(shell, frame, {OnlineSlot::LanInterface, 2, "Interface (0.0.0.0: all)", "0.0.0.0", 64}, x, r,
                 a + 4.7f * u, a + 6.1f * u);
    server_field(shell, frame, {OnlineSlot::LanSearch, 3, "Search address", "255.255.255.255", 64}, x, r, a + 9.4f * u,
                 a + 10.8f * u);
    menu::paint_menu_caps(painter, "Shared replays", kServersHeadingInk, {x, a + 14.1f * u}, u);
    (void)online_text_field(shell, frame, ui::Id::make("online-server-field", std::uint8_t{6}),
                            {{x, a + 15.7f * u}, {r - 6.6f * u, a + 18.3f * u}}, OnlineSlot::ReplayPath, "Replay file",
                            400, false);
    const menu::MenuInteraction verify =
        menu::menu_option_row(frame, ui::Id::make("online-replay-verify"),
                              {{r - 6.0f * u, a + 15.7f * u}, {r, a + 18.3f * u}}, "Verify", 3, true);

    const menu::MenuInteraction close =
        menu::menu_option_row(frame, ui::Id::make("online-servers-close"), {{r - 9.0f * u, b - 3.0f * u}, {r, b}},
                              "Close", look::kLookFramed, true);

    // Replaces both drafts and nothing else; the servers in use stay as they are until they are
    // saved. The fields were drawn earlier, so the new text shows on the next frame.
    if (defaults.activated) {
        const desktop::Servers d = desktop::Servers::defaults();
        shell.server_drafts.emplace(d.lobby, d.relay);
    }
    // Comes after the defaults, so if both buttons fire in one frame the drafts already hold the
    // defaults.
    if (save.activated && shell.save_servers) shell.save_servers();
    if (verify.activated && shell.check_shared_replay) shell.check_shared_replay();

    // The status band, drawn after the buttons so it shows this frame's outcome.
    if (!shell.status.empty()) {
        const auto style = menu::MenuTextStyle::body(look::kBodyInk);
        // The 12 u kept back are the Close button's 9 u and a gap of 3 u, so a long status is
        // fitted beside the button and not under it.
        const float size = servers_status_size(frame.ui.ctx(), shell.status, r - l - 12.0f * u, u);
        const ui::Vec2 extent = menu::measure_menu_text(frame.ui.ctx(), shell.status, style, size);
        // Centres the text on the Close button, which spans the last 3 u of the card. Text 1 u
        // high gets its top at b - 2 u.
        const float top = b - 1.5f * u - extent.y / 2.0f;
        menu::paint_menu_text(painter, shell.status, style, l, top, size);
        // Registers the painted text as a label over the same area, so the status can be read out
        // as well as seen.
        menu::register_menu_widget(frame.ui, ui::Id::make("online-servers-status"),
                                   {{l, top}, {l + extent.x, top + extent.y}}, ui::WidgetType::Label, shell.status,
                                   true);
    }

    if (close.activated || take_back_press(shell, frame)) {
        st.overlay.reset();
        frame.cues.push_back(kCueDismiss);
        // The interface and search address may have been edited here, so a local search is
        // restarted on closing. Typing alone does not restart it.
        refresh_online_listing(shell);
    }
}

// Asks for 0.85 u and passes the room as the width to fit. It must measure with the same body
// style the status band paints with, or the fitted size would not suit the drawn text.
float servers_status_size(const ui::Context& ctx, std::string_view status, float room, float u) {
    return menu::fit_menu_text_size(ctx, status, menu::MenuTextStyle::body(look::kBodyInk), 0.85f * u, room);
}

}  // namespace kx::client::online
