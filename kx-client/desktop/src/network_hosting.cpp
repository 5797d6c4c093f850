// Hosting a network game from the local setup, directly or once the relay
// registered it; joining a game by its address; starting the match from the
// lobby on every machine; and leaving, which puts everything back. Also the
// hosted game's door, its listing advert and the snapshot of the Setup
// inputs that tells whether the shared Setup is stale.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <unistd.h>

#include "kx/assets/native.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/game_lobby/lobby_operations.hpp"
#include "kx/client/game_lobby/terrain_offer.hpp"
#include "kx/client/multiplayer/lobby_actions.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/network_lan/local_address.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/client/network_lobby/session/lobby_start.hpp"
#include "kx/client/network_match/session_handler.hpp"
#include "kx/client/network_session/identity.hpp"
#include "kx/client/setup/starter_setup.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"

namespace kx::client::desktop {

namespace {

using network_lobby::LobbyGuest;
using network_lobby::LobbyHost;
using network_session::NetworkMatchError;
using network_session::PreparedNetworkMatch;
using network_transport::Recipient;
using network_transport::SharedTransport;
using network_transport::TransportError;

// The result is a view into the given text, which must outlive it. Blank text gives an empty view.
// Otherwise the last search cannot fail, since at least one other character exists: two spaces,
// 7777 and a newline give first 2, last 5 and a length of 4.
std::string_view hosting_trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Values from 1 to 49 pass unchanged; anything else, such as 50, becomes 0 instead of stopping the
// player from hosting or joining.
std::uint8_t listed_nation(std::uint8_t nation) { return nation >= 1 && nation <= 49 ? nation : 0; }

// The Setup shared as the replay of the match records it, owned.
class KeptSetup final : public network_replay::NetworkSetup {
public:
    // Takes its own copy because the recorder lives with the match runtime, while the lobby's
    // Setup can be replaced or destroyed before the replay is encoded.
    explicit KeptSetup(network_lobby::NetworkSetup setup) : setup_(std::move(setup)) {}
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode() const override {
        return setup_.encode();
    }

private:
    network_lobby::NetworkSetup setup_;
};

// A local setup that can be shared: teams chosen and both schemes imported.
bool usable_local_setup(const shell::Shell& s) {
    // All three must hold. If one is missing, prepare_host_setup fills in defaults before it
    // builds the shared Setup.
    return !s.state.draft.teams.empty() && s.option_bytes.has_value() && s.weapon_scheme.has_value();
}

// The flags as the lobby takes them: at most one per slot a lobby holds.
struct SlotFlags {
    // A plain array is needed because std::vector<bool> packs its values and cannot be seen as a
    // span of bool. view() looks into this object, so the object must live as long as the span is
    // used.
    std::array<bool, net::kMaxLobbySlots> flags{};
    std::size_t count = 0;
    std::span<const bool> view() const { return {flags.data(), count}; }
};
SlotFlags slot_flags(const std::vector<bool>& fixed) {
    SlotFlags out;
    // Flags beyond the array are left out; entries past count stay false and are not part of the
    // view.
    out.count = std::min(fixed.size(), out.flags.size());
    for (std::size_t i = 0; i < out.count; ++i) out.flags[i] = fixed[i];
    return out;
}

// Null without a session and for a guest, so it doubles as the test for hosting.
LobbyHost* hosted_lobby(std::optional<NetworkSession>& session) {
    return session ? session_lobby(*session).host() : nullptr;
}

// The game advert as the advert worker lists it at the lobby service.
multiplayer::AdvertUpdate advert_update(const game_lobby::GameAdvert& a) {
    // Copies field by field into the type the worker sends. Whether the game can be joined travels
    // beside the listing, not inside it.
    network_discovery::ListingAdvert listing;
    listing.name = a.title;
    listing.host = a.host_name;
    listing.rules = a.rules;
    // Left unset when watchers are not counted, so that a listing can tell not counted from zero.
    if (a.counts_watchers != 0) listing.watchers = a.members_without_team;
    listing.protocol = a.protocol;
    listing.is_protected = a.password_needed;
    listing.room = a.room != 0;
    listing.players = a.members;
    listing.capacity = a.capacity;
    return {std::move(listing), a.joinable};
}

// The Setup's landscape when it is a user terrain (in the folder of the
// editor's terrain) rather than a landscape of the game data.
std::optional<std::filesystem::path> user_terrain_path(std::string_view landscape) {
    // Compares only the first path component with that of the editor's own terrain, so the file
    // need not be the editor's one file. The empty test comes first because an empty path has no
    // first component to read.
    std::filesystem::path path{std::string(landscape)};
    const std::filesystem::path editor{std::string(network_lobby::kEditorTerrainPath)};
    if (path.empty() || *path.begin() != *editor.begin()) return std::nullopt;
    return path;
}

}  // namespace

// Accepts surrounding blanks and one plus sign, then digits only. So +7777 gives 7777, while an
// empty text, 0, 65536, -5 and ++5 all give no value.
std::optional<std::uint16_t> parse_host_port(std::string_view text) {
    text = hosting_trim(text);
    // std::from_chars takes no leading plus, so it is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too long for unsigned is reported through ec, so it is refused and does not wrap
    // into the valid range.
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Hashes a block of 28 bytes: the time in bytes 0 to 7, zeros in 8 to 15, the process in 16 to 19
// and the counter in 20 to 27, each with its low byte first. The same three inputs give the same
// identity, so callers must vary at least one of them.
net::SessionId session_identity_of(std::chrono::system_clock::time_point now, std::uint32_t process,
                                   std::uint64_t counter) {
    std::array<std::uint8_t, 28> block{};
    const auto since = now.time_since_epoch();
    // A clock set before 1970 counts as 0; the cast would otherwise turn the negative count into a
    // huge one.
    const std::uint64_t nanos =
        since.count() < 0
            ? 0
            : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    // The nanoseconds fill the low half of the 128-bit number; a 64-bit
    // count lasts past the year 2500.
    for (std::size_t i = 0; i < 8; ++i) block[i] = static_cast<std::uint8_t>(nanos >> (8 * i));
    // A process number of 0x01020304 fills bytes 16 to 19 with 04 03 02 01. Writing by shifts
    // keeps the layout the same on every byte order.
    for (std::size_t i = 0; i < 4; ++i) block[16 + i] = static_cast<std::uint8_t>(process >> (8 * i));
    for (std::size_t i = 0; i < 8; ++i) block[20 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    const base::Sha256Digest digest = base::Sha256::digest(block);
    net::SessionId id{};
    // Keeps only the first bytes of the digest, as many as an identity holds.
    std::copy_n(digest.begin(), id.size(), id.begin());
    return id;
}

net::SessionId new_session_identity() {
    // Two identities made within the same clock tick still differ through the counter, and two
    // programs on the same machine through the process number. Being atomic, the counter gives no
    // number twice when called from several threads.
    static std::atomic<std::uint64_t> counter{0};
    return session_identity_of(std::chrono::system_clock::now(), static_cast<std::uint32_t>(::getpid()),
                               counter.fetch_add(1));
}

// An unavailable service already carries a full description in its text, so that is used as it
// stands; other kinds go through to_string.
std::string relay_failure_text(std::string_view server, const TransportError& error) {
    const std::string detail = error.kind == TransportError::Kind::ServiceUnavailable ? error.text : error.to_string();
    return fmt::format(
        "The relay server {} is not answering ({}). Try again later, or choose another relay under Servers.", server,
        detail);
}

// Runs on a detached thread, so it owns its server name and sender and touches nothing of the
// shell. Each path sends exactly one outcome, and the thread ends after it.
void run_relay_registration(std::string server, base::OneShotSender<RelayOutcome> out) {
    auto registration = network_transport::noray::register_host(server);
    if (!registration) {
        out.send(std::unexpected(relay_failure_text(server, registration.error())));
        return;
    }
    out.send(std::move(*registration));
}

std::string local_address_text() {
    std::string text = network_lan::local_network_address();
    return text == network_lan::kUnavailableAddress ? std::string("0.0.0.0") : text;
}

// Checks the typed values, prepares the Setup and then hosts directly or asks the relay first. A
// returned text is a refusal. No value means hosted on the direct path, but only that the
// registration was begun on the relay path. The typed values are checked first because
// prepare_host_setup may change the local setup.
std::optional<std::string> DesktopShell::host_game(bool is_private, std::optional<std::string> game_name) {
    MultiplayerState& mp = multiplayer;
    const std::optional<std::uint16_t> port = parse_host_port(mp.port_text);
    if (!port) return std::string(kPortText);
    // No password is fine and means an open game; a password made only of blanks is refused. The
    // trimming is for this test only, and the password is passed on as typed.
    if (mp.game_password && hosting_trim(*mp.game_password).empty()) return std::string(kEmptyPasswordText);
    auto host = prepare_host_setup();
    if (!host) return std::move(host.error());
    auto parameters = std::make_unique<HostParameters>(HostParameters{
        .host = std::move(*host),
        .password = mp.game_password,
        .game_name = std::move(game_name),
        .port = *port,
        .is_private = is_private,
        // The Online screen's Local network view, or the original-look
        // hub drawing its Local network tab (which calls this while drawing).
        .internet = mp.online_view != 2 && !mp.hub_lan_shown,
    });
    // A local network game never goes to the relay, and neither does any game while the relay
    // address is empty.
    if (!mp.servers.relay.empty() && parameters->internet) {
        register_relay(mp.servers.relay, std::move(parameters));
        return std::nullopt;
    }
    return start_hosting(std::move(*parameters), std::nullopt);
}

// Starts the registration in the background and returns at once. The parameters wait in the
// multiplayer state beside the receiver, with the Setup already prepared, so later edits do not
// change what is hosted. A new registration replaces one still waiting.
void DesktopShell::register_relay(std::string server, std::unique_ptr<HostParameters> parameters) {
    auto [sender, receiver] = base::one_shot<RelayOutcome>();
    multiplayer.relay_registration.emplace(RelayRegistration{std::move(receiver), std::move(parameters)});
    multiplayer.status = std::string(kContactingRelayText);
    try {
        std::thread(run_relay_registration, std::move(server), std::move(sender)).detach();
    } catch (const std::system_error&) {
        // Without a worker the channel closes at once, which the pump reads
        // as a registration that ended without a result.
    }
}

// Works in two stages. If the local setup lacks teams or a scheme, defaults are filled in on a
// copy of the shell, which replaces the real one only after every step has succeeded. Then the
// shared Setup is built and started once on trial, so a Setup that cannot start is refused here
// and not after players have joined.
std::expected<HostSetup, std::string> DesktopShell::prepare_host_setup() {
    if (!usable_local_setup(shell)) {
        if (!data_directory) return std::unexpected(std::string(kHostNeedsDataText));
        // The shell and the match options are changed as a pair of copies; each early return below
        // drops both and leaves the player's setup as it was.
        shell::Shell next = shell;
        hotseat_match::configuration::SupportedMatchOptions options = match_options;
        const shell::ShellPage from = next.page;
        // Back to the local hotseat setup, however far away it is.
        for (int step = 0; step < 8 && next.page != shell::ShellPage::Setup; ++step) {
            if (next.page == shell::ShellPage::Home) {
                if (auto r = next.enter(0); !r) return std::unexpected(shell::shell_error_string(r.error()));
            } else if (next.page == shell::ShellPage::LocalPlay) {
                if (auto r = next.hotseat(); !r) return std::unexpected(shell::shell_error_string(r.error()));
            } else if (auto r = next.back(); !r) {
                return std::unexpected(shell::shell_error_string(r.error()));
            }
        }
        if (next.page != shell::ShellPage::Setup) return std::unexpected(std::string(kHostNeedsDataText));
        // Teams the player has chosen are kept; only an empty draft gets the first two starter
        // teams, 0 and 1.
        if (next.state.draft.teams.empty()) {
            std::vector<std::uint8_t> pool = team_library::TeamLibrary::starter_teams().pool_bytes();
            team_import::TeamSelectors selection = team_import::kNoTeams;
            selection[0] = 0;
            selection[1] = 1;
            if (auto r = next.import_teams(std::move(pool), selection); !r)
                return std::unexpected(std::move(r.error()));
            // The two teams need a kelbo each before the match accepts them.
            if (options.revivo_per_team[0] == 0) options.revivo_per_team = {1, 1, 0, 0, 0, 0};
        }
        // This stage replaces both schemes, also when only one of them was missing.
        auto rules = default_option_rules(false);
        if (!rules) return std::unexpected(std::move(rules.error()));
        if (auto r = next.import_options(std::move(*rules)); !r) return std::unexpected(std::move(r.error()));
        auto weapons = data_directory->read(kStarterWeaponScheme);
        if (!weapons) return std::unexpected(assets::to_string(weapons.error()));
        // Parsed by the editor only to have a damaged scheme refused with the editor's message;
        // the bytes themselves are imported below.
        if (auto checked = weapon_editor::WeaponEditor::from_bytes(weapons->bytes); !checked)
            return std::unexpected(std::move(checked.error()));
        if (auto r = next.import_weapons(weapons->bytes); !r) return std::unexpected(std::move(r.error()));
        // Entered again where the player was: the multiplayer pages stay.
        if (from == shell::ShellPage::Multiplayer) {
            // Failures on the way back are ignored: the setup in the copy is complete, and only
            // the page shown would differ.
            if (auto r = next.back(); r) {
                if (auto home = next.back(); home) (void)next.enter(1);
            }
        }
        // The commit point of the first stage. Failures after it keep the filled-in setup.
        shell = std::move(next);
        match_options = options;
    }
    if (!data_directory) return std::unexpected(std::string(kHostNeedsDataText));
    // With a plan, the seed is only read here and stored further down, after the trial start has
    // succeeded. A refused attempt therefore leaves the stored seed untouched.
    auto seed = load_match_seed(*this, false, false);
    if (!seed) return std::unexpected(std::move(seed.error()));
    const auto* plan = std::get_if<MatchSeedPlan>(&*seed);
    // Needs both the imported flag and a saved record. The span looks into saved_game_setup, which
    // stays in place during the call.
    const std::optional<std::span<const std::uint8_t>> game_choices =
        shell.game_imported && saved_game_setup ? std::optional(std::span<const std::uint8_t>(*saved_game_setup))
                                                : std::nullopt;
    // The editor's document goes in only when Setup plays the editor's terrain and a document has
    // been applied; in other cases the landscape comes from its path.
    const bool editor_terrain = file_names.scene_terrain == network_lobby::kEditorTerrainPath;
    auto setup = network_lobby::NetworkSetup::from_host_with_terrain({
        .shell = shell,
        .source = *data_directory,
        .landscape_path = file_names.scene_terrain,
        .sprite_archive_path = terrain.resource_path,
        .options = match_options,
        .fallback_seed = plan ? plan->match_seed : 0,
        .document = editor_terrain && terrain.setup_terrain ? &*terrain.setup_terrain : nullptr,
        .game_choices = game_choices,
    });
    if (!setup) return std::unexpected("Set up teams and schemes in local Setup first: " + setup.error());
    // The prepared match is not played. It proves that the Setup starts on this machine and
    // supplies the computer flags of the slots.
    auto world = setup->prepare_start(*data_directory);
    if (!world) return std::unexpected(std::move(world.error()));
    auto prepared = PreparedNetworkMatch::prepare(std::move(*world));
    if (!prepared) return std::unexpected(prepared.error().to_string());
    if (plan) {
        if (auto stored = store_match_seed(*this, *plan); !stored) return std::unexpected(std::move(stored.error()));
    }
    HostSetup out{std::move(*setup), network_lobby::slot_computer_flags(*prepared)};
    return out;
}

// Makes a prepared Setup into a hosted game, called with a registration when the relay is used.
// The transport, its lease and the lobby are locals until nothing can refuse any more, and
// returning earlier closes them again. Only then is the old session replaced. No value means the
// game is hosted.
std::optional<std::string> DesktopShell::start_hosting(
    HostParameters parameters, std::optional<network_transport::noray::NorayRegistration> registration) {
    MultiplayerState& mp = multiplayer;
    // Everything is built aside first: a failure leaves the state as it was.
    auto hosted = host_transport(parameters.port, std::move(registration));
    if (!hosted) return hosted.error().to_string();
    // Made before the lobby, which holds a reference to it. An early return destroys locals in
    // reverse order, so the lobby goes first.
    auto lease = std::make_unique<SharedTransport>(std::move(hosted->transport));
    const std::optional<std::string> name = network_lobby::clean_name(mp.settings.name);
    if (!name) return std::string(kChooseNameText);
    auto lobby = std::make_unique<LobbyHost>(*lease, *name, listed_nation(mp.settings.nation), false);
    const HostSetup& host = parameters.host;
    // The flags are cut to what a lobby holds, but the count beside them is the uncut number of
    // slots, so publish_setup can see when there are too many.
    if (auto published = lobby->publish_setup(host.setup, slot_flags(host.fixed_slots).view(), host.fixed_slots.size());
        !published)
        return published.error().to_string();
    if (data_directory) lobby->chat.set_filter(network_chat::load_filter(*data_directory));
    lobby->chat.filter_enabled = censor;
    if (parameters.password) {
        // Set while the lobby is still private to this function, so no moment exists in which the
        // game can be reached without its password.
        if (auto set = lobby->set_password(*parameters.password); !set) return set.error().to_string();
    }
    if (parameters.game_name) lobby->game_name = game_lobby::listed_game_name(*parameters.game_name, mp.settings.name);
    (void)lobby->take_events();

    // From here on the game is hosted. The Play setup's wins are the
    // hosted game's: the setup shows what the series plays to.
    frontend.setup.victories_required = lobby->settings.victories_required;
    mp.host_setup = host.setup;
    mp.host_fixed_slots = host.fixed_slots;
    const std::string port_text = std::to_string(parameters.port);
    // A public game hosted from a room is listed among the room's games
    // instead of with the lobby service.
    if (parameters.internet && (parameters.is_private || !mp.room)) {
        const std::string listing = hosted->join_address.value_or("enet://0.0.0.0:" + port_text);
        auto channels = multiplayer::spawn_advert(mp.servers.lobby, listing, parameters.is_private);
        mp.advert_updates.emplace(std::move(channels.updates));
        mp.join_code_channel.emplace(std::move(channels.join_code));
    }
    mp.private_game = parameters.is_private;
    mp.join_code.reset();
    const std::string local = local_address_text();
    mp.address_to_share = hosted->join_address.value_or(fmt::format("enet://{}:{}", local, port_text));
    // The old session goes before the old lease, because its lobby refers to that lease; the next
    // line destroys the lease by replacing it.
    mp.session.reset();
    mp.transport_lease = std::move(lease);
    mp.between_rounds.reset();
    mp.network_series = {};
    // Forgets the previous game's advert, so the call to listing_advert below compares against
    // nothing and the new game is announced.
    mp.listing_advert.reset();
    mp.session.emplace(GameLobby{std::move(lobby)});
    // Records the inputs the published Setup was made from. has_unapplied_changes compares later
    // edits with this, so it must be taken when the Setup is published.
    mp.terrain_offer = terrain_offer();
    listing_advert();
    mp.status = hosted->join_address
                    ? "Hosting with the door closed. Click Open Door to let others join with " + *hosted->join_address
                    : fmt::format(
                          "Hosting on port {} with the door closed. Click Open Door to let others join with "
                          "enet://{}:{}",
                          port_text, local, port_text);
    // A beacon that cannot be opened does not end the hosting, as players can still join by
    // address. The reason is added to the status, so this has to come after the status is written.
    if (!parameters.internet) {
        mp.lan.advertised_port = parameters.port;
        auto beacon = network_lan::LanBeacon::bind(mp.lan.beacon_bind);
        if (beacon) {
            mp.lan.beacon.emplace(std::move(*beacon));
        } else {
            mp.lan.beacon.reset();
            mp.status += " Not listed on the local network: " + beacon.error();
        }
    }
    // A private game opens its door at once. set_door writes a status of its own, which is why the
    // private text is set after it.
    if (parameters.is_private) {
        if (auto refused = set_door(true)) return refused;
        mp.status = std::string(kPrivateCreatedText);
    }
    return std::nullopt;
}

// Connects and builds the guest's lobby aside, then replaces the session. A failed connection or
// an unusable name returns a text and leaves the current session running. No value means the
// connection stands, not that the host has let the player in.
std::optional<std::string> DesktopShell::connect_to_game(std::string_view address) {
    MultiplayerState& mp = multiplayer;
    auto connected = connect_transport(hosting_trim(address));
    if (!connected) return connected.error().to_string();
    auto lease = std::make_unique<SharedTransport>(std::move(*connected));
    const std::optional<std::string> name = network_lobby::clean_name(mp.settings.name);
    if (!name) return std::string(kChooseNameText);
    auto guest = std::make_unique<LobbyGuest>(*lease, *name, listed_nation(mp.settings.nation));
    if (data_directory) guest->chat.set_filter(network_chat::load_filter(*data_directory));
    guest->chat.filter_enabled = censor;
    // Session first, then lease, for the same reason as in start_hosting.
    mp.session.reset();
    mp.transport_lease = std::move(lease);
    // A passed result from an earlier host would otherwise make the new host's Setup count as
    // usable.
    mp.setup_check.result.reset();
    mp.room_password_entry.clear();
    mp.team_offer = {};
    mp.between_rounds.reset();
    mp.network_series = {};
    mp.session.emplace(GameLobby{std::move(guest)});
    // game_view counts the seconds of connecting from this time.
    mp.connecting_since = now ? now() : ShellClock::now();
    mp.join_address = std::string(hosting_trim(address));
    mp.original_lobby = {};
    mp.status = multiplayer::connecting_text(0);
    return std::nullopt;
}

// Takes the lobby into a starting match, on the host when the player starts it and on a guest once
// the host's offer is in. Both prepare the match from the shared Setup and build a runtime; the
// host also makes the match offer and joins it first. The session changes only at the end. A
// returned text means the lobby goes on.
std::optional<std::string> DesktopShell::start_network_match() {
    MultiplayerState& mp = multiplayer;
    if (!data_directory) return std::string(kStartNeedsDataText);
    if (!mp.transport_lease) return std::string(kNotConnectedText);
    // Applies to the host only, as has_unapplied_changes is false for a guest.
    if (has_unapplied_changes()) return std::string(kUnappliedText);
    if (!mp.session || !std::holds_alternative<GameLobby>(*mp.session)) return std::string(kOpenLobbyText);
    // A reference into the session's own storage, which ends when the session is replaced at the
    // bottom; the lobby is moved out before that.
    GameLobby& lobby = std::get<GameLobby>(*mp.session);
    LobbyHost* host = lobby.host();
    LobbyGuest* guest = lobby.guest();
    if (guest && (!guest->start_offer || !guest->received_setup)) return std::string(kHostNotStartedText);

    // What a failed start puts back.
    const std::optional<network_lobby::StandingStartOffer> offer_before = host ? host->start_offer : std::nullopt;
    const bool started_before = host && host->match_started;
    const std::size_t events_before = host ? host->events.size() : 0;
    // Undoes the host's marks of a start: the standing offer, the started flag and any events
    // added since. Without it a failed start would leave the lobby looking started. A guest has
    // marked nothing, so for it this does nothing.
    const auto restore = [&] {
        if (!host) return;
        host->start_offer = offer_before;
        host->match_started = started_before;
        if (host->events.size() > events_before)
            host->events.erase(host->events.begin() + static_cast<std::ptrdiff_t>(events_before), host->events.end());
    };

    net::SessionId identity{};
    network_lobby::MemberSplit split;
    if (host) {
        if (auto blocker = network_lobby::lobby_start_blocker(*host)) return blocker;
        // New for each attempt, so messages of a failed start cannot be taken for the next one.
        identity = new_session_identity();
        std::vector<net::PeerId> peers;
        for (const net::Member& m : host->members) peers.push_back(m.peer);
        split = network_lobby::split_members(peers, host->slots);
        const net::LobbyMessage offer{net::LobbyMessage::StartOffer{identity, host->revision}};
        // Sent before the lobby is marked, so a failed send can return without restoring anything.
        if (auto sent = network_lobby::send(*mp.transport_lease, Recipient::all(), offer); !sent)
            return sent.error().to_string();
        host->start_offer = network_lobby::StandingStartOffer{identity, host->revision};
        host->match_started = true;
        host->events.push_back(network_lobby::LobbyEvent{network_lobby::LobbyEvent::StartOffered{}});
    }

    // Both sides start from the shared Setup, not from the local one, which the player may have
    // changed since.
    const network_lobby::NetworkSetup& setup = host ? host->stored_setup->setup : *guest->received_setup;
    auto world = setup.prepare_start(*data_directory);
    if (!world) {
        restore();
        return std::move(world.error());
    }
    auto prepared = PreparedNetworkMatch::prepare(std::move(*world));
    if (!prepared) {
        restore();
        return prepared.error().to_string();
    }
    // The session's members are the match's players; watchers are not waited for.
    const std::vector<net::Member>& all = host ? host->members : guest->last_state->members;
    // The guest divides players and watchers by the same function as the host, from the members
    // and slots of the host's last state.
    if (guest) {
        std::vector<net::PeerId> peers;
        for (const net::Member& m : all) peers.push_back(m.peer);
        split = network_lobby::split_members(peers, guest->last_state->slots);
    }
    std::vector<net::Member> members;
    // Keeps the order of the member list and drops the watchers.
    for (const net::Member& m : all)
        if (std::ranges::find(split.players, m.peer) != split.players.end()) members.push_back(m);
    auto built =
        network_match::NetworkHotseatRuntime::build(mp.transport_lease->session(), members, std::move(*prepared));
    if (!built) {
        restore();
        return built.error().error.to_string();
    }
    auto rt = std::make_unique<network_match::NetworkHotseatRuntime>(std::move(*built));
    // A failed start must not say farewell to the lobby's members.
    const auto abandon = [&](std::string text) {
        // Once the runtime exists, failures must leave through abandon; restore alone would let
        // the runtime take its leave when it is destroyed.
        rt->farewell_sent = true;
        restore();
        return std::optional<std::string>(std::move(text));
    };
    const net::LobbySettings& settings = host ? host->settings : guest->last_state->settings;
    rt->victories_required = settings.victories_required;
    // Can prepare the match from its beginning again at any later time. It shares ownership of the
    // game data, so it does not depend on the shell keeping it.
    rt->recovery_base = [base = network_session::RecoveryBase(
                             setup, std::shared_ptr<const assets::AssetSource>(
                                        data_directory))]() -> std::expected<PreparedNetworkMatch, NetworkMatchError> {
        auto fresh = base();
        if (!fresh) return std::unexpected(NetworkMatchError::text(std::move(fresh.error())));
        return std::move(*fresh);
    };
    rt->recorder = std::make_shared<const KeptSetup>(setup);
    if (host) {
        // A runtime just built is in the prepared phase; std::get throws if it is not.
        auto& phase = std::get<network_match::PreparedPhase>(rt->phase);
        const network_lobby::LobbyStart start{.members = split.players,
                                              .slots = host->slots,
                                              .session = identity,
                                              .revision = host->revision,
                                              .victories_required = settings.victories_required};
        // Made from the host's prepared match, so the players receive the values this machine
        // starts with.
        auto config = start.offer(phase.prepared, kNetworkInputDelay);
        if (!config) return abandon(config.error().to_string());
        for (net::PeerId peer : split.players) {
            // The host does not send to itself; it joins with the same configuration below.
            // Watchers are not in split.players and get nothing here.
            if (peer == net::kHostPeer) continue;
            if (auto sent = network_transport::send_message(rt->transport, Recipient::to(peer), net::Message{*config});
                !sent)
                return abandon(sent.error().to_string());
        }
        auto joined = PreparedNetworkMatch::join(std::move(phase.prepared), *config, net::kHostPeer);
        if (!joined) return abandon(joined.error().to_string());
        auto ready = joined->ready();
        if (!ready) return abandon(ready.error().to_string());
        // The host passes the same ready check as the others, as its own first peer.
        if (auto accepted = joined->coordinator().accept_ready(net::kHostPeer, *ready); !accepted)
            return abandon(NetworkMatchError::of(accepted.error()).to_string());
        rt->offer = *config;
        // The prepared match was moved into the join above, so it is marked as used.
        rt->prepared_used = true;
        rt->ready_peers = {net::kHostPeer};
        // This destroys the prepared phase that the reference above points into, so it must be the
        // last step here. A guest skips the whole block and stays in the phase its runtime was
        // built with.
        rt->phase = network_match::ReadyPhase{std::move(*joined)};
    }

    // Reads whether a series was running before the host's flag is set below. The first round
    // passes false and a following one true.
    mp.network_series.begin_round(settings.victories_required,
                                  host ? host->series_in_progress : guest->last_state->series_in_progress);
    if (host) host->series_in_progress = true;
    rt->chat.set_filter(network_chat::load_filter(*data_directory));
    rt->chat.filter_enabled = censor;
    rt->admit_newcomers = true;
    // Must be moved out first: replacing the session destroys the old value before the new one is
    // built.
    GameLobby kept = std::move(lobby);
    mp.session.emplace(StartingSession{std::move(kept), std::move(rt)});
    mp.status = std::string(kStartingText);
    mp.last_sent_peers.reset();
    return std::nullopt;
}

// Takes down the session and clears what belonged to it, and also works when there is none. The
// match ends first, then the lobby is left, and the lease goes after the session that uses it.
void DesktopShell::leave_network_session() {
    MultiplayerState& mp = multiplayer;
    mp.between_rounds.reset();
    mp.network_series = {};
    mp.chat = {};
    mp.retry.reset();
    mp.connecting_since.reset();
    mp.waiting_players.clear();
    mp.original_lobby = {};
    mp.join_address.clear();
    if (mp.session) {
        // Moved into a local so that the shell has no session while the steps below run; whatever
        // looks at it meanwhile finds none.
        NetworkSession session = std::move(*mp.session);
        mp.session.reset();
        if (auto* starting = std::get_if<StartingSession>(&session)) {
            if (starting->session) starting->session->leave();
        } else if (auto* running = std::get_if<RunningMatch>(&session)) {
            // Preparation still under way is cancelled before the match is removed. The shell
            // saved for the match comes back last, so that removing the match cannot change it.
            services->cancel_match_preparation(*this);
            remove_running_match();
            if (running->saved_shell) shell = std::move(*running->saved_shell);
        }
        // Sent while the lease is still there, after a starting session has left by its own means.
        if (mp.transport_lease) network_transport::leave_lobby(*mp.transport_lease);
        // The lobby goes before the lease it holds.
    }
    mp.transport_lease.reset();
    mp.advert_updates.reset();
    // Dropped even without a session: leaving while the relay is still being asked also gives up
    // the waiting registration and its prepared Setup.
    mp.relay_registration.reset();
    mp.address_to_share.reset();
    mp.join_code.reset();
    mp.join_code_channel.reset();
    mp.private_game = false;
    mp.lan.beacon.reset();
    mp.lan.advertised_port = 0;
    mp.listing_advert.reset();
    mp.setup_check.result.reset();
    mp.terrain_offer.reset();
    mp.room_password_entry.clear();
    mp.team_offer = {};
    mp.host_setup.reset();
    mp.host_fixed_slots.clear();
}

// Returns the reason for a refusal, or no value once the door has been set.
std::optional<std::string> DesktopShell::set_door(bool open) {
    MultiplayerState& mp = multiplayer;
    LobbyHost* host = hosted_lobby(mp.session);
    // The host is used without a test below, so the refusal when there is no host has to come from
    // this call.
    if (auto refused = game_lobby::set_lobby_door(host, session_phase(mp.session), open)) return refused;
    // Tells the lobby's event readers that its state has changed, and the listing is then brought
    // up to date as well.
    host->events.push_back(network_lobby::LobbyEvent{network_lobby::LobbyEvent::StateChanged{}});
    mp.status = std::string(open ? game_lobby::kDoorOpenText : game_lobby::kDoorClosedText);
    listing_advert();
    return std::nullopt;
}

// Sends the hosted game's listing again when it differs from the last one, so it can be called
// after any change. Guests and players without a session return at once.
void DesktopShell::listing_advert() {
    MultiplayerState& mp = multiplayer;
    const LobbyHost* host = hosted_lobby(mp.session);
    if (!host) return;
    const bool started = session_phase(mp.session) != game_lobby::SessionPhase::Lobby;
    // Any phase other than Lobby counts as started, the preparation of a match included.
    auto changed = game_lobby::changed_advert(mp.listing_advert,
                                              game_lobby::game_advert(*host, mp.settings.name, mp.team_count, started));
    // A game without an advert worker, such as one on the local network, has nowhere to send this.
    if (changed && mp.advert_updates) mp.advert_updates->send(advert_update(*changed));
}

// A snapshot of every local input that goes into the shared Setup. has_unapplied_changes finds a
// stale Setup by comparing two of these, so an input added to prepare_host_setup must be added
// here too, or its changes go unnoticed.
game_lobby::TerrainOffer DesktopShell::terrain_offer() const {
    game_lobby::TerrainOffer offer;
    const app::SetupDraft& draft = shell.state.draft;
    offer.setup_values = {draft.options, draft.weapons, draft.terrain};
    for (const app::TeamSlot& slot : draft.teams) offer.entries.emplace_back(slot.tag, slot.team.value);
    offer.seed = shell::parse_seed(shell.seed_text).requested();
    offer.texts = {file_names.scene_terrain, terrain.resource_path};
    // The same condition under which prepare_host_setup hands over the record.
    if (shell.game_imported && saved_game_setup) offer.game_record = *saved_game_setup;
    // The editor's one file is the user terrain that its Apply hands to
    // Setup, so an open document counts when Setup plays that same file.
    if (terrain.editor.current)
        offer.document = game_lobby::offer_document_identity(
            terrain.editor.current->identity(), std::filesystem::path(std::string(network_lobby::kEditorTerrainPath)),
            user_terrain_path(file_names.scene_terrain));
    const auto& options = match_options;
    // Places 0 to 5 hold the counts per team and 6 to 8 the single choices. Changing the second
    // team's count from 1 to 2 alters place 1 only, which is enough to make the offers differ.
    for (std::size_t i = 0; i < 6; ++i) offer.terrain_choices[i] = options.revivo_per_team[i];
    offer.terrain_choices[6] = options.first_team;
    offer.terrain_choices[7] = options.gravity_percent;
    offer.terrain_choices[8] = options.fuse_seconds;
    return offer;
}

// Tells whether the host has edited room settings or Setup inputs since they were last shared.
// False for guests, without a session and once a start is under way, since only a host in its
// lobby can apply them.
bool DesktopShell::has_unapplied_changes() const {
    const MultiplayerState& mp = multiplayer;
    if (!mp.session || !std::holds_alternative<GameLobby>(*mp.session)) return false;
    const LobbyHost* host = std::get<GameLobby>(*mp.session).host();
    if (!host) return false;
    const game_lobby::RoomSettings current = game_lobby::current_room_settings(*host, mp.team_count);
    // Compares two pairs: the drafted room settings with the lobby's current ones, and the kept
    // snapshot with one taken now.
    return game_lobby::unapplied_changes(game_lobby::SessionPhase::Lobby, true, mp.room_settings_draft, current,
                                         mp.terrain_offer, terrain_offer());
}

}  // namespace kx::client::desktop
