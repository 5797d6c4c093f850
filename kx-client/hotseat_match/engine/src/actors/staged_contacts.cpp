// The staged contacts of one moving body, in the order of their queries.
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// The movement words begin at actor word 418, so index 41 is word 418 + 41 = 459.
// install_kelbo_rows turns a nonzero value into presence 1, the value kelbo_overlaps requires
// before it tests pixels.
constexpr std::size_t kBodyFlag = 41;  // actor word 459

bool too_large(const sim::FootprintMask& f) { return !within_pixel_query_limit(f); }

// The words are stored unsigned, while positions and velocities are signed fixed point with 16
// fraction bits. 0xFFFF0000 has to read as -65536, one pixel to the left or up, and not as a huge
// positive place.
std::int32_t signed_word(const sim::PreparedControl& actor, std::size_t i) {
    return static_cast<std::int32_t>(actor.movement.words[i]);
}

// The moving footprint's box placed at (x, y), worked out once per query:
// the box test of footprints_overlap against it lets the many rows far from
// the moving body go without a call.
struct MovingBox {
    // An empty box stands in when the moving selector has no resolved footprint. prepare and query
    // test moving_row_footprint_ before they use the box, so these zeros are not compared with a
    // row.
    MovingBox() = default;
    // The shift drops the fraction downwards: x = 0x00058000 (5.5) with origin_x -3 gives left =
    // 2, and x = -1 counts as pixel -1, not 0. The sum is taken in 64 bits so that a far position
    // plus its origin cannot wrap.
    MovingBox(const sim::FootprintMask& f, std::int32_t x, std::int32_t y)
        : left(std::int64_t{x >> 16} + f.origin_x),
          top(std::int64_t{y >> 16} + f.origin_y),
          width(f.width),
          height(f.height) {}
    // True means the boxes share no pixel, and boxes that only touch count as apart. With left 10
    // and width 4, another box starting at 14 gives dx = -4 and is apart, while one starting at 13
    // gives dx = -3 and may overlap. False settles nothing by itself: the pixel test still has to
    // decide.
    [[gnu::always_inline]] bool apart_from(const sim::FootprintMask& other, std::int32_t other_x,
                                           std::int32_t other_y) const {
        const std::int64_t dx = left - (std::int64_t{other_x >> 16} + other.origin_x);
        const std::int64_t dy = top - (std::int64_t{other_y >> 16} + other.origin_y);
        return dx <= -width || dy <= -height || dx >= other.width || dy >= other.height;
    }
    std::int64_t left = 0;
    std::int64_t top = 0;
    // The sizes are kept as signed 64-bit values so that -width and -height in apart_from are true
    // negative numbers.
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The body class of a record, answered in registers: the staging reads it
// for every record once per moving body, and the optional of
// `body_class_of` passed through memory a byte at a time.
[[gnu::always_inline]] inline bool classify_body(const MatchProjectile& record, BodyClass& cls) {
    const std::int32_t kind = record.kind();
    switch (kind) {
        // The pair is the footprint selector followed by the contact category. Here the row is
        // tested with footprint 3 and is found by a query whose mask has bit 20 set.
        case world_kind::kAnonymous: cls = BodyClass{3, 20}; return true;
        case world_kind::kCrate: cls = BodyClass{4, 14}; return true;
        case world_kind::kMine: cls = BodyClass{3, 13}; return true;
        default:
            // The kind is judged before the mine state, so a record of this range that also
            // carries a mine state still gets selector 6 and category 23.
            if (kind >= world_kind::kOilDrum) {
                cls = BodyClass{6, 23};
                return true;
            }
            if (record.mine_state) {
                cls = BodyClass{3, 13};
                return true;
            }
            // cls is left as the caller passed it, so it may be read only after a true answer. A
            // record refused here gets no row and cannot be hit.
            return false;
    }
}

// A row whose footprint and the moving one were both resolved at staging.
[[gnu::always_inline]] inline bool resolved_row_overlaps(const sim::FootprintMask& moving, const MovingBox& box,
                                                         const BodyRow& row, std::int32_t x, std::int32_t y) {
    // The box must have been built from this same footprint and position, or rows would be dropped
    // wrongly. The row's footprint must not be null; both callers that build a box check that
    // first.
    if (box.apart_from(*row.footprint, row.x, row.y)) return false;
    return footprints_overlap(moving, x, y, *row.footprint, row.x, row.y);
}

}  // namespace

