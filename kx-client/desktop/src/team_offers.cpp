// A joiner's own teams in a network game: offering pool teams to the host,
// watching instead, the spectator's notice and the Setup's teams it holds.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kx/base/sha256.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/session/lobby_start.hpp"
#include "kx/client/network_session/identity.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {

namespace {

using Record = std::vector<std::uint8_t>;
using Msg = net::LobbyMessage;

// A whole record whose name, 1 to 65 bytes, ends with a NUL inside its field.
std::optional<std::string_view> offered_record_fault(const Record& r) {
    // The size is checked first because the name test reads bytes 2 to 67.
    if (r.size() != network_lobby::kTeamRecordBytes) return network_lobby::kWrongRecordSizeText;
    // A zero at byte 2 is an empty name. Reaching byte 68 without a zero means that all 66 bytes
    // of the field are filled and the name has no end.
    if (r[2] == 0 || std::find(r.begin() + 2, r.begin() + 68, std::uint8_t{0}) == r.begin() + 68)
        return network_lobby::kUnnamedTeamText;
    return std::nullopt;
}

// Callers dereference both last_state and local_peer after this test, so both must be present.
bool state_known(const network_lobby::LobbyGuest& guest) { return guest.last_state && guest.local_peer(); }

// A record's team name: its name field up to the first NUL.
std::string record_name(const Record& r) {
    // The search stops at byte 68, so a name without a NUL comes back as the full 66 bytes. The
    // record must be at least 68 bytes long.
    const auto from = r.begin() + 2;
    return std::string(from, std::find(from, r.begin() + 68, std::uint8_t{0}));
}

// The first offered team whose name is already in the game: among the
// received Setup's teams, less those this joiner entered by its accepted
// offers, or among the other offered teams. The host's start refuses two
// teams of one name, so such an offer would never play.
std::optional<std::string> taken_team_name(const network_lobby::LobbyGuest& guest, const std::vector<Record>& offered,
                                           const std::vector<Record>& entered) {
    std::vector<std::string> names;
    if (guest.received_setup)
        if (auto in_game = guest.received_setup->slot_team_records()) {
            // Each entered record removes one equal record, so offering an accepted team again
            // does not clash with itself. A second identical team in the Setup stays and still
            // counts as taken.
            for (const Record& e : entered)
                if (auto found = std::ranges::find(*in_game, e); found != in_game->end()) in_game->erase(found);
            for (const Record& r : *in_game) names.push_back(record_name(r));
        }
    // Each name joins the list after its own check, so offers are also compared with each other:
    // with Reds, Blues, Reds the third is reported.
    for (const Record& r : offered) {
        std::string name = record_name(r);
        if (std::ranges::find(names, name) != names.end()) return name;
        names.push_back(std::move(name));
    }
    return std::nullopt;
}

}  // namespace

// A filled setup pool wins, then a loaded library that has teams. Otherwise the setup's own pool
// is returned as it is, whether unset or empty.
std::optional<std::vector<std::uint8_t>> offerable_team_pool(const DesktopShell& shell) {
    if (const auto& pool = shell.shell.team_pool; pool && !pool->empty()) return *pool;
    // Restoring the setup makes the whole library its pool.
    if (!shell.team_panel.library_loaded) return shell.shell.team_pool;
    std::vector<std::uint8_t> library = shell.team_panel.editor.working().pool_bytes();
    if (library.empty()) return shell.shell.team_pool;
    return library;
}

// No value means that ownership cannot be told yet, while an empty list means that this player
// holds no team.
std::optional<std::vector<Record>> own_setup_teams(const network_lobby::LobbyGuest* guest) {
    if (!guest || !guest->received_setup || !state_known(*guest)) return std::nullopt;
    const auto& setup = *guest->received_setup;
    const auto& state = *guest->last_state;
    auto encoded = setup.encode();
    // The slots describe one particular Setup. If the digest of the received one differs from the
    // digest in the state, matching records to slots by position would credit teams to the wrong
    // players.
    if (!encoded || base::Sha256::digest(*encoded) != state.setup_digest) return std::nullopt;
    auto selected = setup.slot_team_records();
    // One index walks both lists below, so their lengths must agree.
    if (!selected || selected->size() != state.slots.size()) return std::nullopt;
    std::vector<Record> own;
    for (std::size_t i = 0; i < selected->size(); ++i) {
        const net::Slot& slot = state.slots[i];
        if (slot.form == net::Slot::Form::Held && slot.peer == *guest->local_peer())
            own.push_back(std::move((*selected)[i]));
    }
    return own;
}

