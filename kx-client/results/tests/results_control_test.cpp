// The results control record: one per finished round in the UI memory, the
// reset left alone while a request is pending or started, the reference
// text cut by characters, the button's one-shot focus, and the outcome
// report written into it.
#include "kx/client/results/results_control.hpp"

#include <gtest/gtest.h>

#include "kx/client/results/results_page.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"

#include "results_frames.hpp"

namespace kx::client::results {
namespace {

using Status = ResultsControlRecord::Status;
// The other identity in these tests, {4, 800}, shares the first number, so both parts have to take
// part in the comparison.
constexpr ControlIdentity kRound{4, 900};

// Loading for a round that doesn't own the stored record returns fresh defaults and writes
// nothing. Only a claim stores, and there is one place for the record, so claiming for the new
// round drops the old one.
TEST(ResultsControlRecord, AnotherRoundGetsAFreshRecord) {
    ui::Context ctx;
    // Status, focus and roster are all moved off their defaults, so that anything carried over to
    // the new round would show.
    ResultsControlRecord old = fresh_results_control_record({4, 800});
    old.status = Status::Done;
    old.focus_request = focus::kNone;
    old.roster_open = false;
    claim_results_control_owner(ctx, old);
    const ResultsControlRecord loaded = load_results_control_record(ctx, kRound);
    EXPECT_EQ(loaded.owner, kRound);
    EXPECT_EQ(loaded.status, Status::Idle);
    EXPECT_TRUE(loaded.roster_open);
    EXPECT_FALSE(loaded.seed_edited);
    EXPECT_EQ(loaded.focus_request, focus::kRematchSame);
    EXPECT_FALSE(loaded.last_action_frame);
    // The old one stays until the next store replaces it.
    EXPECT_EQ(load_results_control_record(ctx, {4, 800}).status, Status::Done);
    claim_results_control_owner(ctx, loaded);
    // Idle here is a fresh default: the stored Done was replaced by the claim above.
    EXPECT_EQ(load_results_control_record(ctx, {4, 800}).status, Status::Idle);
    // The modern page reads the same record.
    EXPECT_TRUE(menu::read_results_control(ctx, kRound).roster_open);
}

TEST(ResultsControlRecord, ResetUnlessBlocked) {
    std::string reference;
    // These 1200 bytes are over the limit of 1024, so 512 whole characters are expected to remain.
    for (int i = 0; i < 600; ++i) reference += "\xC3\xA9";  // 600 two-byte characters
    for (Status status : {Status::Idle, Status::NextRoundFailed, Status::RematchFailed, Status::RematchPending,
                          Status::NextRoundPending, Status::Done}) {
        ResultsControlRecord r = fresh_results_control_record(kRound);
        r.status = status;
        r.failure = "The setup changed.";
        r.seed_edited = true;
        r.focus_request = focus::kRetry;
        // Text that is no valid number. A reset has to replace it with the given seed in decimal,
        // and a blocked one has to leave it exactly as typed.
        std::string seed = "77x";
        reset_results_control(r, seed, 0, reference);
        // Can be asked after the reset: a blocked record has kept its status, while a cleared one
        // is back at Idle.
        const bool blocked = r.blocks();
        if (blocked) {
            EXPECT_EQ(r.status, status);
            EXPECT_EQ(seed, "77x");
            EXPECT_TRUE(r.seed_edited);
            EXPECT_EQ(r.focus_request, focus::kRetry);
            EXPECT_EQ(r.failure, "The setup changed.");
            EXPECT_TRUE(r.reference_text.empty());
        } else {
            EXPECT_EQ(r.status, Status::Idle);
            EXPECT_EQ(seed, "0");
            EXPECT_FALSE(r.seed_edited);
            EXPECT_EQ(r.focus_request, focus::kRematchSame);
            EXPECT_TRUE(r.failure.empty());
            EXPECT_EQ(r.reference_text, reference.substr(0, 1024));
        }
    }
    ResultsControlRecord r = fresh_results_control_record(kRound);
    std::string seed;
    // The largest 32-bit seed has to be written as an unsigned number.
    reset_results_control(r, seed, 4294967295u, "");
    EXPECT_EQ(seed, "4294967295");
}

TEST(ResultsControlButton, TakesTheFocusOnceAndOnlyWhenEnabled) {
    testing::ResultsFrames f;
    ResultsControlRecord r = fresh_results_control_record(kRound);
    r.focus_request = focus::kNextRound;
    bool enabled = false;
    ui::Response last;
    // Captures by reference, so changing `enabled` or `r` between frames affects the next draw,
    // and `last` holds the newest response.
    const auto draw = [&](ui::Ui& ui) { last = results_control_button("Next", ui, r, focus::kNextRound, kRound, enabled); };
    f.frame(draw);
    f.frame(draw);
    // Two disabled frames leave the request waiting, so the button can still take it once it is
    // enabled.
    EXPECT_EQ(r.focus_request, focus::kNextRound);
    EXPECT_FALSE(last.has_focus());
    EXPECT_EQ(last.rect.width(), 292.0f);  // the widest a results button gets
    EXPECT_EQ(last.rect.height(), 20.0f);
    enabled = true;
    f.frame(draw);
    // The request is cleared in the frame that takes it, while the focus itself is checked one
    // frame later. Clearing it keeps the button from pulling the focus back in later frames.
    EXPECT_EQ(r.focus_request, focus::kNone);
    f.frame(draw);
    EXPECT_TRUE(last.has_focus());
    // Another button's index does not take it.
    r.focus_request = focus::kRetry;
    f.frame(draw);
    EXPECT_EQ(r.focus_request, focus::kRetry);
}

// A reported outcome changes the record only if it answers the request that is pending. An error
// text makes it failed, with the focus sent to the retry button; no text means it started and
// makes it Done.
TEST(ClaimResultsControl, TheOutcomeOfTheRequest) {
    ui::Context ctx;
    const menu::ResultsAction rematch{kRematchTypedSeed, 55, kRound};
    ResultsControlRecord r = fresh_results_control_record(kRound);
    r.status = Status::RematchPending;
    r.pending_code = kRematchTypedSeed;
    r.pending_seed = 55;
    r.reference_text = "Saved.";
    claim_results_control_owner(ctx, r);
    menu::claim_results_control(ctx, {kRematchTypedSeed, 56, kRound}, "refused");  // another seed: not this one
    EXPECT_EQ(load_results_control_record(ctx, kRound).status, Status::RematchPending);
    // The 600 characters of the error are cut to 512.
    menu::claim_results_control(ctx, rematch, std::string(600, 'x'));
    const ResultsControlRecord failed = load_results_control_record(ctx, kRound);
    EXPECT_EQ(failed.status, Status::RematchFailed);
    EXPECT_EQ(failed.failure, std::string(512, 'x'));
    EXPECT_EQ(failed.pending_code, kRematchTypedSeed);  // the retry kind and seed
    EXPECT_EQ(failed.pending_seed, 55u);
    EXPECT_EQ(failed.focus_request, focus::kRetry);
    EXPECT_TRUE(failed.reference_text.empty());

    // `r` is the local copy, so it still holds the rematch's code and seed 55. The report below
    // carries another code and seed 0 and is accepted all the same: a pending next round is not
    // matched by them.
    r.status = Status::NextRoundPending;
    r.focus_request = focus::kNone;
    claim_results_control_owner(ctx, r);
    menu::claim_results_control(ctx, {kNextRoundOriginalSeed, 0, kRound}, std::nullopt);
    const ResultsControlRecord started = load_results_control_record(ctx, kRound);
    EXPECT_EQ(started.status, Status::Done);
    // A successful start asks for no focus, unlike the failure above.
    EXPECT_EQ(started.focus_request, focus::kNone);
}

}  // namespace
}  // namespace kx::client::results
