// Pending terrain changes: the stamp pixel rules, the blast crater, and the
// memoised staged view.
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/sim/cluster_crater.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Result = std::expected<void, std::string>;

// A stamp's parameters word holds two signed coordinates, x in the low 32 bits and y in the high
// 32. 0x00000002FFFFFFFF is x = -1, y = 2.
std::int32_t low_x(std::uint64_t parameters) { return static_cast<std::int32_t>(parameters & 0xFFFF'FFFFu); }
std::int32_t high_y(std::uint64_t parameters) { return static_cast<std::int32_t>(parameters >> 32); }

std::size_t pixel_count(const TerrainPlanes& p) { return static_cast<std::size_t>(p.row_samples()) * p.height; }

// The byte offset of (x, y) in a retained plane, or none outside the
// landscape's extent or beyond the plane.
std::optional<std::size_t> offset(const TerrainPlanes& p, std::int64_t x, std::int64_t y, std::size_t plane_size) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return std::nullopt;
    const auto o =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(p.row_samples()) + static_cast<std::size_t>(x);
    if (o >= plane_size) return std::nullopt;
    return o;
}

bool inside(const TerrainPlanes& p, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

[[nodiscard]] Result check_mask_length(const TerrainPlanes& planes, const TerrainPlanes& landscape) {
    if (planes.mask_bits.size() != landscape.mask_bits.size() || planes.byte_length != landscape.byte_length)
        return std::unexpected(
            fmt::format("mask storage has {} bytes; expected {}", planes.mask_bits.size(), landscape.byte_length));
    return {};
}

bool retained_planes_complete(const TerrainPlanes& p) {
    return p.theme != nullptr && p.theme->size() == TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide &&
           !p.indexed.empty() && !p.material.empty();
}

// The extent checks every kind but the girder's collision layer makes.
[[nodiscard]] Result check_stamp_planes(const TerrainPlanes& planes, const TerrainPlanes& landscape) {
    if (!retained_planes_complete(planes))
        return std::unexpected("The selected terrain stamp requires retained indexed/material/theme planes.");
    if (planes.width != landscape.width || planes.height != landscape.height ||
        planes.indexed.size() != pixel_count(planes) || planes.material.size() != planes.byte_length)
        return std::unexpected("The selected terrain stamp planes have incompatible extents.");
    return check_mask_length(planes, landscape);
}

template <std::size_t N>
const StampFootprint* pick(const std::optional<std::array<StampFootprint, N>>& array, std::size_t variant) {
    // Null covers both an absent resource and a variant past its end; the callers turn it into
    // their own error text. The pointer leads into the resources and is good only as long as they
    // are.
    if (!array || variant >= N) return nullptr;
    return &(*array)[variant];
}

// The footprint's set pixels inside its clip, placed with their hotspot.
template <class Visit>
void for_each_target(const StampFootprint& footprint, std::int64_t x, std::int64_t y, Visit&& visit) {
    const sim::MonoMask mask = footprint.mask();
    const sim::ClipRect& clip = mask.layout.clip;
    // The clip's x1 and y1 are exclusive. With x = 100, dx = -8 and fx = 3 the visited pixel is
    // 95. Targets may lie outside the landscape, so each visitor tests the range itself.
    for (std::int32_t fy = clip.y0; fy < clip.y1; ++fy)
        for (std::int32_t fx = clip.x0; fx < clip.x1; ++fx)
            if (mask.get(fx, fy)) visit(x + footprint.dx + fx, y + footprint.dy + fy);
}

// The checks come before the first write, so a refused cut leaves the planes as they were. The
// erase pass covers its whole footprint before the rim pass starts, because the rim colours only
// what is still solid.
[[nodiscard]] Result cut(TerrainPlanes& planes, const TerrainPlanes& landscape, const StampFootprint& erase,
                         const StampFootprint& ring, std::int32_t x, std::int32_t y) {
    // A landscape of the collision mask alone (no picture retained) is cut in
    // the mask only, as a plain blast carves it; refusing would fail every
    // tick of the use.
    if (!planes.retained()) {
        KX_TRY(check_mask_length(planes, landscape));
        for_each_target(erase, x, y, [&](std::int64_t tx, std::int64_t ty) {
            if (inside(planes, tx, ty)) planes.set_solid(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), false);
        });
        return {};
    }
    KX_TRY(check_stamp_planes(planes, landscape));
    const auto& theme = *planes.theme;
    // Erase: material shows the theme texture, other solid pixels go blank.
    for_each_target(erase, x, y, [&](std::int64_t tx, std::int64_t ty) {
        const auto o = offset(planes, tx, ty, planes.indexed.size());
        if (!o) return;
        const auto px = static_cast<std::int32_t>(tx);
        const auto py = static_cast<std::int32_t>(ty);
        // Material and solidity are read before the pixel is cleared. The material bit is tested
        // first and is left set here, so a later cut over the same pixel shows the theme again.
        if (planes.material_mask().get(px, py)) {
            // The theme repeats every 256 pixels, counted from the landscape's corner: tx = 300,
            // ty = 520 reads column 44 of row 8. The offset test has already ruled out negative
            // values.
            const auto u = static_cast<std::size_t>(tx % 256);
            const auto v = static_cast<std::size_t>(ty % 256);
            planes.indexed[*o] = theme[v * TerrainPlanes::kThemeSide + u];
        } else if (planes.solid(px, py)) {
            planes.indexed[*o] = 0;
        }
        planes.set_solid(px, py, false);
    });
    // Rim: pixels the erase left solid take the edge colour.
    for_each_target(ring, x, y, [&](std::int64_t tx, std::int64_t ty) {
        const auto o = offset(planes, tx, ty, planes.indexed.size());
        if (o && planes.solid(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)))
            planes.indexed[*o] = planes.edge_colour;
    });
    return {};
}

