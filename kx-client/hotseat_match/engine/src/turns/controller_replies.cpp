// Controller replies and the turn countdown.
#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"

#include <cstdlib>

#include "kx/client/hotseat_match/engine/core/entity_events.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
// controller_reply compares this with each actor's kFootprintClass word; an actor whose word
// differs cannot become the speaker.
constexpr std::uint32_t kControlMode = 9;

// The error texts of one caller, so that the checks shared in reply() still fail in that caller's
// own words. The pointers own nothing; the callers pass string literals, which outlive the call.
struct ReplyTexts {
    const char* no_team;
    const char* no_position;
};

// The team is checked before the position, so when both are missing the team text is the one
// reported. An error from the speaker search is passed on unchanged.
[[nodiscard]] std::expected<ControllerCue, std::string> reply(const ReplyTexts& texts, std::uint32_t cue_number,
                                                              const RetainedPosition& position, std::uint32_t team,
                                                              const CommonRegistry& registry,
                                                              const sim::ActorTable& actors) {
    // Teams count from 1, and 0 stands for no team. The value is unsigned, so a negative number
    // converted by a caller fails the upper bound.
    if (team < 1 || team > 6) return std::unexpected(texts.no_team);
    if (!position.present) return std::unexpected(texts.no_position);
    auto speaker = controller_reply(team, position.x, position.y, registry, actors);
    if (!speaker) return std::unexpected(std::move(speaker.error()));
    // The cue is given to the speaker that was found, not to `team`. The two are equal only when
    // no other team qualified.
    return ControllerCue{ControllerCue::kTeamCue, *speaker, cue_number, 8, 65536, 65536, 1};
}

// Puts cue 9 in the journal instead of returning it. The speaker is looked up in the journal's own
// registry, so registrations changed earlier in the same journal count. When the lookup fails,
// nothing is queued.
[[nodiscard]] std::expected<void, std::string> queue_reply(const ReplyTexts& texts, const RetainedPosition& position,
                                                           std::uint32_t team, RequestJournal& journal,
                                                           const sim::ActorTable& actors,
                                                           const std::array<std::uint8_t, 6>& team_sizes,
                                                           std::uint32_t team_count) {
    auto cue = reply(texts, 9, position, team, journal.registry, actors);
    if (!cue) return std::unexpected(std::move(cue.error()));
    return queue_common_cue(journal, common_cue_of(*cue), team_sizes, team_count);
}

}  // namespace

CommonCue common_cue_of(const ControllerCue& cue) {
    CommonCue c;
    c.target_kind = cue.kind;
    // An environment cue goes out with team 0, whatever its team field held.
    c.team = cue.kind == ControllerCue::kTeamCue ? cue.team : 0;
    c.sound = {cue.cue, cue.bank, static_cast<std::uint32_t>(cue.pitch), static_cast<std::uint32_t>(cue.volume)};
    // A team's cue is spoken from its speech bank; the environment's is a plain sound.
    c.via_speech_bank = cue.kind == ControllerCue::kTeamCue && (cue.marker & 1u) != 0;
    return c;
}

// Picks the team, other than the asking one, whose actor in control mode stands farthest from (x,
// y), measured as horizontal plus vertical distance. If team 1 asks and candidates of teams 2 and
// 4 stand 300 and 500 away, the answer is 4.
[[nodiscard]] std::expected<std::uint32_t, std::string> controller_reply(std::uint32_t team, std::int32_t x,
                                                                         std::int32_t y, const CommonRegistry& registry,
                                                                         const sim::ActorTable& actors) {
    std::optional<std::uint32_t> farthest;
    // Lower than any real distance, so the first candidate is taken even when it stands exactly on
    // the position.
    std::int64_t best = -1;
    for (std::uint16_t s = 0; s < registry.slot_count(); ++s) {
        const auto& entry = registry.entry(s);
        if (!entry || entry->key.category != RegistryEntity::kActor) continue;
        const std::size_t slot = entry->key.id;
        // A registered actor without an occupied table slot fails the whole search; it is not
        // skipped. The bound is tested first so that the index is valid for the second test.
        if (slot >= sim::kActorSlots || actors.slots[slot].empty())
            return std::unexpected("The controller reply physical actor is absent.");
        const auto& w = actors.slots[slot].movement.words;
        if (w[W::kFootprintClass] != kControlMode) continue;
        // Eight slots belong to each team: slots 0 to 7 give team 1, and slot 17 gives 17 / 8 + 1
        // = 3.
        const auto other = static_cast<std::uint32_t>(slot / 8 + 1);
        if (other == team) continue;
        // The stored words are unsigned, so they are turned back into signed values first. The
        // subtraction is done in 64 bits because two far apart 32-bit coordinates would overflow.
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(x) - static_cast<std::int32_t>(w[W::kX])) +
                                      std::llabs(static_cast<std::int64_t>(y) - static_cast<std::int32_t>(w[W::kY]));
        // With >= the later registry slot wins a tie. A plain > would let a different team answer.
        if (distance >= best) {
            best = distance;
            farthest = other;
        }
    }
    // Without a candidate from another team, the asking team answers itself.
    return farthest.value_or(team);
}