// Slots 0 to 511 become entities 48 to 559, and slot 512 jumps to 609. The mapping rises with the
// slot throughout, so comparing entities in query gives the same order as comparing body slots.
std::uint64_t projectile_entity(std::uint64_t slot) { return slot < 512 ? slot + 48 : slot + 97; }

// The result is a borrowed pointer into the caller's footprints, not a copy. A refusal is a text
// that names its cause, which resolved_footprint avoids building.
[[nodiscard]] std::expected<const sim::FootprintMask*, std::string> projectile_footprint(
    const ProjectileFootprints& footprints, std::uint32_t selector) {
    const sim::FootprintMask* found = nullptr;
    switch (selector) {
        // A null footprint for selector 3 drops through to the last return and is reported as an
        // unsupported selector, whereas 4, 5 and 6 have texts of their own.
        case 3: found = footprints.projectile; break;
        case 4: found = footprints.world_object; break;
        case 6: found = footprints.second_world_object; break;
        case 5:
            if (footprints.fifth == nullptr)
                return std::unexpected(std::string("The checked selector5 footprint is unavailable."));
            return footprints.fifth;
        default: break;
    }
    if (found != nullptr) return found;
    if (selector == 4 || selector == 6)
        return std::unexpected(std::string("The checked world-object footprint is unavailable."));
    return std::unexpected(fmt::format("The projectile footprint selector {} is unsupported.", selector));
}

std::expected<sim::FootprintMask, std::string> SelectorFootprints::projectile_footprint(
    FootprintSelector selector) const {
    // The graves' holder group.
    if (selector.group == 15) {
        // Group 15 has to be answered before the call below, which knows selectors 3 to 6 and
        // would refuse it as unsupported.
        if (footprints_.grave == nullptr)
            return std::unexpected(std::string("The checked grave footprint is unavailable."));
        return *footprints_.grave;
    }
    // The qualified name is needed: inside the class the plain name finds this member function,
    // which hides the free one.
    auto found = engine::projectile_footprint(footprints_, selector.group);
    if (!found) return std::unexpected(std::move(found.error()));
    // The first star opens the expected and the second follows the pointer, so the caller receives
    // its own copy of the mask.
    return **found;
}

std::optional<BodyClass> body_class_of(const MatchProjectile& record) {
    BodyClass cls;
    if (!classify_body(record, cls)) return std::nullopt;
    return cls;
}

// This takes a snapshot of all actor slots. Queries read the snapshot and not the table, so an
// actor that moves afterwards is still met at its old place until the rows are installed again.
void StagedContacts::install_kelbo_rows(const sim::ActorTable& actors) {
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& a = actors.slots[s];
        KelboRow& row = kelbos_[s];
        // The row of an emptied slot is reset, so that the position and presence of its former
        // occupant do not linger.
        if (a.empty()) {
            row = KelboRow{};
            continue;
        }
        row.x = signed_word(a, W::kX);
        row.y = signed_word(a, W::kY);
        row.vx = signed_word(a, W::kVx);
        row.vy = signed_word(a, W::kVy);
        row.state = a.movement.words[W::kMode];
        row.word_418 = a.movement.words[0];
        row.word_455 = a.movement.words[W::kContactRetention];
        // The class is cut to its low eight bits. query compares it with categories 0 to 31, so a
        // kelbo whose value is 32 or more is not met there.
        row.category = static_cast<std::uint8_t>(a.movement.words[W::kFootprintClass]);
        row.presence = a.movement.words[kBodyFlag] != 0 ? 1 : 0;
    }
}

