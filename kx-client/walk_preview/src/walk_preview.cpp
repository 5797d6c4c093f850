// The walking preview: preparation from the flat-walk sprite and the
// footprint image, the contact test with the pre-shifted footprint banks, and
// the walking step with its climb, descent and fall.
#include "kx/client/walk_preview/walk_preview.hpp"

#include <new>

#include <fmt/format.h>

#include "kx/formats/image.hpp"
#include "kx/formats/sprite_layout.hpp"

namespace kx::client::walk_preview {
namespace {

using Kind = WalkPreviewError::Kind;

// One pixel in the 16.16 fixed point used for positions, so 0x8000 in the table below is half a
// pixel.
constexpr std::int32_t kPixel = 0x10000;
// The footprint's top left corner lies at the reference point minus (4, 9): with the reference at
// pixel (100, 50) it covers columns 96 to 104 and rows 41 to 56.
constexpr std::int32_t kFootprintLeft = 4;  // the reference point inside the footprint
constexpr std::int32_t kFootprintTop = 9;
// The crop takes columns 13 to 21 and rows 10 to 25, which is what the 22 by 26 minimum image size
// guarantees; the two must change together.
constexpr std::uint16_t kCropX = 13, kCropY = 10;
constexpr std::uint32_t kFootprintWidth = 9, kFootprintRows = 16;
// Bounds both searches in attempt(). The climb can use all 8 rows, but the descent ends at 7,
// because the row below the final pose has to be the blocked one.
constexpr int kClimb = 8;

// Horizontal distance from the cycle's base for walk frame f.
constexpr std::array<std::int32_t, kWalkFrames> kDisplacement = {0x8000,  0x10000, 0x18000, 0x20000, 0x38000,
                                                                 0x54000, 0x6C000, 0x80000, 0x84000, 0x88000,
                                                                 0x8C000, 0x90000, 0x90000, 0x90000, 0x90000};

// Returns a bare std::unexpected, so the same call serves functions whose expected holds a
// WalkPreview, a WalkStep or the frame list.
std::unexpected<WalkPreviewError> fail(Kind kind, std::uint64_t a = 0, std::uint64_t b = 0, std::string inner = {}) {
    return std::unexpected(WalkPreviewError{kind, a, b, std::move(inner)});
}

// Bytes per row of a bank. A row needs 9 + shift bits: 32 at shift 23, which still fits 4 bytes,
// and 33 at shift 24, which takes 8. At 8 bytes, 16 rows fill exactly the 128 bytes of a bank.
std::size_t bank_stride(std::uint32_t shift) { return shift <= 23 ? 4 : 8; }

// Adds through unsigned so that a sum past the 32-bit range wraps around instead of being
// undefined signed overflow.
std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The contact tests of one step: the holders of the masked categories that
// are solid and were not found overlapping at its start.
class Contacts {
public:
    // Keeps a reference and a span, so the walk and the holders must outlive it. It checks no
    // limits itself: step_with_contacts has already refused more holders than ignored_ has entries
    // and categories above 31, which would make the shift in tested() undefined.
    Contacts(const WalkPreview& walk, std::uint32_t mask, std::span<const ContactHolder> holders)
        : walk_(walk), mask_(mask), holders_(holders) {}

    bool tested(std::size_t i) const {
        const ContactHolder& h = holders_[i];
        return (mask_ >> h.category & 1u) != 0 && (h.flags & 1u) != 0 && !ignored_[i];
    }

    // Works on whole pixels only, so two positions that differ just in their fraction give the
    // same answer. The x and y are the walk's reference point, not the corner of the footprint.
    [[nodiscard]] std::expected<bool, sim::WordOverlapError> overlaps(const ContactHolder& h, std::int32_t x,
                                                                      std::int32_t y) const {
        const std::int32_t left = (whole(x) - kFootprintLeft) - whole(h.x);
        const std::int32_t top = (whole(y) - kFootprintTop) - whole(h.y);
        // The remainder is brought into 0 to 31 for negative offsets too, since % keeps the sign:
        // left = -3 gives shift 29, left = 86 gives shift 22.
        const std::int32_t shift = ((left % 32) + 32) % 32;
        // The bank already holds the footprint moved right by shift, so the offset passed on is a
        // multiple of 32: 86 becomes 64 with bank 22, and -3 becomes -32 with bank 29.
        return sim::overlap_words(h.mask, walk_.bank(static_cast<std::uint32_t>(shift)), left - shift, top);
    }

