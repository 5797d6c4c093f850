// The modern menu's frame input over 200 registered items with a direction
// key, as a page of long lists runs it every frame.
#include <benchmark/benchmark.h>

#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

namespace {

using namespace kx;

void BM_MenuFrameInput200Items(benchmark::State& state) {
    ui::Context ctx;
    client::menu::MenuFocusState focus;
    std::vector<client::menu::FocusItem> items;
    for (std::uint64_t i = 0; i < 200; ++i)
        items.push_back(
            {ui::Id::with(ui::Id::from_text("row"), i),
             ui::Rect::from_min_size({static_cast<float>(i % 4) * 120, static_cast<float>(i / 4) * 24}, {100, 20}), 0,
             client::menu::kFocusButton});
    for (auto _ : state) {
        focus.items = items;
        ui::RawInput raw;
        raw.events = {ui::Event::key(ui::Key::ArrowDown, true)};
        ctx.begin_frame(std::move(raw));
        client::menu::menu_frame_input(focus, ctx);
        ctx.end_frame();
    }
}
BENCHMARK(BM_MenuFrameInput200Items);

}  // namespace
