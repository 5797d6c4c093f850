// The committed cue projection and the common cue's bank.
#include "kx/client/hotseat_match/preparation/cue_projection.hpp"

#include <algorithm>
#include <string_view>

#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::preparation {

namespace {

using engine::CueMarker;
namespace kind = engine::cue_kind;

// Projects one tick's committed cue markers into sound emissions, in marker order. Some markers
// carry their whole cue in their own words; the raw actor, entity and common ones each point to
// the next entry of their own sidecar, which must be consumed in order and to its end. A marker
// that cannot be resolved becomes a Failure emission in its place, and the markers after it are
// still projected. The roster decides which actors, teams and appearances may sound, and its
// binding decides whether a bank can be found.
constexpr std::uint32_t kUnit = 0x10000;
constexpr std::uint64_t kEntityMin = 48;
constexpr std::uint64_t kEntityHole = 608;
constexpr std::uint64_t kEntityMax = 63860;

Emission failure(std::string_view text) { return Failure{std::string(text)}; }

// The roster's identity of each actor slot, looked up once per tick.
struct SlotIdentities {
    // Indexed by slot, so a marker costs one array read instead of a search through the roster's
    // pairs.
    std::array<std::optional<ActorAudioIdentity>, sim::kActorSlots> slots{};
    explicit SlotIdentities(const AudioRoster& roster) {
        for (const auto& [slot, identity] : roster.identities)
            if (slot < sim::kActorSlots) slots[slot] = identity;
    }
    // Takes a marker's 64-bit source unchanged; a number past the table gives no actor instead of
    // an out-of-range read.
    std::optional<ActorAudioIdentity> operator()(std::uint64_t slot) const {
        return slot < sim::kActorSlots ? slots[slot] : std::nullopt;
    }
};

bool in_roster(const AudioRoster& roster, const ActorAudioIdentity& identity) {
    return std::ranges::any_of(roster.identities, [&](const auto& e) { return e.second == identity; });
}

// The actor behind a queued marker: the slot's actor while it stands,
// otherwise the roster's record of the slot.
std::optional<ActorAudioIdentity> marker_actor(const SlotIdentities& roster, const sim::ActorTable& actors,
                                               std::uint64_t source) {
    // The bound is tested first because the source comes straight from the marker and indexes the
    // slot array.
    if (source < sim::kActorSlots && !actors.slots[source].empty())
        return actor_audio_identity(actors.slots[source]);
    return roster(source);
}

// The kelbo goes into the first source word, where check_common_bank looks for it.
CueSource actor_source(const ActorAudioIdentity& actor) {
    return CueSource{CueSource::kActor, actor.team, {actor.kelbo, 0}};
}

// Resolves the markers that need no sidecar. The actor is settled first, since each case takes its
// team and kelbo from it and several compare the marker's words with it.
Emission queued(const AudioRoster& roster, const SlotIdentities& slots, const sim::ActorTable& actors,
                const CueMarker& m) {
    const auto actor = marker_actor(slots, actors, m.source);
    if (!actor) return failure("The committed cue has no admitted physical source.");
    switch (m.kind) {
        case kind::kToolSoundStart:
        case kind::kToolSoundStop: {
            constexpr std::string_view kTool = "The committed tool sound words are unsupported.";
            // For both tool sounds a must repeat the actor's team and c must be zero; a stop has
            // no cue to name, so its b must be zero too.
            if (m.a != actor->team || m.c != 0) return failure(kTool);
            if (m.kind == kind::kToolSoundStop) {
                if (m.b != 0) return failure(kTool);
                return StopActorVoice{actor->team, actor->kelbo};
            }
            ActorCue cue;
            cue.effect_mode = 1;
            cue.raw = 1;
            cue.raw_words = {m.b, 3, kUnit, kUnit, 0};
            cue.cue = m.b;
            cue.checked_team = actor->team;
            cue.speech_selector = 3;
            cue.team = actor->team;
            cue.kelbo = actor->kelbo;
            return cue;
        }
        case kind::kWaterEffect:
        case kind::kActorEffect: {
            const bool water = m.kind == kind::kWaterEffect;
            // The two kinds restrict different words. A water effect fixes b to 25 or 26 and
            // leaves c free, as c is passed on as the fourth word; an actor effect leaves b free
            // and limits c, its priority.
            const bool supported = m.a == actor->team && (water ? (m.b == 25 || m.b == 26)
                                                                : (m.c == 1 || m.c == 3 || m.c == 5));
            if (!supported) return failure("The committed queued effect parameters are unsupported.");
            const std::uint32_t priority = water ? 0 : m.c;
            // Only cue 23 at priority 5 gets twice the unit frequency: b = 23, c = 5 gives the
            // words 23, 5, 0x20000, 0x10000, 0. A water effect has priority 0 and so keeps the
            // unit.
            const std::uint32_t frequency = (m.b == 23 && priority == 5) ? 0x20000 : kUnit;
            return CommonCue{actor_source(*actor), {m.b, priority, frequency, water ? m.c : kUnit, 0}, 0, 0};
        }
        case kind::kActorBankCue: {
            // Keeping c to 0 or 1 lets it serve as the speech flag and makes the narrowing to 8
            // bits below lossless.
            if (m.c > 1) return failure("The committed queued cue bank selector is unsupported.");
            const CueSource source = actor_source(*actor);
            if (auto refused = check_common_bank(roster, source, m.c == 1)) return failure(*refused);
            return CommonCue{source, {m.a, m.b, kUnit, kUnit, 0}, static_cast<std::uint8_t>(m.c), 0};
        }
        default: {  // kind 9
            ActorCue cue;
            // The checked team is the marker's own word and is not compared here, so it can differ
            // from the actor's team set below.
            cue.checked_team = m.a;
            cue.cue = m.b;
            cue.speech_selector = m.c;
            cue.team = actor->team;
            cue.kelbo = actor->kelbo;
            return cue;
        }
    }
}

// The three read positions of one tick's sidecars.
struct Positions {
    // Each position counts the entries consumed from one sidecar, so markers of different sidecars
    // may interleave freely.
    std::size_t raw = 0, entity = 0, common = 0;
};

// The marker's c is the index of its entry and must equal the read position. With markers 0, 2, 1
// the first is consumed, the second fails and leaves the position at 1, and the third still
// matches.
Emission raw_actor(const SlotIdentities& slots, const engine::CommittedCues& cues, const CueMarker& m,
                   std::size_t& at) {
    if (cues.raw_actor.size() > engine::kCueSidecarMax || m.c != at)
        return failure("Committed raw actor cue markers are out of order or exceed capacity.");
    // Unlike a queued marker, this one is resolved by the roster alone; the actor now in the slot
    // is not consulted.
    const auto actor = slots(m.source);
    if (!actor) return failure("Committed raw actor cue has no admitted physical source.");
    if (at == cues.raw_actor.size()) return failure("Committed raw actor cue marker exceeds its sidecar.");
    // The position advances before the words are compared, so an entry with wrong words is still
    // used up and the next marker stays aligned.
    const auto& words = cues.raw_actor[at++].words;
    if (m.a != actor->team || m.b != words[0]) return failure("Committed raw actor cue source or words are invalid.");
    if (m.kind == kind::kRawActorEffect) return CommonCue{actor_source(*actor), words, 0, 0};
    ActorCue cue;
    cue.raw = 1;
    cue.effect_mode = 1;
    cue.raw_words = words;
    cue.cue = words[0];
    cue.checked_team = actor->team;
    cue.effect_priority = words[1];
    cue.speech_selector = words[1];
    cue.team = actor->team;
    cue.kelbo = actor->kelbo;
    return cue;
}

// Both ends are included: 48 and 63860 pass, while 47, 608 and 63861 do not.
bool valid_entity(std::uint64_t id) { return id >= kEntityMin && id <= kEntityMax && id != kEntityHole; }

Emission entity(const AudioRoster& roster, const engine::CommittedCues& cues, const CueMarker& m, std::size_t& at) {
    // Here the index is in a, because b and c hold the two halves of the entity's word.
    if (cues.entity.size() > engine::kCueSidecarMax || m.a != at)
        return failure("Committed entity cue markers are out of order or exceed capacity.");
    if (at == cues.entity.size()) return failure("Committed entity cue marker exceeds its sidecar.");
    const engine::EntityCueEntry& e = cues.entity[at++];
    // b is the low half and c the high half: b = 5, c = 1 gives 0x100000005. Widening c before the
    // shift keeps its bits.
    const std::uint64_t word = std::uint64_t{m.b} | (std::uint64_t{m.c} << 32);
    // The appearance packs an actor identity, with the team in the low 32 bits and the kelbo in
    // the high 32.
    const ActorAudioIdentity appearance{static_cast<std::uint32_t>(e.appearance),
                                        static_cast<std::uint32_t>(e.appearance >> 32)};
    // An appearance of 0 skips the roster test, and the cue then carries team 0 and kelbo 0.
    if (e.entity != m.source || !valid_entity(e.entity) || e.word != word ||
        (e.appearance != 0 && !in_roster(roster, appearance)))
        return failure("Committed entity cue appearance or source is invalid.");
    const EntityKey key{e.entity, e.word};
    if (m.kind == kind::kEntityVoice) return EntityCue{key, 1, e.words, appearance.team, appearance.kelbo};
    return CommonCue{CueSource{CueSource::kEntity, 0, {e.entity, e.word}}, e.words, 0, 0};
}

Emission common(const AudioRoster& roster, const engine::CommittedCues& cues, const CueMarker& m, std::size_t& at) {
    if (cues.common.size() > engine::kCueSidecarMax) return failure("Committed common cue capacity exceeded.");
    // The marker carries only an index; the real source is in the sidecar entry, so its other
    // words must be blank.
    if (m.source != engine::kNoCueSource || m.b != 0 || m.c != 0)
        return failure("Committed common cue marker source or words are invalid.");
    if (m.a != at) return failure("Committed common cue markers are duplicated or out of order.");
    if (at == cues.common.size()) return failure("Committed common cue marker exceeds its sidecar.");
    const engine::CommonCueEntry& e = cues.common[at++];
    if (auto refused = check_common_bank(roster, e.source, e.speech != 0)) return failure(*refused);
    // The entry is already consumed at this point, so refusing it does not shift the common
    // markers that follow.
    if (e.direct != 0 && e.source.tag != CueSource::kActor)
        return failure("Direct common cues need an admitted actor source.");
    return CommonCue{e.source, e.words, e.speech, e.direct};
}

}  // namespace