// Stamps one layer per call: bit 8 of the kind word chooses the picture, and without it the
// collision mask is written. A girder that is both seen and solid therefore takes two stamps. The
// image number sits in bits 32 and up, and the images run from 0 to 17.
[[nodiscard]] Result girder(TerrainPlanes& planes, const TerrainPlanes& landscape, const GirderBank& girders,
                            std::uint64_t kind_word, std::int32_t x, std::int32_t y) {
    if (!girders) return std::unexpected("The Girder resource bank is unavailable.");
    const std::uint64_t index = kind_word >> 32;
    if (index > 17) return std::unexpected("The selected Girder image is unavailable.");
    const GirderImage& image = (*girders)[index];
    if (!image.bound) return std::unexpected("The Girder image palette is not bound to this match.");
    if (image.width < 0 || image.height < 0 ||
        image.indices.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return std::unexpected("Girder source indices have incompatible dimensions.");
    const bool image_layer = (kind_word & 0x100u) != 0;
    if (!image_layer) {
        KX_TRY(check_mask_length(planes, landscape));
    } else {
        // Without a retained picture only the collision layer is stamped.
        if (!planes.retained()) return {};
        if (planes.indexed.empty()) return std::unexpected("Girder requires the indexed terrain destination.");
        if (planes.width != landscape.width || planes.height != landscape.height ||
            planes.indexed.size() != pixel_count(planes))
            return std::unexpected("Girder destination indices have incompatible dimensions.");
    }
    for (std::int32_t iy = 0; iy < image.height; ++iy)
        for (std::int32_t ix = 0; ix < image.width; ++ix) {
            const std::uint8_t value =
                image.indices[static_cast<std::size_t>(iy) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(ix)];
            // Index 0 is transparent: it leaves the picture or the collision mask as it was.
            if (value == 0) continue;
            const std::int64_t tx = std::int64_t{x} + ix;
            const std::int64_t ty = std::int64_t{y} + iy;
            if (image_layer) {
                if (const auto o = offset(planes, tx, ty, planes.indexed.size())) planes.indexed[*o] = value;
            } else if (inside(planes, tx, ty)) {
                planes.set_solid(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), true);
            }
        }
    return {};
}

}  // namespace

