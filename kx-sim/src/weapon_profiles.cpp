// The range checks of close-combat profiles and the start body of a mine.
#include "kx/sim/weapon_profiles.hpp"

#include "kx/base/check.hpp"

namespace kx::sim {
namespace {

constexpr std::uint32_t kProfileTag = 4;  // the descriptor kind of every close-combat weapon
constexpr std::uint32_t kByteLimit = 256;
constexpr std::uint32_t kWordLimit = 0x10000;

// The descriptor subkind that each profile kind answers to.
constexpr std::array<std::uint32_t, 5> kSubkinds{1, 3, 4, 8, 2};

// Names fields by their number in the profile; the first one at 256 or above ends the check.
bool bytes_fit(const MeleeProfile& p, std::initializer_list<std::size_t> fields) {
    for (std::size_t n : fields)
        if (p.at(n) >= kByteLimit) return false;
    return true;
}

}  // namespace

std::string to_string(MeleeProfileError error) {
    switch (error) {
        case MeleeProfileError::FactoryKind: return "FactoryKind";
        case MeleeProfileError::ByteSetting: return "ByteSetting";
        case MeleeProfileError::Lifetime: return "Lifetime";
        case MeleeProfileError::FixedDescriptor: return "FixedDescriptor";
    }
    KX_UNREACHABLE("every melee profile code has a name");
}

// Returns a copy of the profile if it passes. The order of the tests decides which error is
// reported: factory kind first, then lifetime, then fixed fields, and byte settings last.
std::expected<MeleeProfile, MeleeProfileError> MeleeProfile::checked(std::uint32_t descriptor_kind,
                                                                     std::uint32_t descriptor_subkind) const {
    // The size test must come first, as it guards the table index. For example, kind 3 passes only
    // with descriptor kind 4 and subkind 8.
    if (kind >= kSubkinds.size() || descriptor_kind != kProfileTag || descriptor_subkind != kSubkinds[kind])
        return std::unexpected(MeleeProfileError::FactoryKind);
    bool bytes = true;
    switch (kind) {
        case 0: bytes = bytes_fit(*this, {1, 2, 3, 4}); break;
        case 1:
            if (at(7) >= kWordLimit) return std::unexpected(MeleeProfileError::Lifetime);
            if (at(1) != 66 || at(2) != 67 || at(3) != 503) return std::unexpected(MeleeProfileError::FixedDescriptor);
            bytes = bytes_fit(*this, {4, 5, 6});
            break;
        case 2:
            if (at(1) >= kWordLimit) return std::unexpected(MeleeProfileError::Lifetime);
            if (at(3) != 63) return std::unexpected(MeleeProfileError::FixedDescriptor);
            bytes = bytes_fit(*this, {2, 4, 5, 6});
            break;
        case 3: bytes = bytes_fit(*this, {1, 2, 3}); break;
        // Only kind 4 gets here, since larger kinds were refused above.
        default: bytes = bytes_fit(*this, {1, 2}); break;
    }
    if (!bytes) return std::unexpected(MeleeProfileError::ByteSetting);
    return *this;
}

MineBody mine_body(const MineSettings& settings, const MinePlacement& placement, std::uint8_t power,
                   bool with_velocity) {
    MineBody body;
    body.settings = settings;
    body.x = placement.x;
    body.y = placement.y;
    // A fixed mine has no start speed and does not move, yet vx and vy below are still filled in.
    body.moving = !placement.fixed;
    // Turns a percentage into 16.16: power 50 gives 32768. The largest uint8 power, 255, still
    // fits 32 bits before the division.
    body.start_speed = placement.fixed ? 0 : power * 65536 / 100;
    body.vx = with_velocity ? placement.vx : 0;
    body.vy = with_velocity ? placement.vy : MineBody::kDropSpeed;
    // The sum wraps as the original's 32-bit registers did.
    const auto sum =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(placement.vx) + static_cast<std::uint32_t>(placement.vy));
    // Uses the placement velocity even when with_velocity is false. The cast keeps 16 bits, so the
    // result lies in 52428 to 55704: a sum of 65536 gives 256 / 20 = 12 and 52440, while -256
    // becomes 65535 and gives 55704.
    body.wobble = static_cast<std::uint16_t>(sum / 256) / 20u + 52428u;
    return body;
}

}  // namespace kx::sim
