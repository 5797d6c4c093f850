// The engine's host of the fire rules: one `NormalFireContext` lends a fire
// visit, a crate or oil-drum breakup or a blast with fire the parts of the
// tick it needs. It stamps fire burns, records fire effects for the source of
// the fire, lets flames touch revivo and oil drums, builds flames as world
// entries, applies fire blasts (a terrain burst with its crater, debris and
// sparks, then the blast on every receiver) and releases the sheep of a
// broken crate. Sparks and debris are the match's short-lived sprite records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/objects/crate_lifecycle.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_records.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

struct WorldFootprints;

// Who a fire belongs to: a kelbo (team 1..6, kelbo 1..8), a world entry
// (its index in the projectile table) or nobody (the environment).
struct FireSource {
    enum class Kind : std::uint8_t { kNone, kActor, kWorld };
    Kind kind = Kind::kNone;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::size_t entry = 0;

    static FireSource actor(std::uint32_t team, std::uint32_t kelbo) { return {Kind::kActor, team, kelbo, 0}; }
    static FireSource world(std::size_t entry) { return {Kind::kWorld, 0, 0, entry}; }
};

inline constexpr std::size_t kMaxLiveSparks = 24;
inline constexpr std::size_t kMaxLiveDebris = 24;
inline constexpr std::size_t kMaxFireEffects = 8'192;
inline constexpr std::size_t kMaxWorldEntries = 63'763;
// Burning oil drums burst once the flames have brought this much heat.
inline constexpr std::int32_t kDrumHeatThreshold = 100;
inline constexpr std::string_view kContactUnavailableText = "The contacted physical world entry is unavailable.";

class NormalFireContext {
public:
    // `flow.work.actors` is the table the fire works on.
    NormalFireContext(TurnFlow& flow, BlastHooks& blast_hooks, FireSource source = {});

    // The fire world's operations, in slot order.
    [[nodiscard]] std::expected<void, std::string> stamp(std::uint8_t variant, std::int32_t x, std::int32_t y);
    // Keeps its first error for the visit instead of failing.
    void effect(const FireEffectRecord& record);
    [[nodiscard]] std::expected<void, std::string> contact(std::uint64_t identity, const FireContact& contact);
    // Builds a flame world entry; returns its index in the projectile table.
    [[nodiscard]] std::expected<std::size_t, std::string> construct(const FlameConstruction& construction);

    // The sheep a broken crate releases at (x, y) with velocity (vx, vy) and
    // its two launch words.
    [[nodiscard]] std::expected<void, std::string> construct_breakup_sheep(const FireRequest& sheep,
                                                                           const WorldFootprints& footprints);
    [[nodiscard]] std::expected<void, std::string> apply_fire_blast(std::int32_t x, std::int32_t y,
                                                                    const FireBlastParameters& parameters,
                                                                    std::uint8_t flag);
    // Effects, crater, debris, sparks and the burst's sprite; no receivers.
    [[nodiscard]] std::expected<void, std::string> terrain_burst(const TerrainBurst& burst);
    // With `capped`, nothing is made while 24 sparks are live.
    [[nodiscard]] std::expected<void, std::string> construct_spark(const SparkRecord& spark, bool capped);
    [[nodiscard]] std::expected<void, std::string> construct_debris(const DebrisRecord& debris);

    // Whether the pixel is solid in the tick's landscape with every change
    // queued so far (this context's own stamps and craters included).
    [[nodiscard]] std::expected<bool, std::string> solid(std::int32_t x, std::int32_t y);

    const std::optional<std::string>& first_error() const { return first_error_; }
    [[nodiscard]] std::expected<void, std::string> take_first_error();
    FireSource source() const { return source_; }
    void set_source(FireSource source) { source_ = source; }
    TurnFlow& flow() { return flow_; }
    TickWork& work() { return flow_.work; }

private:
    [[nodiscard]] std::expected<void, std::string> record_effect(const FireEffectRecord& record);
    [[nodiscard]] std::expected<void, std::string> contact_actor(std::size_t slot, const FireContact& contact);

    TurnFlow& flow_;
    BlastHooks& blast_hooks_;
    FireSource source_;
    std::optional<std::string> first_error_;
};

// The fire effect entry of a kelbo's fire: at most 8,192 a tick (further
// ones are dropped), within the journal's bounds.
[[nodiscard]] std::expected<void, std::string> push_fire_effect(RequestJournal& journal, std::size_t slot,
                                                                std::uint32_t source, const FireEffectRecord& record,
                                                                std::uint32_t kind);

// The sprite record a burst of `subkind` and `power` shows, with its sparks
// (two rings, drawn from random state B); none for subkinds without one.
[[nodiscard]] std::expected<std::optional<sim::CommonSpriteRecord>, std::string> burst_sparks(
    NormalFireContext& context, std::int32_t subkind, std::int32_t power, std::int32_t x, std::int32_t y);

// The engine's fire host of the world objects' lives.
class EngineFireHost : public FireWorldHost {
public:
    EngineFireHost(TurnFlow& flow, BlastHooks& blast_hooks, const WorldFootprints& footprints)
        : flow_(flow), blast_hooks_(blast_hooks), footprints_(footprints) {}
    [[nodiscard]] std::expected<void, std::string> apply_fire_blast(TickWork& work, sim::ActorTable& table,
                                                                    const FireRequest& blast) override;
    [[nodiscard]] std::expected<void, std::string> construct_fire_child(TickWork& work, sim::ActorTable& table,
                                                                        const FireRequest& child) override;
    [[nodiscard]] std::expected<void, std::string> construct_breakup_sheep(TickWork& work, sim::ActorTable& table,
                                                                           const FireRequest& sheep) override;

private:
    TurnFlow& flow_;
    BlastHooks& blast_hooks_;
    const WorldFootprints& footprints_;
};

}  // namespace kx::client::hotseat_match::engine
