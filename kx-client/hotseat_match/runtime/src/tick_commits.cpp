// The gameplay notices, caption events and caption sample names of a tick's
// commit pair.
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

// A ring of eight: a ninth entry drops the oldest.
template <typename T>
void push_ring(std::vector<T>& ring, T value) {
    // Testing for equality is enough because each call adds one entry to a ring that starts empty.
    // Erasing from the front keeps the entries in order, oldest first.
    if (ring.size() == kCommitRing) ring.erase(ring.begin());
    ring.push_back(std::move(value));
}

// A payload list shorter than six leaves the remaining words zero.
GameplayNotice notice(std::uint8_t code, std::array<std::int64_t, 6> payload = {}) { return {code, payload}; }

// The looping effects that keep their caption name.
constexpr std::array<std::uint32_t, 9> kNamedLoops{21, 29, 30, 33, 34, 45, 46, 47, 52};

}  // namespace

// The order of the groups decides what survives a busy tick, since later notices push out earlier
// ones. The turn notice is pushed last, so nothing here can displace it, while hits are the first
// to go.
std::vector<GameplayNotice> gather_gameplay_notices(const NoticeSources& s) {
    std::vector<GameplayNotice> ring;
    for (const auto& hit : s.hits)
        if (hit.value != 0) push_ring(ring, notice(2, {hit.x, hit.y, hit.value, hit.excluded ? 1 : 0}));
    for (std::size_t i = 0; i < s.markers; ++i) push_ring(ring, notice(6));
    for (const auto& p : s.moved_without_travel) push_ring(ring, notice(8, {p.x, p.y}));
    if (s.notice_flag) push_ring(ring, notice(9));
    for (std::size_t i = 0; i < s.second_events; ++i) push_ring(ring, notice(10));
    for (const std::uint32_t word : s.words) push_ring(ring, notice(11, {word}));
    for (const auto& p : s.points) push_ring(ring, notice(12, {p.x, p.y, p.word, p.x2, p.y2}));
    // Bits 1 to 48 of the flag word.
    constexpr std::uint64_t kFlagBits = ((std::uint64_t{1} << 48) - 1) << 1;
    // The mask only decides whether a notice is made; the payload carries the whole word. A word
    // of 1 has only bit 0 set and gives nothing, while 3 passes on bit 1 and is sent as 3.
    for (const auto& f : s.flags)
        if ((f.word & kFlagBits) != 0)
            push_ring(ring, notice(14, {static_cast<std::int64_t>(f.word), f.byte}));
    // A zero amount shares code 0 with the negative ones. The slot is widened before the addition
    // and sent counting from one, so slot 0 goes out as 1.
    for (const auto& c : s.changes)
        push_ring(ring, notice(c.amount > 0 ? 1 : 0,
                               {c.amount, c.first, c.second, std::int64_t{c.slot} + 1, c.other, c.byte}));
    for (std::size_t i = 0; i < s.count; ++i) push_ring(ring, notice(13));
    for (const auto& p : s.removed) push_ring(ring, notice(3, {p.x, p.y}));
    const std::array<std::int64_t, 6> turn{s.turn_bytes[0], s.turn_bytes[1]};
    // An event of 0 adds no notice, and every value from 3 up shares code 15.
    if (s.turn_event == 1)
        push_ring(ring, notice(4, turn));
    else if (s.turn_event == 2)
        push_ring(ring, notice(5, {s.turn_bytes[0]}));
    else if (s.turn_event >= 3)
        push_ring(ring, notice(15, turn));
    return ring;
}

