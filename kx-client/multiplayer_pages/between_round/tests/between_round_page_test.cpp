// The between-round page, headless over the fallback layout: no snapshot,
// recipients pruned, the tab following new lines and its toggles, members
// by name with the recipient limit, the team order in both sorts, icon
// frames and absent victories, Go's enabling and start, the chat entry's
// limit, Enter and state after the start, and one cue a frame.
#include "kx/client/multiplayer_pages/between_round/between_round_page.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"

namespace kx::client::multiplayer_pages::between_round {
namespace {

using game_lobby::LobbyPlayer;
using network_chat::ChatLine;

// Runs the page in a bare ui::Context and reads the results back from the accessibility tree, the
// painted shapes, and the recorded cues and requests. A test changes the snapshot, record or
// entry, calls frame, and looks at what came out; clicks are aimed at the bounds a node had in the
// frame before. At least one frame must therefore run before anything can be found or clicked.
// Each frame replaces the output, so node pointers have to be fetched again afterwards.
struct PageRig {
    ui::Context ctx;
    frontend::MenuPanel panel;
    game_lobby::BetweenRoundsRecord record;
    std::string entry;
    std::optional<game_lobby::LobbySnapshot> snapshot = game_lobby::LobbySnapshot{};
    std::vector<ChatLine> lines;
    joiner_view::ReceivedLandscapeCache preview;
    bool unapplied = false;
    std::vector<std::uint32_t> cues;
    std::vector<game_lobby::LobbyRequest> requests;
    std::optional<game_lobby::PlayersPageOutcome> outcome;
    ui::FrameOutput out;
    double time = 10.0;

