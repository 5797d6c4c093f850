// Presenting committed cues: the record checks, the actor and entity voices
// with their replacement rules, retirement of ended and unsustained voices,
// volume updates, and the environment sounds of the record.
#include "kx/client/cue_audio/cue_presentation.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "kx/client/cue_audio/environment.hpp"
#include "kx/client/cue_audio/match_descriptions.hpp"
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::cue_audio {

namespace {

namespace preparation = hotseat_match::preparation;

// Plays one tick's committed audio record and turns what happened into page status.
// apply_audio_commit is the entry: once the record passes its checks it retires ended one-shots,
// sends each emission through Presenter, stops loops that lost their actor, sets volumes, retires
// entity voices, plays the environment and hands the collected outcomes to report. The steps share
// CueAudio, where an actor_voices entry stands for one presentation handle of audio.voices, so
// list and handle have to change together; release_voice does that. A failed emission becomes a
// text in the outcome list and does not stop the emissions after it.
constexpr std::uint32_t kUnit = 0x10000;
// Same value as kUnit but another role: bit 16 of a cue word asks for a loop, while the low 16
// bits carry the sample identity. Word 0x10011 is identity 17, looping.
constexpr std::uint32_t kLoopBit = 0x10000;
constexpr std::uint32_t kSizzle = 23;
// The only identities that may carry priority 2; see producer_priority.
constexpr std::array<std::uint32_t, 10> kProducers{17, 18, 19, 20, 27, 29, 33, 35, 69, 71};

// Unlike the other refusals, this one is written straight to the problem text and leaves the
// page's audio notice alone.
constexpr std::string_view kOtherSession = "The audio commit belongs to a different session or game data.";
constexpr std::string_view kOtherOwner = "The audio commit belongs to a different movement owner.";
constexpr std::string_view kNoBank = "Committed actor has no speech bank binding.";
constexpr std::string_view kUnsupportedIdentity = "Committed movement cue identity is unsupported.";
constexpr std::string_view kUnsupportedRaw = "The committed raw match effect is unsupported.";
constexpr std::string_view kUnsupportedKind = "The committed effect kind is unsupported.";
constexpr std::string_view kNoProducerWords = "The entity cue has no raw producer words.";
constexpr std::string_view kUnsupportedProducer = "The entity sound producer is unsupported.";
constexpr std::string_view kUnsupportedCommon = "The common cue identity or playback flags are unsupported.";
constexpr std::string_view kDirectNeedsActor = "Direct speech needs an actual actor source.";
constexpr std::string_view kUnsupportedFlags = "The committed cue has unsupported playback flags.";
constexpr std::string_view kCapacity = "Presentation actor voice capacity exceeded.";
constexpr std::string_view kUnsupportedWater = "The committed water sound parameters are unsupported.";

// The mask drops the loop bit, so the looping word 0x10011 matches 17 just as the plain word does.
bool producer(std::uint32_t word) {
    return std::find(kProducers.begin(), kProducers.end(), word & 0xFFFFu) != kProducers.end();
}

// Priority at most 5, and 2 only for the producer set.
bool producer_priority(std::uint32_t priority, std::uint32_t word) {
    // Priority 2 with word 17 passes and with word 23 fails; priorities 0, 1, 3, 4 and 5 pass with
    // any word.
    return priority <= 5 && (priority != 2 || producer(word));
}

// Actor voices share this one key, which the tests below read as tag 0; team and kelbo tell them
// apart. Entity voices have tag 1.
VoiceSource actor_key() { return VoiceSource{}; }
VoiceSource entity_key(const preparation::EntityKey& key) { return VoiceSource{1, key.entity, key.word}; }

// Removes the voice at `at` from the list and releases its handle.
std::expected<void, std::string> release_voice(CueAudio& audio, platform::AudioHost& host, std::size_t at) {
    // The handle is copied first because erase destroys the entry that holds it. The entry is gone
    // even when the release then fails, and later entries move down one place, so callers must
    // drop references and iterators into the list and must not advance their index.
    const std::uint32_t handle = audio.actor_voices[at].handle;
    audio.actor_voices.erase(audio.actor_voices.begin() + static_cast<std::ptrdiff_t>(at));
    if (auto released = audio.voices.release_presentation(host, handle); !released)
        return std::unexpected(released.error().to_string());
    return {};
}

// Whether the voice's handle still sounds; the HandleNotAllocated text for a
// handle the voices do not hold.
std::expected<bool, std::string> still_sounding(const CueAudio& audio, const platform::AudioHost& host,
                                                const ActorVoice& voice) {
    // Handles count from 1 and entries from 0, so handle 1 is entry 0. The lower bound is tested
    // first because handle 0 minus 1 would wrap round to a huge index.
    if (voice.handle < 1 || voice.handle > platform::kPresentationHandles || !audio.voices.allocated(voice.handle - 1))
        return std::unexpected(
            platform::OriginalAudioError::of(platform::OriginalAudioError::Kind::HandleNotAllocated, voice.handle)
                .to_string());
    // Both sides must agree: the entry is marked playing and the host still has its slot. The
    // retiring passes call reap_finished before they ask.
    const auto& entry = audio.voices.entry(voice.handle - 1);
    return entry.playing && host.original_present(entry.slot);
}

// Entity and word must both match, so one entity can have one sound listed and another not.
bool holds(const std::vector<preparation::EntityKey>& keys, const VoiceSource& source) {
    return std::ranges::any_of(
        keys, [&](const preparation::EntityKey& k) { return k.entity == source.entity && k.word == source.word; });
}

// Null when the actor is not in the match roster; Presenter::actor turns that into a notice.
const preparation::ActorBankBinding* bank_of(const preparation::Binding& binding, std::uint32_t team,
                                             std::uint32_t kelbo) {
    const auto at = std::ranges::find_if(
        binding.roster, [&](const preparation::ActorBankBinding& b) { return b.team == team && b.kelbo == kelbo; });
    return at == binding.roster.end() ? nullptr : &*at;
}

// What `present_emissions` works with for one record.
struct Presenter {
    // The visitor holds references only, so the audio state, host, record and outcome list must
    // outlive it. commit.binding is dereferenced without a test and has to be non-null;
    // apply_audio_commit checks that before it presents.
    CueAudio& audio;
    platform::AudioHost& host;
    const MovementAudioCommit& commit;
    std::vector<CueOutcome>& out;
    bool named = true;  // effects' playbacks are kept, with their paths and keys

    const std::shared_ptr<const assets::NativeDirectory>& source() const { return commit.binding->source; }

    void yield(std::expected<CuePlayback, std::string> started) {
        if (!started) {
            out.emplace_back(std::move(started.error()));
            return;
        }
        // Without names the outcomes are only reported, and a report reads
        // no effect's playback.
        if (named || started->speech) out.emplace_back(std::move(*started));
    }
    void fail(std::string_view text) { out.emplace_back(std::string(text)); }
    void start(const VoiceRequest& request, VoiceLevels levels, VoiceSource key, bool keyed) {
        yield(start_actor_voice(audio, host, source(), request, levels, key, keyed, named));
    }

    // Chooses one of four routes, in this order: raw words, effect mode, plain cue, water sound.
    // The bank and the team check come first for all of them, so even an effect is refused when
    // its actor has no bank binding.
    void actor(const preparation::ActorCue& cue) {
        const auto* bank = bank_of(*commit.binding, cue.team, cue.kelbo);
        if (bank == nullptr) return fail(kNoBank);
        if (cue.checked_team != cue.team) return fail(kUnsupportedIdentity);
        bool speech = false;
        // The speech selector is read only when neither water nor an effect mode is set; otherwise
        // the cue is an effect, whatever the selector holds.
        if (cue.water_selector == 0 && cue.effect_mode == 0) {
            if (cue.speech_selector > 1) return fail(kUnsupportedIdentity);
            speech = cue.speech_selector == 1;
        }
        const VoiceRequest request{bank->bank, commit.cue_tick, cue.team, cue.kelbo, cue.cue, speech};
        if (cue.raw == 1) {
            const auto& raw = cue.raw_words;
            // The first raw word must repeat the cue, and the other three are priority, frequency
            // and volume. Cue 17 with raw words {17, 2, f, v} passes because 17 may use priority
            // 2; cue 23 with the same priority is refused.
            if (speech || raw[0] != cue.cue || !producer_priority(raw[1], cue.cue)) return fail(kUnsupportedRaw);
            // The actor's keyed voice ends before the new one is tried, so if the start then
            // fails, for instance on a sample that does not resolve, the old voice stays stopped.
            if (auto stopped = stop_actor_voice(audio, host, cue.team, cue.kelbo); !stopped)
                return fail(stopped.error());
            return start(request, {raw[1], raw[2], raw[3]}, actor_key(), true);
        }
        if ((cue.effect_mode & 1u) != 0) {
            const std::uint32_t p = cue.effect_priority;
            if (speech || (p != 1 && p != 3 && p != 5)) return fail(kUnsupportedKind);
            // Priority 5 with cue 23 plays at frequency 131072, every other case at 65536. The
            // whole word is compared, so cue 23 with the loop bit set also keeps 65536.
            const std::uint32_t frequency = p == 5 && cue.cue == kSizzle ? 2 * kUnit : kUnit;
            return start(request, {p, frequency, kUnit}, actor_key(), false);
        }
        if (cue.water_selector == 0)
            return start(request, {3, kUnit, kUnit}, actor_key(), false);
        // Reached only with a water selector and an even effect mode. start_water_sound narrows
        // the cue further and fixes priority and frequency; only the volume comes from the record.
        yield(start_water_sound(audio, host, source(), request, cue.water_volume, named));
    }

    void entity(const preparation::EntityCue& cue) {
        // The low bit tells whether the producer words are filled in; without it they are not
        // read.
        if ((cue.raw_words & 1u) == 0) return fail(kNoProducerWords);
        const auto& w = cue.words;
        if (!producer_priority(w[1], w[0])) return fail(kUnsupportedProducer);
        const VoiceSource key = entity_key(cue.key);
        // Priorities 0 and 4 mark a replaceable entity voice. The old voice with the same key and
        // the same looping state is released here whatever its team and kelbo, while
        // start_actor_voice compares those too and would leave it playing beside the new one.
        // Releasing it also makes room under the voice limit.
        if (w[1] == 0 || w[1] == 4) {
            const bool looping = (w[0] & kLoopBit) != 0;
            const auto at = std::ranges::find_if(audio.actor_voices, [&](const ActorVoice& v) {
                return v.source == key && v.replaceable && v.looping == looping;
            });
            if (at != audio.actor_voices.end()) {
                auto released = release_voice(audio, host, static_cast<std::size_t>(at - audio.actor_voices.begin()));
                if (!released) return fail(released.error());
            }
        }
        // The bank stays empty because an entity cue is never speech.
        const VoiceRequest request{{}, commit.cue_tick, cue.team, cue.kelbo, w[0], false};
        start(request, {w[1], w[2], w[3]}, key, false);
    }

    void common(const preparation::CommonCue& cue) {
        const bool speech = cue.speech != 0;
        auto bank = commit.binding->common_bank(cue.source.tag, cue.source.team, cue.source.words[0], speech);
        if (!bank) return fail(bank.error());
        const auto& w = cue.words;
        // A cue that is not direct goes to audio.voices.play and gets no actor_voices entry, so
        // the sustain, volume and retirement passes do not see it. It also bypasses the flag
        // checks in start_actor_voice, which is why they are made here.
        if (cue.direct == 0) {
            const std::uint32_t identity = w[0] & 0xFFFFu;
            const bool loop = (w[0] & kLoopBit) != 0;
            const bool known = speech ? identity >= 1 && identity <= 56 : identity >= 1 && identity <= 86;
            // Any bit from 17 up is refused, so 0x20001 fails. The loop bit is accepted only for
            // an effect that looping_effect names, never for speech. Identity 0 is out of range
            // for both kinds, and 57 is valid as an effect but not as speech.
            if ((w[0] >> 17) != 0 || (loop && (speech || !looping_effect(identity))) || !known)
                return fail(kUnsupportedCommon);
            auto sample = audio.resolve_sample(source(), w[0], speech, *bank, false);  // its name is not shown
            if (!sample) return fail(sample.error());
            const platform::OriginalRequest request{sample->identity, static_cast<std::int32_t>(w[1]),
                                                    static_cast<std::int32_t>(w[2]), static_cast<std::int32_t>(w[3]),
                                                    w[4]};
            if (auto played = audio.voices.play(host, request, std::move(*sample).original(), false); !played)
                return fail(played.error().to_string());
            // Success adds no outcome, so speech played this way does not change the page's bank
            // speech.
            return;
        }
        // The tag must be tested before words[0] is read as the actor's kelbo.
        if (cue.source.tag != preparation::CueSource::kActor) return fail(kDirectNeedsActor);
        const auto kelbo = static_cast<std::uint32_t>(cue.source.words[0]);
        const VoiceRequest request{*bank, commit.cue_tick, cue.source.team, kelbo, w[0], speech};
        start(request, {w[1], w[2], w[3]}, actor_key(), false);
    }

    // std::visit picks the overload by the emission's type; an alternative of Emission that none
    // of them accepts does not compile.
    void operator()(const preparation::ActorCue& cue) { actor(cue); }
    void operator()(const preparation::EntityCue& cue) { entity(cue); }
    void operator()(const preparation::CommonCue& cue) { common(cue); }
    void operator()(const preparation::StopActorVoice& stop) {
        if (auto stopped = stop_actor_voice(audio, host, stop.team, stop.kelbo); !stopped) fail(stopped.error());
    }
    // A failure already in the record takes its place among the outcomes, in emission order.
    void operator()(const preparation::Failure& failure) { fail(failure.message); }
};

// One-shot actor voices whose sound ended give their handles back. The
// slots are reaped once for the pass: releasing one voice ends no other.
std::optional<std::string> retire_ended_voices(CueAudio& audio, platform::AudioHost& host) {
    bool reaped = false;
    for (std::size_t i = 0; i < audio.actor_voices.size();) {
        const ActorVoice& voice = audio.actor_voices[i];
        // Entity voices and actor loops are left to retire_entity_voices and stop_unsustained.
        if (voice.source.tag != 0 || voice.looping) {
            ++i;
            continue;
        }
        // The exchange returns false only the first time, so the reap runs once, and not at all
        // when the list has no one-shot actor voice.
        if (!std::exchange(reaped, true)) audio.voices.reap_finished(host);
        auto sounding = still_sounding(audio, host, voice);
        if (!sounding) return std::move(sounding.error());
        if (*sounding) {
            ++i;
            continue;
        }
        // The index stays put: the erase has moved the next voice into place i. The first error
        // ends the pass and leaves the remaining voices for a later record.
        if (auto released = release_voice(audio, host, i); !released) return std::move(released.error());
    }
    return std::nullopt;
}

// Looping actor voices of actors the record no longer sustains.
void stop_unsustained(CueAudio& audio, platform::AudioHost& host,
                      const std::vector<preparation::ActorAudioIdentity>& sustained, std::vector<CueOutcome>& out) {
    for (std::size_t i = 0; i < audio.actor_voices.size();) {
        const ActorVoice& v = audio.actor_voices[i];
        // Only a looping actor voice can be stopped here; one-shots play to their end even if
        // their actor is missing from the list. An empty list therefore stops every actor loop.
        const bool kept = v.source.tag != 0 || !v.looping ||
                          std::ranges::any_of(sustained, [&](const preparation::ActorAudioIdentity& a) {
                              return a.team == v.team && a.kelbo == v.kelbo;
                          });
        if (kept) {
            ++i;
            continue;
        }
        if (auto released = release_voice(audio, host, i); !released) {
            out.emplace_back(std::move(released.error()));
            return;
        }
    }
}

// The volume updates, each on the actor's looping voice.
void apply_volumes(CueAudio& audio, platform::AudioHost& host, const std::vector<VolumeUpdate>& updates,
                   std::vector<CueOutcome>& out) {
    for (const VolumeUpdate& u : updates) {
        // The first matching loop takes the update. An actor without a loop is skipped without a
        // notice, and a failed update does not hold back the next.
        const auto at = std::ranges::find_if(audio.actor_voices, [&](const ActorVoice& v) {
            return v.source.tag == 0 && v.looping && v.team == u.team && v.kelbo == u.kelbo;
        });
        if (at == audio.actor_voices.end()) continue;
        if (auto set = audio.voices.set_presentation_volume(host, at->handle, static_cast<std::int32_t>(u.volume));
            !set)
            out.emplace_back(set.error().to_string());
    }
}

// Entity voices that ended, and replaceable ones whose entity is gone
// or no longer sustains its loop.
void retire_entity_voices(CueAudio& audio, platform::AudioHost& host, const EntityPresence& presence,
                          std::vector<CueOutcome>& out) {
    bool reaped = false;
    for (std::size_t i = 0; i < audio.actor_voices.size();) {
        const ActorVoice& v = audio.actor_voices[i];
        if (v.source.tag != 1) {
            ++i;
            continue;
        }
        if (!std::exchange(reaped, true)) audio.voices.reap_finished(host);
        auto sounding = still_sounding(audio, host, v);
        if (!sounding) {
            out.emplace_back(std::move(sounding.error()));
            return;
        }
        // A looping voice must be in both lists, a one-shot only among the present entities.
        const bool gone = !holds(presence.present, v.source) || (v.looping && !holds(presence.sustained, v.source));
        // An ended voice is always released. One still sounding is cut only when it is replaceable
        // and gone: with its entity removed, a priority 3 sound plays out while a priority 4 sound
        // stops.
        if (*sounding && !(v.replaceable && gone)) {
            ++i;
            continue;
        }
        if (auto released = release_voice(audio, host, i); !released) {
            out.emplace_back(std::move(released.error()));
            return;
        }
    }
}

// The environment's pairs and requests; only failures are kept.
void present_environment(CueAudio& audio, platform::AudioHost& host, const MovementAudioCommit& commit,
                         const EnvironmentAudio& environment, std::vector<CueOutcome>& out) {
    std::vector<EnvironmentOutcome> outcomes;
    // The context holds a reference to outcomes, so both pair calls and every request add to the
    // same list.
    EnvironmentContext context{audio, host, commit.binding->source, outcomes, commit.cue_tick};
    set_environment_pair(context, kNukePair, 10, environment.nuke_level);
    set_environment_pair(context, kCrowdPair, 9, environment.crowd_level);
    for (const platform::OriginalRequest& request : environment.requests)
        if (auto started = start_environment_request(context, request); !started)
            outcomes.emplace_back(std::move(started.error()));
    for (EnvironmentOutcome& o : outcomes)
        if (auto* failure = std::get_if<std::string>(&o)) out.emplace_back(std::move(*failure));
}

std::string file_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The outcomes in order: a failure is the notice and the problem, the latest
// speech voice the page's bank speech.
void report(match_ui::MatchPageState& status, std::string& problem, std::vector<CueOutcome>& outcomes) {
    for (CueOutcome& o : outcomes) {
        if (auto* failure = std::get_if<std::string>(&o)) {
            // The shortened notice is made before the text is moved into problem, which keeps it
            // in full. Each failure overwrites the one before, so the last in the list is what the
            // player sees.
            status.audio_failure = audio_notice_text(*failure);
            problem = std::move(*failure);
            continue;
        }
        const auto& playback = std::get<CuePlayback>(o);
        if (playback.speech && playback.handle != 0)
            status.bank_speech =
                match_ui::BankSpeech{sample_caption_name(file_name(playback.path)), playback.default_substitute};
    }
}

}  // namespace

// The host's voices are stopped while their slots are still in use; then the handle table and the
// list that refers to it are emptied together. The filter spares voices without an original slot.
// The binding and last tick are not touched, so records after a reset still have to belong to the
// same match and come later.
void CueAudio::reset(platform::AudioHost& host) {
    host.stop_voices([](const platform::Active& a) {
        return a.original_slot.has_value() && *a.original_slot < platform::kOriginalSlots;
    });
    voices = platform::OriginalAudio{};
    actor_voices.clear();
    environment = {};
    cache.clear();
}

// Counts UTF-8 characters, not bytes: a two-byte letter counts once. The cut falls at the first
// byte of the character after the limit, so no character is split, and a text of exactly
// kAudioNoticeMax characters comes back whole.
std::string audio_notice_text(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;  // a continuation byte
        if (characters++ == kAudioNoticeMax) return text.substr(0, i);
    }
    return text;
}

