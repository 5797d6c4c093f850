// The chat box over four machines, its line formats, the language filter
// read through the game data's asset source, and the chat helpers.
#include "kx/client/network_chat/chat_box.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/asset_source.hpp"

namespace kx::client::network_chat {
namespace {

using net::ChatDelivery;
using net::ChatKind;

// Most box tests start from this box, whose own peer is 1, so shortcut numbers 1 to 3 stand for
// peers 2, 3 and 4. They feed it typed lines, deliveries or notices and often compare whole
// ChatLine values, so a wrong flag or kind fails as surely as a wrong text. The filter tests put
// the stored form of a filter into an in-memory asset source and read it back through load_filter.
// The helper tests work on plain values and need no box.
ChatBox four_machines() {
    ChatBox box;
    box.set_machines({{1, "alice"}, {2, "bob"}, {3, "carla"}, {4, "dan"}});
    box.set_own_peer(1);
    return box;
}

// The filter file's form of a text: every character above the space is
// stored 17 higher.
std::vector<std::uint8_t> filter_file(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        // Made unsigned first, so a byte above 127 is not taken as negative and left unshifted.
        // The letter a, 97, is stored as 114, while spaces and line ends stay as they are.
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(b > 32 ? static_cast<std::uint8_t>(b + 17) : b);
    }
    return out;
}

class MapSource final : public assets::AssetSource {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    bool unreadable = false;
    std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        // Tested before the map, so a file that is present can still fail to read; the filter test
        // relies on this in its last step.
        if (unreadable) return std::unexpected(assets::AssetError::io(std::string(path), {}, "device error"));
        const auto it = files.find(std::string(path));
        if (it == files.end())
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        return assets::AssetBytes{it->first, it->second.size(), it->second};
    }
};

TEST(ChatBox, KeepsTheLast64LinesAndCountsEveryLine) {
    ChatBox box = four_machines();
    for (int i = 0; i < 65; ++i) box.notice("line " + std::to_string(i));
    ASSERT_EQ(box.lines().size(), kMaxChatLines);
    EXPECT_EQ(box.lines().front().text, "line 1");
    EXPECT_EQ(box.lines().back().text, "line 64");
    EXPECT_EQ(box.serial(), 65u);
}

TEST(ChatBox, ShortcutsNumberTheOtherMachines) {
    ChatBox box = four_machines();
    EXPECT_EQ(box.shortcut_labels(), (std::vector<std::string>{"F1: bob", "F2: carla", "F3: dan"}));
    EXPECT_EQ(box.shortcut(1), "/msg bob ");
    EXPECT_EQ(box.shortcut(4), std::nullopt);
    EXPECT_EQ(box.shortcut(0), std::nullopt);

    EXPECT_EQ(box.toggle_shortcut(4), 2);
    EXPECT_TRUE(box.excluded().empty());
    // Number 3 is peer 4 and number 1 is peer 2, so the peers go in as 4, then 2, and the check
    // below finds them sorted.
    EXPECT_EQ(box.toggle_shortcut(3), 1);
    EXPECT_EQ(box.toggle_shortcut(1), 1);
    EXPECT_EQ(box.excluded(), (std::vector<net::PeerId>{2, 4}));  // kept ascending
    EXPECT_EQ(box.toggle_shortcut(1), 0);
    EXPECT_EQ(box.excluded(), (std::vector<net::PeerId>{4}));

    // Before its own machine is known, every machine is another.
    ChatBox early;
    early.set_machines({{1, "alice"}, {2, "bob"}});
    EXPECT_EQ(early.shortcut_labels(), (std::vector<std::string>{"F1: alice", "F2: bob"}));
}

TEST(ChatBox, ExcludesAndIncludesWithAndWithoutAMachine) {
    ChatBox box = four_machines();
    const auto edit = [&](std::string_view line) {
        auto composed = box.compose(line);
        // A failed ASSERT here returns from the lambda, not from the test, so the edits after it
        // still run. The outer check is that the line parsed, the next that it gave no request.
        ASSERT_TRUE(composed.has_value()) << line;
        EXPECT_FALSE(composed->has_value()) << line;  // nothing to send
        EXPECT_EQ(box.lines().back(), (ChatLine{"*** OK ***", "*** OK ***", true, ChatKind::Say})) << line;
    };
    edit("/ex");
    // A bare /ex takes in the other machines and leaves out peer 1, the box's own.
    EXPECT_EQ(box.excluded(), (std::vector<net::PeerId>{2, 3, 4}));
    edit("/inc carla");
    EXPECT_EQ(box.excluded(), (std::vector<net::PeerId>{2, 4}));
    edit("/inc");
    EXPECT_TRUE(box.excluded().empty());
    edit("/ex dan");
    edit("/ex bob");
    EXPECT_EQ(box.excluded(), (std::vector<net::PeerId>{2, 4}));

    // The next line skips them.
    auto said = box.compose("hello");
    // Two layers are checked before use: the line parsed, and it gave a request rather than an
    // edit.
    ASSERT_TRUE(said && *said);
    EXPECT_EQ((*said)->excluded, (std::vector<net::PeerId>{2, 4}));
}

