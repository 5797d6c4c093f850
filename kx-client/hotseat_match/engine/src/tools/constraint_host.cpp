// The constraint words of one slot, and the rules that reel the chain and
// release it over them.
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/cpu/probe_canvas.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace ci = sim::constraint_index;

// Nothing is allocated from memory: the segments lie in the actor itself, and this word alone says
// whether they may be read or written.
constexpr std::size_t kSegmentFlag = W::kPendingValue;   // actor word 438
constexpr std::size_t kFallContext = W::kAirFallDamage;  // actor word 441

std::string invalid(std::string_view subject) { return sim::to_string(sim::MovementSessionError::bounds(subject)); }

// The registered bodies of a movement view as the placement check asks them:
// the footprint against the current mask and the view's bodies.
class ViewRegistry : public TerrainRegistry {
public:
    // Keeps a reference, so the view must outlive this object. ViewPlacement::admit builds one on
    // the stack for a single admission.
    explicit ViewRegistry(const sim::MovementTerrain& view) : view_(view) {}
    std::expected<bool, std::string> registry_collision_at(const sim::ActorTable&, const TerrainPlanes&,
                                                           const sim::MonoMask& current, std::size_t,
                                                           std::uint64_t position) override {
        // The mask is swapped in a local copy, so the question is asked of the current terrain
        // while the caller's view keeps its own.
        sim::MovementTerrain view = view_;
        view.terrain = current;
        auto hit = view.contact(packed_x(position), packed_y(position));
        if (!hit)
            return std::unexpected(
                sim::to_string(sim::MovementPreparedError{sim::MovementPreparedError::Terrain{hit.error()}}));
        return *hit;
    }

private:
    const sim::MovementTerrain& view_;
};

// Wraps the host's plain text errors as a ConstraintError, so that reel can return them next to
// its own typed errors. The void case has no value to move and needs its own branch.
template <class T>
std::expected<T, sim::ConstraintError> hosted(std::expected<T, std::string> r) {
    if (!r) return std::unexpected(sim::ConstraintError{sim::ConstraintError::Message{std::move(r.error())}});
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*r);
}

std::string text_of(const sim::ConstraintError& e) { return sim::to_string(e); }

}  // namespace

// Any result other than Admitted becomes false; failures of the check itself stay errors. Callers
// can thus tell a blocked place from a broken query.
std::expected<bool, std::string> ViewPlacement::admit(sim::ActorTable& actors, std::size_t slot, std::int32_t x,
                                                      std::int32_t y) {
    ViewRegistry registry(view_);
    auto admitted = admit_actor_position(slot, pack_position(x, y), work_.context.terrain_changes,
                                         landscape_of(work_.core), actors, registry);
    if (!admitted) return std::unexpected(std::move(admitted.error()));
    return *admitted == ActorAdmission::Admitted;
}

// Looks the slot up afresh on every access, so an empty or out-of-range slot is an error and is
// never read.
std::expected<sim::PreparedControl*, std::string> BorrowedConstraintHost::actor() {
    if (slot_ >= sim::kActorSlots || actors_.slots[slot_].empty()) return std::unexpected(invalid("match actor slot"));
    return &actors_.slots[slot_];
}

// Refuses only the ReadOnly access. RetainedRelease must pass, because releasing the rope writes
// the flag and the attached word; moving the actor is barred separately in try_position_fc.
std::expected<void, std::string> BorrowedConstraintHost::writable() const {
    if (access_ == ConstraintAccess::ReadOnly)
        return std::unexpected(std::string("The readonly constraint getter cannot mutate prepared state."));
    return {};
}

// Common gate for segment reads and writes: the flag must be set and the segment within the limit.
// Two words belong to a segment, so segment 3 counts from word 6. Write permission is not tested
// here; write_segment does that.
std::expected<std::uint32_t*, std::string> BorrowedConstraintHost::segment_word(std::uint32_t segment,
                                                                                sim::SegmentHalf half) {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    if ((*c)->movement.words[kSegmentFlag] == 0) return std::unexpected(invalid("constraint130 allocation"));
    if (segment >= sim::kMaxRopeSegments) return std::unexpected(invalid("constraint130 segment"));
    return &(*c)->rope_segments[2 * segment + static_cast<std::uint32_t>(half)];
}