// Flags, capacity and sample are all checked before anything is released, so a refusal at those
// steps leaves the actor's current voice playing. Only a failure of present itself comes after the
// old voice has gone.
std::expected<CuePlayback, std::string> start_actor_voice(CueAudio& audio, platform::AudioHost& host,
                                                          const std::shared_ptr<const assets::NativeDirectory>& source,
                                                          const VoiceRequest& request, VoiceLevels levels,
                                                          VoiceSource key, bool keyed, bool named) {
    const std::uint32_t identity = request.word & 0xFFFFu;
    bool looping = false;
    if (request.speech) {
        if (request.word >= kLoopBit) return std::unexpected(std::string(kUnsupportedFlags));
    } else {
        if (request.word >= 2 * kLoopBit) return std::unexpected(std::string(kUnsupportedFlags));
        if ((request.word & kLoopBit) != 0) {
            if (!looping_effect(identity)) return std::unexpected(std::string(kUnsupportedFlags));
            // A loop is keyed whatever the caller asked, so stop_actor_voice can find an actor's
            // loop as well as a raw cue's voice.
            looping = keyed = true;
        }
    }
    const bool entity = key.tag == 1;
    const bool replaceable = entity && (levels.priority == 0 || levels.priority == 4);
    auto candidate = audio.actor_voices.end();
    // An actor voice replaces the one with the same team, kelbo and keyed state, so an actor holds
    // at most one keyed and one unkeyed voice here. An entity voice of another priority than 0 or
    // 4 looks for no candidate, and several can sound at once.
    if (!entity || replaceable)
        candidate = std::ranges::find_if(audio.actor_voices, [&](const ActorVoice& v) {
            return v.team == request.team && v.kelbo == request.kelbo && v.source == key &&
                   v.replaceable == replaceable && v.keyed == keyed;
        });
    // A full list refuses only a new voice; a replacement frees the place it takes.
    if (candidate == audio.actor_voices.end() && audio.actor_voices.size() >= kActorVoicesMax)
        return std::unexpected(std::string(kCapacity));
    auto sample = audio.resolve_sample(source, request.word, request.speech, request.bank, named);
    if (!sample) return std::unexpected(std::move(sample.error()));
    if (candidate != audio.actor_voices.end()) {
        if (auto released = release_voice(audio, host, static_cast<std::size_t>(candidate - audio.actor_voices.begin()));
            !released)
            return std::unexpected(std::move(released.error()));
    }
    const platform::OriginalRequest original{sample->identity + (looping ? kLoopBit : 0u),
                                             static_cast<std::int32_t>(levels.priority),
                                             static_cast<std::int32_t>(levels.frequency),
                                             static_cast<std::int32_t>(levels.volume), 0};
    // The path, key, identity and substitute flag of sample are still read below, so original()
    // must leave them intact.
    auto handle = audio.voices.present(host, original, std::move(*sample).original());
    if (!handle) return std::unexpected(handle.error().to_string());
    // The entry is added only once a handle exists, so a failed present leaves nothing in the list
    // for the later passes to trip over.
    audio.actor_voices.push_back(ActorVoice{key, request.team, request.kelbo, *handle, looping, keyed, replaceable});
    CuePlayback playback;
    playback.source = key;
    playback.path = std::move(sample->path);
    playback.key = std::move(sample->key);
    playback.cue_tick = request.cue_tick;
    playback.team = request.team;
    playback.kelbo = request.kelbo;
    playback.word = request.word;
    playback.handle = *handle;
    playback.sample = sample->identity;
    playback.speech = request.speech;
    playback.default_substitute = sample->default_substitute;
    return playback;
}