// Cues from 1 to the sample limit name themselves, and the range from 65,536 holds loops offset by
// that base. Cue 65,557 gives 21, a named loop, so effect 21 is returned; 65,558 gives 22, which
// is not listed and has no name.
std::optional<SampleName> cue_sample_name(std::uint32_t cue, bool speech) {
    if (cue >= 131'072) return std::nullopt;
    if (cue >= 65'536) {
        const std::uint32_t n = cue - 65'536;
        if (speech || std::find(kNamedLoops.begin(), kNamedLoops.end(), n) == kNamedLoops.end()) return std::nullopt;
        return SampleName{false, n};
    }
    // Zero would pass the limit test below and be taken for a sample, so it is turned away first.
    if (cue == 0) return std::nullopt;
    if (cue > (speech ? kSpeechSamples : kEffectSamples)) return std::nullopt;
    return SampleName{speech, cue};
}

// Emissions and interface cues share one ring, with the interface cues last, so eight of those
// leave no emission in it.
std::vector<CaptionEvent> caption_events(const std::vector<Emission>& emissions,
                                         const std::vector<std::uint32_t>& interface_cues, const CueBinding& binding) {
    using Shape = Emission::Shape;
    using Owner = Emission::Owner;
    std::vector<CaptionEvent> ring;
    for (const Emission& e : emissions) {
        // Skipped before the push, so these emissions cannot displace an event that has a caption.
        if (e.shape == Shape::Unowned || e.owner == Owner::Absent) continue;
        CaptionEvent event;
        // The enumerator's number becomes the event's kind, so renumbering Owner changes the
        // events.
        event.kind = static_cast<std::uint8_t>(e.owner);
        event.cue = e.cue;
        switch (e.owner) {
            case Owner::Kelbo:
                event.team = e.team;
                // For this owner the position carries the kelbo number in its first word, not a
                // place.
                event.position = {static_cast<std::int32_t>(e.kelbo), 0};
                break;
            case Owner::Team: event.team = e.team; break;
            case Owner::Point: event.position = e.position; break;
            default: break;
        }
        bool named = true;
        if (e.shape == Shape::ActorVoice) {
            // Only mode 1 with both extras zero is speech; this choice also picks the sample limit
            // used for the name.
            event.speech = e.speech_mode == 1 && e.extra[0] == 0 && e.extra[1] == 0;
            if (e.owner == Owner::Kelbo) {
                named = e.bank_team == e.team && binding.binds(e.team, e.kelbo);
                // From mode 2 up, a cue is named only when an extra is set, and then as an effect.
                // Mode 2 with extras 0 and 0 stays unnamed even if the binding holds.
                if (e.speech_mode >= 2 && e.extra[0] == 0 && e.extra[1] == 0) named = false;
            }
        } else if (e.shape == Shape::OwnedSpeech) {
            event.speech = e.speech;
        } else {
            named = false;  // an owned cue without a speech flag
        }
        // An event without a name is still pushed with its cue and owner; only its sample stays
        // empty.
        if (named) event.sample = cue_sample_name(e.cue, event.speech);
        push_ring(ring, std::move(event));
    }
    for (const std::uint32_t cue : interface_cues) {
        CaptionEvent event;
        event.kind = 3;
        event.cue = cue;
        push_ring(ring, std::move(event));
    }
    return ring;
}

// Keeps the order of the projected cues, which decides what the ring in caption_events drops.
std::vector<Emission> caption_emissions(const preparation::ProjectedCues& cues) {
    namespace p = preparation;
    std::vector<Emission> out;
    out.reserve(cues.emissions.size());
    for (const p::Emission& emission : cues.emissions) {
        Emission e;
        if (const auto* actor = std::get_if<p::ActorCue>(&emission)) {
            e.shape = Emission::Shape::ActorVoice;
            e.owner = Emission::Owner::Kelbo;
            e.team = actor->team;
            e.kelbo = actor->kelbo;
            e.bank_team = actor->checked_team;
            // Clamped before narrowing: a plain cast would turn selector 257 into 1, which
            // caption_events reads as speech.
            e.speech_mode = static_cast<std::uint8_t>(std::min<std::uint32_t>(actor->speech_selector, 255));
            // A raw or fixed-priority cue is an effect whatever its selector.
            e.extra = {actor->raw, actor->effect_mode};
            e.cue = actor->cue;
        } else if (const auto* common = std::get_if<p::CommonCue>(&emission)) {
            e.shape = Emission::Shape::OwnedSpeech;
            e.speech = common->speech != 0;
            e.cue = common->words[0];
            switch (common->source.tag) {
                case p::CueSource::kActor:
                    e.owner = Emission::Owner::Kelbo;
                    e.team = common->source.team;
                    e.kelbo = static_cast<std::uint32_t>(common->source.words[0]);
                    break;
                case p::CueSource::kTeam:
                    e.owner = Emission::Owner::Team;
                    e.team = common->source.team;
                    break;
                case p::CueSource::kEntity: e.owner = Emission::Owner::Point; break;
                // Any other source tag lands here, and caption_events then sets neither team nor
                // position.
                default: e.owner = Emission::Owner::Environment; break;
            }
        } else if (const auto* entity = std::get_if<p::EntityCue>(&emission)) {
            e.shape = Emission::Shape::OwnedSpeech;
            e.cue = entity->words[0];
            // Team 0 means no kelbo owns the cue. The team and kelbo are copied either way, but
            // caption_events does not read them for a Point.
            e.owner = entity->team != 0 ? Emission::Owner::Kelbo : Emission::Owner::Point;
            e.team = entity->team;
            e.kelbo = entity->kelbo;
        } else {
            continue;  // a stop or a failure names no sound
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace kx::client::hotseat_match::runtime
