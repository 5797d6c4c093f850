/*
 * Connects a networked match session to the desktop pages that play and display it. Player input
 * from the keyboard, HUD and menus is converted to a replay `Action` and passed to
 * `admit_command`, so a player's command takes the session's path instead of changing the match
 * directly. Display queries go the other way: they read the runtime returned by `inner()`, which
 * can be null, and each then has its own empty answer. On the way out, data about teams played by
 * other peers is masked, and team numbers are translated to setup identities.
 */
#include "kx/client/network_match/network_runtime.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/presentation/match_status.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/client/match_runtime/terminal_records.hpp"
#include "kx/client/network_match/network_step.hpp"
#include "kx/client/network_match/session_handler.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::network_match {

namespace {

using replay::Action;
using replay::ActionKind;
namespace hud_action_kind = hotseat_match::runtime::action;
namespace input_kind = hotseat_match::runtime::input_kind;

// Shared by HUD input and desktop input, so both produce the same replay action for the same kind
// and value. The fire button becomes a shortcut by subtraction: value 1 gives shortcut 21 and
// value 2 gives 20. A kind without its own case is treated as pointer aim.
Action byte_input(std::uint8_t kind, std::uint8_t value) {
    switch (kind) {
        case input_kind::kKeyDown: return Action::of(ActionKind::ControlPress, value);
        case input_kind::kKeyUp: return Action::of(ActionKind::ControlRelease, value);
        case input_kind::kShortcut: return Action::of(ActionKind::ClassicShortcut, value);
        case input_kind::kFireButton:
            return Action::of(ActionKind::ClassicShortcut, static_cast<std::uint8_t>(22 - value));
        case input_kind::kReleaseAll: return Action::of(ActionKind::CancelControls);
        default: return Action::of(ActionKind::PointerAim, value);
    }
}

}  // namespace

// Picks the conversion by the variant's alternative at compile time. Alternatives with a payload
// copy it into the action, and the others carry only their kind.
Action hud_replay_action(const hotseat_match::runtime::HotseatAction& action) {
    return std::visit(
        [](const auto& a) -> Action {
            using A = std::decay_t<decltype(a)>;
            namespace k = hud_action_kind;
            if constexpr (std::is_same_v<A, k::SelectWeapon>)
                return Action::of(ActionKind::SelectWeapon, a.weapon);
            else if constexpr (std::is_same_v<A, k::Target>) {
                Action out = Action::of(ActionKind::Target);
                // The 64-bit kelbo id is split into two 32-bit words, low word first, because each
                // slot holds 32 bits. An id of 0x0000000100000002 becomes 2 then 1, followed by x
                // and y. Whatever reads the action has to join the words in the same order.
                out.values = {static_cast<std::uint32_t>(a.choice.kelbo),
                              static_cast<std::uint32_t>(a.choice.kelbo >> 32), static_cast<std::uint32_t>(a.choice.x),
                              static_cast<std::uint32_t>(a.choice.y)};
                return out;
            } else if constexpr (std::is_same_v<A, k::StrikeDirection>)
                return Action::of(ActionKind::StrikeDirection, static_cast<std::uint32_t>(a.direction));
            else if constexpr (std::is_same_v<A, k::GirderVariant>)
                return Action::of(ActionKind::GirderVariant, a.variant);
            else if constexpr (std::is_same_v<A, k::AimUp>)
                return Action::of(ActionKind::AimUp);
            else if constexpr (std::is_same_v<A, k::AimDown>)
                return Action::of(ActionKind::AimDown);
            else if constexpr (std::is_same_v<A, k::ChangeFuse>)
                return Action::of(ActionKind::ChangeFuse);
            else if constexpr (std::is_same_v<A, k::Bounce>)
                return Action::of(ActionKind::BounceChoice, a.choice);
            else if constexpr (std::is_same_v<A, k::Fire>)
                return Action::of(ActionKind::Fire);
            else if constexpr (std::is_same_v<A, k::Prefire>)
                return Action::of(ActionKind::Prefire);
            else if constexpr (std::is_same_v<A, k::Pause>)
                return Action::of(ActionKind::Pause, a.paused);
            else if constexpr (std::is_same_v<A, k::SkipTurn>)
                return Action::of(ActionKind::SkipTurn);
            else if constexpr (std::is_same_v<A, k::SurrenderTeam>)
                return Action::of(ActionKind::Surrender);
            else if constexpr (std::is_same_v<A, k::Draw>)
                return Action::of(ActionKind::Draw);
            else if constexpr (std::is_same_v<A, k::SuddenDeath>)
                return Action::of(ActionKind::SuddenDeath);
            else if constexpr (std::is_same_v<A, k::ManualSelection>)
                return Action::of(ActionKind::ManualSelection);
            else if constexpr (std::is_same_v<A, k::CheatWord>)
                return Action::of(ActionKind::CheatWord, a.cheat);
            else if constexpr (std::is_same_v<A, k::Input>)
                return byte_input(a.kind, a.value);
            else {
                // Makes the chain exhaustive: an alternative added to `HotseatAction` without a
                // branch above stops the build here instead of being recorded as an environment
                // base.
                static_assert(std::is_same_v<A, k::EnvironmentBase>);
                Action out = Action::of(ActionKind::EnvironmentBase);
                out.record = a.record;
                return out;
            }
        },
        action);
}