TEST(ChatBox, ShowsOwnLinesAtOnceAndParseErrorsAsLocalLines) {
    ChatBox box = four_machines();
    auto said = box.compose("hi all");
    ASSERT_TRUE(said && *said);
    EXPECT_EQ((*said)->kind, ChatKind::Say);
    EXPECT_EQ(box.lines().back(), (ChatLine{"alice: hi all", "<alice> hi all", true, ChatKind::Say}));

    ASSERT_TRUE(box.compose("/me waves"));
    EXPECT_EQ(box.lines().back(), (ChatLine{"alice waves", "<alice> waves", true, ChatKind::Emote}));
    ASSERT_TRUE(box.compose("/anon boo"));
    EXPECT_EQ(box.lines().back(), (ChatLine{"[boo]", "boo", true, ChatKind::Anonymous}));
    auto whisper = box.compose("/msg carla psst");
    ASSERT_TRUE(whisper && *whisper);
    // The name in the command becomes the target's peer id, 3 for carla. The shown line carries
    // just the message, under the sender's name.
    EXPECT_EQ((*whisper)->target, 3u);
    EXPECT_EQ(box.lines().back(), (ChatLine{"alice: psst", "<alice> psst", true, ChatKind::Whisper}));

    const std::uint64_t before = box.serial();
    auto refused = box.compose("/msg nobody hi");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, net::ParseError::Kind::UnknownMachine);
    EXPECT_EQ(box.lines().back().text, refused.error().to_string());
    EXPECT_TRUE(box.lines().back().local);
    // A refused line adds exactly one line, the error's text, to the box.
    EXPECT_EQ(box.serial(), before + 1);
}

TEST(ChatBox, ShowsReceivedLinesByKind) {
    struct Case {
        ChatDelivery delivery;
        std::string text;
        std::string classic;
    };
    // The Silent case shows a fixed text in the panel but an empty classic line, since the classic
    // form is the delivery's own text when no name goes with it. Peer 9 is not among the four
    // machines and gets a made-up name.
    const std::vector<Case> cases = {
        {{ChatKind::Say, 2, std::nullopt, "hi"}, "bob: hi", "[bob] hi"},
        {{ChatKind::Emote, 3, std::nullopt, "waves"}, "carla waves", "[carla] waves"},
        {{ChatKind::Anonymous, std::nullopt, std::nullopt, "boo"}, "[boo]", "boo"},
        {{ChatKind::Whisper, 4, 1, "psst"}, "dan: psst", "[dan] psst"},
        {{ChatKind::Silent, std::nullopt, 3, ""}, "*Whisper*", ""},
        {{ChatKind::Say, 9, std::nullopt, "late"}, "Player9: late", "[Player9] late"},  // not in the list
    };
    for (const Case& c : cases) {
        // A fresh box for each case keeps the count at one line.
        ChatBox box = four_machines();
        box.receive(c.delivery);
        ASSERT_EQ(box.lines().size(), 1u);
        EXPECT_EQ(box.lines().back(), (ChatLine{c.text, c.classic, false, c.delivery.kind})) << c.text;
    }
}

TEST(ChatBox, FiltersReceivedLinesWhenTheFilterIsOn) {
    MapSource data;
    data.files["Data/Filter.FTR"] = filter_file("darn f heck");
    ChatBox box = four_machines();
    box.set_filter(load_filter(data));
    // An absent filter would be accepted by set_filter just as well, so this makes sure one was
    // loaded before the replacements are checked.
    ASSERT_TRUE(box.filter());
    const ChatDelivery rude{ChatKind::Say, 2, std::nullopt, "darn it"};
    box.receive(rude);
    EXPECT_EQ(box.lines().back().text, "bob: heck it");
    EXPECT_EQ(box.lines().back().classic, "[bob] heck it");
    // One's own lines and a switched-off filter leave the words.
    ASSERT_TRUE(box.compose("darn"));
    EXPECT_EQ(box.lines().back().text, "alice: darn");
    // Switches the filtering off but leaves the filter in the box.
    box.filter_enabled = false;
    box.receive(rude);
    EXPECT_EQ(box.lines().back().text, "bob: darn it");
}