const sim::FootprintMask* StagedContacts::resolved_footprint(std::uint32_t selector) const {
    // The footprints `projectile_footprint` finds, without building the text
    // of its refusal: a refused selector has no resolved footprint.
    const sim::FootprintMask* found = nullptr;
    // A null result covers an unknown selector, an absent footprint and one over the pixel limit
    // alike. The row is still made; its tests then go through row_overlaps, which works out the
    // proper error text.
    switch (selector) {
        case 3: found = footprints_.projectile; break;
        case 4: found = footprints_.world_object; break;
        case 5: found = footprints_.fifth; break;
        case 6: found = footprints_.second_world_object; break;
        default: break;
    }
    return found != nullptr && within_pixel_query_limit(*found) ? found : nullptr;
}

// Both refusals come before the first write, so row is unchanged when the answer is false. An
// inactive record does get a row, which keeps its place in slot order and is skipped by prepare
// and query.
bool StagedContacts::make_row(const MatchProjectile& r, std::size_t slot, BodyRow& row) const {
    if (r.empty()) return false;
    BodyClass cls;
    if (!classify_body(r, cls)) return false;
    const std::uint32_t flags = r.words[object_word::kFlags];
    // Only bits 0 to 7 and 16 to 23 count. Flags 0x00000001 and 0x00000101 are active, while
    // 0x00010001 is not, because its third byte is set.
    const bool active = (flags & 0xFFu) == 1 && (flags >> 16 & 0xFFu) == 0;  // enabled, not removed
    row.slot = slot;
    row.identity = r.key();
    row.x = r.word(object_word::kX);
    row.y = r.word(object_word::kY);
    row.vx = r.word(object_word::kVx);
    row.vy = r.word(object_word::kVy);
    row.selector = cls.selector;
    row.footprint = resolved_footprint(cls.selector);
    row.category = cls.category;
    row.active = static_cast<std::uint8_t>(active);
    row.start_overlap = 0;
    row.changed = 0;
    return true;
}

// Walking the records in order leaves rows_ sorted by ascending slot, with the moving body left
// out so that it cannot meet itself. The binary search in restage_body_rows depends on that order.
void StagedContacts::stage_body_rows(const std::vector<MatchProjectile>& records, std::optional<std::size_t> moving,
                                     std::uint32_t moving_selector) {
    rows_.clear();
    moving_selector_ = moving_selector;
    moving_row_footprint_ = resolved_footprint(moving_selector);
    for (std::size_t s = 0; s < records.size(); ++s) {
        // An empty optional equals no slot, so a staging without a moving body keeps all the
        // records that classify.
        if (moving == s) continue;
        // Filled in place: a row built aside and copied in was read back
        // through a store still in flight.
        BodyRow& row = rows_.emplace_back();
        if (!make_row(records[s], s, row)) rows_.pop_back();
    }
    // restage_body_rows compares this address, the length and the moving slot to tell whether the
    // kept rows still belong to the same records.
    staged_records_ = &records;
    staged_length_ = records.size();
    staged_moving_ = moving;
}

