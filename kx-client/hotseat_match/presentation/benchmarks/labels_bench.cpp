// One frame's original-font work on the processor side: 18 faded labels in
// a team font, six ropes of 200 points and one announcement, beside the
// same number of host-text labels.
#include <benchmark/benchmark.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/announcements.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/text_labels.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"

#include "sample_folder.hpp"

namespace {

namespace presentation = kx::client::hotseat_match::presentation;
namespace resources = kx::client::hotseat_match::resources;
namespace ui = kx::ui;

// The static is filled on the first call and lives until the program ends, so references into it,
// such as the font, stay valid. The benchmark calls this ahead of its timed loop, which keeps
// loading out of the figures.
const resources::PreparedMatchResources& sample_with_fonts() {
    static const resources::PreparedMatchResources loaded = [] {
        const resources::SampleFolder folder;
        auto r = resources::load_match_resources(
            folder, {std::string(resources::kSampleLand), std::string(resources::kSampleGfx)}, std::nullopt, true,
            presentation::theme_presentation());
        // The benchmark dereferences the first team's font without a check, so a sample lacking
        // it, or the HUD art, stops the program here.
        if (!r || !r->team_fonts[0].font || !r->hud_art) std::abort();
        return std::move(*r);
    }();
    return loaded;
}

// Coordinates are whole pixels times 65536, that is, with 16 fraction bits. Rope 2, point 9 lies
// at x = 300 + 200 + 9 % 7 = 502, y = 109. The remainder makes the line zigzag by up to six pixels
// instead of running straight. The largest x, 806, gives 52,822,016 and fits in 32 bits.
presentation::WorldQueue ropes() {
    presentation::WorldQueue queue;
    for (int r = 0; r < 6; ++r) {
        presentation::packet::PixelLine line;
        for (int i = 0; i < 200; ++i)
            line.points.push_back({(300 + r * 100 + (i % 7)) * 65536, (100 + i) * 65536});
        queue.push_back({presentation::DrawIdentity{}, std::move(line), 0});
    }
    return queue;
}

ui::RawInput screen() {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 720}};
    return raw;
}

// The argument is a bit mask: 1, 2 and 4 each time one part, and 7 = 1 + 2 + 4 paints all three in
// one frame.
void original_font_frame(benchmark::State& state) {
    const auto& r = sample_with_fonts();
    const kx::formats::BitmapFont& font = *r.team_fonts[0].font;
    // The presentation, the core and the context are made once, outside the loop, so whatever they
    // keep from one frame to the next is reused and later iterations measure a warmed-up frame.
    presentation::MatchPresentation p;
    p.hud_art = r.hud_art;
    kx::client::hotseat_match::engine::MatchCore core;
    ui::Context ctx;
    presentation::OriginalAnnouncement a;
    a.text = "Red team to play";
    a.identity_text = "original-queued-announcement";
    a.alternative_label = "Game announcement";
    // Equal to the width of the screen rectangle, and to the width passed when the announcement is
    // painted.
    a.max_width = 1280;
    a.selector = 17;
    for (auto _ : state) {
        auto out = ctx.run_ui(screen(), [&](ui::Ui& u) {
            // The mask is tested in the loop condition, so without bit 1 the loop ends before its
            // first label. With it, x runs from 100 to 100 + 60 × 17 = 1120, inside the 1280-point
            // screen.
            for (int i = 0; i < 18 && (state.range(0) & 1); ++i) {
                auto label = presentation::paint_faded_label(u.painter(), font, "Kelbo 3", 9,
                                                             {100.0f + 60.0f * static_cast<float>(i), 300.0f}, 1.0f,
                                                             {0, 0}, {256, 20});
                // A failed paint marks the run as an error, so a frame with missing labels is not
                // reported as a fast one.
                if (!label) state.SkipWithError(label.error().c_str());
            }
            // The view is built anew in each frame because it takes that frame's painter; its
            // viewport is set before the queue is painted through it.
            presentation::FrameWorldView view(core, u.painter());
            view.viewport = u.clip_rect();
            // Without bit 2 the conditional yields an empty success, so the error branch stays
            // quiet and ropes() is never called. With it, building the queue of 1200 points is
            // part of the measured time.
            if (auto lines = (state.range(0) & 2) ? presentation::paint_world_queue(p, u, ropes(), view,
                                                                                     presentation::QueueMode::Immediate)
                                                   : std::expected<void, std::string>{};
                !lines)
                state.SkipWithError(lines.error().c_str());
            // Same pattern for bit 4: a part left out counts as success.
            if (auto shown = (state.range(0) & 4) ? presentation::paint_original_announcement(
                                                         u, u.clip_rect(), 1280, a, p.hud_art.get(), {0, 0})
                                                   : std::expected<void, std::string>{};
                !shown)
                state.SkipWithError(shown.error().c_str());
        });
        benchmark::DoNotOptimize(out);
    }
}
// Argument: 1 labels, 2 ropes, 4 the announcement; 7 the whole frame.
BENCHMARK(original_font_frame)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

// The anchor: the same nineteen texts as host-text labels.
void host_text_frame(benchmark::State& state) {
    // A context of its own, so no state from the original-font frames carries over into the
    // anchor.
    ui::Context ctx;
    const ui::FontId font = ui::FontId::proportional(14.0f);
    for (auto _ : state) {
        auto out = ctx.run_ui(screen(), [&](ui::Ui& u) {
            // The text, count and positions match the original-font labels, which leaves the way
            // of drawing as the difference.
            for (int i = 0; i < 18; ++i)
                presentation::paint_text_label(u.painter(), "Kelbo 3", font, ui::Color32::kWhite,
                                               {100.0f + 60.0f * static_cast<float>(i), 300.0f});
            // The nineteenth text stands in for the announcement, at x = 640, the middle of the
            // screen.
            presentation::paint_text_label(u.painter(), "Red team to play", font, ui::Color32::kWhite, {640.0f, 16.0f});
        });
        benchmark::DoNotOptimize(out);
    }
}
// Takes no argument, so its one figure is best set against the other benchmark's argument 7, less
// the ropes, which have no counterpart here.
BENCHMARK(host_text_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