// The returned view points into this binding's own strings and must not outlive it. For an actor
// or a team the speech flag makes no difference.
std::expected<std::string_view, std::string> Binding::common_bank(std::uint32_t tag, std::uint32_t team,
                                                                  std::uint64_t kelbo, bool speech) const {
    if (tag == CueSource::kActor) {
        for (const ActorBankBinding& b : roster)
            if (b.team == team && b.kelbo == kelbo) return std::string_view(b.bank);
        return std::unexpected(std::string("Committed common cue has no admitted actor source."));
    }
    // A team has a bank only when all its bindings agree: banks A, A give A, while A, B is an
    // error.
    if (tag == CueSource::kTeam) {
        const ActorBankBinding* first = nullptr;
        for (const ActorBankBinding& b : roster) {
            if (b.team != team) continue;
            if (first == nullptr)
                first = &b;
            else if (b.bank != first->bank)
                return std::unexpected(std::string("Committed common speech has ambiguous team banks."));
        }
        if (first == nullptr) return std::unexpected(std::string("Committed common cue has no admitted team source."));
        return std::string_view(first->bank);
    }
    if (speech) return std::unexpected(std::string("The non-roster cue has no speech bank."));
    return std::string_view();
}

// Returns the refusal's text, or nothing when the cue may play. The roster's identities are tested
// before its binding is asked for a bank.
std::optional<std::string> check_common_bank(const AudioRoster& roster, const CueSource& source, bool speech) {
    constexpr std::string_view kNoSource = "The common cue has no admitted physical or team source.";
    switch (source.tag) {
        case CueSource::kEnvironment:
            if (speech) return std::string("The environment has no speech bank.");
            break;
        case CueSource::kActor:
            // The width is tested before the cast; otherwise 0x100000001 would narrow to 1 and
            // pass as kelbo 1.
            if (source.words[0] > UINT32_MAX ||
                !in_roster(roster, {source.team, static_cast<std::uint32_t>(source.words[0])}))
                return std::string(kNoSource);
            break;
        case CueSource::kTeam:
            // A team counts only while some actor slot has it; a binding alone is not enough.
            if (std::ranges::none_of(roster.identities, [&](const auto& e) { return e.second.team == source.team; }))
                return std::string(kNoSource);
            break;
        // Refused even without speech: entity sounds come through the entity sidecar, which has
        // its own checks.
        case CueSource::kEntity: return std::string(kNoSource);
        default:
            if (speech) return std::string(kNoSource);
            break;
    }
    if (!roster.binding) return std::string("Committed common cue has no admitted actor source.");
    // The bank itself is dropped; the call only shows that one can be resolved.
    auto bank = roster.binding->common_bank(source.tag, source.team, source.words[0], speech);
    if (!bank) return std::move(bank.error());
    return std::nullopt;
}

