/*
 * Checks how captions are read out of a 32-bit Windows program file and turned into text for
 * display. Most tests build a valid file in memory, change one thing and expect an exact message.
 * Data flows from the file source through PE headers and section mapping to pointer tables and the
 * strings they point at; root_caption_text and format_actor_status then fill in names and numbers.
 * The last group calls the low-level readers on a single section, passing a cursor that counts the
 * bytes selected so far and moves only when a read succeeds.
 */
#include "kx/client/hotseat_match/resources/root_captions.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/assets/asset_error.hpp"
#include "kx/testkit/pe_image.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using testkit::CaptionTexts;
using testkit::PeSpec;

// One program file, answered under `found` with `length` recorded.
class ProgramFile final : public assets::AssetSource {
public:
    // Answers any path alike; the path asked for shows up only in the missing-file error. `found`
    // and `length` can contradict the bytes, which lets a test present a file that is not the one
    // expected.
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        if (!bytes)
            return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing, std::string(path)));
        return assets::AssetBytes{found, length.value_or(bytes->size()), *bytes};
    }
    // Empty means that the file does not exist.
    std::optional<std::vector<std::uint8_t>> bytes;
    // The name reported back to the reader. It is compared without its folder and without regard
    // to case: "Data/davove2.exe" passes and "davove3.exe" does not.
    std::string found = "DAVOVE2.EXE";
    // When empty, the real size of `bytes` is reported.
    std::optional<std::uint64_t> length;
};

// The outer result tells failure from success, and the inner optional tells a program that was
// read from one that was absent. Since `bytes` is set here, the absent case is tested with a bare
// ProgramFile instead.
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, std::string> read_bytes(std::vector<std::uint8_t> bytes) {
    ProgramFile file;
    file.bytes = std::move(bytes);
    return read_original_captions(file);
}
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, std::string> read_spec(const PeSpec& spec) {
    return read_bytes(testkit::write_pe(spec));
}
// Each of these helpers hands over to the one before it: texts become a program description, that
// becomes bytes, and the bytes become a source. A test enters at the level it wants to damage.
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, std::string> read_texts(const CaptionTexts& texts) {
    return read_spec(testkit::caption_program(texts));
}
// A fixed text for success lets a comparison print something useful when an expected failure does
// not occur.
std::string error_of(const std::expected<std::optional<OriginalCaptions>, std::string>& r) {
    return r ? std::string("(no error)") : r.error();
}

