// Fall-sprite pairs, ready-made records and the trail emitter's journal form.
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"

#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using sim::MovementSessionError;

// Turns journal entries into common sprite records and runs the trail emitter, with bounds
// wrapping each journal fault in a MovementSessionError. Records reach the sprite list by two
// routes: as request pairs in the journal, or ready-made with the journal position at which they
// were queued. journal_fall_sprites merges both in that order and resumes from two cursors kept in
// the journal. It and emit_trail_scene_children work on copies and store them back at the end, so
// a failure leaves the caller's sprite list, cursors, emitter and scene as they were.
std::unexpected<MovementSessionError> bounds(std::string_view name) {
    return std::unexpected(MovementSessionError::bounds(name));
}

}  // namespace

void journal_sprite_record(RequestJournal& journal, const sim::CommonSpriteRecord& record) {
    // The position is the number of requests already journalled, so a record queued after 4
    // requests sorts behind requests 0 to 3 and ahead of request 4.
    journal.sprite_records.push_back(QueuedSpriteRecord{journal.requests.size(), record});
}

[[nodiscard]] std::expected<std::size_t, MovementSessionError> journal_fall_sprites(RequestJournal& journal,
                                                                                    sim::CommonSpriteRecords& records,
                                                                                    bool final) {
    if (journal.stored_error) return bounds(*journal.stored_error);
    if (journal.exhausted) return bounds("match committed request budget");
    const auto& requests = journal.requests;
    if (requests.size() > RequestJournal::kMaxRequests) return bounds("fall sprite request budget");
    // A cursor equal to the size just means nothing new; a larger one means the journal has shrunk
    // since the last call.
    if (journal.fall_sprite_cursor > requests.size()) return bounds("fall sprite journal cursor");

    sim::CommonSpriteRecords list = records;
    std::size_t ready = journal.sprite_record_cursor;
    std::size_t appended = 0;
    // Ready-made records queued at or before journal position p.
    const auto flush_ready = [&](std::size_t p) {
        // A push that reports false is not counted, but the record is still passed over and will
        // not be tried again.
        for (; ready < journal.sprite_records.size() && journal.sprite_records[ready].position <= p; ++ready)
            if (list.push(journal.sprite_records[ready].record)) ++appended;
    };

    std::size_t i = journal.fall_sprite_cursor;
    while (i < requests.size()) {
        flush_ready(i);
        const JournalRequest& head = requests[i];
        const std::uint32_t kind = head.payload[0];
        // A parameters entry is consumed together with its header further down, so meeting one at
        // the head position means its header is absent.
        if (kind == kFallSpriteParameters) return bounds("orphan fall sprite parameters");
        if (kind != kFallSpriteRequest) {
            ++i;
            continue;
        }
        if (head.owner >= sim::kActorSlots) return bounds("fall sprite actor slot");
        const std::uint32_t resource = head.payload[3];
        if (resource < 663 || resource > 665) return bounds("fall sprite resource");
        // A header at the very end is an error only when final is set. Otherwise the cursor stays
        // on it and the next call reads the pair once its second half has arrived.
        if (i + 1 == requests.size()) {
            if (final) return bounds("truncated fall sprite pair");
            break;  // the parameters come later
        }
        const JournalRequest& params = requests[i + 1];
        if (params.payload[0] != kFallSpriteParameters) return bounds("fall sprite pair adjacency");
        if (params.owner >= sim::kActorSlots) return bounds("fall sprite actor slot");
        if (params.owner != head.owner) return bounds("fall sprite pair actor");
        if (params.payload[1] != static_cast<std::uint32_t>(sim::CommonSpriteRecord::kFallKind))
            return bounds("fall sprite order");
        sim::CommonSpriteRecord record;
        record.kind = sim::CommonSpriteRecord::kFallKind;
        record.x = static_cast<std::int32_t>(head.payload[1]);
        record.y = static_cast<std::int32_t>(head.payload[2]);
        record.lifetime = static_cast<std::int32_t>(params.payload[2]);
        record.age_rate = static_cast<std::int32_t>(params.payload[3]);
        record.sprite = static_cast<std::int32_t>(resource);
        if (list.push(record)) ++appended;
        // Steps over both halves. A ready-made record queued between them, at position i + 1, is
        // therefore flushed after the pair's own record.
        i += 2;
    }
    // Picks up records queued behind the last request. After an early break, i is still the
    // waiting header, so records queued after that header stay back to keep their order.
    flush_ready(i);
    records = list;
    journal.fall_sprite_cursor = i;
    journal.sprite_record_cursor = ready;
    return appended;
}

[[nodiscard]] std::expected<bool, MovementSessionError> queue_common_sprite(RequestJournal& journal,
                                                                            sim::ActorTable& actors,
                                                                            sim::CommonSpriteRecords& records,
                                                                            const sim::CommonSpriteRecord& record) {
    std::array<std::uint8_t, sim::kActorSlots> drained{};
    if (auto r = drain_actor_requests(journal, actors, drained); !r) return std::unexpected(r.error());
    // Earlier journal entries go into the list first, so the new record lands behind them. Passing
    // true makes a half-written pair an error, since it could no longer be placed ahead of this
    // record.
    if (auto r = journal_fall_sprites(journal, records, true); !r) return std::unexpected(r.error());
    return records.push(record);
}

[[nodiscard]] std::expected<void, std::string> emit_trail_scene_children(sim::SpriteEmitter& emitter, SceneTasks& scene,
                                                                         sim::ActorTable& actors,
                                                                         RequestJournal& journal) {
    sim::SpriteEmitter next = emitter;
    SceneTasks scene_copy = scene;
    // Draws change the shared random word in place and children may add task events, so these two
    // are saved by value and put back on failure, unlike the emitter and scene, which are copied.
    const std::uint32_t random_before = actors.shared[sim::shared_word::kMatchRandom];
    const std::size_t events_before = journal.task_events.size();
    const std::int32_t due = sim::accumulate_emitter(next, sim::kJournalEmitterDivisor);
    const auto waterline = static_cast<std::int32_t>(actors.shared[sim::shared_word::kWaterline]);
    for (std::int32_t n = 0; n < due; ++n) {
        const std::uint32_t state = draw_match_random(actors);
        SceneEmission emission;
        emission.x = next.x;
        emission.y = next.y;
        // Uses the bits above the low 16 and yields a kind from 1 to 3: a state of 0x00050000
        // gives 5 % 3 + 1 = 3.
        emission.kind = (state >> 16) % 3 + 1;
        if (auto r = emit_scene_child(scene_copy, emission, waterline, journal); !r) {
            actors.shared[sim::shared_word::kMatchRandom] = random_before;
            journal.task_events.resize(events_before);
            return std::unexpected(std::move(r.error()));
        }
    }
    // Stored even when nothing was due, so that whatever accumulate_emitter changed in the copy
    // carries over to the next call.
    emitter = next;
    scene = std::move(scene_copy);
    return {};
}

}  // namespace kx::client::hotseat_match::engine
