// The committed descriptions: every notice's caption line, the drain that
// fills the log (sessions, folders, ticks, rings, names, movement notes)
// and the panel's two live sections with their collapsible lists.
#include "kx/client/match_ui/committed_descriptions.hpp"

#include <gtest/gtest.h>

#include "kx/client/cue_audio/match_descriptions.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::match_ui {
namespace {

namespace rt = hotseat_match::runtime;
using namespace notice;

// Each row pairs a typed notice with the exact text `match_event_lines` must give, separators
// included. Some rows are there for their limits: remaining health may be negative and is printed
// as it stands, and a crate is named only when its selector is a known weapon. Selector 3 reads
// "Mortar", while 0, 49 and -3 fall back to "weapon selector N".
TEST(MatchEventLines, EveryKindReadsItsLine) {
    const struct {
        GameplayNotice notice;
        const char* line;
    } cases[] = {
        {HealthRemoved{2, 3, 25, -5}, "Team 2 kelbo 3 · Health removed: 25 · Remaining health: -5"},
        {KelboRemoved{1, 4}, "Team 1 kelbo 4 · Removed from the match"},
        {TurnStarted{6, 8}, "Team 6 kelbo 8 · Turn started"},
        {ControlsEnded{3}, "Team 3 · Controls ended"},
        {AttackLaunched{}, "Attack launched"},
        {WeaponSelected{1, 5, {}, {}, {}, {}}, "Team 1 · Weapon selector 5"},
        // A stock below 1 is left out; a fuse of 0 is shown.
        {WeaponSelected{2, 7, 0, 0, Bounce::High, 3},
         "Team 2 · Weapon selector 7 · Fuse: 0 seconds · Bounce: high · Quantity: 3"},
        {WeaponSelected{2, 7, 4, {}, Bounce::Low, {}}, "Team 2 · Weapon selector 7 · Stock: 4 · Bounce: low"},
        {Explosion{-12, 300}, "Explosion at landscape position -12, 300"},
        {LandscapeChanged{}, "Landscape changed"},
        {ObjectSplashed{}, "An object splashed into water"},
        {WeaponCrateDropped{9}, "Weapon crate dropped · Team context 9"},
        {CrateCollected{1, 2, HealthCrate{25}}, "Team 1 kelbo 2 collected health crate; configured amount 25"},
        {CrateCollected{1, 2, WeaponCrate{3, 2}}, "Team 1 kelbo 2 collected weapon crate; Mortar; quantity 2"},
        {CrateCollected{1, 2, WeaponCrate{0, 1}},
         "Team 1 kelbo 2 collected weapon crate; weapon selector 0; quantity 1"},
        {CrateCollected{1, 2, WeaponCrate{49, 1}},
         "Team 1 kelbo 2 collected weapon crate; weapon selector 49; quantity 1"},
        {CrateCollected{1, 2, WeaponCrate{-3, 1}},
         "Team 1 kelbo 2 collected weapon crate; weapon selector -3; quantity 1"},
        {CrateCollected{4, 1, SpecialCrate{}}, "Team 4 kelbo 1 collected special crate"},
        {SuddenDeath{}, "Sudden death"},
        // Bits 1 to 48 only, by short name; bit 0 and the bits above 48 are not weapons.
        {WeaponDelaysEnded{2, (1ull << 3) | (1ull << 8)}, "Team 2 · Weapon delays ended: Mortar, Homing Cluster"},
        {WeaponDelaysEnded{2, 1ull | (1ull << 49) | (1ull << 63)}, "Team 2 · Weapon delays ended: "},
        {WeaponDelaysEnded{2, 0}, "Team 2 · Weapon delays ended: "},
        {RoundComplete{true, 0}, "Round complete · Draw"},
        {RoundComplete{false, 3}, "Round complete · Team 3 wins"},
    };
    // A failed `EXPECT_EQ` does not end the loop, so one run reports all the rows that differ.
    for (const auto& c : cases) EXPECT_EQ(match_event_lines(c.notice), c.line);
}

// `committed_notice` turns a numeric code and its list of integers into a typed notice. The
// integers do not always come in the order of the notice's fields, so these cases pin which
// position feeds which field.
TEST(MatchEventLines, TheRuntimesCodesReadAsTheirEvents) {
    EXPECT_EQ(committed_notice({4, {2, 3}}), GameplayNotice(TurnStarted{2, 3}));
    EXPECT_EQ(committed_notice({5, {4}}), GameplayNotice(ControlsEnded{4}));
    // The mask comes first and the team second, the reverse of the notice's fields: values 8 and 2
    // give team 2 with bit 3 set.
    EXPECT_EQ(committed_notice({14, {1 << 3, 2}}), GameplayNotice(WeaponDelaysEnded{2, 1 << 3}));
    // The pair 0, 0 reads as a draw. The pair 2, 1 in the next case reads as a win for team 2,
    // with the draw flag false.
    EXPECT_EQ(committed_notice({15, {0, 0}}), GameplayNotice(RoundComplete{true, 0}));
    EXPECT_EQ(committed_notice({15, {2, 1}}), GameplayNotice(RoundComplete{false, 2}));
    // The health change arrives signed and is stored as an amount removed, so -30 becomes 30. Team
    // 1, kelbo 2 and the remaining 70 are taken from positions 1, 2 and 4; the 3 and the last 0 do
    // not show in the notice.
    EXPECT_EQ(committed_notice({0, {-30, 1, 2, 3, 70, 0}}), GameplayNotice(HealthRemoved{1, 2, 30, 70}));
    EXPECT_EQ(committed_notice({3, {100, 200}}), std::nullopt);  // a position, not a kelbo
    // A code with no notice of its own gives an empty optional, which the caller has to check
    // before using the result.
    EXPECT_EQ(committed_notice({7}), std::nullopt);
}

// A binding of a session over a folder identity.
class Binding final : public rt::CueBinding {
public:
    // Both parameters have the same type, so swapping session and folder would compile without a
    // complaint.
    Binding(std::uint64_t session, std::uint64_t data) : session_(session), data_(data) {}
    // Gives a new binding for session `v` over the same folder and leaves this one as it was, so
    // other holders of the shared pointer see no change.
    std::shared_ptr<const rt::CueBinding> activated(std::uint64_t v) const override {
        return std::make_shared<Binding>(v, data_);
    }
    std::uint64_t session() const override { return session_; }
    std::uint64_t data_source() const override { return data_; }

private:
    std::uint64_t session_, data_;
};

// Builds a caption event whose second value is 0. What `first` means depends on the kind: the
// kelbo number for kind 0, the world appearance for kind 2. `cue` and `speech` stand in the
// opposite order in the event itself.
rt::CaptionEvent event(std::uint8_t kind, std::uint32_t team, std::int32_t first, std::optional<rt::SampleName> sample,
                       bool speech, std::uint32_t cue = 46) {
    return {kind, team, {first, 0}, sample, cue, speech};
}

// A log, a binding and the default arguments of `commit` that all agree on session 7 and folder
// 99. A test makes a mismatch by changing just one of them.
struct Drain {
    CommittedDescriptionLog log;
    std::shared_ptr<const rt::CueBinding> binding = std::make_shared<Binding>(7, 99);
    Drain() { log.session = 7; }
    // `session` and `data` are the caller's current values, while the member `binding` says what
    // the commit was recorded under. The drain compares the two sides, so they can be varied
    // apart.
    void commit(std::uint64_t tick, std::vector<rt::CaptionEvent> events, std::vector<rt::GameplayNotice> notices = {},
                std::vector<std::uint32_t> markers = {}, std::uint64_t session = 7, std::uint64_t data = 99) {
        // The binding is shared, not moved, so the same one serves each later commit until a test
        // replaces it.
        rt::MatchDescriptionCommit c{tick, std::move(events), std::move(notices), std::move(markers), binding};
        cue_audio::describe_commit(session, log, data, c);
    }
    // Lists the texts in log order, which is oldest first.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : log.captions) out.push_back(c.text);
        return out;
    }
};

