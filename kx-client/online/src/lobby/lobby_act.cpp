// Applying the lobby page's actions after the frame, in drawing order.
#include "kx/client/online/lobby/lobby_act.hpp"

#include <algorithm>

#include "kx/base/white_space.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::online::lobby {

namespace {

// Pushed for Start only; a chat line is sent from here without a cue.
constexpr std::uint8_t kCueSend = 8;

// No value leaves the current status standing, while an empty string does replace it, after which
// status_line_text falls back to the ready blocker or the host or guest text.
void replace_status(OnlineShell& shell, std::optional<std::string> text) {
    if (text) shell.status = std::move(*text);
}

// An Act holds one alternative at a time, so at most one of these fields carries anything from it
// and the rest keep their defaults.
game_lobby::LobbyRequest request_of(const Act& act) {
    game_lobby::LobbyRequest r;
    if (const auto* take = std::get_if<Act::TakeSlot>(&act.value)) r.take_slot = take->slot;
    if (const auto* give = std::get_if<Act::GiveUpSlot>(&act.value)) r.give_up_slot = give->slot;
    if (const auto* ready = std::get_if<Act::SetReady>(&act.value)) r.ready = ready->ready;
    if (const auto* dismiss = std::get_if<Act::Dismiss>(&act.value)) r.dismiss = dismiss->member;
    r.send_chat = act.is<Act::SendChat>();
    r.start = act.is<Act::Start>();
    return r;
}

// With no handler set the request is dropped without a message.
void send_request(OnlineShell& shell, const game_lobby::LobbyRequest& r) {
    if (shell.handle_lobby_request) shell.handle_lobby_request(r);
}

// Stores the normalised draft, or drops it when it changes nothing.
void edit_settings(OnlineShell& shell, const SettingsDraft& draft) {
    // Without hosted settings there is nothing to compare with, so the new draft is ignored and a
    // stored one stays as it is.
    const std::optional<HostedSettings> hosted = shell.hosted_settings ? shell.hosted_settings() : std::nullopt;
    if (!hosted) return;
    // The comparison has to use the normalised values: a teams_per_player of 9 becomes 5 here, and
    // if the current value is 5 and the other fields match too, the stored draft is dropped
    // instead of being kept as a change.
    game_lobby::RoomSettings next = normalised_settings(draft, *hosted, shell.player_name);
    if (next == hosted->current)
        shell.settings_draft.reset();
    else
        shell.settings_draft = std::move(next);
}

// The name and password edits live in the menu state, outside the draft, so they are emptied as
// well; otherwise typed text would outlive the cancelled change.
void cancel_changes(OnlineShell& shell) {
    shell.settings_draft.reset();
    shell.status = "Unapplied settings cancelled.";
    shell.menu.online.lobby_name_edit.clear();
    shell.menu.online.lobby_password_edit.clear();
}

// The visitor is compiled once for each alternative, and if constexpr keeps a branch's field
// access, such as a.open, to the type that has it. An alternative without a branch would be
// ignored silently.
void apply_one(OnlineShell& shell, menu::MenuFrame& frame, bool host, Act& act) {
    std::visit(
        [&](auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Act::TakeSlot> || std::is_same_v<A, Act::GiveUpSlot> ||
                          std::is_same_v<A, Act::SetReady> || std::is_same_v<A, Act::Dismiss>) {
                send_request(shell, request_of(act));
            } else if constexpr (std::is_same_v<A, Act::SendChat>) {
                // The act carries no text; the line is read from the shell when the act is
                // applied. The trim is only a test, so a line of blanks is not sent and
                // lobby_chat_line itself stays unchanged here.
                if (!base::trim_unicode_white_space(shell.lobby_chat_line).empty())
                    send_request(shell, request_of(act));
            } else if constexpr (std::is_same_v<A, Act::Start>) {
                frame.cues.push_back(kCueSend);
                send_request(shell, request_of(act));
            } else if constexpr (std::is_same_v<A, Act::Cancel>) {
                shell.menu.online.overlay.reset();
                cancel_lobby_step(shell);
            } else if constexpr (std::is_same_v<A, Act::SetDoor>) {
                if (shell.set_door) replace_status(shell, shell.set_door(a.open));
            } else if constexpr (std::is_same_v<A, Act::Apply>) {
                if (shell.apply_room_settings) replace_status(shell, shell.apply_room_settings());
            } else if constexpr (std::is_same_v<A, Act::CancelChanges>) {
                cancel_changes(shell);
            } else if constexpr (std::is_same_v<A, Act::EditSettings>) {
                edit_settings(shell, a.draft);
            } else if constexpr (std::is_same_v<A, Act::OfferTeams>) {
                // The indices are moved out of the act, so an act can be applied only once;
                // apply_lobby_acts clears the list afterwards.
                if (shell.offer_teams) replace_status(shell, shell.offer_teams(std::move(a.pool_indices)));
            } else if constexpr (std::is_same_v<A, Act::Spectate>) {
                if (shell.watch_game) replace_status(shell, shell.watch_game());
            } else if constexpr (std::is_same_v<A, Act::SaveReplay>) {
                if (shell.save_shared_replay) shell.save_shared_replay();
            } else if constexpr (std::is_same_v<A, Act::SubmitPassword>) {
                const bool in_lobby = shell.session_phase && shell.session_phase() == game_lobby::SessionPhase::Lobby;
                // This return leaves only the visitor, so later acts in the list still run. A
                // missing session_phase hook counts as not being in the lobby.
                if (host || !in_lobby || !shell.submit_game_password) return;
                replace_status(shell, shell.submit_game_password(shell.menu.online.game_password_entry));
            } else if constexpr (std::is_same_v<A, Act::CopyCode>) {
                frame.ui.ctx().copy_text(a.code);
                menu::show_menu_notice(frame, "Copied", "Send it to your friends");
            } else if constexpr (std::is_same_v<A, Act::OpenPlaySetup>) {
                frame.cues.push_back(kCueBack);
                if (shell.open_play_setup) shell.open_play_setup();
            }
        },
        act.value);
}

}  // namespace