void StagedContacts::restage_body_rows(const std::vector<MatchProjectile>& records, std::size_t moving,
                                       std::uint32_t moving_selector) {
    // The kept rows can be reused only for the same vector at the same length, last staged with a
    // moving body whose slot still exists. Otherwise everything is staged afresh.
    if (staged_records_ != &records || staged_length_ != records.size() || !staged_moving_ ||
        *staged_moving_ >= records.size()) {
        stage_body_rows(records, moving, moving_selector);
        return;
    }
    // The rows a contact changed were written into their bodies: they are
    // read again, and every row starts the next body's step unmarked.
    for (BodyRow& row : rows_) {
        // Only marked rows are read again. Whoever alters a body between two stagings must mark
        // its row, or the old position and velocity stay in use; the debug check at the end
        // compares for that.
        if (row.changed != 0) {
            BodyRow fresh;
            // A body that no longer yields a row would leave a hole in the list, so the whole
            // staging is redone.
            if (row.slot >= records.size() || !make_row(records[row.slot], row.slot, fresh)) {
                stage_body_rows(records, moving, moving_selector);
                return;
            }
            row = fresh;
        }
        row.start_overlap = 0;
        row.changed = 0;
    }
    const auto at = [&](std::size_t slot) {
        // This finds the first row whose slot is not below the given one: the row itself if it
        // exists, else the place where it belongs.
        return std::lower_bound(rows_.begin(), rows_.end(), slot,
                                [](const BodyRow& row, std::size_t s) { return row.slot < s; });
    };
    // The body that moved last gets its row back, as it stands now, and the
    // next one's row leaves; the rows between them shift by one place.
    const std::size_t previous = *staged_moving_;
    if (previous != moving) {
        BodyRow row;
        const bool returning = make_row(records[previous], previous, row);
        const auto back = at(previous);
        const auto leaving = at(moving);
        // The next body may have no row to take out, when its record was empty or had no class.
        // Its slot is therefore compared, not assumed.
        const bool left = leaving != rows_.end() && leaving->slot == moving;
        if (returning && left) {
            if (previous < moving) {
                // Say the rows hold slots 0, 1, 3, 4, body 2 moved last and 4 moves next. Slot 3
                // shifts up by one over slot 4, and 2 is written into the gap, giving 0, 1, 2, 3.
                std::move_backward(back, leaving, leaving + 1);
                *back = row;
            } else {
                // In the other direction, rows 0, 1, 2, 4 with 3 returning and 1 leaving: slot 2
                // shifts down over slot 1, and 3 goes just before slot 4, giving 0, 2, 3, 4.
                std::move(leaving + 1, back, leaving);
                *(back - 1) = row;
            }
        } else if (returning) {
            rows_.insert(back, row);
        } else if (left) {
            rows_.erase(leaving);
        }
    }
    moving_selector_ = moving_selector;
    moving_row_footprint_ = resolved_footprint(moving_selector);
    staged_moving_ = moving;
#ifndef NDEBUG
    // Debug builds repeat the full staging and compare, so they lose the time saved here but
    // reveal a body that changed without its row being marked.
    const std::vector<BodyRow> kept = rows_;
    stage_body_rows(records, moving, moving_selector);
    KX_DCHECK(kept == rows_, "the kept rows are the rows a fresh staging gives");
#endif
}

// The address is kept, so the mask must outlive the queries. It serves the kelbo and terrain
// tests; the body rows use the footprint chosen by the staging selector. The start marks are
// cleared because they belonged to the previous body, and a refused mask leaves both as they were.
std::expected<void, std::string> StagedContacts::set_moving_footprint(const sim::FootprintMask& footprint) {
    if (too_large(footprint)) return std::unexpected(std::string(kPixelQueryText));
    moving_ = &footprint;
    kelbo_start_.fill(0);
    return {};
}

// An absent footprint on either side counts as no overlap, not as an error.
bool StagedContacts::kelbo_overlaps(std::size_t slot, std::int32_t x, std::int32_t y) const {
    const KelboRow& k = kelbos_[slot];
    return k.presence == 1 && moving_ != nullptr && footprints_.kelbo != nullptr &&
           footprints_overlap(*moving_, x, y, *footprints_.kelbo, k.x, k.y);
}

bool StagedContacts::terrain_overlaps(std::int32_t x, std::int32_t y) const {
    return terrain_ != nullptr && moving_ != nullptr && footprint_meets_terrain(terrain_->mask(), *moving_, x, y);
}

std::expected<bool, std::string> StagedContacts::row_overlaps(const BodyRow& row, std::int32_t x,
                                                              std::int32_t y) const {
    // The fast path needs both footprints resolved. Otherwise the lookups below are repeated, the
    // moving one first, so its refusal is reported ahead of the target's.
    if (moving_row_footprint_ != nullptr && row.footprint != nullptr)
        return resolved_row_overlaps(*moving_row_footprint_, MovingBox(*moving_row_footprint_, x, y), row, x, y);
    // The refusal of a selector the staging could not resolve.
    auto moving = projectile_footprint(footprints_, moving_selector_);
    if (!moving) return std::unexpected(std::move(moving.error()));
    auto target = projectile_footprint(footprints_, row.selector);
    if (!target) return std::unexpected(std::move(target.error()));
    if (too_large(**moving)) return std::unexpected(std::string(kPixelQueryText));
    return footprints_overlap(**moving, x, y, **target, row.x, row.y);
}