    // Holders already overlapping at the start are left out of every test.
    [[nodiscard]] std::expected<void, sim::WordOverlapError> ignore_overlapping(std::int32_t x, std::int32_t y) {
        for (std::size_t i = 0; i < holders_.size(); ++i) {
            if (!tested(i)) continue;
            auto hit = overlaps(holders_[i], x, y);
            if (!hit) return std::unexpected(hit.error());
            // Without this, a holder that the kelbo already stands in would block the start pose
            // and nearby ones, and could keep it from walking out. The mark lasts for one step, as
            // Contacts is built anew each time.
            ignored_[i] = *hit;
        }
        return {};
    }

    // Categories in order, holders in order; the first overlap blocks.
    [[nodiscard]] std::expected<bool, sim::WordOverlapError> blocked(std::int32_t x, std::int32_t y) const {
        for (std::uint32_t category = 0; category < 32; ++category) {
            if ((mask_ >> category & 1u) == 0) continue;
            for (std::size_t i = 0; i < holders_.size(); ++i) {
                if (holders_[i].category != category || !tested(i)) continue;
                auto hit = overlaps(holders_[i], x, y);
                // Ends the search on an error as well as on a hit; only a clear holder lets the
                // loop go on.
                if (!hit || *hit) return hit;
            }
        }
        return false;
    }

private:
    const WalkPreview& walk_;
    std::uint32_t mask_;
    std::span<const ContactHolder> holders_;
    std::array<bool, kMaxContactHolders> ignored_{};
};

// The outcome and the pose it leads to. For NoGround that pose is the unsupported one at the old
// height, for Blocked it is the start.
struct Move {
    enum class Kind : std::uint8_t { Moved, NoGround, Blocked };
    Kind kind = Kind::Blocked;
    std::int32_t x = 0, y = 0;
};

// A move by `dx`: down onto ground within 8 rows, or up over an obstacle of
// at most 8 rows.
[[nodiscard]] std::expected<Move, sim::WordOverlapError> attempt(const Contacts& contacts, std::int32_t x,
                                                                 std::int32_t y, std::int32_t dx) {
    // Every probe below uses the target column, so the path between x and the target is not
    // tested.
    const std::int32_t to = add(x, dx);
    auto here = contacts.blocked(to, y);
    if (!here) return std::unexpected(here.error());
    if (!*here) {
        // Looks for the first blocked row below and stops one row above it. If y + 1 is blocked
        // the height stays the same (k = 1); if the first hit is at y + 4, the move goes down 3.
        for (int k = 1; k <= kClimb; ++k) {
            auto below = contacts.blocked(to, add(y, k * kPixel));
            if (!below) return std::unexpected(below.error());
            if (*below) return Move{Move::Kind::Moved, to, add(y, (k - 1) * kPixel)};
        }
        return Move{Move::Kind::NoGround, to, y};
    }
    // The target is blocked at this height, so take the smallest rise that clears it: an obstacle
    // 3 rows high gives k = 3 and y - 3 pixels. Nothing clear within 8 rows means blocked.
    for (int k = 1; k <= kClimb; ++k) {
        auto above = contacts.blocked(to, add(y, -k * kPixel));
        if (!above) return std::unexpected(above.error());
        if (!*above) return Move{Move::Kind::Moved, to, add(y, -k * kPixel)};
    }
    return Move{Move::Kind::Blocked, x, y};
}

// The frames of the flat-walk profile at phases ceil(k × 65536 / 15).
[[nodiscard]] std::expected<std::vector<sprite_preview::SpritePreview>, WalkPreviewError> walk_frames(
    std::span<const std::uint8_t> sprite) {
    const auto checked = sprite_preview::check_sprite(sprite, formats::SpriteProfile::Packed80);
    if (!checked) return fail(Kind::Frames, 0, 0, checked.error().to_string());
    const formats::SpriteLayout& layout = checked->layout;
    const bool wraps = (layout.flags & formats::kSpriteFlagWrap) != 0;
    const bool back_and_forth = (layout.flags & formats::kSpriteFlagBackAndForth) != 0;
    // A sprite with one frame is accepted as well and still yields 15 entries, because the phase
    // loop does not depend on the frame count.
    if (!(layout.frame_count == 1 || (layout.frame_count == kWalkFrames && wraps && !back_and_forth)))
        return fail(Kind::Profile);
    std::array<std::uint32_t, kWalkFrames> phases{};
    std::uint64_t total = 0;
    for (std::uint32_t k = 0; k < kWalkFrames; ++k) {
        // Adding 14 before dividing rounds up. For k = 1 this gives 4370, and 4370 × 15 >> 16 is
        // 1, while 4369 would still fall into frame 0 by the formula that step_with_contacts uses.
        phases[k] = (k * 65536u + 14u) / 15u;
        const auto frame = sprite_preview::check_frame(layout, phases[k]);
        if (!frame) return fail(Kind::Frames, 0, 0, frame.error().to_string());
        // Four color bytes per pixel, summed in 64 bits. This pass checks all 15 frames against
        // the limit before the second loop decodes any of them.
        total += std::uint64_t(frame->width) * std::uint64_t(frame->height) * 4;
        if (total > kWalkFrameBytesLimit) return fail(Kind::FrameBytes, total);
    }
    std::vector<sprite_preview::SpritePreview> frames;
    try {
        // Reserving the full count first means that push_back below never has to reallocate.
        frames.reserve(kWalkFrames);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, kWalkFrames * sizeof(sprite_preview::SpritePreview));
    }
    for (std::uint32_t phase : phases) {
        auto frame = sprite_preview::decode_sprite_preview(sprite, formats::SpriteProfile::Packed80, phase);
        if (!frame) return fail(Kind::Frames, 0, 0, frame.error().to_string());
        frames.push_back(std::move(*frame));
    }
    return frames;
}

}  // namespace

