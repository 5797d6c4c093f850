// One call of the controls pass with a controller that delivers 64 events in
// the frame (a held stick and a run of button presses and releases), in the
// modern menu where every event is looked at for prompts and navigation.
#include "kx/client/controls_input/controls_input.hpp"

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

struct BusyPad final : Gamepad {
    std::vector<GamepadEvent> events;
    std::vector<GamepadEvent> poll_events(bool) override { return events; }
    void ignore_before_now() override {}
};

struct PadControls final : ControlsServices {
    std::vector<GamepadEvent> events;
    [[nodiscard]] std::expected<std::unique_ptr<Gamepad>, std::string> open_gamepad() override {
        auto pad = std::make_unique<BusyPad>();
        pad->events = events;
        return pad;
    }
};

void BM_ControlsHookSixtyFourControllerEvents(benchmark::State& state) {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    DesktopShell shell(std::nullopt, rig.environment(dir.path(), std::nullopt, std::nullopt));
    auto services = std::make_shared<PadControls>();
    for (std::uint8_t i = 0; i < 64; ++i) {
        if (i % 4 == 0) {
            services->events.push_back({GamepadEvent::Kind::Axis, 0, false, 0.8f, 1});
        } else {
            services->events.push_back(
                {GamepadEvent::Kind::Button, static_cast<std::uint8_t>(i % 14), i % 2 == 0, 0.0f, 1});
        }
    }
    shell.controls.services = services;
    shell.controls.reopen_requested = true;
    kx::ui::Context ctx;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        shell.controls_input_hook(ctx, raw);
        benchmark::DoNotOptimize(raw.events.size());
        shell.controls.menu_controller.queue.clear();
    }
    // Every one of the 64 events reached the gathering, which took them.
    state.counters["left"] = static_cast<double>(shell.controls.input.pad_events.size());
}
BENCHMARK(BM_ControlsHookSixtyFourControllerEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
