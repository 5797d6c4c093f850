// The cue binding of a running match over its audio roster: the speech bank
// of every kelbo, from the team that fields it. A local match is bound when
// its runtime is built; a network match binds its banks afterwards, once the
// network shell holds the data folder.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::hotseat_match::preparation {
struct AudioRoster;
}

namespace kx::client::hotseat_match::runtime {

class CueBinding;
class NormalHotseatRuntime;

// The identity of an open game-data folder, for telling records read from
// it from those of another folder: 0 for none. It names the open folder
// object only, so it is never hashed, ordered or saved.
std::uint64_t folder_identity(const assets::NativeDirectory* folder);

// The cue binding that names the roster's actors.
std::shared_ptr<const CueBinding> roster_cue_binding(preparation::AudioRoster roster);

namespace network {

// Binds every kelbo of the match to its team's speech bank and empties both
// commit rings. On failure the runtime keeps its binding and its rings.
[[nodiscard]] std::expected<void, std::string> bind_actor_audio(
    NormalHotseatRuntime& runtime, std::shared_ptr<const assets::NativeDirectory> directory);

}  // namespace network
}  // namespace kx::client::hotseat_match::runtime