// Returns nothing on success and the text to show otherwise. The offer state is replaced only
// after the message is sent, so a refused offer leaves the previous one standing. Empty indices
// send an empty offer, which is how watch_game withdraws.
std::optional<std::string> offer_lobby_teams(DesktopShell& shell, network_lobby::LobbyGuest* guest,
                                             std::span<const std::size_t> indices) {
    TeamOfferState& offer = shell.multiplayer.team_offer;
    const std::optional<std::vector<std::uint8_t>> pool = offerable_team_pool(shell);
    // Whole records only; leftover bytes at the end are not counted.
    const std::size_t pool_count = pool ? pool->size() / network_lobby::kTeamRecordBytes : 0;
    std::vector<Record> records;
    if (pool) {
        for (const std::size_t index : indices) {
            // With 3 records the valid indices are 0 to 2, so index 3 is refused. This comes
            // before the check for a guest.
            if (index >= pool_count) return formats::to_string(formats::TeamError::record_index(index, pool_count));
            const auto from = pool->begin() + static_cast<std::ptrdiff_t>(index * network_lobby::kTeamRecordBytes);
            records.emplace_back(from, from + static_cast<std::ptrdiff_t>(network_lobby::kTeamRecordBytes));
        }
    }
    // The Setup's teams this player holds, less those it holds by its accepted offers.
    std::vector<Record> own = own_setup_teams(guest).value_or(std::vector<Record>{});
    std::vector<Record> entered;
    for (const std::size_t index : offer.accepted) {
        // An accepted index may lie beyond a pool that has since shrunk; it is skipped rather than
        // read.
        if (!pool || index >= pool_count) continue;
        const auto from = pool->begin() + static_cast<std::ptrdiff_t>(index * network_lobby::kTeamRecordBytes);
        const Record& record =
            entered.emplace_back(from, from + static_cast<std::ptrdiff_t>(network_lobby::kTeamRecordBytes));
        // Removes a single copy, so an identical team held in another slot remains one of the
        // player's own.
        if (auto found = std::ranges::find(own, record); found != own.end()) own.erase(found);
    }
    if (!guest) return std::string(kJoinFirstText);
    for (const Record& r : records)
        if (auto fault = offered_record_fault(r)) return std::string(*fault);
    if (!guest->last_state) return std::string(kStillJoiningText);
    MultiplayerState& mp = shell.multiplayer;
    if (auto taken = taken_team_name(*guest, records, entered)) {
        // The text is kept as well as returned, so a later successful offer can recognise it in
        // the status line and clear it.
        mp.offer_refusal = fmt::format(fmt::runtime(kTeamNameTakenText), *taken);
        return mp.offer_refusal;
    }
    // The records are moved into the message here, so everything that reads them has to come
    // earlier.
    if (auto sent = network_lobby::send(guest->transport(), network_transport::Recipient::to(net::kHostPeer),
                                        Msg{Msg::TeamOffer{std::move(records)}});
        !sent)
        return sent.error().to_string();
    // With no pool nothing is offered, whatever the indices.
    const std::vector<std::size_t> offered =
        pool ? std::vector<std::size_t>(indices.begin(), indices.end()) : std::vector<std::size_t>{};
    // Acceptance survives only for teams offered again: accepted 0 and 2 with a new offer of 2 and
    // 3 leaves just 2.
    std::erase_if(offer.accepted, [&](std::size_t i) { return std::ranges::find(offered, i) == offered.end(); });
    offer.own_teams = std::move(own);
    offer.offered = offered;
    // The refusal of an earlier offer no longer holds.
    if (mp.offer_refusal && mp.status == *mp.offer_refusal) mp.status.clear();
    mp.offer_refusal.reset();
    return std::nullopt;
}

// Withdraws the offer first and then gives up each slot still held. The first failed send ends it
// with that error, and the status changes only when everything went through. If the lobby state is
// not known yet, no slot is released but the status still says watching.
std::optional<std::string> DesktopShell::watch_game(network_lobby::LobbyGuest* guest) {
    if (!multiplayer.team_offer.offered.empty())
        if (auto withdrawn = offer_lobby_teams(*this, guest, {})) return withdrawn;
    if (!guest) return std::string(kJoinFirstText);
    if (state_known(*guest)) {
        // A copy, so the loop works on one fixed list of slots.
        const auto slots = guest->last_state->slots;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].form != net::Slot::Form::Held || slots[i].peer != *guest->local_peer()) continue;
            if (auto sent = network_lobby::send(guest->transport(), network_transport::Recipient::to(net::kHostPeer),
                                                Msg{Msg::LeaveSlot{static_cast<std::uint8_t>(i)}});
                !sent)
                return sent.error().to_string();
        }
    }
    multiplayer.status = std::string(kWatchingStatusText);
    return std::nullopt;
}