// Maps the constraint's indexes onto words of the actor. The swing is the actor's own velocity,
// not a copy, and an index without a case of its own reads the rotation phase.
std::expected<std::int32_t, std::string> BorrowedConstraintHost::read(std::uint32_t index) {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    const sim::PreparedControl& k = **c;
    switch (index) {
        case ci::kAttached: return static_cast<std::int32_t>(k.movement.words[W::kRopeAttached]);
        case ci::kAnchorX:
        case ci::kAnchorY:
        case ci::kLength:
        // The rope words are stored without the attached word, which lives among the movement
        // words, so their position is one less than the index.
        case ci::kCount: return static_cast<std::int32_t>(k.rope_words[index - 1]);
        case ci::kSwingX: return static_cast<std::int32_t>(k.movement.words[W::kVx]);
        case ci::kSwingY: return static_cast<std::int32_t>(k.movement.words[W::kVy]);
        default: return static_cast<std::int32_t>(k.movement.words[W::kRotationPhase]);
    }
}

// The mapping must stay the same as in read(), or a value written would come back from another
// word. Both lookups precede the switch, so a refused write changes nothing.
std::expected<void, std::string> BorrowedConstraintHost::write(std::uint32_t index, std::int32_t value) {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    KX_TRY(writable());
    sim::PreparedControl& k = **c;
    const auto v = static_cast<std::uint32_t>(value);
    switch (index) {
        case ci::kAttached: k.movement.words[W::kRopeAttached] = v; break;
        case ci::kAnchorX:
        case ci::kAnchorY:
        case ci::kLength:
        case ci::kCount: k.rope_words[index - 1] = v; break;
        case ci::kSwingX: k.movement.words[W::kVx] = v; break;
        case ci::kSwingY: k.movement.words[W::kVy] = v; break;
        default: k.movement.words[W::kRotationPhase] = v; break;
    }
    return {};
}

std::expected<std::pair<std::int32_t, std::int32_t>, std::string> BorrowedConstraintHost::position() {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    const auto& words = (*c)->movement.words;
    return std::pair{static_cast<std::int32_t>(words[W::kX]), static_cast<std::int32_t>(words[W::kY])};
}

// Only Borrowed access may place the actor. Without a placement the answer is false and not an
// error, which reel treats like a blocked position and keeps the rope as it is.
std::expected<bool, std::string> BorrowedConstraintHost::try_position_fc(std::int32_t x, std::int32_t y) {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    switch (access_) {
        case ConstraintAccess::ReadOnly:
            return std::unexpected(std::string("The readonly constraint getter cannot place an actor."));
        case ConstraintAccess::RetainedRelease:
            return std::unexpected(std::string("The retained constraint release cannot place an actor."));
        case ConstraintAccess::Borrowed: break;
    }
    if (placement_ == nullptr) return false;
    return placement_->admit(actors_, slot_, x, y);
}

// Raises the flag without clearing the segment words, so they hold their earlier values until
// write_rope_segment zeroes them.
std::expected<void, std::string> BorrowedConstraintHost::allocate_segments_130() {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    KX_TRY(writable());
    (*c)->movement.words[kSegmentFlag] = 1;
    return {};
}

// Lowers the flag; from then on segment_word answers with an error.
std::expected<void, std::string> BorrowedConstraintHost::release_segments_130() {
    auto c = actor();
    if (!c) return std::unexpected(std::move(c.error()));
    KX_TRY(writable());
    (*c)->movement.words[kSegmentFlag] = 0;
    return {};
}

std::expected<std::int32_t, std::string> BorrowedConstraintHost::read_segment(std::uint32_t segment,
                                                                              sim::SegmentHalf half) {
    auto word = segment_word(segment, half);
    if (!word) return std::unexpected(std::move(word.error()));
    return static_cast<std::int32_t>(**word);
}

std::expected<void, std::string> BorrowedConstraintHost::write_segment(std::uint32_t segment, sim::SegmentHalf half,
                                                                       std::int32_t value) {
    KX_TRY(writable());
    auto word = segment_word(segment, half);
    if (!word) return std::unexpected(std::move(word.error()));
    **word = static_cast<std::uint32_t>(value);
    return {};
}

// Zeroes both halves of a segment. The stored angle is a turn relative to the segment before, so 0
// continues the rope in a straight line.
std::expected<void, sim::ConstraintError> write_rope_segment(sim::ConstraintWorld& host, std::uint32_t segment) {
    if (segment >= sim::kMaxRopeSegments)
        return std::unexpected(sim::ConstraintError{sim::ConstraintError::Segment{segment}});
    if (auto r = hosted(host.write_segment(segment, sim::SegmentHalf::Word0, 0)); !r) return r;
    return hosted(host.write_segment(segment, sim::SegmentHalf::Angle4, 0));
}