// The low byte of the kind word selects the rule and the next byte the footprint, so in 0x0405 the
// kind is 5 and the variant 4. Kinds without a case of their own go to girder, which reads the
// same word differently. x and y are whole pixels here, unlike the fixed-point position of a
// blast.
[[nodiscard]] std::expected<void, std::string> prepare_terrain_stamp(TerrainPlanes& planes,
                                                                     const TerrainPlanes& landscape,
                                                                     const StampResources& resources,
                                                                     const GirderBank& girders, std::uint64_t kind_word,
                                                                     std::uint64_t parameters) {
    const auto kind = static_cast<std::uint8_t>(kind_word & 0xFF);
    const auto variant = static_cast<std::size_t>((kind_word >> 8) & 0xFF);
    const std::int32_t x = low_x(parameters);
    const std::int32_t y = high_y(parameters);
    switch (kind) {
        case stamp_kind::kMeleeCut: {
            const StampFootprint* erase = pick(resources.melee_masks, variant);
            if (erase == nullptr) return std::unexpected("The selected melee terrain masks are unavailable.");
            const StampFootprint* ring = pick(resources.melee_ring, variant);
            if (ring == nullptr) return std::unexpected("The selected melee terrain ring is unavailable.");
            return cut(planes, landscape, *erase, *ring, x, y);
        }
        case stamp_kind::kFireBurn: {
            const StampFootprint* erase = pick(resources.fire_masks, variant);
            if (erase == nullptr) return std::unexpected("The selected fire terrain mask is unavailable.");
            const StampFootprint* ring = pick(resources.fire_ring, variant);
            if (ring == nullptr) return std::unexpected("The selected fire terrain ring is unavailable.");
            return cut(planes, landscape, *erase, *ring, x, y);
        }
        case stamp_kind::kToolBite: {
            if (!resources.tool || variant >= 7)
                return std::unexpected("The selected digging footprint is unavailable.");
            return cut(planes, landscape, resources.tool->mask[variant], resources.tool->ring[variant], x, y);
        }
        default: return girder(planes, landscape, girders, kind_word, x, y);
    }
}

// Each division truncates, so the radius grows in steps and the terms must not be regrouped. Power
// 50 gives 750 / 4 = 187, 187 / 25 = 7, 7 * 94 / 15 = 43 and a radius of 49; exact arithmetic
// would give 53. Negative powers and 0 to 6 give 6.
std::int32_t blast_crater_radius(std::int32_t power) {
    if (power < 0) return 6;
    return (((power * 15) / 4) / 25) * 94 / 15 + 6;
}

void expect_planes_layout(const TerrainPlanes& planes) {
    KX_CHECK(planes.row_stride * planes.height == planes.byte_length && planes.byte_length == planes.mask_bits.size(),
             "private terrain layout and row extent remain valid");
}

void expect_settled_terrain_layout(const TerrainPlanes& planes) {
    KX_CHECK(planes.row_stride * planes.height == planes.byte_length && planes.byte_length == planes.mask_bits.size(),
             "terrain layout must be settled");
}

namespace {

// Why the material part cannot be carved with the mask, if it cannot.
std::optional<std::string_view> material_disagreement(const TerrainPlanes& planes) {
    if (planes.indexed.empty() || planes.theme == nullptr) return "DifferentPlanes";
    if (planes.row_samples() < planes.width) return "IndexedStride";
    if (planes.row_samples() * planes.height != planes.indexed.size()) return "IndexedLength";
    return std::nullopt;
}

}  // namespace