// The result starts from default settings, not from hosted.current, so a name or password the
// draft leaves unset ends up at its default.
game_lobby::RoomSettings normalised_settings(const SettingsDraft& draft, const HostedSettings& hosted,
                                             std::string_view player_name) {
    game_lobby::RoomSettings out;
    out.teams_allowed = std::clamp<std::uint8_t>(draft.teams_allowed, 2, 6);
    out.teams_per_player = std::clamp<std::uint8_t>(draft.teams_per_player, 1, 5);
    // A fixed series ignores the draft: with 3 hosted and 7 drafted the result is 3. Otherwise the
    // draft is clamped, so 12 becomes 9 and 0 becomes 1.
    out.victories_required = hosted.series_fixed ? hosted.current.victories_required
                                                 : std::clamp<std::uint8_t>(draft.victories_required, 1, 9);
    if (draft.password) {
        // The trimmed view points into the draft's string and is copied before it is stored. " abc
        // " is kept as "abc", and a password of blanks counts as none.
        const std::string_view trimmed = base::trim_unicode_white_space(*draft.password);
        if (!trimmed.empty()) out.password = std::string(trimmed);
    }
    if (draft.game_name) out.game_name = game_lobby::listed_game_name(*draft.game_name, player_name);
    return out;
}

// Each act sees what the earlier ones did to the shell, so an EditSettings ahead of an Apply has
// stored its draft by the time apply_room_settings is called. Where several acts set the status,
// the last one stands.
void apply_lobby_acts(OnlineShell& shell, menu::MenuFrame& frame, bool host, std::vector<Act>& acts) {
    for (Act& act : acts) apply_one(shell, frame, host, act);
    acts.clear();
}

}  // namespace kx::client::online::lobby
