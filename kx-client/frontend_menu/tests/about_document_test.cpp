// The About document reader over small RTF texts, and the job that reads
// "Data/About.rtf" within its bound.
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/client/language/frontend_jobs.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "manual_spawner.hpp"

namespace kx::client::frontend_menu::document {
namespace {

// Feeds short RTF texts to the About parser and compares the resulting text, runs and paragraphs,
// or the exact failure message. The parser tests go through two helpers, one returning the parse
// result and one reducing it to a string. The last test instead runs the reading job through a
// worker on temporary folders, and checks that the separate inspection of the same folders agrees
// with it. Limits are tested on both sides, with the largest accepted input and the first refused
// one.
[[nodiscard]] std::expected<Document, std::string> parse(std::string_view rtf) {
    static const std::atomic<bool> kNotCancelled{false};
    return Document::from_rtf(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), kNotCancelled);
}
// Success becomes "(parsed)", so a text that should fail but parses shows up as an ordinary string
// mismatch, and limit tests can expect success in the same form.
std::string error_of(std::string_view rtf) {
    auto d = parse(rtf);
    return d ? std::string("(parsed)") : d.error();
}

TEST(AboutDocument, TheSmallestDocumentAndWhatMayFollowIt) {
    // Line breaks after the closing brace are accepted, whereas a second closing brace further
    // down counts as trailing data.
    const auto one = parse("{\\rtf1\\ansi x}\n\n");
    ASSERT_TRUE(one.has_value()) << one.error();
    EXPECT_EQ(one->text, "x");
    ASSERT_EQ(one->paragraphs.size(), 1u);
    ASSERT_EQ(one->paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(one->paragraphs[0].runs[0].text, "x");
    // With no formatting given, a run has font 0 and size 24; RTF counts sizes in half-points, so
    // that is 12 points.
    EXPECT_EQ(one->paragraphs[0].runs[0].format, (CharacterFormat{0, 24, {}, false, false, false}));
    EXPECT_EQ(one->default_tab, 720);
    EXPECT_EQ(error_of("{\\rtf1\\ansi x}}"), "Trailing About document data.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi x"), "Truncated About document.");
    EXPECT_EQ(error_of("{\\rtf2\\ansi x}"), "Unsupported or oversized About document; expected ANSI RTF1 text.");
    EXPECT_EQ(error_of("{\\rtf1 x}"), "About document has no supported visible text.");
    // Spaces, paragraph breaks and tabs alone do not count as visible text.
    EXPECT_EQ(error_of("{\\rtf1\\ansi  \\par \\tab}"), "About document has no supported visible text.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi\\mac x}"), "Unsupported About document encoding or binary data.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi\\ansicpg1251 x}"), "Unsupported About document code page.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi\\qj x}"), "Unsupported About paragraph layout.");

    // 65,536 bytes are read; one more is refused before parsing.
    std::string largest = "{\\rtf1\\ansi x";
    // The opening text has 13 bytes and the brace takes one, so 65,522 line breaks bring the total
    // to exactly the limit.
    largest += std::string(kAboutMaxBytes - largest.size() - 1, '\n') + "}";
    EXPECT_EQ(error_of(largest), "(parsed)");
    EXPECT_EQ(error_of(largest + "\n"), "Unsupported or oversized About document; expected ANSI RTF1 text.");
}