Action input_replay_action(const desktop::InputCommand& input) {
    return byte_input(static_cast<std::uint8_t>(input.kind), input.code);
}

// Returns nothing for a `Capability` action, which has no replay counterpart; `action` then
// submits nothing.
std::optional<Action> match_replay_action(const desktop::MatchAction& action) {
    switch (action.kind) {
        case desktop::MatchAction::Kind::CheatWord:
            // Clamps before the value is narrowed, so 300 becomes 255 and cannot wrap to 44.
            return Action::of(ActionKind::CheatWord, std::min<std::uint32_t>(action.value, 255));
        case desktop::MatchAction::Kind::Weapon:
            // Weapon numbers up to 48 pass through; a larger one, such as 49, is sent as 0.
            return Action::of(ActionKind::SelectWeapon, action.value <= 48 ? action.value : 0);
        case desktop::MatchAction::Kind::Capability: return std::nullopt;
    }
    return std::nullopt;
}

NetworkMatchRuntime::NetworkMatchRuntime(NetworkHotseatRuntime session) : session_(std::move(session)) {
    if (auto* r = inner()) r->bind_network_display_clock();
}

void NetworkMatchRuntime::activated(std::uint64_t instant) { session_.activated(instant); }

// Still drains the commits when nobody wants them, by giving the runtime a callback that ignores
// each one.
void NetworkMatchRuntime::drain_audio() {
    if (auto* r = inner()) r->drain_audio([](hotseat_match::runtime::MovementAudioCommit) {});
}
void NetworkMatchRuntime::drain_audio(
    const std::function<void(const hotseat_match::runtime::MovementAudioCommit&)>& sink) {
    if (auto* r = inner()) r->drain_audio([&](hotseat_match::runtime::MovementAudioCommit c) { sink(c); });
}
void NetworkMatchRuntime::drain_descriptions() {
    if (auto* r = inner()) r->drain_descriptions([](hotseat_match::runtime::MatchDescriptionCommit) {});
}
void NetworkMatchRuntime::drain_descriptions(
    const std::function<void(const hotseat_match::runtime::MatchDescriptionCommit&)>& sink) {
    auto* r = inner();
    if (r == nullptr) return;
    // The commit arrives by value, so erasing events changes only this copy. The sink is called
    // even when every event was removed, so it must accept a commit with an empty event list.
    r->drain_descriptions([&](hotseat_match::runtime::MatchDescriptionCommit c) {
        // Kelbo (0) and team (1) captions name a team; points and the
        // environment belong to nobody's seat.
        std::erase_if(c.events, [&](const hotseat_match::runtime::CaptionEvent& e) {
            return e.kind <= 1 && seat_hidden(e.team);
        });
        sink(c);
    });
}

