// One step of the airborne preview: the dry-motion rules as they act on the
// preview's body (no wind, no water, no rope, no other actors), with the
// terrain contacts answered by the preview's services, and the scene's
// outcome of the step.
#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "kx/client/match_scene/airborne_services.hpp"
#include "kx/client/match_scene/world_scene.hpp"

namespace kx::client::match_scene {
namespace {

using airborne_services::AirborneServices;

// Positions and speeds carry 16 fraction bits, so this is one pixel. In the same scale kMaxSpeed
// is 32 pixels a step, kHardLandingSpeed is 6, and kRestSpeed is just under 0.4.
constexpr std::int64_t kPixel = 0x10000;
constexpr std::uint32_t kAirborneState = 123;
constexpr std::uint32_t kLandedState = 119;
constexpr std::int32_t kMaxSpeed = 0x200000;
constexpr std::int32_t kHardLandingSpeed = 0x60000;
constexpr std::int32_t kRestSpeed = 0x6666;
constexpr std::uint32_t kWetCategory = 22;
constexpr std::uint32_t kFlying = 0x2E, kSoftLanding = 0x1F, kHardLanding = 0x22;

// The product is formed in 64 bits because it carries 32 fraction bits until the shift: 0x18000
// times 0x8000 (1.5 by 0.5) gives 0xC000, which is 0.75. Negative results round down, not towards
// zero.
std::int32_t fixed_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((std::int64_t{a} * b) >> 16);
}
// Rounds down, so half a pixel left of zero is pixel -1, not pixel 0, and pixel boundaries stay
// evenly spaced across zero.
std::int64_t whole_of(std::int64_t fixed) { return fixed >> 16; }

enum class Side : std::uint8_t { None, Left, Right, Above, Below };

// The dry-motion update of the airborne body; the error is the update's text.
class DryMotion {
public:
    // The start position is copied because place moves the body, while contact must name the same
    // starting point throughout the step to keep the services' baseline current.
    DryMotion(AirborneBody& body, AirborneServices& services)
        : b_(body), services_(services), start_x_(body.x), start_y_(body.y) {}

    // The order matters: the entry check refuses unsupported bodies before anything changes, the
    // baseline is taken at the starting position, and the speed is settled before the sweep uses
    // it. A contact above or beside the body is returned with its speed kept; only one below leads
    // to land.
    [[nodiscard]] std::expected<Side, std::string> run() {
        if (auto ok = check_entry(); !ok) return std::unexpected(ok.error());
        if (auto ok = services_.prepare_contacts(b_); !ok) return std::unexpected(service(ok.error()));
        auto rest = velocity_step();
        if (!rest) return std::unexpected(rest.error());
        if (*rest) return Side::None;  // a resting body with ground below stays at rest
        // Read after gravity and the clamp but before land, which zeroes the speed before it picks
        // the landing sprite.
        const std::int32_t fall_speed = b_.vy;
        auto side = sweep();
        if (!side) return side;
        if (*side == Side::Below && b_.state_word == kAirborneState) {
            if (auto landed = land(fall_speed); !landed) return std::unexpected(landed.error());
        }
        return side;
    }

private:
    static std::string service(const airborne_services::PreviewServiceError& e) {
        return "dry motion service: " + e.to_string();
    }

    [[nodiscard]] std::expected<void, std::string> check_entry() const {
        if (b_.state_word != kAirborneState)
            return std::unexpected(fmt::format("unsupported dry motion word +0x8c: {:#x}", b_.state_word));
        if (b_.word_88 != 1)
            return std::unexpected(fmt::format("unsupported dry motion word +0x88: {:#x}", b_.word_88));
        // The shift binds tighter than the mask, so this reads bit 22 of contact_mask. Such a body
        // is refused once its whole row reaches bottom_row, that row included.
        const bool wet = (b_.contact_mask >> kWetCategory & 1u) != 0;
        if (wet && whole_of(b_.y) >= b_.bottom_row) {
            return std::unexpected(fmt::format("unsupported wet motion profile: mask {:#x}, Y {}, line {}",
                                               b_.contact_mask, whole_of(b_.y), b_.bottom_row));
        }
        return {};
    }