std::string WalkPreviewError::to_string() const {
    switch (kind) {
        case Kind::FootprintTooLarge:
            return fmt::format("Walking resource has {} bytes; the limit is {}.", a, kFootprintImageMaxBytes);
        case Kind::Footprint: return "Could not read the walking footprint: " + inner;
        case Kind::NotIndexed: return "Walking requires an indexed footprint image.";
        case Kind::NoCrop: return fmt::format("The {} × {} footprint image does not contain the supported crop.", a, b);
        case Kind::FootprintRows: return "Could not prepare footprint rows: " + inner;
        case Kind::Contact: return "Could not query footprint contact: " + inner;
        case Kind::Registry: return "Could not prepare walking contacts: " + inner;
        case Kind::TooManyHolders:
            return fmt::format("Walking has {} contact holders; the limit is {}.", a, kMaxContactHolders);
        case Kind::Category: return fmt::format("Walking contact {} has unsupported category {}.", a, b);
        case Kind::Frames: return "Could not prepare walking frames: " + inner;
        case Kind::Profile: return "The sprite does not use the supported flat-walking frame profile.";
        case Kind::FrameBytes:
            return fmt::format("Walking frames need {} color bytes; the limit is {}.", a, kWalkFrameBytesLimit);
        case Kind::Reserve: return fmt::format("Could not reserve {} bytes for the walking preview.", a);
        case Kind::Resource: return "Walking preview supports only the flat walking resource.";
        case Kind::Step: return "Could not step the walking preview: " + inner;
        case Kind::Unsupported: return "Place the preview on supported terrain; the previous pose has been retained.";
    }
    // Reached only when kind holds a value outside the enumeration.
    return {};
}

// Describes the stored bytes of one shift as a mask 9 + shift pixels wide. It needs shift below 32
// and the banks filled by prepare(); on a default WalkPreview they are empty and the subspan would
// be out of range.
sim::MonoMask WalkPreview::bank(std::uint32_t shift) const {
    const std::size_t stride = bank_stride(shift);
    sim::MaskLayout layout;
    layout.width = static_cast<std::uint16_t>(kFootprintWidth + shift);
    layout.height = kFootprintRows;
    layout.stride = stride;
    layout.storage_length = stride * kFootprintRows;
    layout.clip = {0, 0, layout.width, layout.height};
    // Banks start 128 bytes apart whatever their stride, so a bank with 4-byte rows uses only the
    // first 64 bytes of its slot.
    return sim::MonoMask{std::span(footprint_banks).subspan(shift * kFootprintBankBytes, layout.storage_length),
                         layout};
}