std::expected<std::int32_t, sim::ConstraintError> read_rope_segment_angle(sim::ConstraintWorld& host,
                                                                          std::uint32_t segment) {
    if (segment >= sim::kMaxRopeSegments)
        return std::unexpected(sim::ConstraintError{sim::ConstraintError::Segment{segment}});
    return hosted(host.read_segment(segment, sim::SegmentHalf::Angle4));
}

std::expected<std::uint32_t, sim::ConstraintError> read_rope_constraint(sim::ConstraintWorld& host) {
    auto count = hosted(host.read(ci::kCount));
    if (!count) return std::unexpected(count.error());
    // The unsigned view lets one comparison catch both ends: a count of -1 becomes 4294967295 and
    // fails the limit like any count that is too large.
    const auto n = static_cast<std::uint32_t>(*count);
    if (n > sim::kMaxRopeSegments) return std::unexpected(sim::ConstraintError{sim::ConstraintError::Count{n}});
    return n;
}

namespace {

// The length rule itself, with the constraint errors it meets.
std::expected<bool, sim::ConstraintError> reel(sim::ConstraintWorld& host, std::int32_t length) {
    // Follows the rope from its anchor to find where the tip would be at the new length, asks
    // whether the actor fits there, and only then rewrites segments, count, swing and length.
    // False means that the change was refused and the rope is unchanged.
    auto attached = hosted(host.read(ci::kAttached));
    if (!attached) return std::unexpected(attached.error());
    // 0xA0000 is 10.0 in 16.16, the shortest rope accepted. It also keeps n at 1 or more and the
    // division further down away from zero.
    if (length < 0xA0000 || *attached == 0) return false;
    auto old_length = hosted(host.read(ci::kLength));
    if (!old_length) return std::unexpected(old_length.error());
    const std::int32_t previous = *old_length;
    // From 0x8000000 (2048.0) on, the rope may not grow or keep its length, but a rope that is
    // longer still may be shortened.
    if (length >= 0x8000000 && previous <= length) return false;
    auto ax = hosted(host.read(ci::kAnchorX));
    if (!ax) return std::unexpected(ax.error());
    auto ay = hosted(host.read(ci::kAnchorY));
    if (!ay) return std::unexpected(ay.error());
    std::int64_t x = *ax;
    std::int64_t y = *ay;
    // A shift by 19 drops the 16 fraction bits and divides by 8, the length of a segment in units.
    // A length of 20.0 gives 2 whole segments with 4.0 left over.
    const auto n = static_cast<std::uint32_t>(length >> 19);
    // An equal length counts as lengthening, so it takes the path that keeps the existing
    // segments.
    const bool lengthening = previous <= length;
    std::uint32_t angle = 0;
    std::pair<std::int32_t, std::int32_t> direction{0, 0};
    // Walk the segments that stay whole.
    std::uint32_t count = 0;
    for (std::uint32_t i = 0;; ++i) {
        auto current = read_rope_constraint(host);
        if (!current) return std::unexpected(current.error());
        count = *current;
        // When lengthening, the last existing segment is the one that stretches, so it is not
        // walked: a count of 3 walks segments 0 and 1. When shortening, the first n stay whole.
        const std::uint32_t whole = lengthening ? (count == 0 ? 0 : count - 1) : n;
        if (i >= whole) break;
        if (i >= sim::kMaxRopeSegments)
            return std::unexpected(sim::ConstraintError{sim::ConstraintError::Count{count}});
        auto a = read_rope_segment_angle(host, i);
        if (!a) return std::unexpected(a.error());
        angle += static_cast<std::uint32_t>(*a);
        // A turn of 0 keeps the direction already worked out. The first segment has none yet, so
        // it is computed there whatever its angle.
        if (*a != 0 || i == 0) direction = sim::constraint_coefficients(angle);
        x += static_cast<std::int64_t>(direction.first) * 8;
        y -= static_cast<std::int64_t>(direction.second) * 8;
    }
    // The segment that stretches.
    const std::uint32_t k = lengthening ? count - 1 : n;
    auto a = read_rope_segment_angle(host, k);
    if (!a) return std::unexpected(a.error());
    angle += static_cast<std::uint32_t>(*a);
    direction = sim::constraint_coefficients(angle);  // the stretching segment's own
    // While lengthening this can exceed one segment. With 2 segments and a new length of 40.0, k
    // is 1 and the remainder 32.0, laid out along that segment's direction; the added segments
    // have angle 0 and so follow the same line.
    const std::int64_t rest = static_cast<std::int64_t>(length) - static_cast<std::int64_t>(k) * sim::kSegmentLength;
    const auto tip_x = static_cast<std::int32_t>(x + ((direction.first * rest) >> 16));
    // The sign is changed before the shift on purpose: the shift rounds down, so -1 >> 16 is -1
    // while -(1 >> 16) is 0.
    const auto tip_y = static_cast<std::int32_t>(y + ((-static_cast<std::int64_t>(direction.second) * rest) >> 16));
    auto admitted = hosted(host.try_position_fc(tip_x, tip_y));
    if (!admitted) return std::unexpected(admitted.error());
    // The tip is where the actor has to fit. On a refusal no segment, count, swing or length has
    // been written yet.
    if (!*admitted) return false;
    // New segments are zeroed because shortening leaves old values behind the count. Growing from
    // a count of 3 to n = 5 clears segments 3, 4 and 5.
    if (lengthening)
        for (std::uint32_t i = count; i <= n; ++i)
            if (auto r = write_rope_segment(host, i); !r) return std::unexpected(r.error());
    // The count includes the partly used last segment, hence n + 1.
    if (auto r = hosted(host.write(ci::kCount, static_cast<std::int32_t>(n + 1))); !r)
        return std::unexpected(r.error());
    // Ratio of old to new length in 16.16, by which both velocity components are scaled. Reeling
    // in from 20.0 to 10.0 gives 0x20000 and doubles the swing; letting out slows it.
    const std::int64_t q = (static_cast<std::int64_t>(previous) << 16) / length;
    // The ratio is limited to the signed 32-bit range and reported as an overflow beyond it,
    // before the velocity is touched.
    if (q < INT32_MIN || q > INT32_MAX)
        return std::unexpected(sim::ConstraintError{
            sim::ConstraintError::Division{sim::FixedDivisionError{sim::FixedDivisionError::Kind::QuotientOverflow}}});
    for (const std::uint32_t index : {ci::kSwingX, ci::kSwingY}) {
        auto swing = hosted(host.read(index));
        if (!swing) return std::unexpected(swing.error());
        const auto scaled = static_cast<std::int32_t>((q * *swing) >> 16);
        if (auto r = hosted(host.write(index, scaled)); !r) return std::unexpected(r.error());
    }
    if (auto r = hosted(host.write(ci::kLength, length)); !r) return std::unexpected(r.error());
    return true;
}

}  // namespace

