// One frame of a page whose drop-down list is open over 1,000 rows in its
// scroll area: the field, the modal pop-up, every row placed (most of them
// outside the view) and registered, and the tree update.
#include "kx/ui/widgets/choice_dropdown.hpp"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace {

using namespace kx::ui;

void BM_DropdownOpenWithThousandRows(benchmark::State& state) {
    const Context ctx;
    ctx.set_accessibility_active(true);
    std::vector<std::string> labels;
    for (int i = 0; i < 1000; ++i) labels.push_back("Row " + std::to_string(i));
    int current = 500;
    std::optional<Id> field;
    auto frame = [&] {
        RawInput raw;
        raw.screen_rect = Rect{{0, 0}, {640, 480}};
        ctx.begin_frame(std::move(raw));
        ctx.begin_pass();
        UiOptions o;
        o.max_rect = Rect{{0, 0}, {640, 480}};
        Ui ui = Ui::create(ctx, Id::make("page"), o);
        const DropdownResponse r = choice_dropdown(ui, Id::make("rows"), WidgetText(labels[current]), [&](Ui& list) {
            for (int i = 0; i < 1000; ++i) {
                if (choice_dropdown_row(list, current == i, WidgetText(labels[i])).clicked) current = i;
            }
        });
        field = r.field.id;
        ctx.end_pass();
        return ctx.end_frame();
    };
    frame();
    Popup::open(ctx, *field);
    for (auto _ : state) {
        FrameOutput out = frame();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

BENCHMARK(BM_DropdownOpenWithThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace
