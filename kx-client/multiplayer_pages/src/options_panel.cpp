// The hub's Options tab: checking a shared replay, the Internet servers and
// the local-network search addresses.
#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/player_panel.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

namespace options_parts {

// Draws the Options tab and then carries out its buttons. Replay and local-network fields edit
// strings in the view directly, while the two server fields edit a draft that pending creates on
// demand. Button clicks are kept as flags until the fields have been drawn, so the actions see
// text typed in the same frame.
constexpr std::size_t kReplayPathLimit = 400;
constexpr std::size_t kServerLimit = 96;
constexpr std::size_t kLanLimit = 64;

// Copies the current servers into the draft the first time and returns that same draft afterwards,
// lobby first and relay second. Copying on each call would wipe what the player is typing. While a
// draft exists, later changes to view.servers do not show in the fields.
std::pair<std::string, std::string>& pending(HubView& view) {
    if (!view.pending_servers) view.pending_servers = std::pair{view.servers.lobby, view.servers.relay};
    return *view.pending_servers;
}

}  // namespace options_parts

// All positions are relative to o, the origin handed on to player_panel, which draws its group in
// the space above the replay box.
void options_panel(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    using options_parts::pending;
    player_panel(view, ui, o);
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);

    frontend::paint_classic_group_box(ui, at(o, 10, 118, 240, 238), "Shared replays", font);
    frontend::sized_label(ui, at(o, 22, 134, 216, 14), "Check a replay a friend saved after");
    frontend::sized_label(ui, at(o, 22, 150, 216, 14), "a network game against your own");
    frontend::sized_label(ui, at(o, 22, 166, 216, 14), "game data before watching it.");
    frontend::sized_label(ui, at(o, 22, 188, 216, 14), "Replay file");
    (void)labelled_text_field(ui, at(o, 22, 204, 216, 22), "multiplayer-replay-path", "Shared replay file",
                              view.replay_path, true, options_parts::kReplayPathLimit, false);
    // Only remembers the click; the check itself runs below, after the remaining widgets are
    // drawn.
    const bool verify = hub_action_button(ui, at(o, 22, 232, 216, 24), "Verify replay", true,
                                          "Check the replay file against this installation's game data.");

    frontend::paint_classic_group_box(ui, at(o, 260, 36, 366, 184), "Internet servers", font);
    frontend::sized_label(ui, at(o, 272, 50, 342, 14), "Lobby service (nohub)");
    (void)labelled_text_field(ui, at(o, 272, 66, 342, 22), "multiplayer-lobby-service", "Lobby service (nohub)",
                              pending(view).first, true, options_parts::kServerLimit, false);
    frontend::sized_label(ui, at(o, 272, 94, 342, 14), "Relay (Noray)");
    (void)labelled_text_field(ui, at(o, 272, 110, 342, 22), "multiplayer-relay",
                              "Relay (Noray), empty to host directly", pending(view).second, true,
                              options_parts::kServerLimit, false);
    // The host name comes from the constant, but the port numbers are plain text here and have to
    // be kept in step by hand.
    frontend::sized_label(ui, at(o, 272, 136, 342, 14),
                          fmt::format("Defaults: {}, ports 9980 and 8890.", desktop::kDefaultServerHost));
    frontend::sized_label(ui, at(o, 272, 150, 342, 14), "With no relay, Internet games are hosted directly");
    frontend::sized_label(ui, at(o, 272, 164, 342, 14), "and need a forwarded port.");
    const bool save = hub_action_button(ui, at(o, 272, 186, 166, 24), "Save", true, "Use and remember these servers.");
    const bool defaults = hub_action_button(ui, at(o, 448, 186, 166, 24), "Use defaults", true,
                                            "Put the hosted default servers back in the fields.");

    frontend::paint_classic_group_box(ui, at(o, 260, 230, 366, 126), "Local network", font);
    frontend::sized_label(ui, at(o, 272, 248, 160, 14), "Interface");
    (void)labelled_text_field(ui, at(o, 272, 264, 160, 22), "multiplayer-lan-interface", "LAN interface",
                              view.lan_interface, true, options_parts::kLanLimit, false);
    frontend::sized_label(ui, at(o, 444, 248, 170, 14), "Search address");
    (void)labelled_text_field(ui, at(o, 444, 264, 170, 22), "multiplayer-lan-search", "LAN search address",
                              view.lan_search, true, options_parts::kLanLimit, false);
    frontend::sized_label(ui, at(o, 272, 296, 342, 14), "0.0.0.0 listens on every interface. The search");
    frontend::sized_label(ui, at(o, 272, 310, 342, 14), "address is the broadcast address, or one host.");

    // From here on nothing is drawn, so a change made by these actions shows in the fields from
    // the next frame.
    if (verify) view.check_shared_replay();
    if (defaults) {
        const desktop::Servers d = desktop::Servers::defaults();
        // Refills the draft only. view.servers keeps its values here, and the player still has to
        // press Save to use the defaults.
        pending(view) = std::pair{d.lobby, d.relay};
    }
    // The call takes no arguments: the edited pair reaches it through the view's draft, so the
    // draft must not be dropped before this point.
    if (save) view.save_servers();
}

}  // namespace kx::client::multiplayer_pages
