// The continuation panel through whole frames: each button's enable rule and
// request, the guard, the typed seed at and past its bounds, and retry and
// cancel in the failed states.
#include "kx/client/results/continuation_panel.hpp"

#include <gtest/gtest.h>

#include "kx/client/results/results_context.hpp"
#include "kx/ui/context.hpp"

#include "results_frames.hpp"

namespace kx::client::results {
namespace {

using Status = ResultsControlRecord::Status;
// Both the record and the expected requests carry this identity, so a request compares equal only
// if the panel took the round from its record.
constexpr ControlIdentity kRound{4, 900};
constexpr std::string_view kNext = "Next round with original seed";
constexpr std::string_view kSame = "Rematch with same seed";
constexpr std::string_view kTyped = "Rematch with this seed";
constexpr std::string_view kRetry = "Retry next round";
constexpr std::string_view kCancel = "Cancel next round";
constexpr std::string_view kRoster = "Between-round roster";

// The inputs hold pointers to this object's own record, seed and request. A copy would go on
// pointing at the first object's members, so each test builds its Panel in place and keeps it
// there.
struct Panel {
    testing::ResultsFrames f;
    ResultsControlRecord record = fresh_results_control_record(kRound);
    std::string seed = "123";
    ContinuationRequest request;
    ContinuationInputs in;
    std::vector<ContinuationRequest> written;
    std::optional<std::uint64_t> key;  // the frame's number unless set