// Tells whether a team belongs to another peer, which is what the description, HUD and palette
// code use to withhold details. `number` is the match's 1-based team number, not a setup identity.
// With local peer 2 and seats held by peers 1 and 2, team 1 is hidden and team 2 is not.
bool NetworkMatchRuntime::seat_hidden(std::uint32_t number) const {
    const NetworkMatch* live = session_.match();
    // The running match's configuration takes precedence; the offer is used only while there is no
    // match.
    const net::SessionConfig* config = live != nullptr  ? &live->coordinator().config()
                                       : session_.offer ? &*session_.offer
                                                        : nullptr;
    // Observers have nothing hidden from them. The null test has to precede the size test, and
    // rejecting 0 keeps `number - 1` from wrapping to a huge index.
    if (session_.observer || config == nullptr || number < 1 || number > config->seats.size()) return false;
    const net::Controller& seat = config->seats[number - 1];
    // Only seats of the `Peer` form can be hidden, so a seat with any other kind of controller
    // stays visible to everyone.
    return seat.form == net::Controller::Form::Peer && seat != net::Controller::of_peer(session_.local_peer);
}

// Returns 2 without a runtime, 1 when the match is paused or has lost focus, and 0 otherwise. The
// `||` binds tighter than `?:`, so both conditions select the 1.
std::uint8_t NetworkMatchRuntime::audio_paused() const {
    const auto* r = inner();
    if (r == nullptr) return 2;
    return r->paused() || !r->focused() ? 1 : 0;
}

// Submits a release of all held controls, so that a key held while focus leaves or the menu opens
// does not stay pressed in the match. Outside the local turn nothing is sent, and a refusal is
// ignored because neither caller has a use for it.
void NetworkMatchRuntime::release_on_turn() {
    if (session_.on_turn()) (void)admit_command(session_, Action::of(ActionKind::CancelControls));
}

void NetworkMatchRuntime::presentation_focus(bool focused) {
    if (!focused) release_on_turn();
}

void NetworkMatchRuntime::configure_music(cue_audio::SourceMusicPlaylist playlist) { music_ = std::move(playlist); }
// Hands the playlist over once: the exchange leaves the member empty, so later calls return
// nothing until `configure_music` runs again.
std::optional<cue_audio::SourceMusicPlaylist> NetworkMatchRuntime::take_music() { return std::exchange(music_, {}); }

// An empty result means input is not accepted now: there is no runtime, the runtime has failed, or
// it is not the local player's turn. Otherwise the context is 0.
std::optional<std::uint8_t> NetworkMatchRuntime::input_context() const {
    const auto* r = inner();
    if (r == nullptr || r->failure() || !session_.on_turn()) return std::nullopt;
    return std::uint8_t{0};
}

std::expected<void, std::string> NetworkMatchRuntime::submit_input(const desktop::InputCommand& input) {
    // A shortcut is first applied to the local view, and an error there returns before anything
    // reaches the session. On success the shortcut is still submitted as a command below.
    if (input.kind == desktop::InputCommand::Kind::Shortcut) {
        if (auto* r = inner()) {
            if (auto viewed = r->classic_view(input.code); !viewed) return std::unexpected(std::move(viewed.error()));
        }
    }
    return admit_command(session_, input_replay_action(input));
}

// Runs one frame of session work and schedules the next. `inner()` is fetched afresh after
// `frame_logic`, because that step may replace the match and a pointer taken earlier could dangle.
void NetworkMatchRuntime::logic(const ui::Context& ctx) {
    if (auto* r = inner()) r->bind_network_display_clock();
    frame_logic(session_);
    if (auto* r = inner()) {
        // Bound again because the runtime may be a new one since the first binding, and the clock
        // has to be bound before it is advanced.
        r->bind_network_display_clock();
        r->advance_display_clock();
    }
    // `kLongestRepaint` is the upper limit on the wait, so frames keep coming even without a
    // match. A runtime can only shorten the wait through its redraw rate.
    ui::Duration next{0, static_cast<std::uint32_t>(std::chrono::nanoseconds(kLongestRepaint).count())};
    if (const auto* r = inner())
        next = std::min(next, hotseat_match::runtime::redraw_interval(r->presentation().redraw_rate));
    ctx.request_repaint_after(next);
}

