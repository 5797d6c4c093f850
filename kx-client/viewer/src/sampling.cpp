// The sampling choice and its re-submission. The texture manager's lock and
// the UI memory's lock are taken one after the other, never together.
#include "kx/client/viewer/sampling.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::viewer::presentation {
namespace {

// Both functions below look the record up through this id, so the options one writes are the
// options the other reads.
ui::Id sampler_record_id() { return ui::Id::from_text(kSamplerRecordKey); }

}  // namespace

ui::TextureOptions sampling_options(const ViewerCamera& camera) {
    ui::TextureFilter filter = ui::TextureFilter::Sharp;
    if (camera.mode == ViewerMode::Adaptive) {
        const double s = camera.effective_scale();
        // A scale below 1 never counts as whole, however close to 1 it lies, because shrinking
        // merges image pixels. At 2.5 the distance to the nearest integer is 0.5, so the filter
        // becomes Linear.
        const bool whole = s >= 1.0 && std::abs(s - std::round(s)) < kWholeScaleTolerance;
        if (!whole) filter = ui::TextureFilter::Linear;
    }
    return {filter, filter, ui::TextureWrapMode::ClampToEdge};
}

void update_sampling(const ui::Context& ctx, const ui::TextureHandle& texture, ui::Color32 first_pixel,
                     const ViewerCamera& camera) {
    const ui::TextureOptions desired = sampling_options(camera);
    // The list is copied out and the read guard ends with this statement, so no texture lock is
    // held when the UI memory is locked below.
    const std::vector<std::pair<ui::TextureId, ui::TextureOptions>> live = ctx.textures()->read()->live_options();
    const auto live_options = [&](ui::TextureId id) -> std::optional<ui::TextureOptions> {
        // The binary search relies on the list being sorted by texture id.
        const auto it = std::lower_bound(live.begin(), live.end(), id,
                                         [](const auto& entry, ui::TextureId key) { return entry.first < key; });
        if (it == live.end() || it->first != id) return std::nullopt;
        return it->second;
    };

    std::optional<ui::TextureOptions> previous;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        SamplerRecord& record = values.value_or_insert_default<SamplerRecord>(sampler_record_id());
        // Entries of textures that are no longer live go first, so the record cannot grow with
        // every texture ever shown.
        std::erase_if(record, [&](const auto& entry) { return !live_options(entry.first); });
        const auto it = record.find(texture.id());
        // A texture without an entry is compared with its live options, so one created with the
        // desired sampling gets no patch on its first call.
        previous = it != record.end() ? std::optional(it->second) : live_options(texture.id());
        record.insert_or_assign(texture.id(), desired);
    });
    // An empty previous value also differs from the desired options and leads to a patch.
    if (previous == desired) return;
    // The content stays; the one-pixel patch carries the new sampling.
    texture.set_partial({0, 0}, ui::ColorImage({1, 1}, first_pixel), desired);
}

std::optional<ui::TextureOptions> submitted_texture_options(const ui::Context& ctx, ui::TextureId texture) {
    std::optional<ui::TextureOptions> live;
    {
        const auto textures = ctx.textures()->read();
        // The metadata pointer is used only while the guard lives; the options are copied out
        // before the scope closes.
        if (const ui::TextureMeta* meta = textures->meta(texture)) live = meta->options;
    }
    if (!live) return std::nullopt;
    std::optional<ui::TextureOptions> submitted;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        if (auto record = values.get_value<SamplerRecord>(sampler_record_id())) {
            if (auto it = record->find(texture); it != record->end()) submitted = it->second;
        }
    });
    // The recorded choice wins over the live options, which answer only for a live texture that
    // has no entry.
    return submitted.value_or(*live);
}

}  // namespace kx::client::viewer::presentation
