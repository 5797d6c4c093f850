// The network pump as every frame runs it with no session and the online
// view elsewhere than the local network, beside an empty call through the
// same services in this executable: what network play costs a frame when
// nobody plays it.
#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

struct IdlePumpShell {
    kx::testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    IdlePumpShell() {
        dir.mkdir("storage");
        shell = DesktopShell::new_with_normal_match(std::nullopt,
                                                    rig.environment(dir.path() / "storage", dir.path(), dir.path()));
    }
};

void BM_NetworkPumpIdle(benchmark::State& state) {
    IdlePumpShell s;
    for (auto _ : state) {
        s.shell->pump_network_events();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NetworkPumpIdle);

// The anchor: an empty virtual call on the same services, the way the
// shell's logic reaches the pump.
class EmptyPumpServices : public ShellServices {
public:
    void pump_network_events(DesktopShell&, const kx::ui::Context&) override { benchmark::ClobberMemory(); }
};

void BM_NetworkPumpEmptyCall(benchmark::State& state) {
    IdlePumpShell s;
    kx::ui::Context ctx;
    std::unique_ptr<ShellServices> services = std::make_unique<EmptyPumpServices>();
    ShellServices* through = services.get();
    benchmark::DoNotOptimize(through);
    for (auto _ : state) through->pump_network_events(*s.shell, ctx);
}
BENCHMARK(BM_NetworkPumpEmptyCall);

}  // namespace