void NetworkMatchRuntime::draw_status(ui::Ui& region) {
    if (const auto* r = inner()) (void)hotseat_match::presentation::draw_match_status(region, r->core());
    // The session status comes after the match status. It includes the error text that the command
    // route in `draw` stores when a command is refused.
    if (!session_.status.empty()) ui::Label(ui::WidgetText(session_.status)).ui(region);
}

std::expected<bool, std::string> NetworkMatchRuntime::draw_match_menu_marker(const ui::Painter& painter,
                                                                             ui::Pos2 point) {
    auto* r = inner();
    if (r == nullptr) return false;
    return r->draw_match_menu_marker(painter, point);
}

void NetworkMatchRuntime::draw(ui::Ui& region) {
    auto* r = inner();
    if (r == nullptr) return;
    // Set every frame: a rebuilt match brings a new inner runtime.
    r->bind_network_display_clock();
    // HUD commands raised inside the runtime come back through this route to the session. The
    // lambda keeps a plain `this` pointer, so it is valid only while this object exists at the
    // same address. A refusal is returned to the HUD and also copied to the status for
    // `draw_status`.
    r->set_command_route(
        [this](const hotseat_match::runtime::HotseatAction& command) -> std::expected<void, std::string> {
            auto admitted = admit_command(session_, hud_replay_action(command));
            if (!admitted) session_.status = admitted.error();
            return admitted;
        });
    // As a local match does until the match page paints the HUD: its banner,
    // clock line and status line as labels above the world.
    const hotseat_match::runtime::MatchHud hud = r->hud();
    ui::UiOptions wrapping;
    wrapping.layout = ui::UiLayout{false, true};
    ui::Ui lines = region.new_child(wrapping);
    for (const std::string* text : {&hud.banner, &hud.clock_line, &hud.status_line})
        ui::Label(ui::WidgetText(*text)).ui(lines);
    // The child region does not take space from its parent by itself, so the measured size of the
    // labels is reserved before the world is drawn.
    region.reserve(lines.min_rect().size());
    r->draw(region);
    // Painted last, so that the fade covers the world and the labels.
    draw_end_tint(region);
}

void NetworkMatchRuntime::draw_end_tint(ui::Ui& region) const {
    const auto& finish = session_.finish;
    if (!finish || finish->fade == 0) return;
    // The clamp keeps alpha within a byte. At `kFadeEnd` the result is 255, fully black; at twice
    // that value the unclamped sum would be 510, which narrows to 254.
    const std::uint32_t fade = std::min(finish->fade, network_lobby::session::kFadeEnd);
    const auto alpha = static_cast<std::uint8_t>(fade * 255u / network_lobby::session::kFadeEnd);
    region.painter().rect_filled(region.max_rect(), ui::CornerRadius{}, ui::Color32::from_rgba(0, 0, 0, alpha));
}

void NetworkMatchRuntime::graphics_unavailable() {
    if (auto* r = inner()) r->set_presentation_unavailable();
}

// Returns a type-erased snapshot whose real type is `const MatchHud`; the receiver must cast it
// back to exactly that. Edits are made to a copy, so the runtime's own model keeps its real
// ammunition and team numbers.
std::shared_ptr<const void> NetworkMatchRuntime::hud() const {
    const auto* r = inner();
    if (r == nullptr) return nullptr;
    hotseat_match::runtime::MatchHud model = r->hud();
    const auto owner = r->core().state.turn.active();
    if (owner && seat_hidden(owner->team)) {
        // Entries stay in the list with their count zeroed while another peer's team is active, so
        // the menu keeps its shape without showing that team's stock.
        for (hotseat_match::runtime::HudMenuEntry& entry : model.menu_entries) entry.ammunition = 0;
    }
    // The pages and the driver know teams by their setup identity, as the
    // result and the terminal records name them.
    for (hotseat_match::runtime::HudTeamBar& bar : model.team_bars)
        bar.identity = team_identity(static_cast<std::uint8_t>(bar.identity));
    if (model.active_kelbo)
        model.active_kelbo->identity = team_identity(static_cast<std::uint8_t>(model.active_kelbo->identity));
    return std::make_shared<const hotseat_match::runtime::MatchHud>(std::move(model));
}

