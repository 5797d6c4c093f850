// The samples list in a bare context: the text without a bank, a click that
// selects, a double click half a second apart that plays and a third click
// that does not, busy rows, the spoken description, and the arrow key.
#include "kx/client/bank_editor/original/sample_list.hpp"

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::bank_editor {
namespace {

struct ListRig {
    ui::Context ctx;
    ui::FrameOutput last;
    std::vector<SampleRow> rows{{std::nullopt, "Alpha", 1, false}, {2'048, "Beta", 0, true}};
    SampleListContext out;
    std::vector<ui::Response> responses;
    double time = 1.0;
    bool busy = false;
    bool bank = true;
    ListRig() { ctx.set_accessibility_active(true); }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {240, 160}};
        raw.time = time;
        raw.events = std::move(events);
        out = SampleListContext{rows, bank, 0, busy, std::nullopt, false};
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { responses = original_sample_list(u, out); });
    }
    void click_row(std::size_t at, double when) {
        time = when;
        frame();
        const ui::Pos2 p = responses.at(at).rect.center();
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
               ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    const ui::AccessNode* node(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || (!n.label && n.value == text)) return &n;
        return nullptr;
    }
};

TEST(SampleList, WithoutABankItShowsHowToGetOne) {
    ListRig r;
    r.bank = false;
    r.frame();
    EXPECT_TRUE(r.responses.empty());
    EXPECT_NE(r.node(kNoBankSamples), nullptr);
}

TEST(SampleList, ClicksSelectAndADoubleClickHalfASecondApartPlaysOnce) {
    ListRig r;
    r.click_row(0, 1.0);
    EXPECT_EQ(r.out.clicked, 1u);  // the phrase, not the row
    EXPECT_FALSE(r.out.play);
    r.click_row(0, 1.5);
    EXPECT_TRUE(r.out.play);
    r.click_row(0, 1.6);
    EXPECT_FALSE(r.out.play);  // a third click starts a new pair
    r.click_row(1, 1.7);
    EXPECT_EQ(r.out.clicked, 0u);
    EXPECT_FALSE(r.out.play);
}

TEST(SampleList, RowsAreNamedDescribedAndDisabledWhileBusy) {
    ListRig r;
    r.frame();
    const ui::AccessNode* beta = r.node("Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->description, "User sound, 2k");
    EXPECT_EQ(r.node("Alpha")->description, "Default sound, file unavailable");
    EXPECT_NE(r.node("Bank samples"), nullptr);
    r.busy = true;
    r.click_row(0, 2.0);
    EXPECT_EQ(r.out.clicked, std::nullopt);
    EXPECT_TRUE(r.node("Alpha")->disabled);
}

TEST(SampleList, TheArrowKeyMovesWithoutPlaying) {
    ListRig r;
    r.frame();
    r.ctx.set_focus(r.responses[0].id);
    r.frame();
    r.frame({ui::Event::key(ui::Key::ArrowDown, true)});
    EXPECT_EQ(r.out.clicked, 0u);  // "Beta" is phrase 0
    EXPECT_FALSE(r.out.play);
}

}  // namespace
}  // namespace kx::client::bank_editor
