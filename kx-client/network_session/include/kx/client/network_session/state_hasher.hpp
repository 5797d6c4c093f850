// The canonical state digests of agreed ticks, taken on worker threads so
// that a frame running its banked ticks only copies the state: the workers
// write each tick's canonical bytes from the copy and hash them. A digest
// depends on nothing but the state copied: which worker took it, and when,
// never shows. The caller takes each digest by its tick, and waits for it
// when it is not done yet.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/runtime/state_copy.hpp"

namespace kx::client::hotseat_match::runtime {
class NormalHotseatRuntime;
}

namespace kx::client::network_session {

using hotseat_match::runtime::ActorCopies;
using hotseat_match::runtime::ControlsCopies;
using hotseat_match::runtime::copy_state;
using hotseat_match::runtime::SpareCopy;
using hotseat_match::runtime::StateCopy;
using hotseat_match::runtime::TerrainCopies;

class StateHasher {
public:
    // While ticks keep coming, one waiting worker looks for work every
    // `period` on its own, so that a frame's release wakes nobody: a
    // wake-up of a thread asleep on another processor costs the releasing
    // thread several microseconds, a timed wait ending costs it nothing.
    // The released ticks wait at most this long, a quarter of a frame at 60
    // frames a second; the watcher's own wake-ups cost about half a percent
    // of a processor. After `quiet_watches` watches in a row that found
    // nothing (a tenth of a second without ticks) the watcher sleeps until
    // it is woken; with none, no worker ever watches.
    struct Watch {
        std::chrono::milliseconds period{4};
        std::size_t quiet_watches = 25;
    };

    // `workers` threads, started with the first submission; with none (or
    // when no thread starts) each submission is hashed where it is made.
    // They watch as `Watch` says by default.
    explicit StateHasher(std::size_t workers);
    StateHasher(std::size_t workers, Watch watch);
    ~StateHasher();
    StateHasher(const StateHasher&) = delete;
    StateHasher& operator=(const StateHasher&) = delete;

    // The workers a network match uses: one fewer than the processors the
    // calling thread may run on, at most three, and none on a single one.
    static std::size_t default_workers();

    // Hands over the state of `tick`; a tick is submitted once and taken
    // before it is submitted again. The workers leave it until `release`
    // (or until a report interval of ticks is held), so that they do not
    // stream memory beside the ticks a frame still runs.
    // `beside`, bytes of the tick's own, are hashed with it (`take`).
    void submit(std::uint64_t tick, StateCopy state, std::vector<std::uint8_t> beside = {});
    // Lets the workers digest every tick submitted so far: a frame calls it
    // once its ticks are done.
    void release();
    // The digest of the state submitted for `tick` (or the projection's
    // error), waiting for it if need be; it is then forgotten. With
    // `beside`, the digest of the bytes submitted beside the state is
    // written there; with `joined`, the digest of that digest followed by
    // the state's (of a digest taken, so only when one is given).
    [[nodiscard]] std::expected<base::Sha256Digest, std::string> take(std::uint64_t tick,
                                                                      base::Sha256Digest* beside = nullptr,
                                                                      base::Sha256Digest* joined = nullptr);
    // A copy a hashed tick no longer needs, for the next tick's state (its
    // storage is reused), or none.
    SpareCopy spare();

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace kx::client::network_session