    // Three players in unsorted order, with Ann, id 1, as the local player and host. Accessibility
    // is switched on because the helpers below read its nodes.
    PageRig() {
        ctx.set_accessibility_active(true);
        snapshot->players = {{"Cy", 3, 0, 0}, {"Ann", 1, 0, 0}, {"Bob", 2, 0, 0}};
        snapshot->local_player = 1;
        snapshot->is_host = true;
    }
    void say(net::ChatKind kind, bool own = false) {
        lines.push_back({"line", "line " + std::to_string(lines.size()), own, kind});
        // Raised together with the list, as the page looks for new lines by this count alone.
        snapshot->chat_line_count = lines.size();
    }
    void frame(std::vector<ui::Event> events = {}, double advance = 0.1) {
        time += advance;
        // The page gets a fresh shared copy in each frame, so a line added by say becomes visible
        // only with the next frame.
        if (snapshot) snapshot->chat_lines = std::make_shared<const std::vector<ChatLine>>(lines);
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            joiner_view::ReceivedLandscapeSource source{.cache = preview};
            BetweenRoundView view{
                .panel = panel,
                .record = record,
                .chat_entry = entry,
                .snapshot = [this] { return snapshot; },
                .rebuild_team_rows = {},
                .preview = source,
                .unapplied_changes = unapplied,
                .request_cue =
                    [this](std::uint32_t cue) {
                        cues.push_back(cue);
                        // Accepts each cue; the list then holds them in the order the page asked.
                        return true;
                    },
                .mark_cue_press = {},
                .handle_lobby_request = [this](const game_lobby::LobbyRequest& r) { requests.push_back(r); }};
            outcome = between_round_page(view, u, ui::Pos2{0, 0});
        });
    }
    // The pointers lead into the last output and hold only until the next frame.
    std::map<ui::Id, const ui::AccessNode*> by_id() const {
        std::map<ui::Id, const ui::AccessNode*> m;
        for (const auto& [id, n] : out.accessibility_update->nodes) m[id] = &n;
        return m;
    }
    // Returns the first node with exactly this label, or null, which the tests also use to show
    // that something is absent.
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    // The rows of a list node, in order: (label or value, selected, enabled).
    std::vector<const ui::AccessNode*> rows(std::string_view list) const {
        const auto ids = by_id();
        std::vector<const ui::AccessNode*> v;
        if (const ui::AccessNode* l = node(list))
            for (const ui::Id c : l->children) v.push_back(ids.at(c));
        return v;
    }
    std::vector<std::string> row_names(std::string_view list) const {
        std::vector<std::string> names;
        // Some rows carry their text as the label and others as the value, so both are tried.
        for (const auto* n : rows(list)) names.push_back(n->label ? *n->label : n->value.value_or(""));
        return names;
    }
    static ui::Pos2 centre(const ui::AccessNode& n) {
        // The node must have bounds; the optional is read without a check.
        const ui::AccessBounds b = *n.bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    // Move, press and release all arrive in one frame, which makes a full click without extra
    // frames.
    static std::vector<ui::Event> click(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
                ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
    void click_on(const ui::AccessNode* n) {
        // Ends only this helper on failure; the calling test carries on with its next line.
        ASSERT_NE(n, nullptr);
        frame(click(centre(*n)));
    }
    void click_row(std::string_view list, std::string_view name) {
        for (const auto* n : rows(list))
            if ((n->label ? *n->label : n->value.value_or("")) == name) return click_on(n);
        FAIL() << name;
    }
};

TEST(BetweenRoundPage, WithoutASnapshotNothingIsDrawn) {
    PageRig r;
    r.snapshot.reset();
    r.frame();
    EXPECT_FALSE(r.outcome);
    EXPECT_EQ(r.node("Players"), nullptr);
    // The second rig is the counterpart: the same page with a snapshot does give an outcome, so
    // the empty result above comes from the missing snapshot.
    PageRig shown;
    shown.frame();
    ASSERT_TRUE(shown.outcome);
    EXPECT_TRUE(shown.outcome->is_host);
}

// The page reads out all it shows.
TEST(BetweenRoundPage, EveryTextItDrawsHasANode) {
    PageRig r;
    r.frame();
    r.frame();
    // Makes sure that the page drew a fair amount of text, since the loop below would also pass on
    // an empty page.
    EXPECT_GT(ui::testing::drawn_texts(r.out).size(), 5u);
    for (const std::string& missing : ui::testing::texts_without_nodes(r.out)) ADD_FAILURE() << missing;
}

TEST(BetweenRoundPage, RecipientsWhoLeftAndTheLocalPlayerArePruned) {
    PageRig r;
    r.record.private_recipients = {3, 1, 9, 2};
    r.frame();
    // Id 1 is the local player and 9 is not in the lobby; 3 and 2 stay in their old order.
    EXPECT_EQ(r.record.private_recipients, (std::vector<net::PeerId>{3, 2}));
}

TEST(BetweenRoundPage, TheTabFollowsNewLinesWithItsCues) {
    // One rig is used throughout, so each step starts from the tab and the line count that the
    // step before left behind.
    PageRig r;
    r.frame();
    ASSERT_TRUE(r.cues.empty());
    // Another's private line while Public shows: Private, cue 12.
    r.say(net::ChatKind::Whisper);
    r.frame();
    EXPECT_TRUE(r.record.private_tab);
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kPrivateLineCue}));
    // A second private line switches nothing and is not heard.
    r.cues.clear();
    r.say(net::ChatKind::Whisper);
    r.frame();
    EXPECT_TRUE(r.record.private_tab);
    EXPECT_TRUE(r.cues.empty());
    // The local player's own public line switches back without a cue.
    r.say(net::ChatKind::Say, true);
    r.frame();
    EXPECT_FALSE(r.record.private_tab);
    EXPECT_TRUE(r.cues.empty());
    // Another's line of any other kind while Private shows: Public, cue 13.
    r.record.private_tab = true;
    // An emote stands for the kinds that are neither plain speech nor a whisper; it must count as
    // public.
    r.say(net::ChatKind::Emote);
    r.frame();
    EXPECT_FALSE(r.record.private_tab);
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kPublicLineCue}));
    // No new line: nothing changes, and the counter is taken as it stands.
    r.cues.clear();
    r.record.private_tab = true;
    r.frame();
    EXPECT_TRUE(r.record.private_tab);
    // Four lines were said in all, and the last frame added none.
    EXPECT_EQ(r.record.chat_lines_seen, 4u);
}

