// Carrying a host operation's text failure through code that speaks
// MovementSessionError: the text is parked in the tick's error slot and a
// Bounds error names the place; the tick later prefers the parked words.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

// The tick's error slot: at most one text, exclusively borrowed while used.
class ErrorSlot {
public:
    // Replaces the parked text (the most recent wrapped failure wins).
    void park(std::string text);
    // Moves the parked text out, leaving the slot empty.
    std::optional<std::string> take();
    bool holds_text() const { return text_.has_value(); }

private:
    void borrow();
    void release() { borrowed_ = false; }

    std::optional<std::string> text_;
    bool borrowed_ = false;
};

// The Bounds failure that names the place where a check failed.
[[nodiscard]] inline std::unexpected<sim::MovementSessionError> bounds_failure(std::string_view label) {
    return std::unexpected(sim::MovementSessionError::bounds(label));
}

// Wraps a host operation's result for the place named by `label`.
template <class T>
[[nodiscard]] std::expected<T, sim::MovementSessionError> wrap_host(ErrorSlot& slot,
                                                                    std::expected<T, std::string> result,
                                                                    std::string_view label) {
    if (result) {
        if constexpr (std::is_void_v<T>) {
            return {};
        } else {
            return std::move(*result);
        }
    }
    slot.park(std::move(result.error()));
    return std::unexpected(sim::MovementSessionError::bounds(label));
}

// The tick's failure text after a failed actor step: the parked text when
// there is one, else the display text of the error.
std::string convert_step_error(ErrorSlot& slot, const sim::MovementSessionError& error);

std::string kill_caption_index_error();

// Labels of the wrapped host operations. Static texts, never formatted.
namespace context_label {
inline constexpr std::string_view kAutomaticCratePickup = "automatic crate pickup";
inline constexpr std::string_view kActorRegistryObstacles = "actor registry obstacles";
inline constexpr std::string_view kWaterSynchronousModeEntry = "water synchronous mode entry";
inline constexpr std::string_view kRemovedDamageTextConstructor = "removed damage text constructor";
inline constexpr std::string_view kOrdinaryDeathSharedEffects = "ordinary death shared effects";
inline constexpr std::string_view kManualSelectionActor416 = "manual selection actor416";
inline constexpr std::string_view kNormalSkipReply = "normal Skip reply";
inline constexpr std::string_view kOrdinarySkipActor416 = "ordinary Skip actor416";
inline constexpr std::string_view kPlacedAttachedInput = "placed attached input";
inline constexpr std::string_view kMobilityNormalInput = "mobility normal input";
inline constexpr std::string_view kAnimalClass2Input = "animal class2 input";
inline constexpr std::string_view kUtilityNormalFire = "utility normal Fire";
inline constexpr std::string_view kNuclearNormalInput = "Nuclear normal input";
inline constexpr std::string_view kToolSkipModeExit = "tool Skip mode exit";
inline constexpr std::string_view kStrikeClass3Input = "strike class3 input";
inline constexpr std::string_view kAirborneKamikazeInput = "airborne Kamikaze input";
inline constexpr std::string_view kPlacedClass2Input = "placed class2 input";
inline constexpr std::string_view kMobilitySynchronousActorVisit = "mobility synchronous actor visit";
inline constexpr std::string_view kUtilitySynchronousActorPrincipal = "utility synchronous actor principal";
inline constexpr std::string_view kNuclearNormalPrincipal = "Nuclear normal principal";
inline constexpr std::string_view kFirearmSynchronousActorVisit = "firearm synchronous actor visit";
inline constexpr std::string_view kPlacedActorPrincipal = "placed actor principal";
inline constexpr std::string_view kStrikeActorPrincipal = "strike actor principal";
inline constexpr std::string_view kAnimalActorPrincipal = "animal actor principal";
inline constexpr std::string_view kAnimalHerdSuffix = "animal herd suffix";
inline constexpr std::string_view kTerrainToolActorPrincipal = "terrain-tool actor principal";
inline constexpr std::string_view kMeleeSynchronousActorVisit = "melee synchronous actor visit";
}  // namespace context_label

}  // namespace kx::client::hotseat_match::engine