std::expected<CuePlayback, std::string> start_water_sound(CueAudio& audio, platform::AudioHost& host,
                                                          const std::shared_ptr<const assets::NativeDirectory>& source,
                                                          const VoiceRequest& request, std::uint32_t volume,
                                                          bool named) {
    // The whole word is compared, so 25 or 26 with the loop bit set is refused too.
    if (request.speech || (request.word != 25 && request.word != 26))
        return std::unexpected(std::string(kUnsupportedWater));
    // Started as an unkeyed actor voice, it takes the place of the actor's other unkeyed voice,
    // speech included.
    return start_actor_voice(audio, host, source, request, {0, kUnit, volume}, actor_key(), false, named);
}

std::expected<void, std::string> stop_actor_voice(CueAudio& audio, platform::AudioHost& host, std::uint32_t team,
                                                  std::uint32_t kelbo) {
    // Unkeyed voices are passed over and play on. One match is enough, as start_actor_voice keeps
    // no second keyed voice for an actor. Having nothing to stop counts as success.
    const auto at = std::ranges::find_if(audio.actor_voices, [&](const ActorVoice& v) {
        return v.source.tag == 0 && v.team == team && v.kelbo == kelbo && v.keyed;
    });
    if (at == audio.actor_voices.end()) return {};
    return release_voice(audio, host, static_cast<std::size_t>(at - audio.actor_voices.begin()));
}