TEST(ChatFilter, AMissingUnreadableOrMalformedFileGivesNoFilter) {
    MapSource data;
    EXPECT_FALSE(load_filter(data));
    data.files["Data/Filter.FTR"] = filter_file("abcdefghijabcdefghijabcdefghijabc p x");  // a word of 33 bytes
    EXPECT_FALSE(load_filter(data));
    data.files["Data/Filter.FTR"] = filter_file("abc p x");
    // The same form with a three-letter word loads, which shows that the refusal above comes from
    // the word's length.
    EXPECT_TRUE(load_filter(data));
    data.unreadable = true;
    EXPECT_FALSE(load_filter(data));
}

TEST(ChatHelpers, MachineNamesDropEveryKindOfSpace) {
    EXPECT_EQ(machine_name("Big Al"), "BigAl");
    // Covers a plain space, a no-break space, an em space, a tab, an ideographic space and a
    // narrow no-break space.
    EXPECT_EQ(machine_name(" A\u00A0B\u2003C\tD\u3000E\u202F "), "ABCDE");
    // Letters of two bytes must come through whole.
    EXPECT_EQ(machine_name("\u00E9l\u00E8ve"), "\u00E9l\u00E8ve");
    EXPECT_EQ(machine_name("   "), "");
}

TEST(ChatHelpers, DraftsKeepSeventyCharactersThatWindows1252Encodes) {
    struct Case {
        char32_t c;
        bool admitted;
    };
    // U+0081 and U+009F fall in the control range, while U+6F22 and U+FFFD are refused because
    // Windows-1252 has no byte for them. The euro sign passes although its code point is far above
    // U+00FF.
    for (const Case& c : {Case{U'a', true}, Case{U' ', true}, Case{U'\u20AC', true}, Case{U'\u00FF', true},
                          Case{U'\t', false}, Case{U'\x7F', false}, Case{U'\u0081', false}, Case{U'\u009F', false},
                          Case{U'\u6F22', false}, Case{U'\uFFFD', false}}) {
        EXPECT_EQ(chat_draft_char_admitted(c.c), c.admitted) << static_cast<std::uint32_t>(c.c);
    }
    EXPECT_EQ(admit_chat_draft(std::string(80, 'a')), std::string(70, 'a'));
    EXPECT_EQ(admit_chat_draft("a\tb\u0081c\u6F22d\u20AC"), "abcd\u20AC");
    // Dropped characters do not count toward the seventy.
    EXPECT_EQ(admit_chat_draft(std::string(10, '\n') + std::string(75, '\xC3')), "");
    std::string long_draft = "\u6F22";
    for (int i = 0; i < 75; ++i) long_draft += "\u00E9";
    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += "\u00E9";
    // The first of the 76 characters is dropped, and the next seventy are kept as 140 bytes: the
    // limit counts characters, not bytes.
    EXPECT_EQ(admit_chat_draft(long_draft), seventy);
}

TEST(ChatHelpers, TheEditorCueFollowsItsRulesInOrder) {
    struct Case {
        std::vector<std::uint8_t> events;
        bool first;
        bool second;
        std::uint8_t cue;
    };
    // With {1, 0} the event 1 sets the cue to 1; the 0 after it changes that to 0 when both flags
    // are set and is ignored when just the second is. In {2, 6} the 2 gives 0 first and the 6 then
    // raises it to 1.
    const std::vector<Case> cases = {
        {{}, false, false, 2},       {{0, 1}, false, false, 2}, {{2}, false, false, 0},   {{0}, true, false, 0},
        {{1}, true, false, 2},       {{1}, false, true, 1},     {{2, 1}, false, true, 1},  // the last event wins
        {{1, 2}, false, true, 0},    {{1, 0}, false, true, 1},  // an event 0 counts only with both flags
        {{1, 0}, true, true, 0},     {{3}, false, false, 0},    {{6}, false, false, 1},   {{2, 6}, false, false, 1},
        {{6, 7}, false, true, 0},  // 7 comes after 6
        {{1, 5, 6}, false, true, 1}, {{6, 8}, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chat_editor_cue(c.events, c.first, c.second), c.cue)
            << ::testing::PrintToString(c.events) << " " << c.first << c.second;
    }
}

}  // namespace
}  // namespace kx::client::network_chat
