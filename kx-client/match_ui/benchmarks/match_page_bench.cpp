// One frame of the windowed match page with both description rings full and
// both recent lists open, beside its anchor: the same texts laid out as
// plain labels in one pass. The page should stay within 1.5x of it.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/match_ui_calls.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_ui/action_controls.hpp"
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/client/match_runtime/match_events.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace {

namespace mu = kx::client::match_ui;
namespace rt = kx::client::hotseat_match::runtime;

// Times a frame of the match page against a frame that lays out the same texts as labels. fill and
// sample_hud feed both sides, directly for the page and through page_texts for the anchor, so the
// two times compare only while page_texts lists what the page draws. The page side also calls
// open_lists inside each frame, before drawing, to hold both recent lists open. Session number 1
// is shared by the log, the active match and the section ids.
class StillRuntime final : public kx::client::desktop::HotseatRuntime {
public:
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    std::optional<std::uint8_t> input_context() const override { return std::uint8_t{0}; }
};

rt::MatchHud sample_hud() {
    rt::MatchHud hud;
    for (std::uint64_t t = 1; t <= 6; ++t) hud.team_bars.push_back({"Team " + std::to_string(t), t, 400});
    // The 3 is a team number: page_texts spells this label out as Team 3 with health 100, so a
    // change here must be made there too.
    hud.active_kelbo = rt::HudKelboLabel{"Boggy", 3, 100};
    hud.has_weapon = true;
    hud.weapon = 5;
    hud.fuse_line = "Fuse 3 s · High bounce";
    return hud;
}

void fill(mu::CommittedDescriptionLog& log) {
    log.session = 1;
    for (std::uint8_t k = 1; k <= 8; ++k) {
        log.push_notice(k, mu::notice::CrateCollected{k, 2, mu::notice::WeaponCrate{k, 3}});
        log.push_caption({mu::CaptionLine::Speaker::Kelbo, 0, "Team 2 kelbo 3 · Sound: Uzi Fire", k, 46, true});
    }
}

// Every text the page shows in such a frame, in its order.
std::vector<std::string> page_texts(const mu::CommittedDescriptionLog& log, const rt::MatchHud& hud) {
    // Needs a log with at least one notice and one caption, since back() on an empty container is
    // undefined; fill provides eight of each. With those and six team rows the result has 34
    // entries plus one per turn action.
    std::vector<std::string> texts{"Control kelbo",
                                   "Activate Control kelbo to use game bindings; Escape / controller Select returns "
                                   "to HUD navigation. Charge/fire uses press/release.",
                                   "Edit game controls"};
    // The newest notice appears twice, here and at the end of the recent list; the newest caption
    // does the same below.
    texts.push_back(mu::match_event_lines(log.notices.back().second));
    texts.push_back("Recent match events");
    for (const auto& n : log.notices) texts.push_back(mu::match_event_lines(n.second));
    texts.push_back(log.captions.back().text);
    texts.push_back("Recent sound descriptions");
    for (const auto& c : log.captions) texts.push_back(c.text);
    texts.push_back("Local hotseat");
    // The health is written out, not read from the row, so it holds only while sample_hud gives
    // each bar 400.
    for (const auto& row : hud.team_bars) texts.push_back(row.name + " · Health: 400");
    texts.push_back("Active kelbo: Boggy · Team: Team 3 · Health: 100");
    texts.push_back("Select next kelbo");
    // emplace_back builds an owned string from the label's string_view; push_back would not
    // compile, as that conversion is explicit.
    for (const auto& a : mu::turn_actions(hud)) texts.emplace_back(a.label);
    texts.push_back("Pause");
    texts.push_back("End match and return to setup");
    return texts;
}

// Both recent lists of the page's captions region open, as a player leaves them.
void open_lists(const kx::ui::Context& ctx, kx::ui::Ui& page, std::uint64_t session) {
    const kx::ui::Id captions = kx::ui::Id::child_str(page.id(), "hotseat-captions");
    for (const char* section : {"committed-match-descriptions", "committed-sound-descriptions"}) {
        // Index 10 is the first letter after "committed-": m for the match section, s for the
        // sound one.
        const char* toggle = section[10] == 'm' ? "Recent match events" : "Recent sound descriptions";
        // Each id is derived from the one before: page, captions region, section with session,
        // header text, then "open". The strings and their order must match what the page uses, or
        // the flag lands on an id it does not read.
        const kx::ui::Id sid = kx::ui::Id::with_number_text_number(captions, section, session);
        const kx::ui::Id header = kx::ui::Id::with(sid, kx::ui::Id::from_text(toggle).value());
        ctx.with_typed_values([&](kx::ui::TypedValues& v) { v.set_temp_bool(kx::ui::Id::child_str(header, "open"), true); });
    }
}

void BM_MatchPageFrame(benchmark::State& state) {
    kx::testkit::TempDir dir;
    kx::client::desktop::ShellEnvironment env;
    env.storage = dir.path();
    kx::client::desktop::DesktopShell shell(std::nullopt, std::move(env));
    shell.shell.page = kx::client::desktop::ShellPage::Match;
    shell.active_match.emplace(std::make_unique<StillRuntime>(), 1);
    fill(shell.active_match->page.descriptions);
    const rt::MatchHud hud = sample_hud();
    kx::ui::Context ctx;
    ctx.set_fonts(std::make_shared<kx::ui::TextEngine>());
    kx::ui::RawInput raw;
    raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 4000}};
    for (auto _ : state) {
        (void)ctx.run_ui(raw, [](const kx::ui::Context&) {}, [&](kx::ui::Ui& u) {
            open_lists(ctx, u, 1);
            mu::hotseat_world_screen(false, false, shell, hud, u);
        });
    }
}
BENCHMARK(BM_MatchPageFrame)->Unit(benchmark::kMicrosecond);

// The anchor: the same texts as plain labels and buttons in one pass.
void BM_SamePageTextsAsLabels(benchmark::State& state) {
    mu::CommittedDescriptionLog log;
    fill(log);
    // Built once before the loop, so making these strings is not part of the anchor's time.
    const std::vector<std::string> texts = page_texts(log, sample_hud());
    kx::ui::Context ctx;
    ctx.set_fonts(std::make_shared<kx::ui::TextEngine>());
    kx::ui::RawInput raw;
    // Keep this equal to the page benchmark's area, as another width could wrap the lines
    // differently.
    raw.screen_rect = kx::ui::Rect{{0, 0}, {1280, 4000}};
    for (auto _ : state) {
        (void)ctx.run_ui(raw, [](const kx::ui::Context&) {}, [&](kx::ui::Ui& u) {
            for (const std::string& t : texts) kx::ui::Label(kx::ui::WidgetText(t)).ui(u);
        });
    }
}
BENCHMARK(BM_SamePageTextsAsLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