// Carves one blast, with x and y in 16.16 fixed point; shifting by 16 gives the pixel, so
// 0x00648000 is 100. With a retained picture the mask, picture and material are carved together,
// and without one the mask alone gets a plain disc. The length and plane checks come before any
// carving.
[[nodiscard]] std::expected<void, std::string> stage_blast_terrain(TerrainPlanes& planes,
                                                                   const TerrainPlanes& landscape, std::int32_t x,
                                                                   std::int32_t y, std::int32_t power) {
    expect_planes_layout(planes);
    if (auto r = check_mask_length(planes, landscape); !r)
        return std::unexpected("Blast collision staging failed: " + r.error());
    if (planes.retained()) {
        if (planes.material.size() != planes.byte_length)
            return std::unexpected(fmt::format("Blast material staging failed: mask storage has {} bytes; expected {}",
                                               planes.material.size(), planes.byte_length));
        if (const auto name = material_disagreement(planes))
            return std::unexpected(fmt::format("Blast terrain planes are unavailable: {}", *name));
        sim::CraterPlanes crater{planes.indexed,    static_cast<std::size_t>(planes.row_samples()),
                                 planes.mask_mut(), planes.material_mask_mut(),
                                 *planes.theme,     planes.edge_colour};
        // The crater's description of its rings is not needed here.
        sim::ClusterCraterSurface::for_strength(power).apply(crater, x >> 16, y >> 16);
        return {};
    }
    // The plain disc serves only powers below 75, where the radius is at most 74; from 75 up, a
    // landscape without a picture gets an error.
    if (power >= 75) return std::unexpected("Blast terrain staging failed: AdditionalComposition");
    if (sim::draw_mono_disc(planes.mask_mut(), x >> 16, y >> 16, blast_crater_radius(power), false))
        return std::unexpected("Blast terrain staging failed: Raster(RadiusTooLarge)");
    return {};
}

StagedTerrainView::StagedTerrainView(const TerrainPlanes& planes, std::uint32_t& borrows)
    : planes_(&planes), borrows_(&borrows) {
    // Counts one more holder of the staged planes. The counter belongs to the
    // PendingTerrainChanges that made the view, so that object has to outlive it.
    ++*borrows_;
}

StagedTerrainView::StagedTerrainView(StagedTerrainView&& other) noexcept
    : planes_(other.planes_), borrows_(other.borrows_) {
    // The count is not touched: the borrow moves over, and the null pointer keeps the emptied view
    // from giving it back a second time.
    other.borrows_ = nullptr;
}

StagedTerrainView::~StagedTerrainView() {
    if (borrows_ != nullptr) --*borrows_;
}

void PendingTerrainChanges::check_unborrowed() const {
    KX_CHECK(borrows_ == 0, "staged terrain view released before the pending changes change");
}

void PendingTerrainChanges::queue_blast(const MatchBlast& blast) {
    check_unborrowed();
    blasts_.push_back(blast);
}

std::expected<void, std::string> PendingTerrainChanges::queue_stamp(std::uint64_t kind_word, std::int32_t x,
                                                                    std::int32_t y) {
    check_unborrowed();
    if (stamps_.size() >= kMaxTerrainStamps) return std::unexpected(std::string(kStampBudgetText));
    // The stamp remembers how many blasts were queued before it. In the order blast, stamp, blast
    // its position is 1, so the replay puts it between the two.
    stamps_.push_back(Stamp{kind_word, blasts_.size(), Stamp::point(x, y)});
    return {};
}

