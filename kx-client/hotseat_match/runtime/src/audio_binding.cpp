// The roster's cue binding and the network match's speech-bank binding.
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"
#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

// Holds one roster by value and never alters it after construction. A new session is a new object,
// so a holder of the old one keeps reading a consistent session and roster.
class RosterCueBinding final : public CueBinding {
public:
    explicit RosterCueBinding(preparation::AudioRoster roster) : roster_(std::move(roster)) {}

    // The copied roster still points at the same binding, so the binding is cloned before its
    // session is written; writing through the shared one would change the session under this
    // object too. A roster with no binding stays without one, and its session() remains 0 whatever
    // value is passed.
    std::shared_ptr<const CueBinding> activated(std::uint64_t value) const override {
        preparation::AudioRoster next = roster_;
        if (next.binding) {
            auto binding = std::make_shared<preparation::Binding>(*next.binding);
            binding->session = value;
            next.binding = std::move(binding);
        }
        return std::make_shared<RosterCueBinding>(std::move(next));
    }

    // Teams and kelbos match as a pair. With no binding nothing is bound, so the answer is false.
    bool binds(std::uint32_t team, std::uint32_t kelbo) const override {
        if (!roster_.binding) return false;
        const auto& list = roster_.binding->roster;
        return std::any_of(list.begin(), list.end(),
                           [&](const preparation::ActorBankBinding& b) { return b.team == team && b.kelbo == kelbo; });
    }

    std::uint64_t session() const override { return roster_.binding ? roster_.binding->session : 0; }
    std::uint64_t data_source() const override {
        return roster_.binding ? folder_identity(roster_.binding->source.get()) : 0;
    }
    // Reads the core's committed cues, so commit_sound calls it before clearing them.
    std::shared_ptr<const preparation::ProjectedCues> project_cues(const engine::MatchCore& core,
                                                                   std::uint64_t tick) const override {
        return std::make_shared<const preparation::ProjectedCues>(
            preparation::project_committed_cues(roster_, *core.actors, tick, core.committed_cues));
    }
    // The same projection written into the caller's storage, which lets the runtime reuse its kept
    // cues. Returning true tells it that out is filled; on false it would fall back to
    // project_cues.
    bool project_cues_into(preparation::ProjectedCues& out, const engine::MatchCore& core,
                           std::uint64_t tick) const override {
        preparation::project_committed_cues_into(out, roster_, *core.actors, tick, core.committed_cues);
        return true;
    }

private:
    preparation::AudioRoster roster_;
};

}  // namespace

// The identity is the object's address, not its contents: two directories over the same folder
// differ, and a value means nothing once its directory is gone.
std::uint64_t folder_identity(const assets::NativeDirectory* folder) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(folder));
}

std::shared_ptr<const CueBinding> roster_cue_binding(preparation::AudioRoster roster) {
    return std::make_shared<RosterCueBinding>(std::move(roster));
}

namespace network {

// Every failure returns before bind_cues, so an error leaves the runtime's current cue binding in
// place.
std::expected<void, std::string> bind_actor_audio(NormalHotseatRuntime& runtime,
                                                  std::shared_ptr<const assets::NativeDirectory> directory) {
    const engine::MatchCore& core = runtime.core();
    std::vector<preparation::ActorBankBinding> bindings;
    for (const engine::TeamRecord& team : core.teams) {
        const std::uint8_t number = team.team_number;
        // Team numbers start at 1 and the counts are indexed from 0, so a 0 here would index far
        // out of range below.
        KX_CHECK(number >= 1 && number <= core.team_kelbo_counts.size(), "an engine team has a number of 1 to 6");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(team.speech_bank.data());
        // Kelbos count from 1 as well: team 2 with 4 kelbos yields (2,1) to (2,4), all from the
        // team's one speech bank name.
        for (std::uint32_t k = 1; k <= core.team_kelbo_counts[number - 1]; ++k) {
            auto binding = preparation::bank_binding_from_name(number, k, std::span(bytes, team.speech_bank.size()));
            if (!binding) return std::unexpected(std::move(binding.error()));
            bindings.push_back(std::move(*binding));
        }
    }
    auto roster = preparation::project_audio_roster(*core.actors, std::move(directory), std::move(bindings));
    if (!roster) return std::unexpected(std::move(roster.error()));
    runtime.bind_cues(roster_cue_binding(std::move(*roster)));
    return {};
}

}  // namespace network
}  // namespace kx::client::hotseat_match::runtime