    [[nodiscard]] std::expected<bool, std::string> contact(std::int64_t x, std::int64_t y) {
        // The body's start goes along with the probe. If the start already overlaps the terrain,
        // query_contact answers false for each probe of the step, and the sweep runs through
        // unhindered.
        auto hit = services_.query_contact(start_x_, start_y_, b_.contact_mask, b_.footprint_identity,
                                           static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        if (!hit) return std::unexpected(service(hit.error()));
        return *hit;
    }

    // Gravity and the horizontal force, the velocity factor and the clamp;
    // true when the body rests on ground and stays.
    [[nodiscard]] std::expected<bool, std::string> velocity_step() {
        // Only a body with no speed at all can rest. The probe lies one pixel along gravity, and
        // zero gravity probes below.
        if (b_.vx == 0 && b_.vy == 0) {
            auto ground = contact(b_.x, b_.y + (b_.gravity < 0 ? -kPixel : kPixel));
            if (!ground) return std::unexpected(ground.error());
            if (*ground) return true;
        }
        b_.vy += fixed_mul(b_.gravity, b_.gravity_factor);
        if (b_.horizontal_force != 0 && b_.horizontal_force_factor != 0) {
            // A contact one pixel ahead withholds the push for this step, but the speed the body
            // already has stays.
            auto ahead = contact(b_.x + (b_.horizontal_force < 0 ? -kPixel : kPixel), b_.y);
            if (!ahead) return std::unexpected(ahead.error());
            if (!*ahead) b_.vx += fixed_mul(b_.horizontal_force, b_.horizontal_force_factor);
        }
        // The factor comes before the clamp, so the limit of 32 pixels a step applies to the speed
        // the sweep really uses.
        b_.vx = std::clamp(fixed_mul(b_.vx, b_.velocity_factor), -kMaxSpeed, kMaxSpeed);
        b_.vy = std::clamp(fixed_mul(b_.vy, b_.velocity_factor), -kMaxSpeed, kMaxSpeed);
        return false;
    }

    // Whole pixels along the longer axis, the shorter following; the first
    // position with a contact stops the body at the last free one.
    [[nodiscard]] std::expected<Side, std::string> sweep() {
        const std::int64_t x0 = b_.x, y0 = b_.y;
        const std::int64_t tx = x0 + b_.vx, ty = y0 + b_.vy;
        // Counts pixel boundaries crossed, not distance: moving from 10.75 to 11.25 takes one
        // step, from 10.0 to 10.9 none. With no steps the loop is skipped, so nothing is divided
        // by zero, and the body moves within its pixel without a contact query.
        const std::int64_t steps =
            std::max(std::llabs(whole_of(tx) - whole_of(x0)), std::llabs(whole_of(ty) - whole_of(y0)));
        std::int64_t fx = x0, fy = y0;
        for (std::int64_t i = 1; i <= steps; ++i) {
            // Each position is worked out from the start, so rounding does not build up and the
            // last step lands exactly on the target. A move of 3 by 1.5 pixels from the origin
            // visits (1, 0.5), (2, 1) and (3, 1.5).
            const std::int64_t nx = x0 + b_.vx * i / steps, ny = y0 + b_.vy * i / steps;
            auto hit = contact(nx, ny);
            if (!hit) return std::unexpected(hit.error());
            if (*hit) {
                auto side = contact_side(fx, fy, nx, ny);
                if (!side) return side;
                // Before the first free step, fx and fy are still the start, so a contact at once
                // leaves the body where it was. The speed is not touched here.
                place(fx, fy);
                return *side;
            }
            fx = nx;
            fy = ny;
        }
        place(tx, ty);
        return Side::None;
    }

    [[nodiscard]] std::expected<Side, std::string> contact_side(std::int64_t fx, std::int64_t fy, std::int64_t nx,
                                                                std::int64_t ny) {
        if (whole_of(ny) != whole_of(fy)) {
            // Tries the vertical part of the move alone. If that hits, or the column did not
            // change, the contact is above or below. A body moving down and right whose pixel
            // straight below is free therefore reports Right.
            auto vertical = contact(fx, ny);
            if (!vertical) return std::unexpected(vertical.error());
            if (*vertical || whole_of(nx) == whole_of(fx)) return ny > fy ? Side::Below : Side::Above;
        }
        return nx > fx ? Side::Right : Side::Left;
    }

    void place(std::int64_t x, std::int64_t y) {
        b_.x = static_cast<std::int32_t>(x);
        b_.y = static_cast<std::int32_t>(y);
    }

    [[nodiscard]] std::expected<void, std::string> land(std::int32_t fall_speed) {
        // Asks again from the place where the sweep left the body. With ground one pixel below, it
        // lands: the state changes and the speed is dropped. Otherwise it stays airborne with its
        // speed scaled by the ground factors, and may step again.
        auto ground = contact(b_.x, std::int64_t{b_.y} + kPixel);
        if (!ground) return std::unexpected(ground.error());
        if (*ground) {
            b_.state_word = kLandedState;
            b_.vx = b_.vy = 0;
            // A fall of exactly 6 pixels a step already counts as hard.
            services_.request_sprite(fall_speed >= kHardLandingSpeed ? kHardLanding : kSoftLanding);
            return {};
        }
        b_.vx = fixed_mul(b_.vx, b_.horizontal_ground_factor);
        b_.vy = fixed_mul(b_.vy, b_.vertical_ground_factor);
        // Speeds of 0x3000 on both axes sum to 0x6000 and are dropped to zero. The next step's
        // velocity_step then begins with its ground test.
        if (std::abs(b_.vx) + std::abs(b_.vy) < kRestSpeed) b_.vx = b_.vy = 0;
        return {};
    }

    AirborneBody& b_;
    AirborneServices& services_;
    const std::int32_t start_x_, start_y_;
};

std::unexpected<SceneError> state_error(std::string text) {
    return std::unexpected(SceneError{SceneError::Kind::AirborneState, 0, {}, std::move(text)});
}

}  // namespace

std::expected<AirborneStep, SceneError> WorldScene::step_airborne() {
    if (airborne.presence == kAirborneAbsent || !walk) {
        return std::unexpected(
            SceneError{SceneError::Kind::Message,
                       0,
                       {},
                       std::string("Walk off unsupported ground before stepping the airborne preview.")});
    }
    if (airborne.running != 1) return state_error("The airborne preview is stopped; reset it before another step.");

    AirborneServices services(*walk, terrain.mask(), contact_baseline);
    const auto side = DryMotion(airborne, services).run();
    std::optional<std::string> failure;
    // The first match decides: a motion error hides a side contact, and either one leaves a
    // requested sprite unapplied, so sprite_kind keeps its old value.
    if (!side) {
        failure = "Could not step the airborne preview: " + side.error();
    } else if (*side != Side::None && *side != Side::Below) {
        failure = "Airborne preview stopped at an unsupported side contact; reset its pose.";
    } else if (services.sprite_requested != 0) {
        const std::uint32_t kind = services.sprite_kind;
        if (kind == kFlying || kind == kSoftLanding || kind == kHardLanding)
            airborne.sprite_kind = kind;
        else
            failure = fmt::format("Sprite request {:#x} is outside the supported airborne frames.", kind);
    }
    const bool landed = airborne.state_word == kLandedState;
    // The value 2 makes the check at the top refuse further steps, after a landing as well as
    // after a failure.
    if (failure || landed) airborne.running = 2;
    // DryMotion works on the scene's own body, which may have moved even when the step fails. The
    // anchor and the batch are therefore brought up to date before the failure is returned.
    anchor_x = static_cast<std::uint16_t>(whole_of(airborne.x));
    anchor_y = static_cast<std::uint16_t>(whole_of(airborne.y));
    refresh_batch();
    if (failure) return state_error(std::move(*failure));
    return AirborneStep{landed, airborne.sprite_kind};
}

}  // namespace kx::client::match_scene
