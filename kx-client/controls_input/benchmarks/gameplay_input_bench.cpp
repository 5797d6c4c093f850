// A frame of 64 key events through the gameplay event filter (32 bound keys
// pressed and let go under the default profile), beside a bare loop that
// only reads the same events; both copy the frame's events first, as the
// filter removes what it consumes.
#include "kx/client/controls_input/gameplay_input.hpp"

#include <benchmark/benchmark.h>

#include "kx/client/controls_input/game_bindings.hpp"

namespace {

using namespace kx::client::desktop;
using kx::ui::Event;
using kx::ui::Key;

std::vector<Event> sixty_four_keys() {
    const Key keys[] = {Key::A, Key::D, Key::W, Key::Space, Key::ArrowUp, Key::ArrowDown, Key::Num1, Key::F3};
    std::vector<Event> events;
    for (int i = 0; i < 32; ++i) {
        events.push_back(Event::key(keys[i % 8], true));
        events.push_back(Event::key(keys[i % 8], false));
    }
    return events;
}

void BM_GameplayFilterSixtyFourKeys(benchmark::State& state) {
    const std::vector<Event> events = sixty_four_keys();
    GameplayInputState input;
    input.profile = modern_game_controls();
    const GameplayContext context{1, 1, 0};
    std::vector<InputCommand> out;
    kx::ui::RawInput warm;
    gather_gameplay_commands(out, input, warm, context, true);
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.events = events;
        gather_gameplay_commands(out, input, raw, context, true);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(raw.events.size());
    }
    state.counters["commands"] = static_cast<double>(out.size());
}
BENCHMARK(BM_GameplayFilterSixtyFourKeys)->Unit(benchmark::kMicrosecond);

void BM_BareLoopSixtyFourKeys(benchmark::State& state) {
    const std::vector<Event> events = sixty_four_keys();
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.events = events;
        unsigned sum = 0;
        for (const Event& e : raw.events) {
            if (const auto* k = e.get_if<Event::KeyEvent>()) sum += k->key.value() + (k->pressed ? 1u : 0u);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(raw.events.size());
    }
}
BENCHMARK(BM_BareLoopSixtyFourKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
