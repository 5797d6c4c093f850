// Pose queue arithmetic.
#include "kx/sim/provider_phase.hpp"

#include "kx/sim/int128.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// Keeps one current pose and a ring of sixteen slots inside the movement words, and moves the
// current pose's phase on by a fixed-point delta. Enqueueing fills the ring at the write index;
// stepping advances the phase and, when a pose finishes, takes the next one from the read index.
// Equal cursors mean an empty ring, so one slot stays free and at most fifteen poses wait. Both
// operations check the cursors before they use them.
[[nodiscard]] std::expected<void, ProviderPhaseError> check_cursors(const KelboMovementWords& words) {
    if (words.words[W::kWriteIndex] > 15)
        return std::unexpected(
            ProviderPhaseError{ProviderPhaseError::CursorOutOfBounds{0x1c, words.words[W::kWriteIndex]}});
    if (words.words[W::kReadIndex] > 15)
        return std::unexpected(
            ProviderPhaseError{ProviderPhaseError::CursorOutOfBounds{0x20, words.words[W::kReadIndex]}});
    return {};
}

// The word order phase, provider, rate, loop, period must match store.
PoseRecord load(const KelboMovementWords& words, std::size_t at) {
    const auto& w = words.words;
    return PoseRecord{w[at], w[at + 1], w[at + 2], w[at + 3], w[at + 4]};
}

void store(KelboMovementWords& words, std::size_t at, const PoseRecord& p) {
    auto& w = words.words;
    w[at] = p.phase;
    w[at + 1] = p.provider;
    w[at + 2] = p.rate;
    w[at + 3] = p.loop;
    w[at + 4] = p.period;
}

bool ring_empty(const KelboMovementWords& words) { return words.words[W::kWriteIndex] == words.words[W::kReadIndex]; }

// Moves the entry at the read index into the current pose.
void take_next(KelboMovementWords& words) {
    auto& read = words.words[W::kReadIndex];
    set_current_pose(words, ring_pose(words, read));
    // The entry's words stay in the ring, and encode_movement_words still writes them.
    read = (read + 1) % 16;
}

}  // namespace

PoseRecord current_pose(const KelboMovementWords& words) { return load(words, W::kCurrentPose); }
void set_current_pose(KelboMovementWords& words, const PoseRecord& pose) { store(words, W::kCurrentPose, pose); }
PoseRecord ring_pose(const KelboMovementWords& words, std::uint32_t index) {
    return load(words, W::kPoseRing + 5 * (index % 16));
}

// Old ring entries are not cleared; equal cursors are enough to put them out of reach.
void reset_pose_queue(KelboMovementWords& words) {
    set_current_pose(words, PoseRecord{});
    words.words[W::kWriteIndex] = 0;
    words.words[W::kReadIndex] = 0;
}

[[nodiscard]] std::expected<bool, ProviderPhaseError> provider_phase_enqueue(KelboMovementWords& words,
                                                                             const PoseRecord& pose) {
    if (auto ok = check_cursors(words); !ok) return std::unexpected(ok.error());
    auto& write = words.words[W::kWriteIndex];
    const auto read = words.words[W::kReadIndex];
    // Full when the write index would catch up with the read index, such as write 15 and read 0.
    // The pose is then refused and nothing changes.
    if (read == (write + 1) % 16) return false;
    store(words, W::kPoseRing + 5 * write, pose);
    write = (write + 1) % 16;
    // Provider 0 marks an idle current pose, so the oldest waiting entry moves up at once.
    if (current_pose(words).provider == 0) take_next(words);
    return true;
}

[[nodiscard]] std::expected<void, ProviderPhaseError> provider_phase_step(KelboMovementWords& words,
                                                                          std::int32_t delta) {
    if (auto ok = check_cursors(words); !ok) return std::unexpected(ok.error());
    if (delta == 0 || current_pose(words).provider == 0) return {};
    // Each hand-over consumes a ring entry, so the loop ends within 16 rounds.
    for (;;) {
        PoseRecord pose = current_pose(words);
        const auto period = static_cast<std::int32_t>(pose.period);
        const auto rate = static_cast<std::int32_t>(pose.rate);
        if (period == 0) return std::unexpected(ProviderPhaseError{ProviderPhaseError::IntegerDivideByZero{}});
        // Rate times delta with 16 fraction bits dropped. Rate 131072 and delta 65536 give 131072,
        // which a period of 4 turns into a step of 32768.
        const auto m0 = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint64_t>((static_cast<std::int64_t>(rate) * delta) >> 16)));
        // This one quotient does not fit in 32 bits, and the division would be undefined.
        if (period == -1 && m0 == INT32_MIN)
            return std::unexpected(ProviderPhaseError{ProviderPhaseError::IntegerQuotientOverflow{}});
        const std::int32_t step = m0 / period;
        const auto old_phase = static_cast<std::int32_t>(pose.phase);
        pose.phase = pose.phase + static_cast<std::uint32_t>(step);
        set_current_pose(words, pose);
        // With nothing waiting the current pose stays and its phase runs on, even past its end.
        if (ring_empty(words)) return {};
        const auto new_phase = static_cast<std::int32_t>(pose.phase);
        // A pose ends when its whole part changes, as from 60000 to 70000, or when it stands at
        // 65536 or more without looping. Rate 0 ends it at once.
        const bool finished =
            rate == 0 || (old_phase >> 16) != (new_phase >> 16) || (new_phase >= 65536 && pose.loop == 0);
        if (!finished) return {};
        std::int32_t carried = 0;
        if (rate != 0) {
            // Turns the step back into a delta for the next pose. With the numbers above, 32768 *
            // 4 * 65536 / 131072 gives 65536. The product needs more than 64 bits in the worst
            // case.
            const i128 numerator = static_cast<i128>(step) * period * 65536;
            const i128 quotient = numerator / rate;
            if (quotient < INT32_MIN || quotient > INT32_MAX)
                return std::unexpected(ProviderPhaseError{
                    ProviderPhaseError::FixedDivision{FixedDivisionError{FixedDivisionError::Kind::QuotientOverflow}}});
            carried = static_cast<std::int32_t>(quotient);
        }
        take_next(words);
        // A pose with rate 0 carries nothing, so its successor waits for the next call.
        if (carried == 0 || current_pose(words).provider == 0) return {};
        delta = carried;
    }
}

}  // namespace kx::sim
