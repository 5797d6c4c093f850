/*
 * Tests chat from the typed line to what the machines receive, one stage at a time. `parse_input`
 * turns a line into a request or an edit of the excluded set, `validate` holds requests and
 * deliveries to the rules of their kind, and `route` turns one request into a delivery for each
 * machine concerned. The language filter is tested apart from these: `filter_file` writes the
 * stored form of a word list, `filter_of` parses it, and `apply` is checked on short texts. The
 * helpers record a failure and return a default value, so a test goes on after one.
 */
#include "kx/net/chat.hpp"

#include <string>

#include <gtest/gtest.h>

#include "net_bytes.hpp"

namespace kx::net {

// GoogleTest finds this by argument-dependent lookup in the namespace of `ParseError`. Inside the
// unnamed namespace below it would not be found, and failures would not print the error's text.
inline void PrintTo(const ParseError& error, std::ostream* out) { *out << error.to_string(); }

namespace {

using PKind = ParseError::Kind;

// The names have capitals so that the lookups in other cases below prove something. The ids are
// what parsed inputs refer to.
const std::vector<ChatMachine> kMachines{{1, "Host"}, {2, "Bob"}, {3, "Carla"}};

ChatInput parsed(std::string_view line, std::vector<PeerId> excluded = {}) {
    auto input = parse_input(line, kMachines, excluded);
    // The streamed part is evaluated only when the check fails, so `error()` is not called on an
    // input that holds a value. An ASSERT could not stand here, as it needs a function that
    // returns void.
    EXPECT_TRUE(input.has_value()) << line << ": " << input.error().to_string();
    return input ? *input : ChatInput{};
}

ParseError refused(std::string_view line) {
    auto input = parse_input(line, kMachines, {});
    EXPECT_FALSE(input.has_value()) << line;
    // A line that was wrongly accepted has already failed the test here; the default error only
    // gives the caller something to compare.
    return input ? ParseError{} : input.error();
}

// Builds a request without a target, which fits Say, Emote and Anonymous. Whispers are written out
// in full where they are needed, since they must name one.
ChatRequest say(ChatKind kind, std::string text, std::vector<PeerId> excluded = {}) {
    return {kind, std::nullopt, std::move(excluded), std::move(text)};
}

TEST(ChatInput, CommandsAreMatchedInAnyCase) {
    // A plain line loses its trailing spaces but keeps the leading ones. After a command the
    // spaces on both sides of the text go, as the run before "waves" shows.
    EXPECT_EQ(parsed("  hello  "), ChatInput{say(ChatKind::Say, "  hello")});
    EXPECT_EQ(parsed("/ME waves"), ChatInput{say(ChatKind::Emote, "waves")});
    EXPECT_EQ(parsed("/me    waves  "), ChatInput{say(ChatKind::Emote, "waves")});
    EXPECT_EQ(parsed("/Anon boo"), ChatInput{say(ChatKind::Anonymous, "boo")});
    // Without a name the edit holds no id and still parses. With a name it holds the machine's id,
    // so "carla" becomes 3.
    EXPECT_EQ(parsed("/EX"), ChatInput{(ChatEdit{ChatEdit::Kind::Exclude, std::nullopt})});
    EXPECT_EQ(parsed("/inc"), ChatInput{(ChatEdit{ChatEdit::Kind::Include, std::nullopt})});
    EXPECT_EQ(parsed("/ex carla"), ChatInput{(ChatEdit{ChatEdit::Kind::Exclude, 3})});
    EXPECT_EQ(parsed("/inc HOST"), ChatInput{(ChatEdit{ChatEdit::Kind::Include, 1})});
}

TEST(ChatInput, WhispersNameAMachineCaseInsensitively) {
    // The excluded machine 3 does not reach the whisper. It must not, because a whisper with an
    // excluded set fails `validate`.
    EXPECT_EQ(parsed("/msg BOB  meet at the hill", {3}),
              ChatInput{(ChatRequest{ChatKind::Whisper, 2, {}, "meet at the hill"})});
    EXPECT_EQ(refused("/msg"), (ParseError{PKind::NoMachine, {}}));
    EXPECT_EQ(refused("/msg   "), (ParseError{PKind::NoMachine, {}}));
    // `/msg` takes only the first word as the name, so the error holds "Dora" without "hi". `/ex`
    // takes the whole rest of the line, which is why its error below holds "Dora Smith".
    EXPECT_EQ(refused("/msg Dora hi"), (ParseError{PKind::UnknownMachine, "Dora"}));
    // The name is found first, so what is missing here is the message and not the machine.
    EXPECT_EQ(refused("/msg bob"), (ParseError{PKind::NoMessage, {}}));
    EXPECT_EQ(refused("/ex Dora Smith"), (ParseError{PKind::UnknownMachine, "Dora Smith"}));
}

TEST(ChatInput, RefusesWhatCannotBeSent) {
    // A lone slash is an unknown command, not an empty message. The error carries no text, not
    // even for "/dance now".
    EXPECT_EQ(refused("/"), (ParseError{PKind::UnknownCommand, {}}));
    EXPECT_EQ(refused("/dance now"), (ParseError{PKind::UnknownCommand, {}}));
    EXPECT_EQ(refused(""), (ParseError{PKind::NoMessage, {}}));
    EXPECT_EQ(refused("    "), (ParseError{PKind::NoMessage, {}}));
    EXPECT_EQ(refused("/me"), (ParseError{PKind::NoMessage, {}}));
    EXPECT_EQ(refused(std::string(241, 'a')), (ParseError{PKind::Invalid, {}}));
    EXPECT_EQ(refused("bell\x07"
                      "ring"),
              (ParseError{PKind::Invalid, {}}));
    // The byte 0xff occurs nowhere in valid UTF-8.
    EXPECT_EQ(refused("bad \xff"), (ParseError{PKind::Invalid, {}}));
    EXPECT_TRUE(parse_input(std::string(240, 'a'), kMachines, {}).has_value());
    // A 241-byte text is Invalid when typed and Bounds in a request.
    EXPECT_EQ(say(ChatKind::Say, std::string(241, 'a')).validate().error(), Error::of(Error::Kind::Bounds));
}

TEST(ChatInput, ErrorsShowTheirTexts) {
    EXPECT_EQ((ParseError{PKind::UnknownCommand, {}}.to_string()), "unknown command");
    EXPECT_EQ((ParseError{PKind::UnknownMachine, "Dora"}.to_string()), "unknown machine 'Dora'");
    EXPECT_EQ((ParseError{PKind::NoMessage, {}}.to_string()), "no message specified");
    EXPECT_EQ((ParseError{PKind::NoMachine, {}}.to_string()), "no machine specified");
    EXPECT_EQ((ParseError{PKind::Invalid, {}}.to_string()), "the message is too long or contains invalid characters");
    EXPECT_EQ((ParseError{PKind::UnknownMachine, "Dora"}.debug_form()), "UnknownMachine(\"Dora\")");
}

TEST(ChatInput, TheExcludedSetIsSortedWithoutDuplicates) {
    // Callers may pass the set in any order and with repeats: {3, 1, 3} becomes {1, 3}. A request
    // itself must already be in strictly ascending order, or `validate` refuses it. The id 0 is
    // not dropped but makes the input Invalid.
    EXPECT_EQ(parsed("hi", {3, 1, 3}), ChatInput{say(ChatKind::Say, "hi", {1, 3})});
    EXPECT_EQ(parsed("/anon hi", {2, 2}), ChatInput{say(ChatKind::Anonymous, "hi", {2})});
    EXPECT_EQ(parse_input("hi", kMachines, std::vector<PeerId>{0}).error(), (ParseError{PKind::Invalid, {}}));
}

TEST(ChatRecords, ValidateTheirRules) {
    EXPECT_TRUE(say(ChatKind::Say, "hi", {2, 5}).validate().has_value());
    // The excluded ids must rise strictly, so both {5, 2} and {2, 2} fail, and nine ids in good
    // order fail by their number. Say must not have a target; a whisper needs one other than 0 and
    // no excluded ids.
    const ChatRequest bad_requests[] = {
        say(ChatKind::Silent, "hi"),
        say(ChatKind::Say, "hi", {5, 2}),
        say(ChatKind::Say, "hi", {2, 2}),
        say(ChatKind::Say, "hi", {0}),
        say(ChatKind::Say, "hi", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
        say(ChatKind::Say, " \t "),
        {ChatKind::Say, 2, {}, "hi"},
        {ChatKind::Whisper, std::nullopt, {}, "hi"},
        {ChatKind::Whisper, 0, {}, "hi"},
        {ChatKind::Whisper, 2, {3}, "hi"},
    };
    for (const ChatRequest& r : bad_requests) EXPECT_EQ(r.validate().error(), Error::of(Error::Kind::Bounds)) << r.text;
    // Say and Emote name the sender only, Anonymous names nobody, and a whisper names both ends.
    // Silent names nobody and must have an empty text, while the other kinds need one.
    const ChatDelivery good[] = {
        {ChatKind::Say, 1, std::nullopt, "hi"},
        {ChatKind::Emote, 1, std::nullopt, "hi"},
        {ChatKind::Anonymous, std::nullopt, std::nullopt, "hi"},
        {ChatKind::Whisper, 1, 2, "hi"},
        {ChatKind::Silent, std::nullopt, std::nullopt, ""},
    };
    for (const ChatDelivery& d : good) EXPECT_TRUE(d.validate().has_value());
    const ChatDelivery bad[] = {
        {ChatKind::Say, std::nullopt, std::nullopt, "hi"},
        {ChatKind::Say, 1, 2, "hi"},
        {ChatKind::Anonymous, 1, std::nullopt, "hi"},
        {ChatKind::Whisper, 1, std::nullopt, "hi"},
        {ChatKind::Silent, std::nullopt, std::nullopt, "x"},
        {ChatKind::Silent, 1, std::nullopt, ""},
        {ChatKind::Say, 1, std::nullopt, ""},
    };
    for (const ChatDelivery& d : bad) EXPECT_EQ(d.validate().error(), Error::of(Error::Kind::Bounds));
}

TEST(ChatRoute, DeliversToEveryMachineButTheSenderAndTheExcluded) {
    const std::vector<PeerId> machines{1, 2, 3};
    // Machine 2 is the sender and 3 is excluded, which leaves one delivery, to machine 1.
    auto routed = route(2, say(ChatKind::Say, "hi", {3}), machines);
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ(*routed, (std::vector<RoutedChat>{{1, {ChatKind::Say, 2, std::nullopt, "hi"}}}));
    // The sender still decides who gets a copy, but the deliveries do not name it, so the
    // receivers cannot tell who wrote.
    routed = route(1, say(ChatKind::Anonymous, "boo"), machines);
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ(*routed, (std::vector<RoutedChat>{{2, {ChatKind::Anonymous, std::nullopt, std::nullopt, "boo"}},
                                                {3, {ChatKind::Anonymous, std::nullopt, std::nullopt, "boo"}}}));
    routed = route(3, say(ChatKind::Emote, "waves"), machines);
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ((*routed)[0].delivery, (ChatDelivery{ChatKind::Emote, 3, std::nullopt, "waves"}));
}

TEST(ChatRoute, AWhisperReachesItsTargetAndSilenceTheOthers) {
    const std::vector<PeerId> machines{1, 2, 3, 4};
    auto routed = route(1, {ChatKind::Whisper, 3, {}, "psst"}, machines);
    ASSERT_TRUE(routed.has_value());
    // Machines outside the whisper get this in place of the text: neither who spoke, nor to whom,
    // nor what was said.
    const ChatDelivery silent{ChatKind::Silent, std::nullopt, std::nullopt, {}};
    EXPECT_EQ(*routed, (std::vector<RoutedChat>{{2, silent}, {3, {ChatKind::Whisper, 1, 3, "psst"}}, {4, silent}}));
    for (const RoutedChat& r : *routed) EXPECT_TRUE(r.delivery.validate().has_value());

    // Whispering to oneself is refused with the same error as an unknown target or an unknown
    // sender.
    EXPECT_EQ(route(1, {ChatKind::Whisper, 1, {}, "me"}, machines).error(),
              Error::of(Error::Kind::UnauthenticatedPeer));
    EXPECT_EQ(route(1, {ChatKind::Whisper, 9, {}, "who"}, machines).error(),
              Error::of(Error::Kind::UnauthenticatedPeer));
    EXPECT_EQ(route(9, say(ChatKind::Say, "hi"), machines).error(), Error::of(Error::Kind::UnauthenticatedPeer));
    EXPECT_EQ(route(1, say(ChatKind::Say, ""), machines).error(), Error::of(Error::Kind::Bounds));
}

// The filter file's form of a text: every character above the space is
// stored 17 higher.
std::vector<std::uint8_t> filter_file(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        // `char` may be signed. Without the cast a byte of 128 or more would be negative, fail the
        // test against 32 and be stored unshifted.
        const auto b = static_cast<std::uint8_t>(c);
        // Spaces and line ends keep their values, so fields and lines can be told apart in the
        // stored bytes.
        out.push_back(b > 32 ? static_cast<std::uint8_t>(b + 17) : b);
    }
    return out;
}

LanguageFilter filter_of(std::string_view text) {
    auto filter = LanguageFilter::parse(filter_file(text));
    EXPECT_TRUE(filter.has_value()) << text;
    return filter ? *filter : LanguageFilter{};
}

TEST(LanguageFilter, ReadsTheStoredBytesOfItsLines) {
    // "abc p x": a is stored as 'r' (97 + 17), the space as itself.
    const std::vector<std::uint8_t> stored = {'r', 's',  't',  ' ', 0x81, ' ', 0x89, '\r', '\n', ' ',
                                              ' ', '\r', '\n', 'X', 'Y',  ' ', 'w',  ' ',  'A',  'B'};
    // The second line is two spaces and gives no entry. The third decodes to "GH f 01" ('X' is 88,
    // and 88 - 17 = 71 is 'G') and needs no line end. The letter `p` gives false and `f` gives
    // true.
    auto filter = LanguageFilter::parse(stored);
    ASSERT_TRUE(filter.has_value());
    EXPECT_EQ(filter->entries(), (std::vector<FilterEntry>{{"abc", false, "x"}, {"gh", true, "01"}}));
    // The word is kept in lower case, the replacement as it stands.
    EXPECT_EQ(filter_of("  ABC   f   NoPe  ").entries(), (std::vector<FilterEntry>{{"abc", true, "NoPe"}}));
}

TEST(LanguageFilter, RefusesMalformedFiles) {
    const char* bad[] = {
        "abc f",
        "abc f x y",
        "abc q x",
        "abc ff x",
        "abc F x",
        "abcdefghijabcdefghijabcdefghij p x",
        "abc f abcdefghijabcdefghijabcdefghij",
    };
    for (const char* text : bad) {
        EXPECT_EQ(LanguageFilter::parse(filter_file(text)).error(), Error::of(Error::Kind::Bounds)) << text;
    }
    // The longest word and the longest replacement are 29 bytes; the two last texts above have 30.
    EXPECT_TRUE(LanguageFilter::parse(filter_file("abcdefghijabcdefghijabcdefghi p abcdefghijabcdefghijabcdefghi"))
                    .has_value());
    std::string many;
    // 1024 entries are the most a file may hold. At no more than 10 bytes a line they stay far
    // below the size limit tested next, so the extra entry is refused for its count.
    for (int i = 0; i < 1024; ++i) many += "w" + std::to_string(i) + " p x\n";
    EXPECT_EQ(filter_of(many).entries().size(), 1024u);
    EXPECT_EQ(LanguageFilter::parse(filter_file(many + "one p more")).error(), Error::of(Error::Kind::Bounds));
    EXPECT_EQ(LanguageFilter::parse(std::vector<std::uint8_t>(65537, '\n')).error(), Error::of(Error::Kind::Bounds));
    EXPECT_TRUE(LanguageFilter::parse(std::vector<std::uint8_t>(65536, '\n')).has_value());
}

TEST(LanguageFilter, MasksAnywhereAndReplacesWholeWords) {
    const LanguageFilter anywhere = filter_of("abc p x");
    // A `p` entry matches inside words too and writes one star for each byte of the word. Its
    // replacement, here "x", is not used.
    EXPECT_EQ(anywhere.apply("xabcx"), "x***x");
    EXPECT_EQ(anywhere.apply("A8C"), "***");  // 8 searches as b
    EXPECT_EQ(anywhere.apply("abcabc ab"), "****** ab");
    EXPECT_EQ(anywhere.apply("élan abc é"), "élan *** é");
    const std::pair<char, char> look_alikes[] = {{'0', 'o'}, {'1', 'l'}, {'3', 'b'}, {'4', 'a'}, {'5', 's'},
                                                 {'6', 'b'}, {'7', 't'}, {'8', 'b'}, {'9', 'g'}, {'@', 'a'},
                                                 {'$', 's'}, {'<', 'c'}, {'!', 'l'}, {'(', 'l'}, {')', 'l'},
                                                 {'[', 'l'}, {']', 'l'}, {'{', 'l'}, {'}', 'l'}, {'|', 'l'}};
    for (const auto& [shown, letter] : look_alikes) {
        // The look-alike stands between two q's, so the whole match hangs on that one character
        // being read as its letter.
        const LanguageFilter f = filter_of(std::string("q") + letter + "q p x");
        EXPECT_EQ(f.apply(std::string("Q") + shown + "q"), "***") << shown;
    }

    const LanguageFilter whole = filter_of("abc f no");
    // The replacement is fitted to the length of the word: "no" gets a space to fill three bytes,
    // and "longer" is cut to "lo" for "ab". The text keeps its length.
    EXPECT_EQ(whole.apply("abc abcd"), "no  abcd");
    // A full stop does not end a word here, so "abc." is left alone just like "xabc".
    EXPECT_EQ(whole.apply("xabc abc."), "xabc abc.");
    EXPECT_EQ(whole.apply("ABC"), "no ");
    EXPECT_EQ(filter_of("ab f longer").apply("a ab b"), "a lo b");

    // Later entries see what earlier ones wrote.
    const LanguageFilter chained = filter_of("abc f xyz\nxyz p q");
    EXPECT_EQ(chained.apply("abc"), "***");
    // The order counts: once "bc" is masked, the text is "a**" and the second entry finds no "abc"
    // to replace.
    const LanguageFilter masked_first = filter_of("bc p q\nabc f no");
    EXPECT_EQ(masked_first.apply("abc"), "a**");
    EXPECT_EQ(LanguageFilter{}.apply("anything"), "anything");
}

}  // namespace
}  // namespace kx::net