TEST(BetweenRoundPage, TabTogglesAndTheTranscriptOfEachTab) {
    PageRig r;
    r.say(net::ChatKind::Say);
    r.say(net::ChatKind::Whisper, true);
    r.frame();
    // The first frame switched to Private because the whisper was the newest line. Setting the tab
    // back by hand holds, as the next frame has no new line.
    r.record.private_tab = false;
    r.frame();
    r.cues.clear();
    r.click_on(r.node("Private"));
    EXPECT_TRUE(r.record.private_tab);
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kTabCue}));
    // The shown tab again changes nothing.
    r.cues.clear();
    r.click_on(r.node("Private"));
    EXPECT_TRUE(r.record.private_tab);
    EXPECT_TRUE(r.cues.empty());
    // Each tab shows only its lines.
    const auto texts = [&] {
        // Picks the transcript lines out of all nodes by the prefix that say gives them.
        std::vector<std::string> v;
        for (const auto& [id, n] : r.out.accessibility_update->nodes)
            if (n.value && n.value->starts_with("line ")) v.push_back(*n.value);
        return v;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"line 1"}));
    r.click_on(r.node("Public"));
    r.frame();
    EXPECT_EQ(texts(), (std::vector<std::string>{"line 0"}));
}

TEST(BetweenRoundPage, MembersByNameAndPrivateRecipientsUpToFourteen) {
    PageRig r;
    r.frame();
    // The snapshot lists Cy, Ann, Bob, so this order can only come from the page's own sort.
    EXPECT_EQ(r.row_names("Players"), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    // On the Public tab a choice changes nothing.
    r.click_row("Players", "Bob");
    EXPECT_TRUE(r.record.private_recipients.empty());
    r.record.private_tab = true;
    r.frame();
    // The local player's row is disabled and does nothing.
    const auto ann = r.rows("Players")[0];
    EXPECT_TRUE(ann->disabled);
    r.cues.clear();
    r.click_row("Players", "Ann");
    EXPECT_TRUE(r.record.private_recipients.empty());
    // Marking and unmarking, each with cue 10.
    r.click_row("Players", "Bob");
    EXPECT_EQ(r.record.private_recipients, (std::vector<net::PeerId>{2}));
    // The mark is made after the rows are drawn, so it takes one more frame to show in the list.
    r.frame();
    EXPECT_EQ(r.rows("Players")[1]->toggled, true);
    r.click_row("Players", "Bob");
    EXPECT_TRUE(r.record.private_recipients.empty());
    // Two cues for two changes; the click on Ann's disabled row added none.
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kRecipientCue, kRecipientCue}));
    // Fourteen marked: a fifteenth does nothing.
    PageRig many;
    many.snapshot->players = {{"Aa", 1, 0, 0}};
    // Two digits keep the names in the order of their ids, so "P16" sorts last.
    for (net::PeerId id = 2; id <= 16; ++id) many.snapshot->players.push_back({fmt::format("P{:02}", id), id, 0, 0});
    // Ids 2 to 15 are exactly fourteen recipients, which leaves only id 16 unmarked.
    for (net::PeerId id = 2; id <= 15; ++id) many.record.private_recipients.push_back(id);
    many.record.private_tab = true;
    many.frame();
    many.click_row("Players", "P16");
    EXPECT_EQ(many.record.private_recipients.size(), 14u);
    EXPECT_EQ(std::ranges::count(many.record.private_recipients, net::PeerId{16}), 0);
}