// The offset in the caption section's raw bytes of a VA.
std::size_t at(std::uint32_t va) { return va - 0x400000 - testkit::kCaptionSectionVa; }
// Writes the value low byte first, so 0x47F500 is stored as 00 F5 47 00. The address must lie in
// the first section, because `at` makes the offset relative to it without checking.
void patch(PeSpec& spec, std::uint32_t va, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        spec.sections[0].raw[at(va) + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

TEST(OriginalCaptions, EveryTableIsRead) {
    const CaptionTexts texts = testkit::sample_caption_texts();
    const auto captions = read_texts(texts);
    ASSERT_TRUE(captions.has_value()) << captions.error();
    ASSERT_TRUE(captions->has_value());
    for (std::size_t g = 0; g < kCaptionGroups; ++g) EXPECT_EQ((*captions)->groups[g], texts.groups[g]) << g;
    EXPECT_TRUE(std::ranges::equal((*captions)->weapon_names, texts.weapon_names));
    EXPECT_TRUE(std::ranges::equal((*captions)->status, texts.status));

    // The strings may lie in another section, elsewhere in the file.
    PeSpec split = testkit::caption_program(texts);
    // The tail from 0xA000 on becomes a section of its own at the same addresses but elsewhere in
    // the file. Pointers therefore need no change, and the result can be equal only if each
    // address is mapped through the section that holds it.
    auto& whole = split.sections[0];
    testkit::PeSection strings{0xA000 + testkit::kCaptionSectionVa, 0x6000, 0x20000,
                               std::vector<std::uint8_t>(whole.raw.begin() + 0xA000, whole.raw.end())};
    // May only be cut after `strings` has copied the tail.
    whole.raw.resize(0xA000);
    whole.raw_size = 0xA000;
    // Adding a section can move the vector's elements, so `whole` must not be used after this.
    split.sections.push_back(std::move(strings));
    const auto again = read_spec(split);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(**again, **captions);

    // A missing program is not an error: the call succeeds with an empty optional, and the game
    // can do without captions.
    const auto absent = read_original_captions(ProgramFile{});
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());
}

TEST(OriginalCaptions, TheFileItself) {
    auto bytes = testkit::write_pe(testkit::caption_program(testkit::sample_caption_texts()));
    // Padding after the sections is ignored, and a file of exactly the maximum size is accepted.
    // One more byte is refused.
    bytes.resize(kCaptionSourceMaxBytes);
    EXPECT_TRUE(read_bytes(bytes).has_value()) << error_of(read_bytes(bytes));
    bytes.push_back(0);
    EXPECT_EQ(error_of(read_bytes(bytes)), "Original caption source exceeds16MiB.");
    // Back to the accepted size, so that the cases below fail for the identity or length and not
    // for being too large.
    bytes.pop_back();

    ProgramFile file;
    file.bytes = bytes;
    // The recorded length is one less than the bytes delivered, and that difference alone makes
    // the reader refuse the file.
    file.length = bytes.size() - 1;
    EXPECT_EQ(read_original_captions(file).error(), "Original caption source identity or length changed.");
    file.length.reset();
    file.found = "Data/davove2.exe";
    EXPECT_TRUE(read_original_captions(file).has_value());
    file.found = "davove3.exe";
    EXPECT_EQ(read_original_captions(file).error(), "Original caption source identity or length changed.");
}

TEST(OriginalCaptions, PeChecksInOrder) {
    const auto base = [] { return testkit::caption_program(testkit::sample_caption_texts()); };
    // Each case starts from a valid program. Where a change would upset more than one check, the
    // expected text shows which of them comes first. The values sit close to the limits where they
    // can: 97 sections, a 95-byte optional header, a raw pointer of 0x3FF.
    const struct {
        std::function<void(PeSpec&)> change;
        std::string_view text;
    } cases[] = {
        {[](PeSpec& s) { s.file_size = 40; }, "Original caption data is truncated."},
        {[](PeSpec& s) {
             // The PE header is placed at 0x30000 while the file ends at 0x10400, so the offset
             // leads past the data.
             s.pe_offset = 0x30000;
             s.file_size = 0x10400;
         },
         "Original caption data is truncated."},
        {[](PeSpec& s) { s.machine = 0x8664; }, "Original captions require PE32 x86 sections."},
        {[](PeSpec& s) { s.sections.clear(); }, "Unsupported original caption PE headers."},
        {[](PeSpec& s) { s.optional_size = 95; }, "Unsupported original caption PE headers."},
        {[](PeSpec& s) { s.sections.resize(97, s.sections[0]); }, "Unsupported original caption PE headers."},
        {[](PeSpec& s) { s.magic = 0x20B; }, "Original caption image base or PE32 profile differs."},
        {[](PeSpec& s) { s.image_base = 0x10000000; }, "Original caption image base or PE32 profile differs."},
        {[](PeSpec& s) { s.size_of_headers = 0x180; }, "Original caption section headers are truncated."},
        {[](PeSpec& s) {
             // The headers claim 0x20000 bytes, more than the whole file holds.
             s.size_of_headers = 0x20000;
             s.file_size = 0x10400;
         },
         "Original caption section headers are truncated."},
        {[](PeSpec& s) { s.size_of_image = 0x300; }, "Original caption image size is invalid."},
        {[](PeSpec& s) { s.size_of_image = 0xFFC00001; }, "Original caption image size is invalid."},
        {[](PeSpec& s) { s.sections[0].raw_pointer = 0x3FF; }, "Original caption section range overflows its profile."},
        {[](PeSpec& s) { s.size_of_image = 0x7FFFF; }, "Original caption section range overflows its profile."},
        {[](PeSpec& s) { s.file_size = 0x10000; }, "Original caption data is truncated."},
        {[](PeSpec& s) {
             // This section has raw bytes of its own after the others, but its addresses from
             // 0x7F000 on fall within the caption section, so an address there would have two
             // answers.
             s.sections.push_back({0x7F000, 0x100, 0x10400, std::vector<std::uint8_t>(0x100)});
         },
         "Ambiguous original caption section mapping."},
        {[](PeSpec& s) {
             // Here the addresses are apart and the overlap is in the file: raw offset 0x500 lies
             // within the raw bytes of the caption section.
             s.sections.push_back({0x1000, 0x100, 0x500, {}});
         },
         "Ambiguous original caption section mapping."},
    };
    for (const auto& c : cases) {
        PeSpec spec = base();
        c.change(spec);
        EXPECT_EQ(error_of(read_spec(spec)), c.text);
    }
    // The first signature byte is changed in the finished file, and this is refused with a message
    // of its own before the headers are looked at.
    auto not_mz = testkit::write_pe(base());
    not_mz[0] = 'N';
    EXPECT_EQ(error_of(read_bytes(not_mz)), "Original captions require a bounded PE32 x86 data file.");
    // A section without raw bytes is skipped, overlaps and all.
    PeSpec empty = base();
    empty.sections.push_back({0x70000, 0, 0x400, {}});
    EXPECT_TRUE(read_spec(empty).has_value()) << error_of(read_spec(empty));
}

TEST(OriginalCaptions, AddressesAndTables) {
    const auto base = [] { return testkit::caption_program(testkit::sample_caption_texts()); };
    // 0x47F8E0 begins the kill table of 15 four-byte pointers, so + 8 changes its third. Offset 40
    // in the table at 0x47F4D0 is where its end is expected, and an address there removes the
    // terminator. 0x1000 lies below the image base 0x400000, while 0x500000 and 0x400FFF lie above
    // it but in no section.
    const struct {
        std::function<void(PeSpec&)> change;
        std::string_view text;
    } cases[] = {
        {[](PeSpec& s) { patch(s, 0x47F8E0 + 8, 0x47F500); }, "Original caption kill-table mapping differs."},
        {[](PeSpec& s) { patch(s, 0x47F4D0 + 40, 0x47A000); }, "Original caption table has no expected terminator."},
        {[](PeSpec& s) { patch(s, 0x47F4D0, 0x1000); }, "Caption pointer precedes its image."},
        {[](PeSpec& s) { patch(s, 0x47F4D0, 0x500000); }, "Caption pointer has no file-backed section."},
        {[](PeSpec& s) { patch(s, 0x47F818, 0x400FFF); }, "Caption pointer has no file-backed section."},
        // The kill table's 60 bytes split between two sections.
        {[](PeSpec& s) {
             // The cut falls 16 bytes into the kill table. Both halves stay mapped at adjoining
             // addresses, yet the table is refused, because a range has to lie within one section
             // as a whole.
             auto& a = s.sections[0];
             testkit::PeSection b{0xF8F0 + testkit::kCaptionSectionVa, 0x710, 0x20000,
                                  std::vector<std::uint8_t>(a.raw.begin() + 0xF8F0, a.raw.end())};
             a.raw.resize(0xF8F0);
             a.raw_size = 0xF8F0;
             s.sections.push_back(std::move(b));
         },
         "Caption range crosses a file-backed section."},
    };
    for (const auto& c : cases) {
        PeSpec spec = base();
        c.change(spec);
        EXPECT_EQ(error_of(read_spec(spec)), c.text);
    }
}

TEST(OriginalCaptions, TextRules) {
    // Captions and status texts may have 128 bytes and weapon names 32, so one more byte fails. A
    // caption may use "%s" once and "%%", but no other percent sequence. Status texts that are
    // formats are held to the arguments expected at their index, which is why "%d" fails at 0 and
    // 2 for different reasons.
    const struct {
        std::function<void(CaptionTexts&)> change;
        std::string_view text;
    } cases[] = {
        {[](CaptionTexts& t) { t.groups[3][2] = std::string(129, 'a'); },
         "Original caption is missing its bounded NUL terminator."},
        {[](CaptionTexts& t) { t.groups[3][2] = "tab\there"; }, "Original caption contains a nonliteral control byte."},
        {[](CaptionTexts& t) { t.groups[3][2] = "del\x7f"; }, "Original caption contains a nonliteral control byte."},
        {[](CaptionTexts& t) { t.groups[3][2] = "%d kills"; }, "Unsupported original caption format."},
        {[](CaptionTexts& t) { t.groups[3][2] = "%s and %s"; }, "Unsupported original caption format."},
        {[](CaptionTexts& t) { t.groups[3][2] = "100%"; }, "Unsupported original caption format."},
        {[](CaptionTexts& t) { t.weapon_names[7] = std::string(33, 'w'); },
         "Actor status name exceeds its32-byte descriptor bound."},
        {[](CaptionTexts& t) { t.status[7] = std::string(129, 's'); },
         "Actor status text has no bounded NUL terminator."},
        {[](CaptionTexts& t) { t.status[8] = "a\x1f"; }, "Actor status text contains a nonliteral control byte."},
        {[](CaptionTexts& t) { t.status[0] = "%d"; },
         "Actor status format does not match its original argument contract."},
        {[](CaptionTexts& t) { t.status[3] = "%s%s%s"; },
         "Actor status format does not match its original argument contract."},
        {[](CaptionTexts& t) { t.status[2] = "%d"; }, "Actor status format omits an original argument."},
        {[](CaptionTexts& t) { t.status[1] = "%d%"; }, "Actor status format ends with percent."},
        {[](CaptionTexts& t) {
             // Each caption of 120 bytes passes its own bound; only the sum is too large.
             for (auto& group : t.groups)
                 for (auto& caption : group) caption = std::string(120, 'c');
         },
         "Original caption selection exceeds16KiB."},
    };
    for (const auto& c : cases) {
        CaptionTexts texts = testkit::sample_caption_texts();
        // Applied to a new copy of the samples, so the cases cannot influence one another.
        c.change(texts);
        EXPECT_EQ(error_of(read_texts(texts)), c.text);
    }
    // At their bounds: 128 bytes of caption, 32 of weapon name, high Windows-1252 bytes, "%%".
    CaptionTexts texts = testkit::sample_caption_texts();
    texts.groups[3][2] = std::string(128, 'a');
    texts.weapon_names[7] = std::string(32, 'w');
    texts.groups[4][0] = "Caf\xe9 100%% %s";
    // A literal percent sign after the argument is fine when doubled, while "%d%" above fails for
    // ending on a single one.
    texts.status[1] = "%d%%";
    const auto read = read_texts(texts);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Reading keeps the stored bytes as they are: 0xE9 is not converted and "%%" is not yet
    // reduced to one sign.
    EXPECT_EQ((*read)->groups[4][0], "Caf\xe9 100%% %s");
}

TEST(RootCaptions, GroupsVariantsAndNames) {
    const auto captions = *read_texts(testkit::sample_caption_texts());
    // The span only views the caller's characters. Temporary strings passed below live until the
    // end of the full expression, which includes the call to `text`, but a stored span would be
    // left dangling.
    const auto bytes = [](std::string_view s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    // Folds the three outcomes into one string: a caption, "(none)" where there is no caption, or
    // the error.
    const auto text = [&](std::uint8_t kind, std::uint8_t kills, std::uint8_t selector,
                          std::optional<std::span<const std::uint8_t>> name = std::nullopt) {
        const auto r = root_caption_text(captions, kind, kills, selector, name);
        return r ? r->value_or("(none)") : r.error();
    };
    EXPECT_EQ(text(2, 0, 3), "Group 2 caption 3");
    EXPECT_EQ(text(2, 0, 6 + 3), "Group 2 caption 3");  // the selector modulo six
    EXPECT_EQ(text(0, 0, 1), "100% sure");
    EXPECT_EQ(text(5, 1, 0, bytes("Boggy")), "Boggy is out of here!");
    // For kind 5 the kill count selects the group, 15 kills leading to group 19. That is why it
    // must be from 1 to 15, and the next two lines try the numbers just outside.
    EXPECT_EQ(text(5, 15, 4), "Group 19 caption 4");
    EXPECT_EQ(text(5, 0, 0), "Caption kill count must be in1..=15.");
    EXPECT_EQ(text(5, 16, 0), "Caption kill count must be in1..=15.");
    // The name ends at its first NUL, so "junk" is dropped. The length 11 is given explicitly
    // because a view made from the literal alone would stop at the NUL and leave nothing to test.
    EXPECT_EQ(text(6, 0, 2, bytes(std::string_view("Spadge\0junk", 11))), "Spadge begins turn 2");
    // Kind 200 leads to the same captions as kind 6.
    EXPECT_EQ(text(200, 0, 2, bytes("%s%d")), "%s%d begins turn 2");  // a name is data, never a format
    // Without a name the placeholder is filled with nothing, and the space after it remains.
    EXPECT_EQ(text(6, 0, 0), " begins turn 0");
    // A caption without a placeholder takes no notice of the name.
    EXPECT_EQ(text(1, 0, 0, bytes("ignored")), "Group 1 caption 0");
    // 128 bytes without a NUL are still a valid name, and one more is refused instead of being cut
    // short.
    EXPECT_EQ(text(6, 0, 0, bytes(std::string(128, 'n'))), std::string(128, 'n') + " begins turn 0");
    EXPECT_EQ(text(6, 0, 0, bytes(std::string(129, 'n'))), "Caption name exceeds its128-byte host bound.");
    // A NUL after the first 129 bytes does not end the name.
    EXPECT_EQ(text(6, 0, 0, bytes(std::string(140, 'n') + std::string(1, '\0'))),
              "Caption name exceeds its128-byte host bound.");

    const auto none = root_caption_text(std::nullopt, 3, 0, 0, std::nullopt);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    // The kill count is checked even when there are no captions, so a wrong count fails here where
    // the call above simply has nothing to show.
    EXPECT_EQ(root_caption_text(std::nullopt, 5, 0, 0, std::nullopt).error(), "Caption kill count must be in1..=15.");
}

TEST(ActorStatus, FormatsFillTheirArguments) {
    using Args = std::vector<StatusArgument>;
    // The arguments have to match the format in number, order and type. The string argument "%s%d"
    // is copied as it stands and not scanned again, and 4294967295 shows that numbers are unsigned
    // 32-bit. An empty format is refused even without arguments.
    const struct {
        std::string_view format;
        Args arguments;
        std::string_view result;
    } cases[] = {
        {"%d%s", {7u, std::string_view("x")}, "pre7x"},
        {"%s (%d)", {std::string_view("%s%d"), 4294967295u}, "pre%s%d (4294967295)"},
        {"100%%", {}, "pre100%"},
        {"%s", {7u}, "Actor status formatting argument differs from its contract."},
        {"%d", {std::string_view("7")}, "Actor status formatting argument differs from its contract."},
        {"%d%d", {7u}, "Actor status formatting argument differs from its contract."},
        {"%x", {7u}, "Actor status formatting argument differs from its contract."},
        {"%d", {7u, 8u}, "Actor status formatting did not consume its arguments."},
        {"", {}, "Actor status formatting did not consume its arguments."},
        {"5%", {}, "Actor status format ends with percent."},
    };
    for (const auto& c : cases) {
        // Text already in the output shows that a result is appended and does not replace it.
        std::string out = "pre";
        const auto r = format_actor_status(out, c.format, c.arguments);
        EXPECT_EQ(r ? out : r.error(), c.result) << c.format;
        // A failure must leave the output as it was. With "%d%d" and one argument the first number
        // could already have been written, so partial output must not be left behind.
        if (!r) {
            EXPECT_EQ(out, "pre");
        }
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources

namespace kx::client::hotseat_match::resources {
namespace {

// One file-backed section of `raw` at relative VA 0x1000.
struct OneSection {
    std::vector<std::uint8_t> raw;
    // Built anew on each call, because the section takes its size from `raw` at that moment. An
    // image made before a later `put` would still carry the old size.
    CaptionImage image() const { return {raw, {{0, static_cast<std::uint32_t>(raw.size()), 0x1000}}}; }
    static constexpr std::uint32_t va(std::uint32_t offset) { return kCaptionImageBase + 0x1000 + offset; }
    // Writes the text and its NUL at the offset. The buffer grows when needed and never shrinks,
    // so earlier texts stay unless they are overwritten.
    void put(std::uint32_t offset, std::string_view text) {
        if (raw.size() < offset + text.size() + 1) raw.resize(offset + text.size() + 1);
        std::copy(text.begin(), text.end(), raw.begin() + offset);
        raw[offset + text.size()] = 0;
    }
    // Stores the value low byte first, the order in which the caption readers take a pointer.
    void put_pointer(std::uint32_t offset, std::uint32_t value) {
        if (raw.size() < offset + 4) raw.resize(offset + 4);
        for (int k = 0; k < 4; ++k)
            raw[offset + static_cast<std::uint32_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
};

constexpr std::string_view kBudget = "Original caption selection exceeds16KiB.";

TEST(CaptionPrimitives, TheSelectionBudgetEndsAt16KiB) {
    // The step is 4, the size of one pointer: 16380 reaches 16384 and is allowed, while 16381
    // would give 16385. The largest 32-bit value must fail as well and not wrap around to 3.
    EXPECT_EQ(advance_caption_selection(16380), 16384u);
    EXPECT_EQ(advance_caption_selection(16381).error(), kBudget);
    EXPECT_EQ(advance_caption_selection(0xFFFF'FFFFu).error(), kBudget);

    OneSection s;
    s.put(0, "Zivirod");  // 8 bytes with its NUL
    // The eight bytes end exactly on the budget, which is still accepted. One byte later the same
    // name is refused.
    std::uint32_t cursor = 16384 - 8;
    EXPECT_EQ(read_status_name(s.image(), s.va(0), cursor), "Zivirod");
    EXPECT_EQ(cursor, 16384u);
    cursor = 16384 - 7;
    EXPECT_EQ(read_status_name(s.image(), s.va(0), cursor).error(), kBudget);
    EXPECT_EQ(cursor, 16384u - 7);  // a failed read leaves the cursor
}

TEST(CaptionPrimitives, NamesHoldAtMost32Bytes) {
    OneSection s;
    s.put(0, std::string(32, 'n'));
    // Placed at 40 to leave room for the 33 bytes that the first name takes with its NUL.
    s.put(40, std::string(33, 'n'));
    std::uint32_t cursor = 0;
    EXPECT_EQ(read_status_name(s.image(), s.va(0), cursor), std::string(32, 'n'));
    EXPECT_EQ(cursor, 33u);
    EXPECT_EQ(read_status_name(s.image(), s.va(40), cursor).error(),
              "Actor status name exceeds its32-byte descriptor bound.");
    EXPECT_EQ(cursor, 33u);
    // The image base itself is below the only section, which starts 0x1000 bytes further on.
    EXPECT_EQ(read_status_name(s.image(), kCaptionImageBase, cursor).error(),
              "Caption pointer has no file-backed section.");
}

TEST(CaptionPrimitives, TextsThroughPointersStayInTheirSection) {
    OneSection s;
    s.put(0, "Sudden death");
    s.put_pointer(16, s.va(0));
    s.raw.resize(20 + 2);  // a pointer cut by the section's end at 20
    std::uint32_t cursor = 10;
    EXPECT_EQ(read_status_text_at(s.image(), s.va(16), cursor), "Sudden death");
    // Both the pointer and the text count: 4 bytes and 13 for "Sudden death" with its NUL take the
    // cursor from 10 to 27.
    EXPECT_EQ(cursor, 10u + 4 + 13);
    // A pointer at 20 needs the bytes 20 to 23, but the section has only 22 bytes.
    EXPECT_EQ(read_status_text_at(s.image(), s.va(20), cursor).error(), "Caption range crosses a file-backed section.");
    // The pointer alone already exceeds the budget here, since 16381 + 4 is 16385.
    cursor = 16381;
    EXPECT_EQ(read_status_text_at(s.image(), s.va(16), cursor).error(), kBudget);
    // A pointer to a text past the budget leaves the cursor where it was.
    cursor = 16380 - 5;
    // Now the pointer fits, 16375 + 4 = 16379, but the 13 bytes of text would reach 16392. The
    // four bytes already counted must not remain in the cursor.
    EXPECT_EQ(read_status_text_at(s.image(), s.va(16), cursor).error(), kBudget);
    EXPECT_EQ(cursor, 16380u - 5);
    // The pointer itself can be read, and the failure comes from following it to an address in no
    // section.
    s.put_pointer(16, kCaptionImageBase + 0x9000);
    EXPECT_EQ(read_status_text_at(s.image(), s.va(16), cursor).error(), "Caption pointer has no file-backed section.");
}

TEST(CaptionPrimitives, AStatusFormatKeepsItsArgumentContract) {
    const struct {
        std::string_view format;
        std::string_view failure;  // empty: accepted
    } cases[] = {
        {"%d holds 100%% of %s", ""},
        {"%d alone", "Actor status format omits an original argument."},
        {"%s first", "Actor status format does not match its original argument contract."},
        {"%d %s %d", "Actor status format does not match its original argument contract."},
        {"%d %s 100%", "Actor status format ends with percent."},
    };
    for (const auto& c : cases) {
        OneSection s;
        s.put(0, c.format);
        std::uint32_t cursor = 0;
        // "ds" asks for a "%d" and then a "%s". Too few, too many or a different order are
        // refused, and "%%" does not count as an argument.
        const auto read = read_status_format(s.image(), s.va(0), cursor, "ds");
        if (c.failure.empty()) {
            EXPECT_EQ(read, std::string(c.format));
            // The cursor moves by the stored length with its NUL, so "%%" counts as two bytes.
            EXPECT_EQ(cursor, c.format.size() + 1);
        } else {
            EXPECT_EQ(read.error(), c.failure) << c.format;
            EXPECT_EQ(cursor, 0u);
        }
    }
}

TEST(CaptionPrimitives, ScalarsAndRangesEndAtTheData) {
    const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6};
    // The low byte comes first, and the last of the four bytes is the last one of the data, so
    // this is the highest offset that works.
    EXPECT_EQ(read_caption_dword(data, 2), 0x06050403u);
    EXPECT_EQ(read_caption_dword(data, 3).error(), "Original caption data is truncated.");
    // 0xFFFFFFFD plus four bytes does not fit in 32 bits. This has its own message, and must be
    // noticed before comparing with the size, as a wrapped sum of 1 would look valid.
    EXPECT_EQ(read_caption_dword(data, 0xFFFF'FFFDu).error(), "Original caption offset overflows.");
    EXPECT_EQ(read_caption_u16(data, 4), 0x0605u);
    EXPECT_EQ(read_caption_u16(data, 5).error(), "Original caption data is truncated.");
    EXPECT_EQ(read_caption_u16(data, 0xFFFF'FFFFu).error(), "Original caption offset overflows.");
    EXPECT_EQ(caption_range(data, 2, 4)->size(), 4u);
    // An empty range right at the end is allowed, though no byte exists there.
    EXPECT_EQ(caption_range(data, 6, 0)->size(), 0u);
    EXPECT_EQ(caption_range(data, 3, 4).error(), "Original caption data is truncated.");
    EXPECT_EQ(caption_range(data, 2, 0xFFFF'FFFFu).error(), "Original caption offset overflows.");
    EXPECT_EQ(caption_truncated_error(), "Original caption offset overflows.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
