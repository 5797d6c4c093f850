// One frame of a settings-like page of 60 kit rows (a tab bar, 20 switch
// rows and 39 stepper rows) through the frame pass, beside Dear ImGui doing
// the same in the same process: a tab bar, 20 check boxes and 39 stepped
// integer fields between NewFrame and Render, no back end. Both lay out
// their labels, hit-test the pointer and build their draw lists; only the
// ratio of the two is meaningful on a shared machine.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

namespace {

using namespace kx;

// With the tab bar these make 1 + 20 + 39 = 60 rows, the number both benchmarks report as items
// per frame.
constexpr int kSwitches = 20;
constexpr int kSteppers = 39;
constexpr float kPageWidth = 1280.0f;
constexpr float kPageHeight = 2000.0f;  // every row on screen for both
constexpr std::array<std::string_view, 4> kTabs{"Audio", "Display", "Controls", "Game data"};

// Gives "Switch 0", "Switch 1" and so on. Both benchmarks call it before their timed loop, so
// building the labels is not measured.
std::vector<std::string> numbered(std::string_view prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(std::string(prefix) + " " + std::to_string(i));
    return out;
}

void BM_MenuKitPage60Rows(benchmark::State& state) {
    const ui::Context ctx;
    // The context and its text engine are made once, outside the timing, and serve every frame.
    ctx.set_fonts(std::make_shared<ui::TextEngine>());
    const auto switch_labels = numbered("Switch", kSwitches);
    const auto stepper_labels = numbered("Level", kSteppers);
    // char and not bool, because vector<bool> has no real bool elements to refer to. Each row
    // copies its value into a local bool and writes it back on a change.
    std::vector<char> switches(kSwitches, 0);
    std::vector<int> levels(kSteppers, 50);
    client::menu::MenuFocus focus;
    client::menu::MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<client::menu::MenuNotice> notice;
    std::size_t tab = 0;
    float x = 0.0f;
    const float u = 16.0f;
    for (auto _ : state) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {kPageWidth, kPageHeight}};
        // The pointer moves one point each frame, from 0 up to 601 and back to 0, so no two
        // successive frames hit-test the same position. The ImGui loop uses the same path.
        x = x > 600.0f ? 0.0f : x + 1.0f;
        raw.events.push_back(ui::Event::pointer_moved({x, 100.0f}));
        focus.begin_frame(false, false, 0, true);
        // One vector serves all frames; clear() keeps its capacity, so queued cues neither pile up
        // nor cost a fresh allocation each time.
        cues.clear();
        ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            client::menu::MenuFrame frame{root, focus, animations, cues, notice, u, client::menu::kDeviceKeyboard,
                                          0.0,  {},    {},         false, {}};
            (void)client::menu::menu_tab_bar(frame, ui::Id::from_text("tabs"), kTabs, tab, kPageWidth / 2, 0);
            client::menu::MenuColumn column;
            column.left = u;
            column.right = kPageWidth - u;
            // Rows start at 3u = 48 points, below the tab bar, with a margin of u on both sides.
            column.y = 3.0f * u;
            for (int i = 0; i < kSwitches; ++i) {
                bool on = switches[static_cast<std::size_t>(i)] != 0;
                const ui::Rect row = column.next_row(u);
                // The index is mixed into the identity, so rows that share the text "switch" stay
                // distinct for focus and animation.
                const ui::Id id = ui::Id::with(ui::Id::from_text("switch"), static_cast<std::uint64_t>(i));
                if (client::menu::menu_checkbox_row(frame, id, row, switch_labels[static_cast<std::size_t>(i)], on,
                                                    true))
                    switches[static_cast<std::size_t>(i)] = on ? 1 : 0;
            }
            for (int i = 0; i < kSteppers; ++i) {
                int& level = levels[static_cast<std::size_t>(i)];
                const ui::Rect row = column.next_row(u);
                const ui::Id id = ui::Id::with(ui::Id::from_text("level"), static_cast<std::uint64_t>(i));
                // The row answers a step to add and leaves the value to the caller. Formatting the
                // number is part of the measured frame.
                level += client::menu::menu_labelled_value_row(frame, id, row,
                                                               stepper_labels[static_cast<std::size_t>(i)],
                                                               std::to_string(level), true);
            }
        });
        benchmark::DoNotOptimize(out);
        // The output is moved back to the context, so this must be the last use of it in the
        // iteration.
        ctx.reuse_output(std::move(out));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (1 + kSwitches + kSteppers));
}

// The anchor: the same page in Dear ImGui's own immediate-mode pass.
void BM_MenuKitPage60RowsDearImGui(benchmark::State& state) {
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes its settings file, which keeps disk
    // access out of the run.
    io.IniFilename = nullptr;
    // No back end fills these in, so the display size and a fixed time step are set by hand before
    // the first NewFrame.
    io.DisplaySize = ImVec2(kPageWidth, kPageHeight);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    // The returned pixels are not used; the call matters because NewFrame needs a built font
    // atlas.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the default font atlas
    const auto switch_labels = numbered("Switch", kSwitches);
    const auto stepper_labels = numbered("Level", kSteppers);
    std::vector<char> switches(kSwitches, 0);
    std::vector<int> levels(kSteppers, 50);
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 600.0f ? 0.0f : x + 1.0f;
        io.MousePos = ImVec2(x, 100.0f);
        ImGui::NewFrame();
        // Position and size apply to the next Begin, so they must come before it. The window
        // covers the whole display, as the kit's page does.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kPageWidth, kPageHeight));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        if (ImGui::BeginTabBar("tabs")) {
            for (std::string_view t : kTabs) {
                // ImGui wants a terminated string, which a string_view does not promise, hence the
                // copy. EndTabItem and EndTabBar may be called only when their Begin answered
                // true.
                if (ImGui::BeginTabItem(std::string(t).c_str())) ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        for (int i = 0; i < kSwitches; ++i) {
            bool on = switches[static_cast<std::size_t>(i)] != 0;
            if (ImGui::Checkbox(switch_labels[static_cast<std::size_t>(i)].c_str(), &on))
                switches[static_cast<std::size_t>(i)] = on ? 1 : 0;
        }
        // InputInt edits the value in place. The numbered labels also serve as widget identities,
        // so they must differ within the window.
        for (int i = 0; i < kSteppers; ++i)
            ImGui::InputInt(stepper_labels[static_cast<std::size_t>(i)].c_str(), &levels[static_cast<std::size_t>(i)]);
        ImGui::End();
        // Render closes the frame and builds the draw data; GetDrawData is valid only after it.
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    // The library may call this function several times to settle its iteration count, so each call
    // must remove the context it made.
    ImGui::DestroyContext(context);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (1 + kSwitches + kSteppers));
}

// Both report in the same unit, so their times can be divided directly.
BENCHMARK(BM_MenuKitPage60Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuKitPage60RowsDearImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
