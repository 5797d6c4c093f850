// What a moving body would touch: the staged picture of the revivo, the other
// bodies of the projectile table and the terrain (with the tick's pending
// changes) that one body's step is tested against. Contacts are decided by
// footprint overlap, pixel against pixel; among everything touched the lowest
// contact category wins, and within a category the lowest entity id.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/movement_terrain.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint32_t kTerrainCategory = 18;
inline constexpr std::uint32_t kTerrainEntity = 608;

// The entity id of projectile slot s: s + 48 below slot 512, s + 97 above.
std::uint64_t projectile_entity(std::uint64_t slot);

// The prepared collision footprints a body can be given, by selector.
struct ProjectileFootprints {
    const sim::FootprintMask* kelbo = nullptr;
    const sim::FootprintMask* projectile = nullptr;           // selector 3
    const sim::FootprintMask* world_object = nullptr;         // selector 4
    const sim::FootprintMask* fifth = nullptr;                // selector 5
    const sim::FootprintMask* second_world_object = nullptr;  // selector 6
    const sim::FootprintMask* grave = nullptr;                // the graves' body
};

[[nodiscard]] std::expected<const sim::FootprintMask*, std::string> projectile_footprint(
    const ProjectileFootprints& footprints, std::uint32_t selector);

// The same footprints for the terrain's footprint queries, whose selector
// group is the footprint selector (the index, a contact category, does not
// choose the footprint).
class SelectorFootprints : public PreparedFootprints {
public:
    explicit SelectorFootprints(const ProjectileFootprints& footprints) : footprints_(footprints) {}
    [[nodiscard]] std::expected<sim::FootprintMask, std::string> projectile_footprint(
        FootprintSelector selector) const override;

private:
    const ProjectileFootprints& footprints_;
};

// The footprint selector and contact category other bodies meet a record
// as, or none when other bodies cannot hit it (a weapon body without a mine
// state).
struct BodyClass {
    std::uint32_t selector = 3;
    std::uint8_t category = 13;
};
std::optional<BodyClass> body_class_of(const MatchProjectile& record);

struct BodyRow {
    std::uint64_t slot = 0;
    std::uint64_t identity = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint32_t selector = 3;
    const sim::FootprintMask* footprint = nullptr;  // resolved at staging; none: the selector's refusal
    std::uint8_t category = 0;
    std::uint8_t active = 0;
    std::uint8_t start_overlap = 0;
    std::uint8_t changed = 0;
    bool operator==(const BodyRow&) const = default;
};

struct KelboRow {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint32_t state = 0;
    std::uint32_t word_418 = 0;
    std::uint32_t word_455 = 0;
    std::uint8_t category = 0;
    std::uint8_t presence = 2;  // 2 empty slot, 1 a body that can be hit, 0 none
};

// What the footprint touched: an actor slot, a body's entity id or the
// terrain (608, velocity 0), with its velocity and category.
struct StagedContact {
    std::uint64_t entity = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint8_t category = 0;
    bool operator==(const StagedContact&) const = default;
};

class StagedContacts {
public:
    explicit StagedContacts(const ProjectileFootprints& footprints) : footprints_(footprints) {}

    // The kelbo rows, from the actor table before the bodies move.
    void install_kelbo_rows(const sim::ActorTable& actors);
    // The rows of every body but `moving` (none: the graves, nothing left out).
    void stage_body_rows(const std::vector<MatchProjectile>& records, std::optional<std::size_t> moving,
                         std::uint32_t moving_selector);
    // The same rows for the next moving body of the body physics step, kept
    // from the last staging of `records`: the caller vouches that since then
    // the table changed only in the body that moved last and in the bodies
    // that its changed rows were written into. Anything else (another table,
    // a table that grew or shrank, no moving body last) is staged afresh.
    void restage_body_rows(const std::vector<MatchProjectile>& records, std::size_t moving,
                           std::uint32_t moving_selector);
    // The moving body's footprint; refused above the pixel-query limit.
    [[nodiscard]] std::expected<void, std::string> set_moving_footprint(const sim::FootprintMask& footprint);
    // The collision plane queries read: the staged one while the tick has
    // pending changes, else the match's.
    void use_terrain(const TerrainPlanes& terrain) { terrain_ = &terrain; }

    // Records what the moving body overlaps where it starts; those are
    // passed through for its whole step.
    [[nodiscard]] std::expected<void, std::string> prepare(std::int32_t x, std::int32_t y);
    // What the moving body, whose contact mask is `mask`, would touch at (x, y).
    [[nodiscard]] std::expected<std::optional<StagedContact>, std::string> query(std::int32_t x, std::int32_t y,
                                                                                 std::uint32_t mask) const;

    std::vector<BodyRow>& body_rows() { return rows_; }
    const std::array<KelboRow, sim::kActorSlots>& kelbo_rows() const { return kelbos_; }
    // A contact writes the kelbo's new velocity into its row.
    KelboRow& kelbo_row(std::size_t slot) { return kelbos_[slot]; }
    std::uint32_t moving_selector() const { return moving_selector_; }

private:
    const sim::FootprintMask* resolved_footprint(std::uint32_t selector) const;
    // The row of the record in `slot`; false when other bodies cannot hit it.
    bool make_row(const MatchProjectile& record, std::size_t slot, BodyRow& row) const;
    [[nodiscard]] std::expected<bool, std::string> row_overlaps(const BodyRow& row, std::int32_t x,
                                                                std::int32_t y) const;
    bool kelbo_overlaps(std::size_t slot, std::int32_t x, std::int32_t y) const;
    bool terrain_overlaps(std::int32_t x, std::int32_t y) const;

    const ProjectileFootprints& footprints_;
    std::vector<BodyRow> rows_;
    std::uint32_t moving_selector_ = 3;
    std::array<std::uint8_t, sim::kActorSlots> kelbo_start_{};
    std::array<KelboRow, sim::kActorSlots> kelbos_{};
    const sim::FootprintMask* moving_ = nullptr;
    const sim::FootprintMask* moving_row_footprint_ = nullptr;  // the moving selector's, resolved at staging
    const TerrainPlanes* terrain_ = nullptr;
    // What the rows were last staged from, for `restage_body_rows`.
    const std::vector<MatchProjectile>* staged_records_ = nullptr;
    std::size_t staged_length_ = 0;
    std::optional<std::size_t> staged_moving_;
};

}  // namespace kx::client::hotseat_match::engine
