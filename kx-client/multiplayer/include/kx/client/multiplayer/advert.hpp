// The game advert worker: a hosted game or room is listed at the lobby
// service once its door opens, follows its players and door, and is
// deleted when the host leaves. The worker owns its connection and runs on
// a thread of its own; the shell only sends it updates and receives, once,
// the listing's id, which is the game's join code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kx/base/bounded_channel.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/client/network_discovery/listing.hpp"

namespace kx::client::multiplayer {

// Updates waiting beyond this drop the oldest: each carries the whole advert.
inline constexpr std::size_t kAdvertUpdateCapacity = 16;

struct AdvertUpdate {
    network_discovery::ListingAdvert advert;
    bool open = false;  // the game lets players in
    friend bool operator==(const AdvertUpdate&, const AdvertUpdate&) = default;
};

struct AdvertInputs {
    std::string endpoint;         // the lobby service, "HOST:PORT"
    std::string listing_address;  // the join address; "0.0.0.0" stands for this machine
    bool is_private = false;      // hidden, reached only by its join code
};

struct AdvertChannels {
    base::BoundedSender<AdvertUpdate> updates;
    base::OneShotReceiver<std::string> join_code;
};

// Starts the worker on a detached thread and returns at once. Dropping the
// update channel withdraws the listing; a join code that never arrives is
// the only sign of a failure.
AdvertChannels spawn_advert(std::string endpoint, std::string listing_address, bool is_private);

// The worker's body, on the calling thread, until the update channel
// closes or the lobby service fails.
void run_advert(AdvertInputs inputs, base::BoundedReceiver<AdvertUpdate> updates,
                base::OneShotSender<std::string> join_code);

// The address with every "0.0.0.0" replaced by this machine's address as the
// service saw it, which must be an IPv4 or IPv6 literal (an IPv6 one goes in
// brackets); nothing for any other reply.
std::optional<std::string> published_address(std::string_view listing_address, std::string_view whereami_reply);

}  // namespace kx::client::multiplayer
