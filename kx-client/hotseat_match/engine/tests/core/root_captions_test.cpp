/*
 * Exercises the ring of captions that a HUD reads and the calls that fill it: plain text, a
 * caption resolved through a source, and a caption paired with an activation record.
 * RecordingCaptions supplies the replies and keeps what it was asked, so a test can compare both
 * the question and the ring entry that follows from the answer. Some tests work on a bare RootHud,
 * others on a whole match, where the draw advances the shared random word or the push happens
 * inside a tick. A call that fails must leave the ring as it was.
 */
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"

#include <string>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;

// Reads up to the first zero, so it relies on the queue having ended the text with one. The cast
// is needed because the text is not held as char.
std::string text_of(const RootCaption& caption) {
    return std::string(reinterpret_cast<const char*>(caption.text.data()));
}

// Unsigned subtraction keeps the count right when the write index is below the read index: in a
// ring of 8, write 0 and read 1 give 4294967295 % 8 = 7.
std::uint32_t waiting(const RootHud& hud) { return (hud.write_index - hud.read_index) % RootHud::kRing; }

// Answers every query with a fixed reply and records what it was asked.
class RecordingCaptions : public RootCaptionSource {
public:
    // A string is a caption, an empty optional means there is none, and an unexpected string is a
    // failure.
    std::expected<std::optional<std::string>, std::string> reply = std::optional<std::string>("caption");
    std::optional<KelboActivationRecord> record;
    // Mutable because the overrides are const. The request and the draw of a kept query may be
    // read later, but its kelbo_name may not.
    mutable std::vector<CaptionQuery> queries;
    mutable std::vector<std::string> kelbo_names;  // the views die with the call
    mutable std::vector<std::uint32_t> record_slots;

    [[nodiscard]] std::expected<std::optional<std::string>, std::string> root_caption_text(
        const CaptionQuery& query) const override {
        queries.push_back(query);
        kelbo_names.emplace_back(query.kelbo_name);
        return reply;
    }
    // Ignores the teams and notes the slot, so a test can check that the match-wide slot number
    // reaches the source as it was given.
    std::optional<KelboActivationRecord> activation_record(std::span<const TeamRecord>,
                                                           std::uint32_t slot) const override {
        record_slots.push_back(slot);
        return record;
    }
};

TEST(RootHudRing, TextIsCutAtItsFirstZeroAndAtEightyBytes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::string hundred(100, 'x');
    // The explicit length of 5 keeps the zero inside the second string, which a plain literal
    // would end at. A leading "!" is stripped, and both "" and "!" still take up an entry with
    // empty text.
    const Case cases[] = {
        {hundred, std::string(80, 'x')}, {std::string("ab\0cd", 5), "ab"}, {"", ""}, {"!", ""}, {"!flushed", "flushed"},
    };
    for (const auto& c : cases) {
        RootHud hud;
        queue_text_announcement(hud, c.text, 5);
        ASSERT_EQ(hud.write_index, 1u) << c.shown;
        EXPECT_EQ(text_of(hud.captions[0]), c.shown);
        EXPECT_EQ(hud.captions[0].text[80], 0);
        EXPECT_EQ(hud.captions[0].words[0], RootCaption::kTextKind);
        EXPECT_EQ(hud.captions[0].style, 5u);
    }
}

// One place stays unused, because equal indices already mean an empty ring.
TEST(RootHudRing, SevenWaitTheEighthIsDroppedAndABangStillFlushes) {
    RootHud hud;
    for (int i = 0; i < 7; ++i) queue_text_announcement(hud, std::string(1, static_cast<char>('a' + i)), 1);
    EXPECT_EQ(waiting(hud), 7u);
    queue_text_announcement(hud, "h", 1);  // dropped without an error
    EXPECT_EQ(waiting(hud), 7u);
    EXPECT_EQ(text_of(hud.captions[6]), "g");
    hud.read_index = 1;  // the HUD took one
    queue_text_announcement(hud, "i", 1);
    EXPECT_EQ(waiting(hud), 7u);
    EXPECT_EQ(text_of(hud.captions[7]), "i");
    // A full ring still flushes for a "!" text, which then fits.
    hud.display_state = 4;
    // The flush moves the write position back to read_index, which stays 1, so the text lands in
    // entry 1 and the count falls from 7 to 1.
    queue_text_announcement(hud, "!j", 1);
    EXPECT_EQ(waiting(hud), 1u);
    EXPECT_EQ(hud.display_state, 0u);
    EXPECT_EQ(text_of(hud.captions[1]), "j");  // written where the HUD reads next
}

TEST(RootCaptions, EveryRootCaptionDrawsOnceAndHandsTheNewStateOn) {
    auto core = MatchCore::create(make_teams({1, 1}));
    sim::ActorTable& actors = *core->actors;
    actors.shared[sim::shared_word::kMatchRandom] = 7;
    RecordingCaptions captions;
    RootHud& hud = core->state.root_hud;
    const CaptionRequest request{5, 2, nullptr, 3};

    ASSERT_TRUE(push_root_caption(hud, actors, captions, request, 19));
    // From 7 the step gives 11651675 + 1013904223 = 1025555898. The next step overflows, and
    // unsigned arithmetic wraps it modulo 2^32.
    const std::uint32_t first = 7u * 1664525u + 1013904223u;
    EXPECT_EQ(actors.shared[sim::shared_word::kMatchRandom], first);
    ASSERT_EQ(captions.queries.size(), 1u);
    // The source sees the advanced state, not the 7 that was there before the call.
    EXPECT_EQ(captions.queries[0].random, first);
    EXPECT_EQ(captions.queries[0].request.group, 5);
    EXPECT_EQ(captions.queries[0].request.team, 2u);
    EXPECT_EQ(captions.queries[0].request.argument, 3u);
    EXPECT_EQ(hud.write_index, 1u);
    EXPECT_EQ(text_of(hud.captions[0]), "caption");
    EXPECT_EQ(hud.captions[0].style, 19u);

    captions.reply = std::optional<std::string>{};  // no caption: nothing queued, the draw still counts
    ASSERT_TRUE(push_root_caption(hud, actors, captions, request, 19));
    EXPECT_EQ(actors.shared[sim::shared_word::kMatchRandom], first * 1664525u + 1013904223u);
    EXPECT_EQ(hud.write_index, 1u);
}

// A refused request costs no draw, so later calls see the same random sequence as if it had never
// been made. An answer without a caption, by contrast, does use one up.
TEST(RootCaptions, ResolverErrorIsReturnedUnchangedAndChangesNothing) {
    auto core = MatchCore::create(make_teams({1, 1}));
    sim::ActorTable& actors = *core->actors;
    actors.shared[sim::shared_word::kMatchRandom] = 99;
    RecordingCaptions captions;
    captions.reply = std::unexpected("Caption kill count must be in1..=15.");
    const auto result = push_root_caption(core->state.root_hud, actors, captions, CaptionRequest{5, 1, nullptr, 16}, 3);
    EXPECT_EQ(result.error(), "Caption kill count must be in1..=15.");
    EXPECT_EQ(actors.shared[sim::shared_word::kMatchRandom], 99u);
    EXPECT_EQ(core->state.root_hud.write_index, 0u);
}

// Two teams of eight, where slot / 8 is the index into teams and slot % 8 the kelbo: 10 gives team
// index 1 and name index 2, "b3". The vector must not grow after construction, as a recorded
// request points into it.
class ActivationCaption : public ::testing::Test {
protected:
    ActivationCaption() {
        teams.push_back(TeamRecord{"Reds", {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}, 1, {}});
        teams.push_back(TeamRecord{"Blues", {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"}, 2, {}});
        captions.record = KelboActivationRecord{1, 3, 0, 1, 14, 5, 2};
    }
    [[nodiscard]] std::expected<void, std::string> push(std::uint64_t slot, std::uint32_t style = 4,
                                                        std::uint8_t draw = 0xAB) {
        // The draw is handed in ready made; this call gets no actor table, so it advances no
        // random word.
        return push_activation_caption(hud, captions, teams, slot, style, draw, activations);
    }

    std::vector<TeamRecord> teams;
    RecordingCaptions captions;
    RootHud hud;
    std::vector<ActivationEntry> activations;
};

TEST_F(ActivationCaption, QueuesTheCaptionThenTheActivationOfTheTeam) {
    ASSERT_TRUE(push(10, 4, 0xAB));
    ASSERT_EQ(captions.queries.size(), 1u);
    const CaptionQuery& query = captions.queries[0];
    EXPECT_EQ(query.request.group, kActivationCaptionGroup);
    EXPECT_EQ(query.request.team_record, &teams[1]);
    EXPECT_EQ(captions.kelbo_names[0], "b3");
    EXPECT_EQ(query.random, 0xABu);
    EXPECT_EQ(captions.record_slots, (std::vector<std::uint32_t>{10}));

    ASSERT_EQ(hud.write_index, 2u);
    EXPECT_EQ(text_of(hud.captions[0]), "caption");
    // The caption's style is the given one plus 16: 4 becomes 20 here, and 1 becomes 17 in the
    // tick test further down.
    EXPECT_EQ(hud.captions[0].style, 20u);
    const RootCaption& activation = hud.captions[1];
    EXPECT_EQ(activation.tag, RootCaption::kAnnouncement);
    EXPECT_EQ(activation.team, 2u);
    EXPECT_EQ(activation.words, *captions.record);
    EXPECT_EQ(activation.style, 23u);
    EXPECT_EQ(text_of(activation), "");
    // The list names the team by its index, 1, while the ring entry above carries 2 for the same
    // team.
    EXPECT_EQ(activations, (std::vector<ActivationEntry>{{1, *captions.record}}));
}

// A missing text differs here from push_root_caption, which queues nothing in that case.
TEST_F(ActivationCaption, WithoutARecordOnlyTheCaptionIsShown) {
    captions.record.reset();
    captions.reply = std::optional<std::string>{};  // no caption text: an empty one is shown
    ASSERT_TRUE(push(0));
    ASSERT_EQ(hud.write_index, 1u);
    EXPECT_EQ(hud.captions[0].words[0], RootCaption::kTextKind);
    EXPECT_EQ(text_of(hud.captions[0]), "");
    EXPECT_TRUE(activations.empty());
}

// Only the caption may flush. A second flush for the activation would throw the caption away and
// leave one entry waiting instead of two.
TEST_F(ActivationCaption, BangCaptionFlushesOnceAndStaysBesideItsActivation) {
    queue_text_announcement(hud, "old", 1);
    hud.display_state = 3;
    captions.reply = std::optional<std::string>("!Go");
    ASSERT_TRUE(push(1));
    EXPECT_EQ(hud.read_index, 0u);
    EXPECT_EQ(waiting(hud), 2u);  // "old" was dropped
    EXPECT_EQ(hud.display_state, 0u);
    EXPECT_EQ(text_of(hud.captions[0]), "Go");
    EXPECT_EQ(hud.captions[1].style, 23u);
}

// Six waiting entries leave room for one more. The activations list is not bound by the ring, so
// the record is kept even though the HUD gets no entry for it.
TEST_F(ActivationCaption, FullRingDropsTheAnnouncementButKeepsTheActivation) {
    for (int i = 0; i < 6; ++i) queue_text_announcement(hud, "x", 1);
    ASSERT_TRUE(push(9));
    EXPECT_EQ(waiting(hud), 7u);
    EXPECT_EQ(text_of(hud.captions[6]), "caption");  // the last free entry took the caption
    EXPECT_EQ(activations.size(), 1u);
}

// The source's own error text is replaced by one fixed text, whereas push_root_caption passes it
// through. Slot 16 is refused before the source is asked, since 16 / 8 = 2 and only indices 0 and
// 1 exist.
TEST_F(ActivationCaption, FailuresAreActivationCaptionDataAndChangeNothing) {
    EXPECT_EQ(push(16).error(), "activation caption data");  // team index 2 has no record
    EXPECT_TRUE(captions.queries.empty());
    captions.reply = std::unexpected("Unsupported original caption format.");
    EXPECT_EQ(push(3).error(), "activation caption data");
    EXPECT_EQ(hud.write_index, 0u);
    EXPECT_TRUE(activations.empty());
}

// A dispatch phase that announces the activation of slot 8 through the wrapper.
class AnnouncingPhases : public IdleTickPhases {
public:
    // Keeps a reference, so the source has to outlive the phases; the test declares it first.
    explicit AnnouncingPhases(const RootCaptionSource& captions) : captions_(captions) {}
    bool fail_later = false;
    [[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand>) override {
        // Writes into the tick's work, not into the match, so the entries are lost if the tick
        // fails.
        if (auto r = push_dispatched_activation_caption(work, captions_, 8, 1, 0x42); !r)
            return std::unexpected(sim::MovementSessionError::bounds("test caption"));
        return step_idle_actors(work.actors);
    }
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork&) override {
        if (fail_later) return std::unexpected("later failure");
        return {};
    }

private:
    const RootCaptionSource& captions_;
};

TEST(DispatchedActivationCaption, LandsInTheMatchOnlyWithTheTick) {
    auto start = make_teams({1, 1});
    start.teams[1].kelbo_names[0] = "Fin";
    auto core = MatchCore::create(std::move(start));
    RecordingCaptions captions;
    captions.record = KelboActivationRecord{0, 0, 0, 0, 7, 1, 2};
    AnnouncingPhases phases(captions);

    phases.fail_later = true;
    EXPECT_EQ(tick_match(*core, {}, 0, phases).error(), "later failure");
    EXPECT_EQ(core->state.root_hud.write_index, 0u);
    EXPECT_TRUE(core->state.root_hud.activations.empty());

    phases.fail_later = false;
    ASSERT_TRUE(tick_match(*core, {}, 0, phases));
    const RootHud& hud = core->state.root_hud;
    // back() takes the latest question, because the failed tick may have asked one of its own.
    EXPECT_EQ(captions.kelbo_names.back(), "Fin");
    EXPECT_EQ(captions.queries.back().random, 0x42u);
    ASSERT_EQ(hud.write_index, 2u);
    EXPECT_EQ(hud.captions[0].style, 17u);
    EXPECT_EQ(hud.captions[1].team, 2u);
    EXPECT_EQ(hud.activations, (std::vector<ActivationEntry>{{1, *captions.record}}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