// The kind picks the speaker, the speech flag picks "Voice" or "Sound", and the sample picks the
// name. The first, second and fourth events share the default cue 46 yet read differently, so the
// name comes from the sample and not from the cue.
TEST(DescribeCommit, CaptionsNameTheSpeakerTheChannelAndTheSample) {
    Drain d;
    d.commit(10, {event(0, 2, 3, rt::SampleName{false, 46}, false), event(1, 4, 0, rt::SampleName{true, 50}, true),
                  event(2, 0, 17, std::nullopt, false, 0x1002E), event(3, 0, 0, rt::SampleName{false, 1}, false)});
    EXPECT_EQ(d.texts(), (std::vector<std::string>{"Team 2 kelbo 3 · Sound: Uzi Fire", "Team 4 · Voice: Uh-Oh",
                                                   "World · Sound: Undescribed sound",
                                                   "Environment · Sound: Crowd Part 1"}));
    // The third event has no sample. It still gets a caption, but one marked as not described,
    // which the panel later words differently.
    EXPECT_FALSE(d.log.captions[2].described);
    EXPECT_EQ(d.log.captions[2].appearance, 17u);
    EXPECT_EQ(d.log.last_tick, 10u);

    // The ending is removed only when it is a lower-case ".wav"; otherwise the whole name is
    // returned. A space goes in where a small letter meets a capital or a digit, so a name all in
    // capitals stays in one piece.
    EXPECT_EQ(cue_audio::sample_caption_name("Amazing.WAV"), "Amazing.WAV");
    EXPECT_EQ(cue_audio::sample_caption_name("YoullRegretThat.wav"), "Youll Regret That");
    EXPECT_EQ(cue_audio::sample_caption_name("HOLYGRENADE.wav"), "HOLYGRENADE");
    EXPECT_EQ(cue_audio::sample_caption_name("ooff1.wav"), "ooff 1");
    // An index without a file gives an empty optional. Index 0 of the `false` samples has none,
    // although index 1 is used above.
    EXPECT_EQ(cue_audio::sample_file_name(true, 57), std::nullopt);
    EXPECT_EQ(cue_audio::sample_file_name(false, 0), std::nullopt);
}