TEST(AboutDocument, CharactersFromEscapesAndUnicode) {
    // One string holds either outcome, so a single comparison covers both and a failure where text
    // was expected prints its message.
    struct Case {
        std::string rtf;
        std::string text;  // or the failure
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi \\u-3913?x}", "\xEF\x82\xB7x"},                // U+F0B7, the '?' skipped
        {"{\\rtf1\\ansi \\u-10179?\\u-8704?y}", "\xF0\x9F\x98\x80y"},  // U+1F600
        {"{\\rtf1\\ansi \\uc0\\u233 e}",
         "\xC3\xA9"
         "e"},
        {"{\\rtf1\\ansi \\'80}", "\xE2\x82\xAC"},
        {"{\\rtf1\\ansi \\'81}", "Undefined Windows-1252 About character."},
        {"{\\rtf1\\ansi \\'8}", "Invalid About document hex character."},
        {"{\\rtf1\\ansi \\~\\_\\{\\}\\\\}", "\xC2\xA0\xE2\x80\x91{}\\"},
        {"{\\rtf1\\ansi \\u-8704?}", "Unpaired About document Unicode surrogate."},
        {"{\\rtf1\\ansi \\u-10179?x}", "Unpaired About document Unicode surrogate."},
        {"{\\rtf1\\ansi \\u70000 x}", "Invalid About document Unicode character."},
        {"{\\rtf1\\ansi \\bullet\\emdash\\ldblquote}", "\xE2\x80\xA2\xE2\x80\x94\xE2\x80\x9C"},
        {"{\\rtf1\\ansi \\%}", "Invalid About document escape."},
        {"{\\rtf1\\ansi \\f99999999999 x}", "About document number overflows."},
        {"{\\rtf1\\ansi \\f- x}", "Invalid About document control number."},
        {"{\\rtf1\\ansi a\x01}", "Invalid About document control character."},
        {"{\\rtf1\\ansi {\\*\\unknown hidden}{\\info skipped}{\\v gone}shown}", "shown"},
    };
    for (const Case& c : cases) {
        auto d = parse(c.rtf);
        EXPECT_EQ(d ? d->text : d.error(), c.text) << c.rtf;
    }
}

TEST(AboutDocument, FontsColoursAndParagraphs) {
    // The first \pard block sets centring, tabs, font, size and bold; the second shows that \pard
    // clears the paragraph settings.
    const auto d = parse(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\tx720\\tx360\\tx720\\f1\\fs32\\b Title\\b0\\par "
        "\\pard\\li200 {\\pntext 1.\\tab}\\cf1 Red\\cf0  text\\par}");
    ASSERT_TRUE(d.has_value()) << d.error();
    ASSERT_EQ(d->fonts.size(), 2u);
    // After the name come the font number, the family (2 for \fswiss, 1 for \froman) and the
    // character set, which is 0 for the second font although none is given.
    EXPECT_EQ(d->fonts[0], (FontRecord{"Arial", 0, 2, 0}));
    EXPECT_EQ(d->fonts[1], (FontRecord{"Times New Roman", 1, 1, 0}));
    // Two \par breaks make three paragraphs: the last break opens an empty one, which is also why
    // the whole text ends in a line break.
    ASSERT_EQ(d->paragraphs.size(), 3u);
    const Paragraph& title = d->paragraphs[0];
    EXPECT_EQ(title.text, "Title");
    EXPECT_EQ(title.alignment, 1);
    // The stops were given as 720, 360, 720 and come back sorted, without the repeat.
    EXPECT_EQ(title.tab_stops, (std::vector<std::int32_t>{360, 720}));
    EXPECT_EQ(title.runs[0].format, (CharacterFormat{1, 32, {}, true, false, false}));
    const Paragraph& body = d->paragraphs[1];
    EXPECT_EQ(body.text, "1.\tRed text");
    // The list prefix "1." plus its tab stays part of the paragraph text, and prefix_len tells how
    // many bytes of it are prefix.
    EXPECT_EQ(body.prefix_len, 3u);
    EXPECT_EQ(body.left_indent, 200);
    EXPECT_EQ(body.alignment, 0);
    // The colour changes split the line: prefix, "Red", and " text". After \cf0 the first space
    // only ends the control word; the second is text.
    ASSERT_EQ(body.runs.size(), 3u);
    EXPECT_EQ(body.runs[1].text, "Red");
    EXPECT_EQ(body.runs[1].format.colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(d->text, "Title\n1.\tRed text\n");

    // Colour 0 works without a colour table, so the failure comes from \cf1.
    EXPECT_EQ(error_of("{\\rtf1\\ansi \\cf0 black\\cf1 red}"), "About document refers to an unavailable text colour.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f1 x}"),
              "About document refers to an unavailable font.");
    // With no font table at all the message differs from that for a number missing in an existing
    // table.
    EXPECT_EQ(error_of("{\\rtf1\\ansi\\f2 x}"), "About document refers to an unavailable font table.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi{\\fonttbl Arial;}x}"), "Invalid or excessive About font name.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f0 B;}}x}"), "Invalid or excessive About font table.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi\\fs385 x}"), "Unsupported About text size.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi\\li x}"), "Missing About paragraph dimension.");
    EXPECT_EQ(error_of("{\\rtf1\\ansi x{\\pntext 1.}}"), "About list prefix must precede paragraph text.");

    // The 2,048th break is one too many.
    std::string many = "{\\rtf1\\ansi x";
    // Since n breaks make n + 1 paragraphs, 2,047 of them give 2,048, the most that is accepted.
    for (int i = 0; i < 2047; ++i) many += "\\par ";
    EXPECT_EQ(error_of(many + "}"), "(parsed)");
    EXPECT_EQ(error_of(many + "\\par }"), "About document has too many paragraphs.");
    std::string deep = "{\\rtf1\\ansi x";
    // The outer group counts too: 63 inner groups reach depth 64, which parses, and 64 inner ones
    // reach 65.
    deep += std::string(63, '{') + "y" + std::string(63, '}');
    EXPECT_EQ(error_of(deep + "}"), "(parsed)");
    EXPECT_EQ(error_of("{\\rtf1\\ansi " + std::string(64, '{') + "}"), "About document nesting exceeds its bound.");
}