// Hands cue 2 back to the caller and queues nothing, unlike the two replies below, which write to
// the journal.
[[nodiscard]] std::expected<ControllerCue, std::string> answer_turn_timeout(const RetainedPosition& position,
                                                                            std::uint32_t team,
                                                                            const CommonRegistry& registry,
                                                                            const sim::ActorTable& actors) {
    return reply(
        {"The timeout reply has no admitted active team.", "The timeout reply has no retained controller position."}, 2,
        position, team, registry, actors);
}

[[nodiscard]] std::expected<void, std::string> surrender_reply(const RetainedPosition& position, std::uint32_t team,
                                                               RequestJournal& journal, const sim::ActorTable& actors,
                                                               const std::array<std::uint8_t, 6>& team_sizes,
                                                               std::uint32_t team_count) {
    return queue_reply(
        {"The surrender reply has no admitted team.", "The surrender reply has no retained controller position."},
        position, team, journal, actors, team_sizes, team_count);
}

// Queues the same cue as surrender_reply; only the error texts differ.
[[nodiscard]] std::expected<void, std::string> controller_command_reply(const RetainedPosition& position,
                                                                        std::uint32_t team, RequestJournal& journal,
                                                                        const sim::ActorTable& actors,
                                                                        const std::array<std::uint8_t, 6>& team_sizes,
                                                                        std::uint32_t team_count) {
    return queue_reply(
        {"The controller reply has no admitted team.", "The controller reply has no retained controller position."},
        position, team, journal, actors, team_sizes, team_count);
}

// Gives at most one cue per call and relies on `memory` to know which second was handled last. The
// early exits leave `memory` untouched and nothing here clears `set`, so a new countdown opens
// with the team cue only if the caller supplies a memory that is not set.
[[nodiscard]] std::expected<std::optional<ControllerCue>, std::string> controller_countdown(CountdownMemory& memory,
                                                                                            std::uint32_t team,
                                                                                            std::int32_t time_left) {
    // Team 0 passes this test and is answered with silence below, but a negative timer is an error
    // even then.
    if (team > 6 || time_left < 0)
        return std::unexpected("The controller countdown has no admitted active team/timer.");
    // Exactly 5000 is still silent; 4999 is the first value that can give a cue.
    if (team == 0 || time_left >= 5000) return std::nullopt;
    const std::int32_t second = time_left / 1000;
    std::optional<ControllerCue> cue;
    // The first call inside the window speaks for the team at whatever second it falls.
    // `memory.second` means nothing until `set` is true.
    if (!memory.set) {
        cue = ControllerCue{ControllerCue::kTeamCue, team, 22, 8, 65536, 65536, 1};
    } else if (second != memory.second) {
        // Rounded up, while `second` is rounded down. At 3980 left, `second` is 3 and `up` is 4,
        // giving 65536 - 13107 = 52429; at 980 left, `up` is 1 and the result is 62260. The value
        // climbs to 65536 as the time reaches 0.
        const std::int32_t up = (time_left + 999) / 1000;
        cue = ControllerCue{ControllerCue::kEnvironmentCue, 0, 61, 8, 65536 - up * 65536 / 20, 65536, 1};
    }
    // Stored on every call inside the window, with or without a cue, so further calls within the
    // same second stay silent. If a call jumps over a second, one cue covers both.
    memory = CountdownMemory{true, second};
    return cue;
}

}  // namespace kx::client::hotseat_match::engine