TEST(DescribeCommit, RecordsOfAnotherSessionFolderOrAnEarlierTickChangeNothing) {
    Drain d;
    const auto one = std::vector{event(1, 1, 0, std::nullopt, false)};
    d.commit(5, one, {}, {}, 8);      // another shell session
    d.commit(5, one, {}, {}, 7, 98);  // another folder
    d.commit(5, one, {}, {}, 7, 0);   // no folder
    // The caller and the log still agree on session 7 here; only the session inside the binding
    // differs, and that is enough for a refusal.
    d.binding = std::make_shared<Binding>(8, 99);
    d.commit(5, one);  // a binding of another session
    EXPECT_TRUE(d.log.captions.empty());
    // A refused commit must leave the last tick unset too. Had it stored 5, the valid commit for
    // tick 5 below would be dropped as a repeat.
    EXPECT_EQ(d.log.last_tick, std::nullopt);
    d.binding = std::make_shared<Binding>(7, 99);
    d.commit(5, one, {{4, {1, 1}}});
    // This notice names team 2, so the check at the end can tell which of the two commits for tick
    // 5 was kept.
    d.commit(5, one, {{4, {2, 1}}});  // the same tick again
    // Ticks must rise strictly: after 5, neither 5 nor 4 is taken.
    d.commit(4, one);
    EXPECT_EQ(d.log.captions.size(), 1u);
    ASSERT_EQ(d.log.notices.size(), 1u);
    EXPECT_EQ(d.log.notices[0], (std::pair<std::uint64_t, GameplayNotice>{5, TurnStarted{1, 1}}));
}

TEST(DescribeCommit, RingsKeepTheNewestEightAndTheLatestBatchSetsTheMovementNote) {
    Drain d;
    // The tick doubles as the team number, so a text shows which commit it came from. After nine
    // commits the first is pushed out and ticks 2 to 9 remain.
    for (std::uint64_t t = 1; t <= 9; ++t)
        d.commit(t, {event(1, static_cast<std::uint32_t>(t), 0, std::nullopt, false)},
                 {{4, {static_cast<std::int64_t>(t), 1}}});
    ASSERT_EQ(d.log.captions.size(), 8u);
    EXPECT_EQ(d.log.captions.front().text, "Team 2 · Sound: Undescribed sound");
    EXPECT_EQ(d.log.captions.back().tick, 9u);
    ASSERT_EQ(d.log.notices.size(), 8u);
    EXPECT_EQ(d.log.notices.front().first, 2u);
    // This batch and the next both contain 665 but give different notes, so 665 alone does not
    // settle the note: the rest of the batch or its order counts.
    d.commit(10, {}, {}, {663, 665, 12});
    EXPECT_EQ(d.log.movement_note, " A kelbo skid effect was committed.");
    d.commit(11, {}, {}, {665, 664});
    EXPECT_EQ(d.log.movement_note, " A kelbo landing impact effect was committed.");
    // A commit without markers clears the note, so it never outlasts the batch that set it.
    d.commit(12, {});
    EXPECT_EQ(d.log.movement_note, std::nullopt);
}