TEST(BetweenRoundPage, TeamOrderInBothSortsIconsAndAbsentVictories) {
    PageRig r;
    // The two teams named A test the tie between equal names, and C has neither an icon nor a
    // count.
    r.record.team_rows = {{"B", 50, 3}, {"C", -1, std::nullopt}, {"A", 0, 5}, {"A", 80, 3}};
    r.frame();
    const auto described = [&] {
        std::vector<std::string> v;
        for (const auto* n : r.rows("Network between-round teams"))
            v.push_back(*n->label + " " + n->description.value_or(""));
        return v;
    };
    // By name, the two A teams are told apart by their victories, with the higher count first.
    EXPECT_EQ(described(), (std::vector<std::string>{"A Round victories: 5", "A Round victories: 3",
                                                     "B Round victories: 3", "C Round victories: Unavailable"}));
    r.click_on(r.node("Victories"));
    r.frame();
    EXPECT_TRUE(r.record.sort_by_victories);
    // By victories this data gives the same list as by name: 5, then the two threes by name, then
    // the missing count. The next step is what tells the two sorts apart.
    EXPECT_EQ(described(), (std::vector<std::string>{"A Round victories: 5", "A Round victories: 3",
                                                     "B Round victories: 3", "C Round victories: Unavailable"}));
    // Index 1 is C, last until now; with 9 victories it has to move to the top.
    r.record.team_rows[1].victories = 9;
    r.frame();
    EXPECT_EQ(described().front(), "C Round victories: 9");
    // A click selects the row by its index in the team rows, with cue 25.
    r.cues.clear();
    r.click_on(r.rows("Network between-round teams")[0]);
    // The row clicked is the first on screen but the second in team_rows, so a stored screen
    // position would give 0 and fail.
    EXPECT_EQ(r.record.selected_team, 1u);
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kRowCue}));
    // The icon frames by CPU word.
    for (const auto& [word, frame] : std::vector<std::pair<std::int32_t, std::optional<std::uint8_t>>>{
             {-1, std::nullopt}, {0, 0}, {1, 1}, {33, 1}, {34, 2}, {50, 2}, {66, 2}, {67, 3}, {100, 3}})
        EXPECT_EQ(team_icon_frame(word), frame) << word;
}

TEST(BetweenRoundPage, TheIconStripIsPaintedOnlyForTeamsWithAComputerWord) {
    const auto strip_painted = [](std::int32_t word) {
        PageRig r;
        // The strip is 160 wide, so each fifth of it is one icon of 32 by 16.
        r.panel.icons.emplace(kTeamIconStrip, r.ctx.add_named_texture("strip", ui::ColorImage({160, 16}, {}), {}));
        const ui::TextureId strip = r.panel.icons.at(kTeamIconStrip).id();
        r.record.team_rows = {{"Solo", word, 0}};
        r.frame();
        // Shapes may be nested in groups, so the search calls itself; a lambda cannot name itself,
        // hence the self parameter.
        const auto uses = [&](const auto& self, const ui::Shape& s) -> bool {
            if (const auto* m = s.get_if<ui::Shape::Mesh>()) return m->mesh && m->mesh->texture_id == strip;
            if (const auto* g = s.get_if<ui::Shape::Group>())
                return std::ranges::any_of(g->shapes, [&](const ui::Shape& i) { return self(self, i); });
            return false;
        };
        return std::ranges::any_of(r.out.shapes, [&](const ui::ClippedShape& c) { return uses(uses, c.shape); });
    };
    EXPECT_TRUE(strip_painted(50));
    // Zero is a valid word with frame 0, and must not be treated like a missing one.
    EXPECT_TRUE(strip_painted(0));
    EXPECT_FALSE(strip_painted(-1));
}

TEST(BetweenRoundPage, MembersShowTheirNationIconsFromThePlayerIconFrames) {
    PageRig r;
    // 100 player icon frames of 13 × 11, frame k at 13k of one bitmap.
    for (std::uint16_t k = 0; k < 100; ++k)
        r.panel.lists.b.push_back({700, static_cast<std::uint16_t>(13 * k), 13, 11, 1300});
    r.panel.menu_images.emplace(700, r.ctx.add_named_texture("players", ui::ColorImage({1300, 11}, {}), {}));
    // The three cover an ordinary nation, the first number without an icon, and no nation at all.
    r.snapshot->players = {{"Ann", 1, 0, 3}, {"Bob", 2, 0, 52}, {"Cy", 3, 0, 0}};
    r.frame();
    const auto members = r.rows("Players");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0]->description, "Nation 3");
    EXPECT_EQ(members[1]->description, std::nullopt);  // nation 52: no icon
    EXPECT_EQ(members[2]->description, "Nation 0");
    // The icon's frame: 22 + 13 × 3 on the Public tab (ticked), one more
    // for an unmarked player on the Private tab.
    const auto uvs = [&] {
        std::vector<float> left;
        for (const ui::ClippedShape& c : r.out.shapes)
            if (const auto* m = c.shape.get_if<ui::Shape::Mesh>(); m && m->mesh && m->mesh->vertices.size() >= 4)
                if (std::abs(m->mesh->vertices[0].uv.y) < 1e-6f && m->mesh->vertices[0].uv.x > 0.0f)
                    left.push_back(m->mesh->vertices[0].uv.x * 1300.0f / 13.0f);
        return left;
    };
    const auto has_frame = [&](float frame) {
        return std::ranges::any_of(uvs(), [&](float f) { return std::abs(f - frame) < 0.01f; });
    };
    EXPECT_TRUE(has_frame(61.0f));
    r.record.private_tab = true;
    r.frame();
    // Ann is the local player and can never be a recipient, so on this tab her icon is the
    // unticked one.
    EXPECT_TRUE(has_frame(62.0f));
    // Clicking beside the icon still marks the player.
    r.click_row("Players", "Cy");
    EXPECT_EQ(r.record.private_recipients, (std::vector<net::PeerId>{3}));
}