std::optional<hotseat_match::hud::PaletteIcon> NetworkMatchRuntime::weapon_icon_variant(std::uint8_t weapon,
                                                                                        bool variant) const {
    const auto* r = inner();
    const hotseat_match::resources::MatchUiArt* art = r != nullptr ? r->match_ui_art() : nullptr;
    // Numbers above 48 are refused before the art lookup, as in the diagnostic and delay queries
    // below.
    if (art == nullptr || weapon > 48) return std::nullopt;
    const hotseat_match::resources::ArtImage* icon =
        hotseat_match::resources::weapon_icon_variant(*art, weapon, variant);
    if (icon == nullptr) return std::nullopt;
    std::uint64_t identity = 0;
    // Packs the first eight digest bytes, most significant first, into a key for the image: bytes
    // 01 02 03 04 05 06 07 08 give 0x0102030405060708. Icons with the same leading bytes therefore
    // share an identity.
    for (std::size_t i = 0; i < 8; ++i) identity = identity << 8 | icon->digest[i];
    return hotseat_match::hud::PaletteIcon{icon->width, icon->height, icon->rgba, identity};
}

std::expected<float, std::string> NetworkMatchRuntime::paint_weapon_palette_text(const ui::Painter& painter,
                                                                                 std::uint8_t role,
                                                                                 const std::vector<std::uint8_t>& bytes,
                                                                                 ui::Rect rect) {
    auto* r = inner();
    // Text can be painted without a match through the static function; with one, the runtime's own
    // version is used at a factor of 1.0.
    if (r == nullptr) return HotseatRuntime::paint_weapon_palette_text(painter, role, bytes, rect);
    return r->paint_weapon_palette_text(painter, role, bytes, rect, 1.0f);
}

std::optional<std::string> NetworkMatchRuntime::weapon_icon_diagnostic(std::uint8_t weapon) const {
    const auto* r = inner();
    const hotseat_match::resources::MatchUiArt* art = r != nullptr ? r->match_ui_art() : nullptr;
    if (art == nullptr || weapon > 48) return std::nullopt;
    return hotseat_match::resources::weapon_icon_diagnostic(*art, weapon);
}

std::optional<std::int32_t> NetworkMatchRuntime::weapon_delay(std::uint8_t weapon) const {
    const auto* r = inner();
    if (r == nullptr || weapon > 48) return std::nullopt;
    return r->active_weapon_delay(weapon);
}

// Lists the active team's weapons. For a hidden team the names and numbers remain, but the count
// is absent rather than zero and each entry is marked unusable, so a reader can tell "not shown"
// from "none left".
std::vector<desktop::PaletteEntry> NetworkMatchRuntime::weapon_palette_entries() const {
    const auto* r = inner();
    if (r == nullptr) return {};
    const auto owner = r->core().state.turn.active();
    const bool hidden = owner && seat_hidden(owner->team);
    std::vector<desktop::PaletteEntry> out;
    for (const hotseat_match::runtime::HudMenuEntry& e : r->hud().menu_entries) {
        if (hidden)
            out.push_back({e.name, std::nullopt, false, e.weapon});
        else
            out.push_back({e.name, e.ammunition, e.usable, e.weapon});
    }
    return out;
}

// The returned string is an error. An empty result covers both an admitted command and an action
// that has no replay form, so callers cannot tell these two apart.
std::optional<std::string> NetworkMatchRuntime::action(const desktop::MatchAction& action) {
    const std::optional<Action> command = match_replay_action(action);
    if (!command) return std::nullopt;
    if (auto admitted = admit_command(session_, *command); !admitted) return std::move(admitted.error());
    return std::nullopt;
}

// Takes the same conversion as the route installed in `draw`, but only returns a refusal and does
// not copy it into the session status.
std::expected<void, std::string> NetworkMatchRuntime::hud_action(const hotseat_match::runtime::HotseatAction& action) {
    return admit_command(session_, hud_replay_action(action));
}