std::expected<WalkPreview, WalkPreviewError> WalkPreview::prepare(std::span<const std::uint8_t> sprite,
                                                                  std::span<const std::uint8_t> footprint_image,
                                                                  std::int32_t x, std::int32_t y) {
    // The footprint is checked in full before the sprite is looked at, so when both are bad the
    // footprint's error is the one returned.
    if (footprint_image.size() > kFootprintImageMaxBytes) return fail(Kind::FootprintTooLarge, footprint_image.size());
    const auto parsed = formats::ImageRecord::parse_prefix(footprint_image);
    if (!parsed) return fail(Kind::Footprint, 0, 0, parsed.error().to_string());
    // The image has to fill the input exactly; leftover bytes are reported through the image
    // record's own error type, so the message reads like a parse error.
    if (!parsed->second.empty()) {
        formats::ImageRecordError e;
        e.kind = formats::ImageRecordError::Kind::TrailingBytes;
        e.value = parsed->second.size();
        return fail(Kind::Footprint, 0, 0, e.to_string());
    }
    const formats::ImageRecord& image = parsed->first;
    if (!image.eight_bit) return fail(Kind::NotIndexed);
    if (image.width < kFootprintImageMinWidth || image.height < kFootprintImageMinHeight)
        return fail(Kind::NoCrop, image.width, image.height);

    WalkPreview walk;
    // Any nonzero palette index counts as part of the footprint. Column i goes to bit i, so the
    // leftmost pixel is the lowest bit.
    for (std::uint16_t j = 0; j < kFootprintRows; ++j)
        for (std::uint16_t i = 0; i < kFootprintWidth; ++i)
            if (image.index_at(static_cast<std::uint16_t>(kCropX + i), static_cast<std::uint16_t>(kCropY + j))
                    .value_or(0) != 0)
                walk.footprint[j] = static_cast<std::uint16_t>(walk.footprint[j] | (1u << i));

    auto frames = walk_frames(sprite);
    if (!frames) return std::unexpected(frames.error());
    walk.frames = std::move(*frames);

    walk.footprint_banks.assign(32 * kFootprintBankBytes, 0);
    for (std::uint32_t shift = 0; shift < 32; ++shift) {
        const std::size_t stride = bank_stride(shift);
        for (std::size_t j = 0; j < kFootprintRows; ++j) {
            // Widened to 64 bits before shifting, since at shift 31 the 9-bit row reaches up to
            // bit 39.
            const std::uint64_t row = std::uint64_t{walk.footprint[j]} << shift;
            // Stores the low byte first, which keeps pixel n of a row at bit n % 8 of byte n / 8.
            for (std::size_t b = 0; b < stride; ++b)
                walk.footprint_banks[shift * kFootprintBankBytes + j * stride + b] =
                    static_cast<std::uint8_t>(row >> (8 * b));
        }
    }
    walk.x = x;
    walk.y = y;
    walk.cycle_base_x = x;
    return walk;
}

void WalkPreview::restart(std::int16_t px, std::int16_t py) {
    state = kStanding;
    facing = 1;
    // Goes through the unsigned 16-bit pattern to keep the sign without shifting a negative
    // number: -2 becomes 0xFFFE0000, which is -2 in 16.16.
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(px)) << 16);
    y = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(py)) << 16);
    phase = 0;
    cycle = 0;
    cycle_base_x = x;
    pending_fall = FallRecord{};
}