TEST(BetweenRoundPage, GoIsTheHostsAndWaitsForBlockersAndUnappliedSettings) {
    struct Case {
        bool host, started, blocked, unapplied;
        std::optional<bool> enabled;  // none: no Go
    };
    // Only the first case has nothing in the way; the next three each turn on a single obstacle,
    // so each condition is tested alone. The last is the joiner.
    for (const Case c : {Case{true, false, false, false, true}, Case{true, true, false, false, false},
                         Case{true, false, true, false, false}, Case{true, false, false, true, false},
                         Case{false, false, false, false, std::nullopt}}) {
        PageRig r;
        r.snapshot->is_host = c.host;
        r.snapshot->started = c.started;
        if (c.blocked) r.snapshot->start_blocker = "Wait.";
        r.unapplied = c.unapplied;
        r.frame();
        const ui::AccessNode* go = r.node("Go");
        EXPECT_EQ(go ? std::optional<bool>(!go->disabled) : std::nullopt, c.enabled) << c.host << c.started;
        // The joiner has no button to click, and its absence was already checked above.
        if (!go) continue;
        r.click_on(go);
        // A click on the disabled button must not lead to a start, while a click on the enabled
        // one must.
        EXPECT_EQ(!r.requests.empty() && r.requests.back().start, c.enabled == true);
    }
}

TEST(BetweenRoundPage, TheChatEntryStopsAt99SendsOnEnterAndClosesWhenStarting) {
    PageRig r;
    r.frame();
    // Looks the field up anew on each call, because each frame replaces the nodes.
    const auto field = [&]() -> const ui::AccessNode* {
        for (const auto& [id, n] : r.out.accessibility_update->nodes)
            if (n.role == ui::Role::TextField) return &n;
        return nullptr;
    };
    // The entry needs focus first; without it neither the typed text nor Enter would reach it.
    r.click_on(field());
    // One character more than the entry takes, so the last one has to be dropped.
    r.frame({ui::Event{ui::Event::Text{std::string(100, 'x')}}});
    EXPECT_EQ(r.entry.size(), kChatEntryLimit);
    r.frame({ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    ASSERT_FALSE(r.requests.empty());
    EXPECT_TRUE(r.requests.back().send_chat);
    // Enter in the entry sends the message only; it must not press Go as well.
    EXPECT_FALSE(r.requests.back().start);
    r.snapshot->started = true;
    r.frame();
    EXPECT_TRUE(field()->disabled);
}

TEST(BetweenRoundPage, OneCueAFrameTheLastSettingWins) {
    PageRig r;
    r.record.team_rows = {{"A", 0, 1}};
    r.frame();
    // A new private line (cue 12) and a click on the Public tab (cue 9) in one frame.
    r.say(net::ChatKind::Whisper);
    r.cues.clear();
    r.click_on(r.node("Public"));
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kTabCue}));
    EXPECT_FALSE(r.record.private_tab);
    // A team row's cue plays only when nothing else asked.
    r.cues.clear();
    r.say(net::ChatKind::Whisper);
    // The row click comes with a new whisper while Public is shown, so the whisper's cue is
    // already set and the row's is dropped.
    r.click_on(r.rows("Network between-round teams")[0]);
    EXPECT_EQ(r.cues, (std::vector<std::uint32_t>{kPrivateLineCue}));
}

}  // namespace
}  // namespace kx::client::multiplayer_pages::between_round