std::optional<std::string> NetworkMatchRuntime::classic_view(std::uint8_t shortcut) {
    auto* r = inner();
    if (r == nullptr) return std::nullopt;
    if (auto viewed = r->classic_view(shortcut); !viewed) return std::move(viewed.error());
    return std::nullopt;
}

void NetworkMatchRuntime::classic_overlay_changed(bool open) {
    if (auto* r = inner()) r->set_classic_overlay(open);
}
void NetworkMatchRuntime::weapon_palette_changed(bool open) {
    if (auto* r = inner()) r->weapon_palette_changed(open);
}
desktop::PaletteSlide NetworkMatchRuntime::weapon_palette_fraction() const {
    const auto* r = inner();
    if (r == nullptr) return {};
    const auto slide = r->weapon_palette_fraction();
    return {slide.sliding, slide.fraction};
}
std::expected<bool, std::string> NetworkMatchRuntime::draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                                  ui::Pos2 pointer) {
    auto* r = inner();
    if (r == nullptr) return false;
    return r->draw_weapon_palette_pointer(painter, pointer);
}

// Returns an error text, or nothing when the message went out or `compose` produced nothing to
// send.
std::optional<std::string> NetworkMatchRuntime::send_chat(const std::string& text) {
    auto composed = session_.chat.compose(text);
    if (!composed) return composed.error().to_string();
    if (!*composed) return std::nullopt;
    // The host routes its own line directly. Other peers send theirs to the host alone, which
    // makes the host the one place where chat is distributed.
    if (session_.local_peer == net::kHostPeer) {
        if (auto routed = route_chat(session_, session_.local_peer, **composed); !routed)
            return routed.error().to_string();
        return std::nullopt;
    }
    auto sent = network_transport::send_message(session_.transport, network_transport::Recipient::to(net::kHostPeer),
                                                net::Message{**composed});
    if (!sent) return sent.error().to_string();
    return std::nullopt;
}

std::vector<desktop::ChatLine> NetworkMatchRuntime::chat_lines() const {
    std::vector<desktop::ChatLine> out;
    for (const network_chat::ChatLine& line : session_.chat.lines())
        out.push_back({line.text, static_cast<std::uint8_t>(line.kind)});
    return out;
}

std::vector<std::string> NetworkMatchRuntime::chat_labels() const { return session_.chat.shortcut_labels(); }

// With control held, the slot is toggled instead of used: a toggle result of 2 returns no text,
// and other results return the edit-done text. Without control, the slot's shortcut result is
// returned.
std::optional<std::string> NetworkMatchRuntime::chat_shortcut(std::uint8_t machine, bool control) {
    if (control) {
        if (session_.chat.toggle_shortcut(machine) == 2) return std::nullopt;
        return std::string(network_chat::kEditDoneText);
    }
    return session_.chat.shortcut(machine);
}

void NetworkMatchRuntime::presentation_effect(const desktop::PresentationEffect& effect) {
    if (auto* r = inner()) r->presentation_effect(effect.words);
}

std::vector<desktop::PresentationEffect> NetworkMatchRuntime::take_presentation_effects() {
    std::vector<desktop::PresentationEffect> out;
    auto* r = inner();
    if (r == nullptr) return out;
    for (const auto& words : r->take_presentation_effects()) {
        desktop::PresentationEffect effect(words[0]);
        // The constructor receives only the first word, so the whole array is assigned afterwards
        // to keep the remaining words.
        effect.words = words;
        out.push_back(effect);
    }
    return out;
}

std::optional<std::uint64_t> NetworkMatchRuntime::committed_tick() const {
    const auto* r = inner();
    if (r == nullptr) return std::nullopt;
    return r->committed_tick();
}

// The input argument is ignored; the answer depends only on the turn and the runtime.
bool NetworkMatchRuntime::classic_direction_available(const desktop::InputCommand&) const {
    const auto* r = inner();
    return r != nullptr && session_.on_turn() && r->classic_direction_available();
}

