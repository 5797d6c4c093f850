// The original-look report frame: its size and place, when the award
// picture buttons show and how they look unavailable, the next-round
// decision's messages, the fixed status lines and "Back to setup".
#include "kx/client/results/results_report.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "kx/app/round_series.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bitmaps.hpp"
#include "kx/client/results/report_cells.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/results_control.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/testkit/frontend_program.hpp"

#include "results_frames.hpp"

namespace kx::client::results {
namespace {

using Status = ResultsControlRecord::Status;

TEST(ReportFrameRect, ClampsToTheSmallestAndFullFrameAndCentresOnWholePoints) {
    struct Case {
        const char* name;
        ui::Rect available;
        ui::Rect expected;
    };
    // The frame is at least 220 × 180 and at most 638 × 431. When the space is too small it keeps
    // the top-left corner and runs over the right and bottom edges. At 1000 × 800 it starts at
    // (1000 − 638) / 2 = 181 and (800 − 431) / 2 = 184.5, cut to 184. In the last case x is 10.5 +
    // (640.6 − 638) / 2 = 11.8, which becomes 11, not 12.
    const Case cases[] = {
        {"smaller than the smallest", {{10, 20}, {110, 120}}, {{10, 20}, {230, 200}}},
        {"between", {{0, 0}, {400, 300}}, {{0, 0}, {400, 300}}},
        {"larger than full", {{0, 0}, {1000, 800}}, {{181, 184}, {819, 615}}},
        {"a fractional centre rounds down", {{10.5f, 0}, {651.1f, 431}}, {{11, 0}, {649, 431}}},
    };
    for (const Case& c : cases) EXPECT_EQ(report_frame_rect(c.available), c.expected) << c.name;
}

// Builds a series in which team 1 has the given wins and team 2 has none. The rounds are left
// empty inside, since these tests depend only on how many there are.
app::RoundSeries series(std::uint8_t mode, std::uint8_t target, std::int32_t wins, std::size_t rounds) {
    app::RoundSeries s;
    s.mode = mode;
    s.target = target;
    s.tallies = {{app::TeamId{1}, wins}, {app::TeamId{2}, 0}};
    s.rounds.resize(rounds);
    return s;
}

TEST(NextRoundDecision, TheFirstReasonWinsAndOnlyAnOpenSeriesEnablesTheControls) {
    // Mode 1 is open at 2 of 3 wins and decided at 3; mode 2 is decided by one win. The full
    // series has a single win in mode 0, which does not decide it, so only its 128 rounds can
    // block it. Mode 255 stays undecided even at 9 wins.
    const app::RoundSeries open = series(1, 3, 2, 1), decided_first_to = series(1, 3, 3, 3),
                           single = series(2, 0, 1, 1), full = series(0, 0, 1, 128), unscored = series(255, 0, 9, 1);
    struct Case {
        const char* name;
        const app::RoundSeries* series;
        Status status;
        bool busy, engine, action;
        std::optional<std::string_view> message;
        bool enabled;
    };
    // Some cases carry several reasons at once to fix their order. The pending request is also
    // busy and without an engine, yet reports the preparation; the busy job also lacks an engine,
    // yet reports the job. A started round and another pending action disable the controls without
    // any message.
    const Case cases[] = {
        {"open series", &open, Status::Idle, false, true, false, std::nullopt, true},
        {"pending request", &open, Status::NextRoundPending, true, false, false, kNextRoundPreparing, false},
        {"job busy", &open, Status::Idle, true, false, false, kResourceOperationBusy, false},
        {"no engine", &open, Status::Idle, false, false, false, kEngineUnavailable, false},
        {"first to 3 with 3 wins", &decided_first_to, Status::Idle, false, true, false, kSeriesDecided, false},
        {"single round decided by its first win", &single, Status::Idle, false, true, false, kSeriesDecided, false},
        {"128 rounds", &full, Status::Idle, false, true, false, kHistoryFull, false},
        {"unscored is never decided", &unscored, Status::Idle, false, true, false, std::nullopt, true},
        {"no series", nullptr, Status::Idle, false, true, false, kHistoryUnavailable, false},
        {"started", &open, Status::Done, false, true, false, std::nullopt, false},
        {"an action pending", &open, Status::Idle, false, true, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Context and record are made anew for each case, so nothing carries over. The context
        // only points to the series, which therefore has to outlive the call.
        ResultsContext context;
        context.series = c.series;
        context.job_busy = c.busy;
        context.engine_available = c.engine;
        ResultsControlRecord record;
        record.status = c.status;
        const NextRoundDecision d = next_round_decision(context, record, c.action);
        EXPECT_EQ(d.message, c.message) << c.name;
        EXPECT_EQ(d.controls_enabled, c.enabled) << c.name;
    }
    // The details close on fresh results, a pending request or a focus on
    // the seed field or retry control.
    ResultsContext context;
    context.series = &open;
    ResultsControlRecord record;
    EXPECT_FALSE(next_round_decision(context, record, false).close_details);
    record.focus_request = focus::kRetry;
    EXPECT_TRUE(next_round_decision(context, record, false).close_details);
    // The focus request is cleared first, so that the fresh results alone must close the details.
    record.focus_request = focus::kNone;
    context.fresh = true;
    EXPECT_TRUE(next_round_decision(context, record, false).close_details);
}

// Everything the report needs, kept between frames so that a test can change one part and draw
// again. The context points to this object's own series, so a ReportRig must not be copied or
// moved.
struct ReportRig {
    testing::ResultsFrames f;
    frontend::MenuPanel panel;
    // One round played and one win for Red in mode 0: the series is still open. That keeps the
    // next-round control enabled, and it leads to "End of round 1." and Red being in the lead.
    app::RoundSeries open = series(0, 0, 1, 1);
    ResultsContext context;
    ResultsControlRecord record;
    ContinuationRequest request;
    std::string seed = "7";
    ReportFrameFlags flags{true, false, true};
    bool back = false;

    ReportRig() {
        context.teams = {{"Red", 1, 50}, {"Blue", 2, 0}};
        context.result = {false, 1, 900};
        context.identity = {4, 900};
        context.series = &open;
        // The record is made for the identity set just above, so the identity has to be filled in
        // first.
        record = fresh_results_control_record(context.identity);
    }
    // Registers a picture under its number, replacing an earlier one. Only the size is given, no
    // pixels. The returned handle lets a test look for the picture's texture among the painted
    // shapes.
    ui::TextureHandle add_image(std::uint16_t number, std::size_t w = 8, std::size_t h = 8) {
        ui::TextureHandle t = f.h.ctx.add_named_texture("menu-" + std::to_string(number), ui::ColorImage({w, h}, {}), {});
        panel.menu_images.insert_or_assign(number, t);
        return t;
    }
    // Draws the report once and keeps its answer in back, overwritten by every frame. Without the
    // menu the report gets a null panel, as when no pictures could be loaded.
    void frame(std::vector<ui::Event> events = {}, bool with_menu = true) {
        f.frame(
            [&](ui::Ui& ui) {
                ContinuationInputs in;
                in.control = &record;
                in.seed_text = &seed;
                in.request = &request;
                // The context's frame number serves as the key, so each drawing passes a different
                // one.
                in.request_key = ui.ctx().cumulative_frame_nr();
                back = original_results_report(ui, with_menu ? &panel : nullptr, flags, "Red wins.", context, in);
            },
            std::move(events));
    }
    // The award picture buttons: the nodes of that label that describe themselves as one.
    std::vector<ui::AccessNode> award_buttons(std::string_view label) const {
        std::vector<ui::AccessNode> found;
        for (const auto& [id, n] : f.nodes(label))
            if (n.description && (n.description->starts_with("Open recorded award") ||
                                  n.description->find("awards are unavailable") != std::string::npos))
                found.push_back(n);
        return found;
    }
    // Looks for the texture in the meshes of the last frame. Having added a picture is not enough;
    // the report must have painted it.
    bool painted_texture(const ui::TextureHandle& t) const {
        for (const auto& s : f.out.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == t.id()) return true;
        return false;
    }
};

TEST(OriginalResultsReport, AwardPicturesShowOnlyAtTheFullFrame) {
    ReportRig r;
    r.add_image(262);
    r.add_image(265);
    r.f.page = {{0, 0}, {638, 431}};
    r.frame();
    ASSERT_EQ(r.award_buttons("Individual Awards").size(), 1u);
    ASSERT_EQ(r.award_buttons("Team Awards").size(), 1u);
    EXPECT_FALSE(r.award_buttons("Team Awards")[0].disabled);

    // One point narrower than the full 638 removes both buttons, although the height is more than
    // enough.
    r.f.page = {{0, 0}, {637, 480}};
    r.frame();
    EXPECT_TRUE(r.award_buttons("Individual Awards").empty());
    EXPECT_TRUE(r.award_buttons("Team Awards").empty());
    // Smaller than the smallest frame: still 220 × 180.
    r.f.page = {{0, 0}, {100, 100}};
    r.frame();
    const auto bounds = r.f.node("Results report");
    ASSERT_TRUE(bounds && bounds->bounds);
    EXPECT_EQ(bounds->bounds->right - bounds->bounds->left, 220);
    EXPECT_EQ(bounds->bounds->bottom - bounds->bounds->top, 180);
}

TEST(OriginalResultsReport, UnavailableAwardsAreDisabledWithTheirOwnPictureOrTheNormalOne) {
    // Pictures 262 and 265 are the normal ones for the individual and team awards; 264 and 266 are
    // their unavailable versions. The first pass supplies all four, the second only the normal
    // pair.
    for (const bool disabled_pictures : {true, false}) {
        ReportRig r;
        r.flags.awards_available = false;
        const ui::TextureHandle individual = r.add_image(262), team = r.add_image(265);
        std::optional<ui::TextureHandle> individual_off, team_off;
        if (disabled_pictures) {
            individual_off = r.add_image(264);
            team_off = r.add_image(266);
        }
        r.f.page = {{0, 0}, {638, 431}};
        r.frame();
        const auto one = r.award_buttons("Individual Awards");
        const auto two = r.award_buttons("Team Awards");
        ASSERT_EQ(one.size(), 1u);
        ASSERT_EQ(two.size(), 1u);
        EXPECT_TRUE(one[0].disabled);
        EXPECT_TRUE(two[0].disabled);
        EXPECT_EQ(one[0].description, "Individual awards are unavailable. This report retains actual health and round "
                                      "observations.");
        EXPECT_EQ(two[0].description,
                  "Team awards are unavailable. This report retains actual health and round observations.");
        // The normal picture is painted exactly when the unavailable one is missing. In both
        // passes the button is disabled and gives its reason, so the picture never decides whether
        // it works.
        EXPECT_EQ(r.painted_texture(individual), !disabled_pictures) << disabled_pictures;
        EXPECT_EQ(r.painted_texture(team), !disabled_pictures) << disabled_pictures;
        if (disabled_pictures) {
            EXPECT_TRUE(r.painted_texture(*individual_off));
            EXPECT_TRUE(r.painted_texture(*team_off));
        }
    }
}

TEST(OriginalResultsReport, MissingPicturesLeaveAUsableReport) {
    ReportRig r;
    // With a null panel the report must still paint a notice, expose it to the screen reader and
    // keep its buttons enabled, since the user needs them to leave or go on.
    r.frame({}, false);
    EXPECT_TRUE(r.f.painted("Report illustrations unavailable"));
    EXPECT_TRUE(r.f.shown("Report illustrations unavailable"));
    EXPECT_TRUE(r.f.enabled("Back to setup"));
    EXPECT_TRUE(r.f.enabled("Next round with original seed"));
    const auto summary = r.f.node("Results summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->value, "Red wins.");
}

TEST(OriginalResultsReport, AStatusTextEqualToTheReferenceTextIsNotRepeated) {
    ReportRig r;
    r.context.status_text = "Preparing the match…";
    r.record.reference_text = "Preparing the match…";
    r.frame();
    EXPECT_FALSE(r.f.shown("Results status"));
    // The reference text now differs from the status text, so the status counts as news and is
    // shown. Its live setting lets a screen reader announce the change without interrupting.
    r.record.reference_text = "Something older";
    r.frame();
    const auto line = r.f.node("Results status");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->value, "Preparing the match…");
    EXPECT_EQ(line->live, ui::Live::Polite);
    // A failed request shows its failure instead, and a blocking reason its own line.
    r.record.status = Status::NextRoundFailed;
    r.record.failure = "No landscape.";
    // The status text is still set and still differs from the reference, so its absence below is
    // due to the failure. The busy job adds a separate line: why the last request failed and why a
    // new one cannot start are both shown.
    r.context.job_busy = true;
    r.frame();
    EXPECT_FALSE(r.f.shown("Results status"));
    ASSERT_TRUE(r.f.node("Next round was not started"));
    EXPECT_EQ(r.f.node("Next round was not started")->value, "No landscape.");
    ASSERT_TRUE(r.f.node("Next round unavailable"));
    EXPECT_EQ(r.f.node("Next round unavailable")->value, std::string(kResourceOperationBusy));
}

// The report's red rows, the two heading lines among them, hang from their
// cells' top-left corners inside the cells' clips: no row loses the top
// half or the start of its glyphs.
TEST(OriginalResultsReport, TheRedRowsStartInsideTheirCells) {
    ReportRig r;
    r.f.page = {{0, 0}, {638, 431}};
    r.frame();
    std::vector<std::string> rows;
    for (const ui::ClippedShape& s : r.f.out.shapes) {
        const auto* t = s.shape.get_if<ui::Shape::Text>();
        // The ink colour is what identifies the report's rows here; empty texts have no glyphs to
        // check.
        if (t == nullptr || t->color != kResultsRed || t->galley->text().empty()) continue;
        rows.emplace_back(t->galley->text());
        // A text's position is its top-left corner. Half a point of tolerance allows for rounding,
        // but a row hung by its centre would start well above its clip and fail.
        EXPECT_GE(t->pos.y + 0.5f, s.clip_rect.min.y) << t->galley->text();
        EXPECT_GE(t->pos.x + 0.5f, s.clip_rect.min.x) << t->galley->text();
        EXPECT_LE(t->pos.y + t->galley->size().y, s.clip_rect.max.y + 0.5f) << t->galley->text();
    }
    // These two lines also prove that the loop above found rows to check, since with none it would
    // pass without testing anything.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "End of round 1."), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Red is currently in the lead."), rows.end());
}

// The sample folder's backdrop under the report's red rows, its blue round
// line and the status line under the page: every pixel of it that one of
// these texts lies over keeps a contrast of at least 3:1 with the text's
// ink, read from the sample program's own bitmap where the report places it.
double relative_luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Undoes the sRGB encoding of one channel: linear for the darkest values, a power curve above
    // them. The weighted sum then runs from 0 for black to 1 for white.
    const auto linear = [](std::uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
// The order of the arguments does not matter. White on black gives 1.05 / 0.05 = 21, the highest
// ratio possible; black on a luminance of 0.1 gives 0.15 / 0.05 = 3, just enough for the test
// below.
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

TEST(OriginalResultsReport, TheSampleBackdropKeepsTheReportsInksReadable) {
    // Resource type 2 is a bitmap in a Windows program. The picture is 454 high, more than the
    // report's 431.
    std::optional<frontend_menu::MenuImage> backdrop;
    for (const testkit::PeResource& r : testkit::frontend_program_resources())
        if (r.type == std::variant<std::uint16_t, std::u16string>(std::uint16_t{2}) && r.name == 227)
            if (auto image = frontend_menu::menu_bitmap(227, 638, 454, r.data)) backdrop = std::move(*image);
    ASSERT_TRUE(backdrop) << "the sample program holds no readable bitmap 227";

    ReportRig r;
    // The texture takes only the backdrop's size. The colours are read from the decoded bitmap, so
    // the test needs the mesh just to learn where the report places the picture.
    const ui::TextureHandle texture = r.add_image(227, backdrop->width, backdrop->height);
    r.context.status_text = "Saving the round's statistics";
    r.f.page = {{0, 0}, {638, 431}};
    r.frame();
    std::optional<ui::Rect> placed;
    // Vertices 0 and 2 are opposite corners of the picture's quad and so give its whole rectangle.
    for (const ui::ClippedShape& s : r.f.out.shapes)
        if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == texture.id())
            placed = ui::Rect{m->mesh->vertices[0].pos, m->mesh->vertices[2].pos};
    ASSERT_TRUE(placed) << "the report did not draw its backdrop";

    std::size_t red = 0, blue = 0, status = 0;
    for (const ui::ClippedShape& s : r.f.out.shapes) {
        const auto* t = s.shape.get_if<ui::Shape::Text>();
        if (t == nullptr || t->galley->text().empty()) continue;
        // The status line is recognised by its words, because it need not be in the report's red
        // or blue.
        const bool status_line = t->galley->text() == r.context.status_text;
        if (t->color != kResultsRed && t->color != kResultsBlue && !status_line) continue;
        (status_line ? status : t->color == kResultsRed ? red : blue) += 1;
        const double ink = relative_luminance(t->color.r, t->color.g, t->color.b);
        // Only the part of the text that its clip lets through can be seen, so only that part is
        // measured.
        const ui::Rect text = ui::Rect::from_min_size(t->pos, t->galley->size()).intersect(s.clip_rect);
        // Starts at the highest possible ratio, so each pixel can only lower it. The darkest or
        // lightest spot under a text decides, not the average.
        double worst = 21.0;
        for (float y = std::floor(text.min.y); y < text.max.y; y += 1.0f)
            for (float x = std::floor(text.min.x); x < text.max.x; x += 1.0f) {
                // Turns a screen position into a pixel of the backdrop, counting one point as one
                // pixel. Positions outside the picture are skipped, as there is no pixel to read
                // there.
                const int px = static_cast<int>(x - placed->min.x), py = static_cast<int>(y - placed->min.y);
                if (px < 0 || py < 0 || px >= backdrop->width || py >= backdrop->height) continue;
                // The pixels lie row by row with four bytes each, of which the first three are
                // used as red, green and blue.
                const std::uint8_t* p = &backdrop->pixels[(static_cast<std::size_t>(py) * backdrop->width + px) * 4];
                worst = std::min(worst, contrast(ink, relative_luminance(p[0], p[1], p[2])));
            }
        EXPECT_GE(worst, 3.0) << "\"" << t->galley->text() << "\" reads at " << worst << ":1 on the backdrop";
    }
    // The counts make sure that each kind of text was really drawn and measured; a report without
    // them would otherwise pass.
    EXPECT_GE(red, 2u) << "the report drew no red rows";
    EXPECT_GE(blue, 1u) << "the report drew no blue round line";
    EXPECT_EQ(status, 1u) << "the report drew no status line";
}

TEST(OriginalResultsReport, BackToSetupIsTrueForExactlyOneFrameAndInertWhenDisabled) {
    // Runs with and without the navigation pictures, since the button has to behave the same
    // either way.
    for (const bool navigation_pictures : {false, true}) {
        ReportRig r;
        if (navigation_pictures) {
            r.add_image(451, 80, 25);
            r.add_image(452, 80, 25);
        }
        r.frame();
        // The click is built before this frame runs, so it relies on the button as the frame above
        // left it.
        r.frame({r.f.click("Back to setup")});
        EXPECT_TRUE(r.back) << navigation_pictures;
        // A frame without input must answer false again, or the caller would be told to leave the
        // report more than once.
        r.frame();
        EXPECT_FALSE(r.back) << navigation_pictures;
        r.flags.back_enabled = false;
        // The flag takes effect only when the report is drawn, so a frame is needed before asking
        // whether the button is enabled. The click that follows reaches a disabled button and must
        // not be answered.
        r.frame();
        EXPECT_FALSE(r.f.enabled("Back to setup"));
        r.frame({r.f.click("Back to setup")});
        EXPECT_FALSE(r.back) << navigation_pictures;
    }
}

}  // namespace
}  // namespace kx::client::results
