// The advert worker's steps.
#include "kx/client/multiplayer/advert.hpp"

#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "kx/base/named_thread.hpp"
#include "kx/client/network_discovery/nohub_client.hpp"

namespace kx::client::multiplayer {

using network_discovery::NohubClient;

std::optional<std::string> published_address(std::string_view listing_address, std::string_view whereami_reply) {
    // inet_pton needs a terminated string, which a string_view does not promise. It takes the
    // literal alone, so a reply with a stray space or line end gives nothing.
    const std::string reply(whereami_reply);
    in_addr v4{};
    in6_addr v6{};
    std::string replacement;
    if (::inet_pton(AF_INET, reply.c_str(), &v4) == 1) {
        replacement = reply;
    } else if (::inet_pton(AF_INET6, reply.c_str(), &v6) == 1) {
        replacement = "[" + reply + "]";
    } else {
        return std::nullopt;
    }
    constexpr std::string_view kAny = "0.0.0.0";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = listing_address.find(kAny); at != std::string_view::npos;
         at = listing_address.find(kAny, from)) {
        out.append(listing_address.substr(from, at - from));
        out += replacement;
        from = at + kAny.size();
    }
    out.append(listing_address.substr(from));
    return out;
}

void run_advert(AdvertInputs inputs, base::BoundedReceiver<AdvertUpdate> updates,
                base::OneShotSender<std::string> join_code) {
    // Nothing is listed before the door first opens.
    std::optional<AdvertUpdate> first;
    // Updates with the door closed are consumed and dropped; the first open one supplies the
    // advert for the new listing. If the channel closes first, there is nothing to delete.
    while (!first) {
        auto update = updates.receive();
        if (!update) return;
        if (update->open) first = std::move(update);
    }
    // From here to the send below, each early return destroys `join_code` unsent, which is how the
    // shell learns of the failure.
    auto client = NohubClient::connect(inputs.endpoint);
    if (!client) return;
    std::string address = inputs.listing_address;
    if (address.find("0.0.0.0") != std::string::npos) {
        auto where = client->whereami();
        if (!where) return;
        auto published = published_address(address, *where);
        if (!published) return;
        address = std::move(*published);
    }
    auto listing = client->create(address, first->advert);
    if (!listing) return;
    if (inputs.is_private && !client->hide(listing->id)) {
        // A private game is never left publicly listed.
        (void)client->delete_lobby(listing->id);
        return;
    }
    // Sent only once a private listing is hidden. A later failure ends the worker without a
    // further sign on this channel.
    join_code.send(listing->id);

    // The listing was created from an open update, so it starts unlocked.
    bool locked = false;
    for (;;) {
        auto update = updates.receive();
        if (!update) {
            (void)client->delete_lobby(listing->id);
            return;
        }
        if (!client->update(listing->id, update->advert)) return;
        // Equal values mean the lock disagrees with the door: with `locked` false and `open` false
        // the listing must be locked. When they differ, the lock request is skipped.
        if (locked == update->open) {
            if (!client->lock(listing->id, !update->open)) return;
            locked = !update->open;
        }
    }
}

AdvertChannels spawn_advert(std::string endpoint, std::string listing_address, bool is_private) {
    auto [updates_tx, updates_rx] = base::bounded_channel<AdvertUpdate>(kAdvertUpdateCapacity);
    auto [code_tx, code_rx] = base::one_shot<std::string>();
    // The thread's body must be copyable; the channel ends travel behind one pointer.
    struct Ends {
        base::BoundedReceiver<AdvertUpdate> updates;
        base::OneShotSender<std::string> join_code;
    };
    auto ends = std::make_shared<Ends>(Ends{std::move(updates_rx), std::move(code_tx)});
    AdvertInputs inputs{std::move(endpoint), std::move(listing_address), is_private};
    // A thread that cannot start drops both ends: the join code never arrives.
    (void)base::spawn_detached("kx-lobby-advert", base::kDefaultStackBytes,
                               [ends = std::move(ends), inputs = std::move(inputs)]() mutable {
                                   // Moving out of the captures is why the lambda is mutable, and
                                   // it lets the body run only once.
                                   run_advert(std::move(inputs), std::move(ends->updates), std::move(ends->join_code));
                               });
    return {std::move(updates_tx), std::move(code_rx)};
}

}  // namespace kx::client::multiplayer
