// The end-of-match barrier.
#include "kx/client/network_lobby/session/presentation.hpp"

#include <algorithm>

namespace kx::client::network_lobby::session {

// Runs the barrier as a small state machine that advances by one step per visit: waiting, then
// closing (delay first, fade after it), then done. A peer is settled once it is in the finished or
// the dropped list, and end notices only add to the finished list, so a change of state happens in
// a visit and never in the notice itself.
FinishPresentation FinishPresentation::start(net::PeerId local, const std::vector<net::PeerId>& participants) {
    FinishPresentation barrier;
    barrier.finished_peers.push_back(local);
    for (const net::PeerId peer : participants) {
        if (peer != local) barrier.waiting.push_back({peer, kFinishWait});
    }
    barrier.delay = kFinishDelay;
    return barrier;
}

std::vector<net::PeerId> FinishPresentation::visit() {
    std::vector<net::PeerId> collected;
    const auto settled = [&](net::PeerId peer) {
        return std::ranges::find(finished_peers, peer) != finished_peers.end() ||
               std::ranges::find(dropped, peer) != dropped.end();
    };
    if (state == kWaiting) {
        for (Waiting& w : waiting) {
            if (settled(w.peer)) continue;
            const std::uint16_t had = w.ticks_left;
            if (w.ticks_left > 0) --w.ticks_left;
            // The count before the decrement decides, so a peer starting at 1000 is given up on in
            // the 1000th visit, when it had 1 left.
            if (had <= 1) collected.push_back(w.peer);
        }
        for (const net::PeerId peer : collected) {
            if (std::ranges::find(dropped, peer) == dropped.end()) dropped.push_back(peer);
        }
        // Runs after the drops are recorded, so the visit that gives up on the last peer also
        // closes. The delay starts counting on the next visit.
        if (std::ranges::all_of(waiting, [&](const Waiting& w) { return settled(w.peer); })) state = kClosing;
    } else if (state == kClosing) {
        if (delay > 0) {
            --delay;
        } else if (fade > kFadeEnd) {
            // 50 steps reach 65500, still within the end value, so a 51st brings the fade to 66810
            // and the visit after it ends the barrier.
            state = kDone;
        } else {
            fade += kFadeStep;
        }
    }
    return collected;
}

bool FinishPresentation::finished(net::PeerId peer) {
    if (std::ranges::find(finished_peers, peer) != finished_peers.end()) return false;
    finished_peers.push_back(peer);
    return true;
}

}  // namespace kx::client::network_lobby::session
