// The tick's journalled cues as committed markers and sidecars.
#include "kx/client/hotseat_match/engine/core/committed_cues.hpp"

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"

namespace kx::client::hotseat_match::engine {

namespace {

// Turns the requests and timed sounds of a tick's journal into a flat list of markers, with larger
// data kept in sidecar lists. A marker that needs such data stores the index of its sidecar entry,
// so markers and sidecars have to be filled, moved and cleared together. commit_journal_cues fills
// one set from the journal; append_committed_cues joins two sets and shifts the indices to fit.
// flush_environment_cues uses that to move the separately gathered environment cues into the
// committed ones.
bool queued_actor_kind(std::uint32_t kind) {
    using namespace cue_kind;
    return kind == kActorCue || kind == kWaterEffect || kind == kActorEffect || kind == kActorBankCue ||
           kind == kToolSoundStart || kind == kToolSoundStop;
}

bool description_kind(std::uint32_t kind) { return kind == cue_kind::kDescriptionA || kind == cue_kind::kDescriptionB; }

// One journalled request: a cue marker when it is one of the kinds the audio
// side reads; its sidecar entry comes from `cues` or `effects`.
void commit_request(const JournalRequest& request, std::span<const CommonCue> cues,
                    std::span<const EntityEffect> effects, CommittedCues& out) {
    const std::uint32_t kind = request.payload[0];
    const auto& p = request.payload;
    // Description kinds pass with any owner, while the queued actor kinds need one of the 48 actor
    // slots. Their three payload words fit in the marker, so no sidecar entry is made.
    if (description_kind(kind) || (request.owner < 48 && queued_actor_kind(kind))) {
        out.markers.push_back({request.owner, kind, p[1], p[2], p[3]});
        return;
    }
    if (kind == cue_kind::kCommonCue && request.owner == kNoCueSource) {
        // A bad index or a full sidecar drops the request without an error. Returning before
        // either push means no marker is left pointing at a missing entry.
        if (p[1] >= cues.size() || out.common.size() >= kCueSidecarMax) return;
        // The size is read before the push below, so it equals the index the new entry will get.
        out.markers.push_back({kNoCueSource, kind, static_cast<std::uint32_t>(out.common.size()), 0, 0});
        out.common.push_back(common_cue_entry(cues[p[1]]));
        return;
    }
    if ((kind == cue_kind::kEntityVoice || kind == cue_kind::kEntityEffect) && request.owner >= 48 &&
        request.owner != kNoCueSource) {
        if (p[1] >= effects.size() || out.entity.size() >= kCueSidecarMax) return;
        const EntityEffect& effect = effects[p[1]];
        // The 64-bit word_a is split over the last two fields, low half first: 0x0000000200000001
        // gives 1, then 2. The sidecar entry keeps it whole.
        out.markers.push_back({request.owner, kind, static_cast<std::uint32_t>(out.entity.size()),
                               static_cast<std::uint32_t>(effect.word_a), static_cast<std::uint32_t>(effect.word_a >> 32)});
        // An unowned body keeps all ones as its owner word: no appearance.
        const std::uint64_t appearance = effect.word_b == ~0ULL ? 0 : effect.word_b;
        out.entity.push_back({effect.entity, effect.word_a, appearance, effect.payload});
    }
}

}  // namespace

void CommittedCues::clear() {
    markers.clear();
    raw_actor.clear();
    entity.clear();
    presence.clear();
    common.clear();
}

CommonCueEntry common_cue_entry(const CommonCue& cue) {
    CommonCueEntry entry;
    // Any negative target kind becomes tag 4. The id word is filled only for the actor and entity
    // tags.
    const auto tag = cue.target_kind < 0 ? 4u : static_cast<std::uint32_t>(cue.target_kind);
    entry.source.tag = tag;
    entry.source.team = cue.team;
    if (tag == CueSource::kActor || tag == CueSource::kEntity) entry.source.words[0] = cue.kelbo_or_entity;
    entry.words = {cue.sound[0], cue.sound[1], cue.sound[2], cue.sound[3], 0};
    entry.speech = cue.via_speech_bank ? 1 : 0;
    entry.direct = cue.via_actor_handle ? 1 : 0;
    return entry;
}

void commit_journal_cues(const RequestJournal& journal, std::span<const std::uint32_t, 48> team_of,
                         CommittedCues& out) {
    for (const JournalRequest& request : journal.requests)
        commit_request(request, journal.common_cues, journal.entity_effects, out);
    // The timed sounds carry their words in the fire effect itself: a raw
    // actor effect of the slot's kelbo.
    for (const FireEffect& effect : journal.fire_effects) {
        if (effect.request_kind != request_kind::kTimedSound || effect.slot >= 48) continue;
        // Stopping is enough here, because every later timed sound would need a place in the same
        // full list. Requests were handled in the loop above, so their markers come first.
        if (out.raw_actor.size() >= kCueSidecarMax) break;
        const CueRequestWords words{effect.words[0], effect.words[1], static_cast<std::uint32_t>(effect.value), 0x10000,
                                    0};
        // For this kind the sidecar index sits in the last marker field, not the first payload
        // field; append_committed_cues depends on that when it shifts indices.
        out.markers.push_back({effect.slot, cue_kind::kRawActorEffect, team_of[effect.slot], words[0],
                               static_cast<std::uint32_t>(out.raw_actor.size())});
        out.raw_actor.push_back({words});
    }
}

std::array<std::uint32_t, 48> actor_teams(const MatchCore& core) {
    using W = sim::KelboMovementWords;
    // Empty slots keep team 0. The table is indexed by slot, which is how commit_journal_cues
    // reads its team_of argument.
    std::array<std::uint32_t, 48> team_of{};
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (!core.actors->slots[s].empty()) team_of[s] = core.actors->slots[s].movement.words[W::kIdentity1];
    return team_of;
}

void flush_environment_cues(MatchCore& core) {
    // Only markers decide whether there is anything to move. Appending copies, so without the
    // clear below the next flush would add the same cues again.
    if (core.environment_cues.markers.empty()) return;
    append_committed_cues(core.committed_cues, core.environment_cues);
    core.environment_cues.clear();
}

void append_committed_cues(CommittedCues& to, const CommittedCues& from) {
    // These sizes must be taken before the sidecars grow. If to.entity holds 3 entries, an
    // incoming marker with index 1 must become 4, where its entry lands after the insert. The two
    // arguments must be different objects, since the loop pushes into one while reading the other.
    const auto raw = static_cast<std::uint32_t>(to.raw_actor.size());
    const auto entity = static_cast<std::uint32_t>(to.entity.size());
    const auto common = static_cast<std::uint32_t>(to.common.size());
    for (CueMarker marker : from.markers) {
        switch (marker.kind) {
            case cue_kind::kRawActorEffect:
            case cue_kind::kRawActorVoice: marker.c += raw; break;
            case cue_kind::kEntityVoice:
            case cue_kind::kEntityEffect: marker.a += entity; break;
            case cue_kind::kCommonCue: marker.a += common; break;
            default: break;
        }
        to.markers.push_back(marker);
    }
    to.raw_actor.insert(to.raw_actor.end(), from.raw_actor.begin(), from.raw_actor.end());
    to.entity.insert(to.entity.end(), from.entity.begin(), from.entity.end());
    to.presence.insert(to.presence.end(), from.presence.begin(), from.presence.end());
    to.common.insert(to.common.end(), from.common.begin(), from.common.end());
}

}  // namespace kx::client::hotseat_match::engine
