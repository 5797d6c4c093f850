// The walking kelbo of a preview scene: the 15 frames of its flat-walk
// sprite, its collision footprint cropped from the footprint image, and one
// step at a time over a fixed displacement table, climbing up to 8 pixels and
// descending up to 7 against the contact holders each step is given. A walk
// off an edge is reported once as a fall record; the walk owns no terrain.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/client/preview/sprite_preview.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::walk_preview {

inline constexpr std::uint32_t kFlatWalkResource = 37;
inline constexpr std::size_t kWalkFrames = 15;
inline constexpr std::uint32_t kNoFall = 100;
inline constexpr std::uint32_t kStanding = 101;
inline constexpr std::uint32_t kWalking = 102;
inline constexpr std::uint32_t kPhaseAdvance = 0xF5C;
inline constexpr std::size_t kMaxContactHolders = 256;
inline constexpr std::uint64_t kFootprintImageMaxBytes = 16'777'216;
inline constexpr std::uint64_t kWalkFrameBytesLimit = 16'777'216;
inline constexpr std::uint16_t kFootprintImageMinWidth = 22;
inline constexpr std::uint16_t kFootprintImageMinHeight = 26;
inline constexpr std::size_t kFootprintBankBytes = 128;

struct WalkPreviewError {
    enum class Kind : std::uint8_t {
        FootprintTooLarge = 0,  // a: bytes
        Footprint = 1,          // inner: the image record error
        NotIndexed = 2,
        NoCrop = 3,          // a, b: width, height
        FootprintRows = 4,   // inner
        Contact = 5,         // inner: the overlap error
        Registry = 6,        // inner
        TooManyHolders = 7,  // a: holders
        Category = 8,        // a, b: holder index, category
        Frames = 9,          // inner: the sprite preview error
        Profile = 10,
        FrameBytes = 11,  // a: bytes
        Reserve = 12,     // a: bytes
        Resource = 13,    // a: resource code
        Step = 14,        // inner
        Unsupported = 15,
    };
    Kind kind = Kind::Unsupported;
    std::uint64_t a = 0, b = 0;
    std::string inner;

    std::string to_string() const;
};

struct WalkStep {
    std::int32_t status = 0;  // 1 moved, 0 blocked, -1 fell, -2 no direction
    bool attempted = false;
    bool fell = false;
    bool moved = false;
    std::optional<bool> clear;
    std::uint32_t attempts = 0;
    friend bool operator==(const WalkStep&, const WalkStep&) = default;
};

// The pose a fall would have led to; state kNoFall when there is none.
struct FallRecord {
    std::uint32_t state = kNoFall;
    std::int32_t facing = 1;
    std::int32_t x = 0, y = 0;
    std::uint32_t phase = 0;
    std::uint32_t cycle = 0;
    std::int32_t cycle_base_x = 0;
    WalkStep step;
};

struct WalkRequest {
    std::uint32_t resource = kFlatWalkResource;
    bool step_left = false;
    bool step_right = false;
};

// One thing that can block the kelbo: a mask at a 16.16 origin.
struct ContactHolder {
    std::int32_t x = 0, y = 0;
    sim::MonoMask mask;
    std::uint32_t category = 0;
    std::uint32_t flags = 1;  // bit 0: solid
};

struct WalkPreview {
    std::vector<sprite_preview::SpritePreview> frames;  // frame k decoded at phase ceil(k × 65536 / 15)
    FallRecord pending_fall;
    std::array<std::uint16_t, 16> footprint{};  // 9 bits a row
    std::vector<std::uint8_t> footprint_banks;  // 32 pre-shifted copies of 128 bytes
    std::uint32_t state = kStanding;
    std::int32_t facing = 1;
    std::int32_t x = 0, y = 0;  // 16.16, the reference point
    std::uint32_t phase = 0;
    std::uint32_t cycle = 0;
    std::int32_t cycle_base_x = 0;

    // The flat-walk sprite, the footprint IMG and the start position (16.16).
    [[nodiscard]] static std::expected<WalkPreview, WalkPreviewError> prepare(std::span<const std::uint8_t> sprite,
                                                                              std::span<const std::uint8_t> footprint,
                                                                              std::int32_t x, std::int32_t y);
    // One step against `holders` of the categories in `category_mask`.
    [[nodiscard]] std::expected<WalkStep, WalkPreviewError> step_with_contacts(const WalkRequest& request,
                                                                               std::uint32_t category_mask,
                                                                               std::span<const ContactHolder> holders);
    // Standing at a whole-pixel position with a fresh cycle.
    void restart(std::int16_t px, std::int16_t py);

    // The footprint shifted right by `shift` (0 to 31) bits.
    sim::MonoMask bank(std::uint32_t shift) const;
    bool has_pending_fall() const { return pending_fall.state != kNoFall; }
};

// The whole part of a 16.16 value: its upper 16 bits, signed.
inline std::int32_t whole(std::int32_t fixed) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(fixed) >> 16));
}

}  // namespace kx::client::walk_preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::walk_preview::WalkPreviewError> = true;
