// The mission progress record: the checks of its decoder, in the order its
// failures are reported, and its encoder.
#include "kx/client/source/mission_progress.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"

namespace kx::client::source {
namespace {

// Turns mission progress into a fixed-size record and back. The encoder writes the fields at fixed
// offsets and seals the first 80 bytes with a SHA-256 digest. The decoder tests size, magic and
// digest before it trusts a field, then tests that the fields agree with each other. A record
// without a receipt is accepted only when nothing is unlocked and the generation is zero.
constexpr std::string_view kMagic = "KXMIS001";
constexpr std::size_t kChecked = 80;
// Mission n owns bit n - 1, so 45 missions fill bits 0 through 44 and the decoder refuses a higher
// bit. The shift needs a count below 64.
constexpr std::uint64_t kMissionBits = (std::uint64_t{1} << kMissionCount) - 1;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

std::expected<MissionId, std::string> MissionId::make(std::uint32_t number) {
    if (number < 1 || number > kMissionCount) return fail("Select an original mission from 1 through 45.");
    return MissionId(static_cast<std::uint8_t>(number));
}

std::expected<MissionProgress, std::string> MissionProgress::decode(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kCorrupt =
        "Saved mission progress is incomplete or corrupt; previous selection retained.";
    // The size is tested first because the comparison and the fixed offsets below do no bounds
    // checks of their own.
    if (bytes.size() != kProgressRecordBytes || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return fail(kCorrupt);
    const auto digest = base::Sha256::digest(bytes.first(kChecked));
    if (!std::equal(digest.begin(), digest.end(), bytes.begin() + kChecked)) return fail(kCorrupt);

    MissionProgress p;
    p.unlocked = base::load_u64le(bytes.data() + 8);
    p.generation = base::load_u64le(bytes.data() + 16);
    const std::uint8_t flag = bytes[25];
    if ((p.unlocked & ~kMissionBits) != 0 || flag > 1) return fail("Saved mission progress has unsupported fields.");
    auto next = MissionId::make(bytes[24]);
    if (!next) return std::unexpected(next.error());
    p.next_mission = *next;
    const auto body = bytes.subspan(32, 48);
    if (flag == 0) {
        const bool stray =
            bytes[26] != 0 || std::any_of(body.begin(), body.end(), [](std::uint8_t b) { return b != 0; });
        // With flag 0 the receipt's bytes must still be zero, as encode leaves them.
        if (stray || p.unlocked != 0 || p.generation != 0)
            return fail("Saved mission progress is missing its terminal receipt.");
        return p;
    }
    auto mission = MissionId::make(bytes[26]);
    if (!mission) return std::unexpected(mission.error());
    // A receipt for mission 3 needs bit 2 (mask 4) set in unlocked, and a nonzero generation.
    if (p.generation == 0 || (p.unlocked & (std::uint64_t{1} << (mission->number() - 1))) == 0)
        return fail("Saved mission progress disagrees with its terminal receipt.");
    MissionReceipt receipt{*mission, {}};
    std::copy(body.begin(), body.end(), receipt.body.begin());
    p.receipt = receipt;
    return p;
}

std::array<std::uint8_t, kProgressRecordBytes> MissionProgress::encode() const {
    std::array<std::uint8_t, kProgressRecordBytes> out{};
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    base::store_u64le(out.data() + 8, unlocked);
    base::store_u64le(out.data() + 16, generation);
    out[24] = next_mission.number();
    if (receipt) {
        out[25] = 1;
        out[26] = receipt->mission.number();
        std::copy(receipt->body.begin(), receipt->body.end(), out.begin() + 32);
    }
    // Computed last, since it covers all fields and the zeroed gaps between them.
    const auto digest = base::Sha256::digest(std::span(out).first(kChecked));
    std::copy(digest.begin(), digest.end(), out.begin() + kChecked);
    return out;
}

}  // namespace kx::client::source
