// One frame of a page of 500 push buttons through the frame pass, with and
// without the accessibility tree, beside Dear ImGui doing the same work in
// the same process: 500 Button calls between NewFrame and Render, no back
// end. Both lay out their labels, hit-test the pointer and build their
// draw lists; only the ratio of the two is meaningful on a shared machine.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/testkit/paired_timing.hpp"

namespace {

using namespace kx::ui;

constexpr int kButtons = 500;
constexpr float kWidth = 1280.0f;
constexpr float kHeight = 1200.0f;  // every row on screen for both

std::vector<std::string> labels(int count = kButtons) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("Button " + std::to_string(i));
    return out;
}

// The toolkit's page: one frame per call, the pointer moving along a row.
class ToolkitPage {
public:
    explicit ToolkitPage(bool accessibility, int buttons = kButtons) : names_(labels(buttons)) {
        ctx_.set_fonts(std::make_shared<TextEngine>());
        ctx_.set_accessibility_active(accessibility);
    }
    void frame(float x) {
        RawInput raw;
        raw.screen_rect = Rect{{0, 0}, {kWidth, kHeight}};
        raw.events.push_back(Event::pointer_moved({x, 100.0f}));
        FrameOutput out = ctx_.run_ui(std::move(raw), [&](Ui& ui) {
            UiOptions wrapped;
            wrapped.layout = UiLayout{false, true};
            Ui page = ui.new_child(wrapped);
            for (const std::string& name : names_)
                if (Button(WidgetText(name)).ui(page).clicked) ++clicks_;
        });
        benchmark::DoNotOptimize(out);
        ctx_.reuse_output(std::move(out));  // as the host does once it has drawn the frame
    }
    std::size_t clicks() const { return clicks_; }

private:
    const Context ctx_;
    const std::vector<std::string> names_;
    std::size_t clicks_ = 0;
};

// The anchor: Dear ImGui's own immediate-mode pass over the same page, 15
// buttons a row.
class DearImGuiPage {
public:
    DearImGuiPage() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the default font atlas
    }
    ~DearImGuiPage() { ImGui::DestroyContext(context_); }
    DearImGuiPage(const DearImGuiPage&) = delete;
    DearImGuiPage& operator=(const DearImGuiPage&) = delete;

    void frame(float x) {
        ImGui::GetIO().MousePos = ImVec2(x, 100.0f);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        for (int i = 0; i < kButtons; ++i) {
            if (i % 15 != 0) ImGui::SameLine();
            if (ImGui::Button(names_[static_cast<std::size_t>(i)].c_str())) ++clicks_;
        }
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    std::size_t clicks() const { return clicks_; }

private:
    ImGuiContext* context_;
    const std::vector<std::string> names_ = labels();
    std::size_t clicks_ = 0;
};

float next_pointer_x(float x) { return x > 600.0f ? 0.0f : x + 1.0f; }

void run_button_page(benchmark::State& state, bool accessibility) {
    ToolkitPage page(accessibility);
    float x = 0.0f;
    for (auto _ : state) page.frame(x = next_pointer_x(x));
    benchmark::DoNotOptimize(page.clicks());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kButtons);
}

void BM_ButtonPageWithAccessibility(benchmark::State& state) { run_button_page(state, true); }
void BM_ButtonPageWithoutAccessibility(benchmark::State& state) { run_button_page(state, false); }

void BM_ButtonPageDearImGui(benchmark::State& state) {
    IMGUI_CHECKVERSION();
    DearImGuiPage page;
    float x = 0.0f;
    for (auto _ : state) page.frame(x = next_pointer_x(x));
    benchmark::DoNotOptimize(page.clicks());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kButtons);
}

// Each toolkit pass and Dear ImGui's, in turns in one loop.
void button_page_against_dear_imgui(benchmark::State& state, bool accessibility) {
    ToolkitPage ours(accessibility);
    DearImGuiPage theirs;
    float x = 0.0f;
    kx::testkit::time_in_turns(
        state, [&] { ours.frame(x = next_pointer_x(x)); }, [&] { theirs.frame(x); });
    benchmark::DoNotOptimize(ours.clicks() + theirs.clicks());
}

void BM_ButtonPageWithAccessibilityAgainstDearImGui(benchmark::State& state) {
    button_page_against_dear_imgui(state, true);
}
void BM_ButtonPageWithoutAccessibilityAgainstDearImGui(benchmark::State& state) {
    button_page_against_dear_imgui(state, false);
}

// The same page at 50 and 500 buttons, with and without the accessibility
// tree: a pass grows with its widgets, so the second costs about ten times
// the first. Every row is on screen at both sizes.
void BM_ButtonPageOfButtons(benchmark::State& state) {
    const int buttons = static_cast<int>(state.range(0));
    ToolkitPage page(state.range(1) != 0, buttons);
    float x = 0.0f;
    for (auto _ : state) page.frame(x = next_pointer_x(x));
    benchmark::DoNotOptimize(page.clicks());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * buttons);
}
BENCHMARK(BM_ButtonPageOfButtons)
    ->ArgNames({"buttons", "accessibility"})
    ->ArgsProduct({{50, 500, 5000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The growth itself as a pair: a frame of 5,000 buttons and one of 500, in
// turns, so that the ratio (ten times the buttons) is taken on one machine
// state rather than across two runs.
void BM_ButtonPageTenTimesTheButtons(benchmark::State& state) {
    const bool accessibility = state.range(0) != 0;
    ToolkitPage large(accessibility, 10 * kButtons);
    ToolkitPage small(accessibility, kButtons);
    float x = 0.0f;
    kx::testkit::time_in_turns(
        state, [&] { large.frame(x = next_pointer_x(x)); }, [&] { small.frame(x); });
    benchmark::DoNotOptimize(large.clicks() + small.clicks());
}
BENCHMARK(BM_ButtonPageTenTimesTheButtons)->ArgName("accessibility")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ButtonPageWithAccessibility)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonPageWithAccessibilityAgainstDearImGui)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonPageWithoutAccessibilityAgainstDearImGui)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonPageWithoutAccessibility)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonPageDearImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