    Panel() {
        in.roster_available = true;
        in.control = &record;
        // The completed seed equals the starting text "123", so the seed field starts out
        // unedited. Tests that change the text can then see it put back.
        in.completed_seed = 123;
        in.status_text = "Saved.";
        in.seed_text = &seed;
        in.next_round_allowed = true;
        in.request = &request;
        // A first frame is drawn here so that click() has buttons to find; it looks labels up
        // before it draws its own frame.
        frame();
    }
    void frame(std::vector<ui::Event> events = {}) {
        // Clearing the request first keeps one written in an earlier frame from being counted
        // again below, where a kind of -1 means nothing was requested.
        request = {};
        f.frame(
            [&](ui::Ui& ui) {
                // The running frame number gives each frame its own key. A test that sets key
                // holds it still, which makes two frames look like one to the guard.
                in.request_key = key.value_or(ui.ctx().cumulative_frame_nr());
                results_continuation_panel(ui, in, {{10, 10}, {386, 112}});
            },
            std::move(events));
        if (request.kind != -1) written.push_back(request);
    }
    // All the labels go into a single frame. Presses that should land in separate frames need
    // separate calls.
    void click(std::initializer_list<std::string_view> labels) {
        std::vector<ui::Event> events;
        for (auto label : labels) events.push_back(f.click(label));
        frame(std::move(events));
    }
};

// The kinds are 2 for the next round, 0 for the same seed and 1 for the typed seed. Only the typed
// request carries a seed; the others send 0 although the field holds 123. The typed cases reach
// the largest 32-bit value, 4294967295, and accept a leading plus and surrounding blanks.
TEST(ContinuationPanel, EachButtonsRequest) {
    struct Case {
        std::string_view button;
        std::string seed_text;
        ContinuationRequest request;
        Status status;
    };
    const std::vector<Case> cases{
        {kNext, "123", {2, 0, kRound}, Status::NextRoundPending},
        {kSame, "123", {0, 0, kRound}, Status::RematchPending},
        {kTyped, "4294967295", {1, 4294967295u, kRound}, Status::RematchPending},
        {kTyped, "+7", {1, 7, kRound}, Status::RematchPending},
        {kTyped, " 7\t", {1, 7, kRound}, Status::RematchPending},
    };
    for (const Case& c : cases) {
        // Each case needs a new panel, since an accepted press leaves the record pending and that
        // blocks the presses after it.
        Panel p;
        p.seed = c.seed_text;
        p.click({c.button});
        ASSERT_EQ(p.written.size(), 1u) << c.button;
        EXPECT_EQ(p.written[0], c.request) << c.button << " " << c.seed_text;
        EXPECT_EQ(p.record.status, c.status) << c.button;
        EXPECT_EQ(p.record.pending_seed, c.request.seed) << c.button;
        EXPECT_EQ(p.record.seed_edited, c.button == kTyped) << c.button;
        // Nothing more while it is pending, and the cancel is off.
        p.click({kNext});
        p.click({c.button});
        EXPECT_EQ(p.written.size(), 1u) << c.button;
        EXPECT_FALSE(p.f.shown(kCancel)) << c.button;
    }
}

TEST(ContinuationPanel, BadTypedSeedsRequestNothing) {
    // The first text is one past the 32-bit maximum. The others are a negative number, a sign
    // without digits, an empty and a blank field, trailing letters and a doubled sign.
    for (const char* text : {"4294967296", "-1", "+", "", "   ", "12a", "+-3"}) {
        Panel p;
        p.seed = text;
        p.click({kTyped});
        EXPECT_TRUE(p.written.empty()) << text;
        EXPECT_EQ(p.record.status, Status::RematchFailed) << text;
        EXPECT_EQ(p.record.failure, kBadRematchSeed) << text;
        EXPECT_EQ(p.record.pending_code, kNoRetry) << text;
        // The focus request has to be checked before the next frame, which consumes it and sets it
        // back to none.
        EXPECT_EQ(p.record.focus_request, focus::kSeedField) << text;
        // No retry for a seed the user has to mend; the field takes the focus.
        p.frame();
        EXPECT_FALSE(p.f.shown(kRetry)) << text;
        EXPECT_EQ(p.record.focus_request, focus::kNone) << text;
    }
}

TEST(ContinuationPanel, OneRequestAFrameAndNoneWhileBlocked) {
    Panel p;
    // Three presses arrive in one frame and only one request comes out, with kind 2: the next
    // round wins over both rematches.
    p.click({kNext, kSame, kTyped});
    ASSERT_EQ(p.written.size(), 1u);
    EXPECT_EQ(p.written[0].kind, 2);

    // The same frame key twice: the second is refused even from idle.
    Panel again;
    again.key = 77;
    again.record.last_action_frame = 77;
    again.click({kSame});
    EXPECT_TRUE(again.written.empty());

    Panel started;
    // Done is final for the buttons: presses in three separate frames neither request anything nor
    // move the status.
    started.record.status = Status::Done;
    started.click({kNext});
    started.click({kSame});
    started.click({kTyped});
    EXPECT_TRUE(started.written.empty());
    EXPECT_EQ(started.record.status, Status::Done);

    Panel off;
    // Disallowing the next round disables both rematches as well, while the roster button stays
    // usable.
    off.in.next_round_allowed = false;
    off.frame();
    for (auto label : {kNext, kSame, kTyped}) EXPECT_FALSE(off.f.enabled(label)) << label;
    EXPECT_TRUE(off.f.enabled(kRoster));
    EXPECT_FALSE(off.f.shown(kCancel));
    // With an idle record the cancel button appears only through this input.
    off.in.cancel_available = true;
    off.frame();
    EXPECT_TRUE(off.f.enabled(kCancel));
}

// The retry kind is stored as the record's pending code and picks the rematch to repeat. A rematch
// retry carries the pending seed 44, while a failed next round is retried as kind 2 with seed 0,
// whatever seed is pending.
TEST(ContinuationPanel, RetryAndCancelInTheFailedStates) {
    struct Case {
        Status status;
        std::uint32_t retry_kind;
        std::optional<ContinuationRequest> retried;
        Status after;
    };
    const std::vector<Case> cases{
        {Status::NextRoundFailed, 0, ContinuationRequest{2, 0, kRound}, Status::NextRoundPending},
        {Status::RematchFailed, kRematchSameSeed, ContinuationRequest{0, 44, kRound}, Status::RematchPending},
        {Status::RematchFailed, kRematchTypedSeed, ContinuationRequest{1, 44, kRound}, Status::RematchPending},
        {Status::RematchFailed, kNoRetry, std::nullopt, Status::RematchFailed},
    };
    for (const Case& c : cases) {
        Panel p;
        p.record.status = c.status;
        p.record.pending_code = c.retry_kind;
        p.record.pending_seed = 44;
        p.record.failure = "The setup changed.";
        p.frame();
        EXPECT_EQ(p.f.shown(kRetry), c.retried.has_value());
        // Cancel belongs to the failed next round; a failed rematch does not offer it here.
        EXPECT_EQ(p.f.shown(kCancel), c.status == Status::NextRoundFailed);
        if (c.retried) {
            p.click({kRetry});
            ASSERT_EQ(p.written.size(), 1u);
            EXPECT_EQ(p.written[0], *c.retried);
            EXPECT_EQ(p.record.status, c.after);
            EXPECT_TRUE(p.record.failure.empty());
        }
    }
    // Cancelling sends no request. It returns the record to idle, replaces the typed "9" with the
    // completed seed 123, takes the reference text from the status text and asks for focus on the
    // same-seed rematch.
    Panel cancel;
    cancel.record.status = Status::NextRoundFailed;
    cancel.record.failure = "The setup changed.";
    cancel.seed = "9";
    cancel.frame();
    cancel.click({kCancel});
    EXPECT_TRUE(cancel.written.empty());
    EXPECT_EQ(cancel.record.status, Status::Idle);
    EXPECT_EQ(cancel.seed, "123");
    EXPECT_EQ(cancel.record.reference_text, "Saved.");
    EXPECT_EQ(cancel.record.focus_request, focus::kRematchSame);
}

TEST(ContinuationPanel, TheRosterButton) {
    Panel p;
    p.record.seed_edited = true;
    p.seed = "5";
    // Closed explicitly, so that finding it open afterwards can only come from the press.
    p.record.roster_open = false;
    p.click({kRoster});
    EXPECT_TRUE(p.record.roster_open);
    EXPECT_EQ(p.record.focus_request, focus::kNone);
    EXPECT_EQ(p.seed, "123");
    EXPECT_FALSE(p.record.seed_edited);
    EXPECT_TRUE(p.written.empty());
    // A locked roster keeps its button but disables it; an unavailable one loses the button
    // altogether.
    p.in.roster_locked = true;
    p.frame();
    EXPECT_FALSE(p.f.enabled(kRoster));
    p.in.roster_available = false;
    p.frame();
    EXPECT_FALSE(p.f.shown(kRoster));
}

}  // namespace
}  // namespace kx::client::results