namespace {

std::vector<CueOutcome> present(CueAudio& audio, platform::AudioHost& host, const MovementAudioCommit& commit,
                                bool named) {
    std::vector<CueOutcome> out;
    // The extra place is for the retirement error that apply_audio_commit may append.
    out.reserve(commit.emissions.size() + 1);
    Presenter presenter{audio, host, commit, out, named};
    for (const preparation::Emission& emission : commit.emissions) std::visit(presenter, emission);
    return out;
}

}  // namespace

// Makes no session, owner or tick check and writes no status; the caller gets the outcomes, with
// effects' playbacks included.
std::vector<CueOutcome> present_emissions(CueAudio& audio, platform::AudioHost& host,
                                          const MovementAudioCommit& commit) {
    return present(audio, host, commit, true);
}

void apply_audio_commit(std::uint64_t session, CueAudio& audio, match_ui::MatchPageState& status,
                        platform::AudioHost& host, std::string& problem, std::uint64_t data_source,
                        const MovementAudioCommit& commit) {
    // The session, the match and the order of the records.
    const auto* binding = commit.binding.get();
    const std::uint64_t source_identity = binding ? hotseat_match::runtime::folder_identity(binding->source.get()) : 0;
    // The null test comes first because the next one dereferences the binding. A data source of 0
    // is refused outright, since a missing folder also has identity 0 and two missing folders
    // would otherwise match.
    if (binding == nullptr || binding->session != session || data_source == 0 || source_identity != data_source) {
        problem = std::string(kOtherSession);
        return;
    }
    // The first accepted record fixes the owner, compared as a pointer: another binding object is
    // refused even if its contents are equal.
    if (audio.binding && audio.binding != commit.binding) {
        std::vector<CueOutcome> refused{std::string(kOtherOwner)};
        report(status, problem, refused);
        return;
    }
    // Ticks must rise strictly. After tick 7, a second 7 or a 6 is dropped without a notice.
    if (audio.last_tick && commit.commit_tick <= *audio.last_tick) return;
    audio.binding = commit.binding;
    audio.bind_source(binding->source);
    // Stored before the output test, so a tick that arrives while the output is closed counts as
    // done and cannot be played later.
    audio.last_tick = commit.commit_tick;
    // Without an open output the record is checked and dropped, so the
    // page's notice keeps what the match itself reported.
    if (host.state != platform::OutputState::Open) return;

    const CueByteCache::RecordChecks checks(audio.cache);
    // Runs before the emissions so that the handles and list places of ended voices are free for
    // this tick's cues. Its error is held back until the emissions' outcomes are in the list.
    const std::optional<std::string> retired = retire_ended_voices(audio, host);
    // The page shows only speech's names.
    std::vector<CueOutcome> outcomes = present(audio, host, commit, false);
    if (retired) outcomes.emplace_back(*retired);
    // Follows the emissions, so a loop started this tick is tested against the list as well. A
    // record without a list stops nothing, unlike one with an empty list.
    if (commit.sustained_actors) stop_unsustained(audio, host, *commit.sustained_actors, outcomes);
    // Also after the emissions: a loop started by this record can take its volume from the same
    // record.
    apply_volumes(audio, host, commit.volume_updates, outcomes);
    if (commit.entity_presence) retire_entity_voices(audio, host, *commit.entity_presence, outcomes);
    if (commit.environment) present_environment(audio, host, commit, *commit.environment, outcomes);
    report(status, problem, outcomes);
}

}  // namespace kx::client::cue_audio
