// A match prepared from the sample folder in memory, with its engine state,
// for the replay projections' tests and benchmarks; and the helpers that
// read a recorded stream back by field name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"

#include "hotseat_fixture.hpp"
#include "sample_folder.hpp"

namespace kx::client::hotseat_match::replay::testing {

// The constructor does all the work: it prepares the match and then creates the engine state from
// it. On failure it leaves `start` and `core` null and the reason in `error`. An object has to
// stay where it was built, because `reads` points at its own folder.
struct SampleMatch {
    // `landscape` replaces the sample's landscape bytes.
    explicit SampleMatch(preparation::Hotseat hotseat = preparation::Hotseat(),
                         std::optional<std::vector<std::uint8_t>> landscape = std::nullopt)
        : shell(hotseat.shell()), selection(hotseat.selection()), land(std::move(landscape)) {
        std::optional<std::span<const std::uint8_t>> preloaded;
        // Only a view of the bytes is passed on, so they are kept in the member `land` and not in
        // the constructor's argument.
        if (land) preloaded = std::span<const std::uint8_t>(*land);
        auto prepared =
            preparation::prepare_match_world({shell, selection, reads, resources::kSampleLand, resources::kSampleGfx,
                                              std::nullopt, hotseat.options, 0, preloaded, 96},
                                             std::nullopt);
        if (!prepared) {
            error = prepared.error();
            return;
        }
        start = std::make_unique<preparation::PreparedHotseatStart>(std::move(*prepared));
        // Needs the finished start, so it comes last. `core` is declared after `start` and is
        // therefore destroyed before it.
        core = engine::MatchCore::create(preparation::engine_start(*start));
    }

    bool ready() const { return start != nullptr; }
    // Dereferences both pointers, so callers check ready() first.
    ReplayMatch match() const { return replay_match(*start, *core); }

    resources::SampleFolder folder;
    // The deleter does nothing, since the folder is a member and not on the heap. The folder is
    // declared first, so it exists before `reads` and outlives it.
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    configuration::ShellSetupState shell;
    configuration::SetupSelection selection;
    std::optional<std::vector<std::uint8_t>> land;
    std::unique_ptr<preparation::PreparedHotseatStart> start;
    std::unique_ptr<engine::MatchCore> core;
    std::string error;
};

// Keeps the order of writing and any repeated names.
inline std::vector<std::string> field_names(const kx::replay::ProjectionWriter& w) {
    std::vector<std::string> out;
    for (const kx::replay::ProjectionField& f : w.fields()) out.push_back(f.name);
    return out;
}

inline const kx::replay::ProjectionField* find_field(const kx::replay::ProjectionWriter& w, const std::string& name) {
    const auto it = std::ranges::find(w.fields(), name, &kx::replay::ProjectionField::name);
    // Gives the first field of that name. The pointer leads into the writer's own list, so it is
    // valid only while the writer lives and gets no further fields.
    return it == w.fields().end() ? nullptr : &*it;
}

// The little-endian value of a field of up to eight bytes; none when absent.
inline std::optional<std::uint64_t> value_of(const kx::replay::ProjectionWriter& w, const std::string& name) {
    const kx::replay::ProjectionField* f = find_field(w, name);
    // More than eight bytes would not fit the result. A field of length 0 passes and gives 0.
    if (f == nullptr || f->length > 8) return std::nullopt;
    std::uint64_t v = 0;
    // The first byte is the lowest: 0x84 0x03 gives 0x84 + 0x03 * 256 = 900.
    for (std::uint64_t i = 0; i < f->length; ++i) v |= std::uint64_t{w.bytes()[f->offset + i]} << (8 * i);
    return v;
}

// The name of the field after `name`, or "end".
inline std::string field_after(const kx::replay::ProjectionWriter& w, const std::string& name) {
    const auto it = std::ranges::find(w.fields(), name, &kx::replay::ProjectionField::name);
    // An unknown name gives "end" as well, just like the last field.
    if (it == w.fields().end() || std::next(it) == w.fields().end()) return "end";
    return std::next(it)->name;
}

}  // namespace kx::client::hotseat_match::replay::testing