// Run this at the body's starting place, after staging and before query. Whatever overlaps already
// is marked and then ignored by query, so a body that starts inside another can move out without a
// contact being reported at each place.
std::expected<void, std::string> StagedContacts::prepare(std::int32_t x, std::int32_t y) {
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) kelbo_start_[s] = kelbo_overlaps(s, x, y) ? 1 : 0;
    const MovingBox box = moving_row_footprint_ != nullptr ? MovingBox(*moving_row_footprint_, x, y) : MovingBox();
    for (BodyRow& row : rows_) {
        row.start_overlap = 0;
        if (row.active == 0) continue;
        if (moving_row_footprint_ != nullptr && row.footprint != nullptr) {
            row.start_overlap = resolved_row_overlaps(*moving_row_footprint_, box, row, x, y) ? 1 : 0;
            continue;
        }
        auto hit = row_overlaps(row, x, y);
        // A refusal ends the pass at once, and the rows after this one keep their former marks.
        if (!hit) return std::unexpected(std::move(hit.error()));
        row.start_overlap = *hit ? 1 : 0;
    }
    return {};
}

std::expected<std::optional<StagedContact>, std::string> StagedContacts::query(std::int32_t x, std::int32_t y,
                                                                               std::uint32_t mask) const {
    std::optional<StagedContact> best;
    // 1. Revivo and terrain, category by category; the first hit ends the scan.
    for (std::uint32_t c = 0; c < 32 && !best; ++c) {
        // Bit c of the mask admits category c, so a mask of 0 finds nothing.
        if ((mask >> c & 1u) == 0) continue;
        // Within one category the lowest slot wins, since the scan stops at its first hit.
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            const KelboRow& k = kelbos_[s];
            if (k.category != c || kelbo_start_[s] != 0 || !kelbo_overlaps(s, x, y)) continue;
            best = StagedContact{s, k.vx, k.vy, static_cast<std::uint8_t>(c)};
            break;
        }
        // Terrain is tried after the kelbos of its own category, so a kelbo there takes
        // precedence. Its contact carries no velocity.
        if (!best && c == kTerrainCategory && terrain_overlaps(x, y))
            best = StagedContact{kTerrainEntity, 0, 0, static_cast<std::uint8_t>(kTerrainCategory)};
    }
    // 2. Bodies: a lower category, or the same with a lower id, replaces it.
    const MovingBox box = moving_row_footprint_ != nullptr ? MovingBox(*moving_row_footprint_, x, y) : MovingBox();
    for (const BodyRow& row : rows_) {
        // The bound on the category has to come before the shift, because shifting a 32-bit mask
        // by 32 or more is undefined.
        if (row.active == 0 || row.start_overlap != 0 || row.category >= 32 || (mask >> row.category & 1u) == 0)
            continue;
        if (moving_row_footprint_ != nullptr && row.footprint != nullptr) {
            if (!resolved_row_overlaps(*moving_row_footprint_, box, row, x, y)) continue;
        } else {
            auto hit = row_overlaps(row, x, y);
            if (!hit) return std::unexpected(std::move(hit.error()));
            if (!*hit) continue;
        }
        const std::uint64_t entity = projectile_entity(row.slot);
        // A mine (category 13) replaces a crate (category 14) whatever their slots. Two mines in
        // slots 4 and 9 have entities 52 and 57, and the one in slot 4 is kept. The same rule lets
        // a body replace the kelbo or terrain hit of the first scan.
        if (!best || row.category < best->category || (row.category == best->category && entity < best->entity))
            best = StagedContact{entity, row.vx, row.vy, row.category};
    }
    return best;
}

}  // namespace kx::client::hotseat_match::engine