// Replays the queued changes over a copy of the landscape and keeps the result as a memo, which
// later calls reuse or extend. Blasts are compared by value, stamps by number alone. The view
// returned points into the memo and counts as a borrow until it is destroyed; queue_blast and
// queue_stamp require that no borrow is left.
std::expected<StagedTerrainView, std::string> PendingTerrainChanges::apply_terrain_change(
    const LandscapeRef& landscape) {
    // 1. A memo of exactly this state is reused.
    if (memo_ && memo_->identity == landscape.identity && memo_->blasts == blasts_ && memo_->stamps &&
        *memo_->stamps == stamps_.size())
        return StagedTerrainView(memo_->planes, borrows_);
    // Rebuilding changes or replaces the planes that a held view points to, so views of the older
    // state must be gone by now. Several views of an unchanged state are allowed by the return
    // above.
    KX_CHECK(borrows_ == 0, "staged terrain memo rebuilt while a view is held");

    // 2. Extend a memo whose changes are a prefix of the current ones, or start afresh.
    std::unique_ptr<Memo> memo = std::move(memo_);
    std::size_t j = 0;
    std::size_t i = 0;
    // The memo must hold a prefix in replay order, not just in each list. With 2 blasts and 1
    // stamp applied, a next stamp at position 2 goes on top; one at position 1 belongs under the
    // second blast, so the work starts from a fresh copy.
    const bool extendable =
        memo && memo->identity == landscape.identity && memo->stamps && memo->blasts.size() <= blasts_.size() &&
        std::equal(memo->blasts.begin(), memo->blasts.end(), blasts_.begin()) && *memo->stamps <= stamps_.size() &&
        (*memo->stamps == stamps_.size() || stamps_[*memo->stamps].position >= memo->blasts.size());
    if (extendable) {
        j = memo->blasts.size();
        i = *memo->stamps;
    } else {
        if (memo)
            *memo = Memo{{}, std::nullopt, landscape.identity, landscape.planes};
        else
            memo = std::make_unique<Memo>(Memo{{}, std::nullopt, landscape.identity, landscape.planes});
        ++fresh_copies_;
    }

    // 3. Stamps at their positions, blasts in order.
    const StampResources& resources = landscape.resources;
    const std::size_t n = blasts_.size();
    // j runs one past the last blast so that stamps queued after it are placed too. Blasts A and B
    // with stamps at positions 0, 1 and 2 give stamp, A, stamp, B, stamp.
    for (; j <= n; ++j) {
        while (i < stamps_.size() && stamps_[i].position == j) {
            // memo_ was emptied above, so a failure here drops the half-changed planes and the
            // next call starts from the landscape again.
            KX_TRY(prepare_terrain_stamp(memo->planes, landscape.planes, resources, landscape.girders,
                                         stamps_[i].kind_word, stamps_[i].parameters));
            ++i;
        }
        if (j < n) {
            const MatchBlast& b = blasts_[j];
            KX_TRY(stage_blast_terrain(memo->planes, landscape.planes, b.x, b.y, b.power));
        }
    }

    // 4. The new memo.
    memo->blasts = blasts_;
    // The stamp count is stored only if the loop placed them all; with nullopt the memo is neither
    // reused nor extended.
    memo->stamps = i == stamps_.size() ? std::optional(i) : std::nullopt;
    memo->identity = landscape.identity;
    memo_ = std::move(memo);
    return StagedTerrainView(memo_->planes, borrows_);
}

std::expected<TerrainPlanes, std::string> PendingTerrainChanges::stage_terrain_edits(const LandscapeRef& landscape) {
    if (empty()) return landscape.planes;
    auto view = apply_terrain_change(landscape);
    if (!view) return std::unexpected(std::move(view.error()));
    return view->planes();
}

// Moves the staged planes into the slot; with nothing queued the slot is emptied instead, and on
// an error it keeps its content. The queued blasts and stamps are not removed here.
std::expected<void, std::string> PendingTerrainChanges::commit_terrain_edits(std::optional<TerrainPlanes>& slot,
                                                                             const LandscapeRef& landscape) {
    if (empty()) {
        slot.reset();
        return {};
    }
    // The memo is not read after the commit, so its planes move into the slot.
    {
        // The inner block ends the view's borrow before the planes it points to are moved out.
        auto view = apply_terrain_change(landscape);
        if (!view) return std::unexpected(std::move(view.error()));
    }
    slot = std::move(memo_->planes);
    // The memo's planes have been moved from, so it has to go, or a later call with the same
    // changes would return them.
    memo_.reset();
    return {};
}

}  // namespace kx::client::hotseat_match::engine