// The panel drawn headless with the accessibility tree on.
struct Panel {
    ui::Context ctx;
    ui::FrameOutput last;
    // `find` dereferences the accessibility update without a check, so this must be on before the
    // first frame is drawn.
    Panel() { ctx.set_accessibility_active(true); }
    void frame(const CommittedDescriptionLog& log, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 2000}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [](const ui::Context&) {}, [&](ui::Ui& u) { draw_committed_descriptions(log, u); });
    }
    // Matches a whole label or value and returns the first hit. The pointer leads into `last`, so
    // it must not be used after another `frame` or `click`.
    const ui::AccessNode* find(std::string_view text) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return &node;
        return nullptr;
    }
    // Aims at the bounds from the previous frame, so one must have been drawn. The `ASSERT_TRUE`
    // leaves only this helper; the calling test goes on.
    void click(std::string_view text, const CommittedDescriptionLog& log) {
        const ui::AccessNode* n = find(text);
        ASSERT_TRUE(n && n->bounds) << text;
        const ui::Pos2 p{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        frame(log, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                    ui::Event::button(p, ui::PointerButton::Primary, false)});
        // A frame without input, so that `last` shows the state after the toggle.
        frame(log);
    }
};

TEST(CommittedDescriptions, TheLatestLinesAreLiveAndTheRecentListsOpenByTheirToggles) {
    Panel p;
    CommittedDescriptionLog log;
    log.session = 3;
    p.frame(log);
    EXPECT_EQ(p.find("Recent match events"), nullptr);
    EXPECT_EQ(p.find("Recent sound descriptions"), nullptr);

    // Nine notices go into a ring of eight: team 1 drops out and team 2 becomes the oldest.
    for (std::uint8_t k = 1; k <= 9; ++k) log.push_notice(k, TurnStarted{k, 1});
    log.push_caption({CaptionLine::Speaker::World, 5, "World · Sound: Undescribed sound", 9, 0x2a, false});
    log.movement_note = " A kelbo skid effect was committed.";
    p.frame(log);
    const ui::AccessNode* event = p.find("Latest match event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->value, "Team 9 kelbo 1 · Turn started");
    EXPECT_EQ(event->live, ui::Live::Polite);
    EXPECT_TRUE(event->live_atomic);
    const ui::AccessNode* sound = p.find("Latest sound description");
    ASSERT_NE(sound, nullptr);
    // Three parts are joined: the fallback with the cue in hexadecimal, the movement note and the
    // appearance. The note brings its own leading space, which separates it from the sentence
    // before.
    EXPECT_EQ(sound->description, "Committed cue 0x2a has no recovered asset mapping; a non-audio fallback is shown. A "
                                  "kelbo skid effect was committed. World appearance 5.");
    ASSERT_NE(p.find("Recent match events"), nullptr);
    EXPECT_EQ(p.find("Recent match events")->expanded, false);
    // Entries of a closed list have no accessibility nodes at all, so their absence shows that the
    // list is closed.
    EXPECT_EQ(p.find("Team 2 kelbo 1 · Turn started"), nullptr);

    p.click("Recent match events", log);
    EXPECT_EQ(p.find("Recent match events")->expanded, true);
    EXPECT_NE(p.find("Team 2 kelbo 1 · Turn started"), nullptr);  // the oldest kept
    EXPECT_EQ(p.find("Team 1 kelbo 1 · Turn started"), nullptr);
    EXPECT_EQ(p.find("Recent sound descriptions")->expanded, false);
    // A new session starts with both lists closed.
    log.session = 4;
    // The log's content is the same; only the session number changed. The open state must
    // therefore be tied to the session, not just to the panel.
    p.frame(log);
    EXPECT_EQ(p.find("Recent match events")->expanded, false);
}

}  // namespace
}  // namespace kx::client::match_ui