std::optional<desktop::MatchResult> NetworkMatchRuntime::result() const {
    // A result appears only after the session ended with `MatchOver`. Other end reasons, such as a
    // broken-off session, yield nothing even if a runtime is still held.
    const auto* ended = std::get_if<EndedPhase>(&session_.phase);
    if (ended == nullptr || ended->reason != net::EndReason::MatchOver || ended->runtime == nullptr)
        return std::nullopt;
    // Holds the result back until the finish presentation is done, so the results do not replace
    // the match during its fade.
    if (!session_.finish || session_.finish->state != network_lobby::session::FinishPresentation::kDone)
        return std::nullopt;
    auto decided = ended->runtime->result();
    if (!decided) return std::nullopt;
    // Starts as a result without a winner, with first field 1 and identity 0. If a team won, it is
    // rebuilt with first field 0 and that team's identity; the text is moved into the new value
    // before the assignment, so it is not lost.
    desktop::MatchResult out{1, 0, std::move(decided->text), decided->tick};
    if (decided->team) out = desktop::MatchResult{0, team_identity(*decided->team), std::move(out.text), out.ticks};
    return out;
}

// Translates a match team number to its setup identity by position: the core's team list and the
// setup's list are taken to be in the same order. With core numbers 1 and 3 and setup ids 70 and
// 90, number 3 gives 90. Zero, an unknown number or lists of different length return the number
// unchanged.
std::uint64_t NetworkMatchRuntime::team_identity(std::uint8_t number) const {
    const auto* r = inner();
    if (r == nullptr || number == 0) return number;
    const hotseat_match::engine::MatchCore& core = r->core();
    const auto at = std::ranges::find_if(
        core.teams, [&](const hotseat_match::engine::TeamRecord& t) { return t.team_number == number; });
    const auto& teams = r->match().start().setup.teams;
    if (at == core.teams.end() || teams.size() != core.teams.size()) return number;
    return teams[static_cast<std::size_t>(at - core.teams.begin())].app_id;
}

// The reverse of `team_identity`: in the same example, identity 90 gives 3.
std::optional<std::uint8_t> NetworkMatchRuntime::team_number(std::uint64_t identity) const {
    const auto* r = inner();
    if (r == nullptr) return std::nullopt;
    const hotseat_match::engine::MatchCore& core = r->core();
    const auto& teams = r->match().start().setup.teams;
    // When the lists do not line up, `team_identity` passes numbers through, so the identity is
    // read back as a number. With three core teams, 3 is accepted and 4 is not.
    if (teams.size() != core.teams.size()) {
        if (identity >= 1 && identity <= core.teams.size()) return static_cast<std::uint8_t>(identity);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < teams.size(); ++i) {
        if (teams[i].app_id == identity) return core.teams[i].team_number;
    }
    return std::nullopt;
}

// Picks track 11 when the series has no winner, 13 when the winner's seat belongs to the local
// peer, and 12 otherwise. The identity must become a team number first, because seats are indexed
// by number minus one. A missing offer or an identity that cannot be resolved falls into the 12
// case.
desktop::ResultsMusic NetworkMatchRuntime::results_music_track(std::optional<app::TeamId> series_winner) const {
    if (!series_winner) return {11, true};
    const std::optional<std::uint8_t> number = team_number(series_winner->value);
    if (number && session_.offer && *number >= 1 && *number <= session_.offer->seats.size() &&
        session_.offer->seats[*number - 1] == net::Controller::of_peer(session_.local_peer))
        return {13, true};
    return {12, true};
}

std::optional<app::RoundReport> NetworkMatchRuntime::terminal_report() const {
    const auto* r = inner();
    if (r == nullptr) return std::nullopt;
    // The length doubles as the sign that the match is over; without it there is no report.
    // `terminal_statistics` uses the same test.
    const auto length = r->terminal_match_length();
    if (!length) return std::nullopt;
    return desktop::terminal_round_report(r->core(), *length, [this](std::uint8_t n) { return team_identity(n); });
}