std::optional<std::string> DesktopShell::spectator_notice(const network_lobby::LobbyGuest* guest) const {
    if (!guest || !state_known(*guest)) return std::nullopt;
    const auto& state = *guest->last_state;
    // No notice once the match has started, while teams are on offer, or before there are slots. A
    // player who holds a slot is no spectator either and is ruled out below.
    if (state.match_started || !multiplayer.team_offer.offered.empty() || state.slots.empty()) return std::nullopt;
    const auto held = [&](const net::Slot& s) {
        return s.form == net::Slot::Form::Held && s.peer == *guest->local_peer();
    };
    if (std::ranges::any_of(state.slots, held)) return std::nullopt;
    const bool open =
        std::ranges::any_of(state.slots, [](const net::Slot& s) { return s.form == net::Slot::Form::Open; });
    return std::string(open ? kOpenTeamNotice : kEveryTeamTakenNotice);
}

// Shows a refusal in the status and remembers its text. On success the status is cleared only if
// it still shows that refusal, so a newer message is not wiped.
void DesktopShell::enter_offered_teams() {
    MultiplayerState& mp = multiplayer;
    if (std::optional<std::string> refused = apply_entered_teams()) {
        mp.status = *refused;
        mp.offer_refusal = std::move(refused);
        return;
    }
    if (mp.offer_refusal && mp.status == *mp.offer_refusal) mp.status.clear();
    mp.offer_refusal.reset();
}

// No value means either that nothing had to be done or that the new setup was taken; only a
// refusal returns text.
std::optional<std::string> DesktopShell::apply_entered_teams() {
    MultiplayerState& mp = multiplayer;
    if (!mp.host_setup || !mp.session || !std::holds_alternative<GameLobby>(*mp.session)) return std::nullopt;
    network_lobby::LobbyHost* host = std::get<GameLobby>(*mp.session).host();
    if (!host) return std::nullopt;
    std::vector<network_lobby::TeamOffer> offers;
    // Walks the members rather than the offers, so an offer from a peer that is not a member is
    // left out, and the offers follow the member order.
    for (const net::Member& m : host->members) {
        const auto entry =
            std::ranges::find(host->offered_teams, m.peer, &std::pair<net::PeerId, std::vector<Record>>::first);
        if (entry != host->offered_teams.end()) offers.push_back({m.peer, entry->second});
    }
    // The merge starts from the host's own setup each time, not from the last merged one, so a
    // withdrawn offer drops out by itself.
    auto merged = mp.host_setup->with_entered_teams(offers, mp.team_count);
    if (!merged) return std::move(merged.error());
    // The peer matters only for entered reservations; for the other kinds an equal kind is enough.
    const auto same_reservation = [](const network_lobby::Reservation& a, const network_lobby::Reservation& b) {
        return a.kind == b.kind && (a.kind != network_lobby::Reservation::kEntered || a.peer == b.peer);
    };
    // With the same setup and the same reservations there is nothing to update, which spares the
    // costly preparation below.
    if (host->stored_setup && host->stored_setup->setup == merged->setup &&
        std::ranges::equal(host->reservations, merged->reservations, same_reservation))
        return std::nullopt;
    std::vector<bool> flags;
    const bool entered = std::ranges::any_of(merged->reservations, [](const network_lobby::Reservation& r) {
        return r.kind == network_lobby::Reservation::kEntered;
    });
    if (!entered) {
        // Without an entered team the host's own slot flags still apply and no match needs
        // preparing.
        flags = mp.host_fixed_slots;
    } else {
        // Prepared once as a joiner would, so the host hears at once whether
        // the offered teams work with its data.
        if (!data_directory) return std::string(kHostNeedsDataText);
        auto world = merged->setup.prepare_start(*data_directory);
        if (!world) return std::move(world.error());
        auto prepared = network_session::PreparedNetworkMatch::prepare(std::move(*world));
        if (!prepared) return prepared.error().to_string();
        // Only the computer flags are kept from the prepared match, which is then discarded.
        flags = network_lobby::slot_computer_flags(*prepared);
    }
    // There must be one flag for each reservation, as both are matched by slot position.
    if (merged->reservations.size() != flags.size()) return std::string(kEnteredTeamsMismatchText);
    std::array<bool, net::kMaxLobbySlots> fixed{};
    // The count is capped at the size of the fixed array, so the copy cannot run past its end.
    const std::size_t count = std::min(flags.size(), fixed.size());
    for (std::size_t i = 0; i < count; ++i) fixed[i] = flags[i];
    host->reservations = merged->reservations;
    if (auto set =
            host->set_setup(merged->setup, std::span<const bool>(fixed.data(), count), merged->reservations.size());
        !set)
        return set.error().to_string();
    return std::nullopt;
}

}  // namespace kx::client::desktop