TEST(AboutJob, TheSampleFoldersDocumentIsReadWithinItsBound) {
    testkit::TempDir dir;
    for (const auto& file : testkit::sample_data_files())
        if (file.path == "Data/About.rtf") dir.write("game/Data/About.rtf", file.bytes);
    // The content is not RTF either, so the expected size error also shows that the bound is
    // applied before parsing.
    dir.write("big/Data/About.rtf", std::string(kAboutMaxBytes + 1, 'x'));
    dir.mkdir("empty");
    source::worker_testing::ManualSpawner s;
    source::SourceWorker worker(s.spawner());
    auto open = [&](std::string_view name) {
        return assets::NativeDirectory::open(dir / name, assets::kSourceWorkerLimits).value();
    };

    ASSERT_TRUE(source::frontend_about(worker, open("game"), 7));
    const auto about = source::worker_testing::inspection_of<source::inspection::FrontendAbout>(
        source::worker_testing::run_one(worker, s));
    // The number passed with the request comes back in the result, which ties an answer to its
    // question.
    EXPECT_EQ(about.request, 7u);
    ASSERT_NE(about.document, nullptr);
    EXPECT_TRUE(about.document->text.starts_with("Tarvold sample data\n")) << about.document->text;
    EXPECT_TRUE(about.document->paragraphs[0].runs[0].format.bold);
    EXPECT_EQ(HelpResources::inspect(*open("game")).about.state, HelpResources::About::State::Present);

    for (const char* name : {"big", "empty"}) {
        auto index = open(name);
        ASSERT_TRUE(source::frontend_about(worker, index, 8));
        // The reason is taken from opening the same path with the same bound, so this test fixes
        // the prefix but not the wording of the file error.
        EXPECT_EQ(source::worker_testing::error_of(source::worker_testing::run_one(worker, s)),
                  "Supplied About document is unavailable: " +
                      assets::to_string(index->open_stream("Data/About.rtf", kAboutMaxBytes).error()));
    }
    // Inspection gives the two causes separate states, where the job reports both as unavailable
    // and differs only in the reason.
    EXPECT_EQ(HelpResources::inspect(*open("big")).about.state, HelpResources::About::State::TooLarge);
    EXPECT_EQ(HelpResources::inspect(*open("empty")).about.state, HelpResources::About::State::Missing);
}

}  // namespace
}  // namespace kx::client::frontend_menu::document