std::optional<std::vector<app::KelboRoundDamage>> NetworkMatchRuntime::terminal_statistics() const {
    const auto* r = inner();
    if (r == nullptr || !r->terminal_match_length()) return std::nullopt;
    return desktop::terminal_round_damage(r->core(), [this](std::uint8_t n) { return team_identity(n); });
}

std::optional<std::vector<desktop::KelboHealthRow>> NetworkMatchRuntime::terminal_kelbo_health() const {
    const auto* r = inner();
    if (r == nullptr) return std::nullopt;
    auto rows = r->terminal_kelbo_health();
    if (!rows) return std::nullopt;
    std::vector<desktop::KelboHealthRow> out;
    for (const auto& row : *rows) out.push_back({app::TeamId{team_identity(row.team)}, row.health, row.kelbo});
    return out;
}

// The stock each team ends with: the setup's starting rows, each listed
// weapon's kind overwritten with the team's count cut to a byte; none for a
// weapon table whose kinds repeat or leave 1 to 48.
std::optional<std::vector<app::TeamInventory>> NetworkMatchRuntime::terminal_inventory() const {
    const auto* r = inner();
    if (r == nullptr || !r->terminal_match_length() || !r->core().state.turn.outcome) return std::nullopt;
    const hotseat_match::engine::MatchCore& core = r->core();
    if (core.weapons.size() > app::kInventorySlots) return std::nullopt;
    std::array<bool, app::kInventorySlots> seen{};
    for (const auto& w : core.weapons) {
        // The range tests must come before `seen` is indexed, since `||` stops at the first true
        // one.
        if (w.weapon_number < 1 || w.weapon_number > 48 || seen[w.weapon_number]) return std::nullopt;
        seen[w.weapon_number] = true;
    }
    const auto& start = r->match().start().setup.initial_inventory;
    std::vector<app::TeamInventory> out;
    // At most six teams are reported. Each row starts from the setup's inventory at the same
    // position, so kinds missing from the weapon table keep their starting count.
    for (std::size_t t = 0; t < core.teams.size() && t < 6; ++t) {
        app::TeamInventory row{app::TeamId{team_identity(core.teams[t].team_number)}, start[t]};
        // Stock is indexed by position in the weapon table and the row by weapon number. If entry
        // 0 is weapon 7, `stock[0]` goes to `counts[7]`. A stock of 300 is stored as 44.
        for (std::size_t i = 0; i < core.weapons.size(); ++i)
            row.counts[core.weapons[i].weapon_number] = static_cast<std::uint8_t>(core.controls.teams[t].stock[i]);
        out.push_back(row);
    }
    return out;
}

std::optional<std::vector<app::TeamValue>> NetworkMatchRuntime::terminal_outcome_health() const {
    const auto* r = inner();
    if (r == nullptr) return std::nullopt;
    auto totals = r->terminal_outcome_health();
    if (!totals) return std::nullopt;
    std::vector<app::TeamValue> out;
    for (const auto& t : *totals)
        out.push_back({app::TeamId{team_identity(t.team)},
                       static_cast<std::int32_t>(std::min<std::uint64_t>(t.total, 0x7fff'ffffu))});
    return out;
}

std::uint8_t NetworkMatchRuntime::terminal_forced_draw() const {
    const auto* r = inner();
    return r != nullptr && r->forced_draw() ? 1 : 0;
}

bool NetworkMatchRuntime::manual_kelbo_selection_available() const {
    const auto* r = inner();
    return r != nullptr && session_.on_turn() && r->manual_kelbo_selection_available();
}

// Only opening the menu has an effect, and it cannot fail here: a refused release is dropped in
// `release_on_turn`.
std::expected<void, std::string> NetworkMatchRuntime::match_menu_changed(bool open) {
    if (open) release_on_turn();
    return {};
}

// Returns 255 until the match has an outcome. After that, a menu scope of 2 gives 2 and other
// scopes give 0.
std::uint8_t NetworkMatchRuntime::terminal_series_rules() const {
    const auto* r = inner();
    if (r == nullptr || !r->core().state.turn.outcome) return 255;
    return r->match().start().setup.match_menu_scope == 2 ? 2 : 0;
}

}  // namespace kx::client::network_match
