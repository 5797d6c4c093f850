// The screen-reader adapter's work on the main thread for one frame: a tree
// update of 500 nodes replacing the last one, with the notifications that
// follow (the focus moves and a value changes every frame), against the frame
// budget of 1 ms; and the cost of an update while no client listens.
#include <string>

#include <benchmark/benchmark.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/native/atspi_adapter.hpp"

#include "native/atspi_tree.hpp"

namespace {

using namespace kx::ui;

// A window of 50 regions, each with a label, four buttons, a check box, a
// slider and an editor of one line (its run folded into its text): 501 nodes.
TreeUpdate page(std::uint64_t focus_index, double value) {
    TreeUpdate u;
    AccessNode window;
    window.role = Role::WindowRoot;
    std::vector<std::pair<Id, AccessNode>> nodes;
    std::uint64_t next = 100;
    Id focus = accessible_window_id();
    for (int r = 0; r < 50; ++r) {
        const Id region = Id::from_value(next++);
        window.children.push_back(region);
        AccessNode reg;
        const float top = static_cast<float>(r) * 24.0f;
        for (int k = 0; k < 9; ++k) {
            const Id id = Id::from_value(next++);
            AccessNode n;
            n.bounds = AccessBounds{10.0 + 60.0 * k, top, 60.0 + 60.0 * k, top + 20.0};
            n.add_action(AccessAction::Focus);
            if (k == 0) {
                n.role = Role::StaticText;
                n.value = "Row " + std::to_string(r);
                n.actions = 0;
            } else if (k <= 4) {
                n.role = Role::Button;
                n.label = "Button " + std::to_string(k);
                n.add_action(AccessAction::Click);
            } else if (k == 5) {
                n.role = Role::CheckBox;
                n.label = "Check";
                n.toggled = (r % 2) == 0;
                n.add_action(AccessAction::Click);
            } else if (k == 6) {
                n.role = Role::Slider;
                n.numeric_value = value;
                n.numeric_range = NumericRange{0.0, 100.0, 1.0};
            } else if (k == 7) {
                n.role = Role::TextField;
                n.label = "Name";
                const Id run = Id::from_value(next++);
                n.children.push_back(run);
                AccessNode line;
                line.role = Role::TextRun;
                line.value = "Player " + std::to_string(r);
                line.bounds = n.bounds;
                nodes.push_back({run, line});
                n.text_selection = TextSelection{{run, 2}, {run, 2}};
            } else {
                n.role = Role::Image;
            }
            if (static_cast<std::uint64_t>(r * 9 + k) == focus_index) focus = id;
            reg.children.push_back(id);
            nodes.push_back({id, std::move(n)});
        }
        nodes.push_back({region, std::move(reg)});
    }
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    u.nodes.push_back({accessible_window_id(), std::move(window)});
    for (auto& n : nodes) u.nodes.push_back(std::move(n));
    u.tree = TreeInfo{accessible_window_id(), kToolkitName, std::nullopt};
    u.focus = focus;
    return u;
}

void BM_AtspiTreeApply500Nodes(benchmark::State& state) {
    const TreeUpdate a = page(1, 10.0), b = page(2, 11.0);
    native::atspi::Tree tree;
    tree.apply(a, {0, 0, 1.0, 1280, 800});
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        auto signals = tree.apply(flip ? b : a, {0, 0, 1.0, 1280, 800});
        benchmark::DoNotOptimize(signals);
    }
    state.counters["nodes"] = static_cast<double>(a.nodes.size());
}
BENCHMARK(BM_AtspiTreeApply500Nodes)->Unit(benchmark::kMicrosecond);

// Nobody reads the tree: the adapter drops the update at once.
void BM_AtspiAdapterUpdateWithoutClient(benchmark::State& state) {
    auto adapter =
        native::open_atspi_adapter({"tarvold", "Tarvold"}, {"unix:path=/nonexistent/kx-bench", {}, {}}, nullptr);
    const TreeUpdate a = page(1, 10.0);
    for (auto _ : state) adapter->update_if_active(a, {0, 0, 1.0, 1280, 800});
    state.counters["nodes"] = static_cast<double>(a.nodes.size());
}
BENCHMARK(BM_AtspiAdapterUpdateWithoutClient)->Unit(benchmark::kMicrosecond);

}  // namespace