ProjectedCues project_committed_cues(const AudioRoster& roster, const sim::ActorTable& actors, std::uint64_t tick,
                                     const engine::CommittedCues& cues) {
    ProjectedCues out;
    project_committed_cues_into(out, roster, actors, tick, cues);
    return out;
}

// Every field is written below; a field added to the struct must be too.
static_assert(sizeof(ProjectedCues) == 4 * sizeof(std::vector<EntityKey>) + sizeof(std::shared_ptr<const Binding>) +
                                           2 * sizeof(std::uint64_t));

void project_committed_cues_into(ProjectedCues& out, const AudioRoster& roster, const sim::ActorTable& actors,
                                 std::uint64_t tick, const engine::CommittedCues& cues) {
    // Clearing keeps the vectors' storage, so a caller that passes the same object each tick
    // reuses it.
    out.emissions.clear();
    out.description_markers.clear();
    out.present.clear();
    out.sustained.clear();
    out.binding = roster.binding;
    out.cue_tick = tick;
    out.commit_tick = tick;
    // Description markers are handed on unchanged and make no emission of their own.
    for (const CueMarker& m : cues.markers)
        if (m.kind == kind::kDescriptionA || m.kind == kind::kDescriptionB) out.description_markers.push_back(m);
    out.emissions.reserve(cues.markers.size());
    Positions at;
    // Most ticks commit no marker; only a marker reads the slots' identities.
    if (!cues.markers.empty()) {
        const SlotIdentities slots(roster);
        for (const CueMarker& m : cues.markers) {
            switch (m.kind) {
                case kind::kRawActorEffect:
                case kind::kRawActorVoice: out.emissions.push_back(raw_actor(slots, cues, m, at.raw)); break;
                case kind::kEntityVoice:
                case kind::kEntityEffect: out.emissions.push_back(entity(roster, cues, m, at.entity)); break;
                case kind::kCommonCue: out.emissions.push_back(common(roster, cues, m, at.common)); break;
                case kind::kActorCue:
                case kind::kWaterEffect:
                case kind::kActorEffect:
                case kind::kActorBankCue:
                case kind::kToolSoundStart:
                case kind::kToolSoundStop: out.emissions.push_back(queued(roster, slots, actors, m)); break;
                default: break;  // kinds without a sound
            }
        }
    }
    // Catches entries no marker consumed: three raw entries with two valid markers end at position
    // 2. A marker refused before its entry was read can cause this too, adding this failure to its
    // own.
    if (at.raw != cues.raw_actor.size() || at.entity != cues.entity.size() || at.common != cues.common.size())
        out.emissions.push_back(failure("Committed cue sidecars have missing or unconsumed FIFO markers."));
    for (const engine::PresenceEntry& p : cues.presence) {
        out.present.push_back({p.entity, p.word});
        // Sustained entities are a subset of the present ones, and only a flag of exactly 1 puts
        // one there.
        if (p.sustained == 1) out.sustained.push_back({p.entity, p.word});
    }
}

}  // namespace kx::client::hotseat_match::preparation