// Works on local copies and writes the pose back only at the end, so every error return leaves
// position, facing, state and cycle as they were. Only pending_fall changes before that.
std::expected<WalkStep, WalkPreviewError> WalkPreview::step_with_contacts(const WalkRequest& request,
                                                                          std::uint32_t category_mask,
                                                                          std::span<const ContactHolder> holders) {
    // A fall record lives until the next call, even one that is refused, so it has to be read
    // before stepping again.
    pending_fall = FallRecord{};
    if (request.resource != kFlatWalkResource) return fail(Kind::Resource, request.resource);
    if (holders.size() > kMaxContactHolders) return fail(Kind::TooManyHolders, holders.size());
    for (std::size_t i = 0; i < holders.size(); ++i)
        if (holders[i].category > 31) return fail(Kind::Category, i, holders[i].category);

    Contacts contacts(*this, category_mask, holders);
    if (auto ok = contacts.ignore_overlapping(x, y); !ok) return fail(Kind::Contact, 0, 0, sim::to_string(ok.error()));

    // Neither or both directions means no step. Leaving kWalking makes the next step start a fresh
    // cycle, whatever phase is still stored.
    if (request.step_left == request.step_right) {
        state = kStanding;
        return WalkStep{-2, false, false, false, std::nullopt, 0};
    }
    const std::int32_t direction = request.step_left ? -1 : 1;
    // The cycle goes on only in the same direction; a turn or a start from standing begins at
    // phase 0 with the current x as base.
    const bool continuing = state == kWalking && facing == direction;
    std::uint32_t next_phase = continuing ? phase : 0;
    std::uint32_t next_cycle = continuing ? cycle : 0;
    std::int32_t base = continuing ? cycle_base_x : x;

    // Maps the low 16 bits of the phase to table entries 0 to 14: phase 7864 × 15 >> 16 is 1.
    const std::size_t f = ((next_phase & 0xFFFFu) * kWalkFrames) >> 16;
    // Targets are measured from the cycle's base, not from the last position, so a shortened step
    // does not shift later ones. The first two steps of a new cycle both use entry 0, so the
    // second may have no horizontal distance to cover.
    const std::int32_t target = add(base, direction * kDisplacement[f]);
    auto first = attempt(contacts, x, y, add(target, -x));
    if (!first) return fail(Kind::Step, 0, 0, sim::to_string(first.error()));

    WalkStep step{1, true, false, true, std::nullopt, 1};
    Move final = *first;
    std::uint32_t next_state = kWalking;
    bool falls = false;
    if (first->kind == Move::Kind::Blocked) {
        next_state = kStanding;
        step.status = 0;
        step.moved = false;
    } else if (first->kind == Move::Kind::NoGround) {
        // The full stride found no ground, so try a single pixel from the same start; only when
        // that has no ground either does the kelbo fall.
        auto second = attempt(contacts, x, y, direction * kPixel);
        if (!second) return fail(Kind::Step, 0, 0, sim::to_string(second.error()));
        final = *second;
        step.attempts = 2;
        falls = second->kind == Move::Kind::NoGround;
    }

    // Tests the chosen pose once more for step.clear; a hit would put the position back to the
    // start.
    auto ends_blocked = contacts.blocked(final.x, final.y);
    if (!ends_blocked) return fail(Kind::Step, 0, 0, sim::to_string(ends_blocked.error()));
    if (*ends_blocked) {
        final.x = x;
        final.y = y;
    }
    step.clear = !*ends_blocked;

    if (falls) {
        step = WalkStep{-1, true, true, false, step.clear, 2};
        // Records the pose one pixel out at the old height, with the phase not advanced. The walk
        // itself stays at its last supported pose, and the caller learns of the fall from the
        // error together with has_pending_fall().
        pending_fall = FallRecord{kStanding, direction, final.x, final.y, next_phase, next_cycle, base, step};
        return fail(Kind::Unsupported);
    }
    if (step.status == 1) {
        // The advance is 3932 and a cycle is 65536, so starting from phase 0 the 17th successful
        // step reaches 66844. The upper half then becomes 1, the base moves to the current x, and
        // the remaining 1308 carries into the new cycle.
        next_phase += kPhaseAdvance;
        if ((next_phase >> 16) != next_cycle) {
            next_cycle = next_phase >> 16;
            base = final.x;
        }
    } else {
        // A blocked step leaves the cycle as it was; standing, the next step
        // starts a new one.
        next_phase = phase;
        next_cycle = cycle;
        base = cycle_base_x;
    }
    state = next_state;
    // A blocked step still turns the kelbo towards the requested side.
    facing = direction;
    x = final.x;
    y = final.y;
    phase = next_phase;
    cycle = next_cycle;
    cycle_base_x = base;
    return step;
}

}  // namespace kx::client::walk_preview
