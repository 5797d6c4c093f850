// This computer's address on the local network, as the multiplayer pages of
// both looks show it.
#pragma once

#include <string>
#include <string_view>

namespace kx::client::network_lan {

// What `local_network_address` gives when no address is found.
inline constexpr std::string_view kUnavailableAddress = "Unavailable";

// The IPv4 address the system would send from towards the outside, found by
// connecting a UDP socket without sending anything; "Unavailable" when none.
std::string local_network_address();

}  // namespace kx::client::network_lan