// Gives callers plain text errors. True means the new length was applied; false means it was
// refused and is not an error.
std::expected<bool, std::string> change_constraint_length(sim::ConstraintWorld& host, std::int32_t length) {
    auto changed = reel(host, length);
    if (!changed) return std::unexpected(text_of(changed.error()));
    return *changed;
}

// The segment flag is lowered only when a rope is attached, but the attached word is written in
// either case, so releasing twice does no harm. Anchor, length and count keep their values.
std::expected<void, std::string> release_constraint(sim::ActorTable& actors, std::size_t slot) {
    BorrowedConstraintHost host(actors, slot, ConstraintAccess::RetainedRelease);
    auto attached = host.read(ci::kAttached);
    if (!attached) return std::unexpected(std::move(attached.error()));
    if (*attached != 0) KX_TRY(host.release_segments_130());
    return host.write(ci::kAttached, 0);
}

std::expected<void, std::string> release_hit_constraint(sim::ActorTable& actors, std::size_t slot) {
    BorrowedConstraintHost host(actors, slot, ConstraintAccess::RetainedRelease);
    auto attached = host.read(ci::kAttached);
    if (!attached) return std::unexpected(std::move(attached.error()));
    // Unlike release_constraint, this leaves a free actor entirely alone, so its fall word is not
    // overwritten.
    if (*attached == 0) return {};
    // The direct index is valid because the read above has already checked the slot. Only the low
    // eight bits of the match flags are kept: 0x1234 stores 0x34.
    actors.slots[slot].movement.words[kFallContext] = actors.shared[sim::shared_word::kMatchFlags] & 0xFFu;
    KX_TRY(host.release_segments_130());
    return host.write(ci::kAttached, 0);
}

}  // namespace kx::client::hotseat_match::engine
