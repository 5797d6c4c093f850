/*
 * Builds small DIR archives with the testkit writer, damages one aspect of them and checks the
 * exact error that parsing returns, along with its display text. The writer's layout records where
 * payloads, nodes and bucket heads landed, so a test can patch a single 32-bit field in place. A
 * test that changes the archive's size must also rewrite the length at offset 4, or LengthMismatch
 * would hide the error it is after. Offsets in index errors count from the start of the index,
 * where the marker takes 4 bytes, the bucket table 4096, and the first record sits at 4100.
 */
#include "kx/formats/archive.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/testkit/dir_archive.hpp"

namespace kx::formats {
namespace {

using testkit::DirMember;
using testkit::patch_u32;
using testkit::write_dir;
using testkit::write_dir_layout;
using Kind = ArchiveError::Kind;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A nested IMG-like payload whose own length field is `declared`.
std::vector<std::uint8_t> nested_img(std::uint32_t size, std::uint32_t declared) {
    std::vector<std::uint8_t> p = {'I', 'M', 'G', 0x1A};
    base::put_u32le(p, declared);
    // The size includes the 8 bytes of signature and length, so it must be at least 8 or this
    // would cut them off. nested_img(12, 12) gets 4 filler bytes.
    p.resize(size, 0x55);
    return p;
}

// Two distinct three-letter names in the same bucket.
std::pair<std::string, std::string> colliding_names() {
    // One slot per bucket holds the last name that hashed there; the first name to meet a filled
    // slot completes the pair. The 17576 candidates far outnumber the 1024 heads of a 4096-byte
    // table, so a collision has to occur.
    std::vector<std::string> seen(kArchiveBuckets);
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c) {
                std::string n{a, b, c};
                auto& slot = seen[archive_name_hash(n)];
                if (!slot.empty()) return {slot, n};
                slot = n;
            }
    // Empty names signal that no pair was found; NodeErrors asserts on that before using them.
    return {};
}

// Expects the parse to fail and hands back its error. If it succeeds, the test is marked failed
// and a default error is returned, because calling error() on a result that holds a value is
// undefined.
ArchiveError parse_error(const std::vector<std::uint8_t>& bytes) {
    auto dir = Directory::parse(bytes);
    EXPECT_FALSE(dir.has_value());
    return dir ? ArchiveError{} : dir.error();
}

// Upper and lower case must hash alike. The testkit's own hash is held to the same number as the
// library's, since a disagreement would put written members in buckets where lookup does not
// search. Other tests rely on 683 as the bucket of "abc".
TEST(ArchiveHash, PublishedExamples) {
    EXPECT_EQ(archive_name_hash("abc"), 683u);
    EXPECT_EQ(archive_name_hash("ABC"), 683u);
    EXPECT_EQ(archive_name_hash("gradient.img"), 664u);
    EXPECT_EQ(archive_name_hash("data\\img\\masks.img"), 997u);
    EXPECT_EQ(testkit::dir_name_hash("data\\img\\masks.img"), 997u);
}

TEST(Archive, ParsesMembersAndLooksUpByName) {
    const std::vector<DirMember> members = {
        {"data\\img\\masks.img", nested_img(12, 12)},
        {"gradient.img", bytes_of("plain bytes")},
        {"a", {}},
        {"b", {}},  // two empty members share an offset without overlapping
    };
    // The second argument asks for 5 bytes that belong to no member; they come back below as
    // unexplained_bytes.
    auto layout = write_dir_layout(members, 5);
    auto dir = Directory::parse(layout.bytes);
    ASSERT_TRUE(dir) << to_string(dir.error());
    ASSERT_EQ(dir->entries().size(), 4u);
    // Entries come out sorted by name, not in the order written. Bucket order is ruled out too:
    // gradient.img is in 664 and masks.img in 997, yet masks.img comes first.
    EXPECT_EQ(dir->entries()[0].name, "a");
    EXPECT_EQ(dir->entries()[2].name, "data\\img\\masks.img");
    EXPECT_EQ(dir->unexplained_bytes(), 5u);
    EXPECT_EQ(dir->index_marker(), 10u);
    EXPECT_EQ(dir->index_offset(), layout.index_offset);
    EXPECT_EQ(dir->index().size(), layout.bytes.size() - layout.index_offset);

    // Lookup ignores case, although the stored name is lower case.
    auto masks = dir->get("DATA\\IMG\\Masks.IMG");
    ASSERT_TRUE(masks);
    EXPECT_EQ(masks->kind, FileKind::Image);
    EXPECT_EQ(masks->nested_length, 12u);
    EXPECT_EQ(masks->bucket, 997u);
    // The layout's arrays follow the order of the member list, so masks.img is number 0 here while
    // it is entry 2 in the directory.
    EXPECT_EQ(masks->payload_offset, layout.payload_offsets[0]);
    EXPECT_EQ(masks->node_offset, layout.node_offsets[0]);
    // Comparing addresses shows that the payload is a view into the archive bytes, which therefore
    // have to outlive the directory.
    EXPECT_EQ(masks->payload.data(), layout.bytes.data() + layout.payload_offsets[0]);
    // 12 + 18 + 1 = 31 bytes, one padding byte to 32.
    EXPECT_EQ(masks->padding.size(), 1u);

    auto gradient = dir->get("gradient.img");
    ASSERT_TRUE(gradient);
    // A payload without a known signature is still a valid member; it just has no nested length.
    EXPECT_EQ(gradient->kind, FileKind::Unknown);
    EXPECT_FALSE(gradient->nested_length);
    EXPECT_EQ(std::string(gradient->payload.begin(), gradient->payload.end()), "plain bytes");

    EXPECT_FALSE(dir->get("missing.img"));
    EXPECT_FALSE(dir->get("data/img/masks.img"));  // separators are part of the name
    // The argument is matched literally, not as a pattern.
    EXPECT_FALSE(dir->get("gradient.img*"));
    EXPECT_FALSE(dir->get(""));
}

TEST(Archive, EmptyIndexAndTouchingPayloads) {
    auto empty = write_dir_layout({}, 7);
    auto dir = Directory::parse(empty.bytes);
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->entries().empty());
    // With no records, the index is just the marker and the bucket table.
    EXPECT_EQ(dir->index().size(), kArchiveNodesStart);
    EXPECT_EQ(dir->unexplained_bytes(), 7u);

    const std::vector<DirMember> touching = {{"x", bytes_of("1234")}, {"y", bytes_of("5678")}};
    // The archive is a temporary that ends with this statement, so only the count is read
    // afterwards, not the payload views. x ends exactly where y begins, which counts neither as
    // overlap nor as a gap.
    auto both = Directory::parse(write_dir(touching));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->unexplained_bytes(), 0u);
}

TEST(Archive, HeaderErrors) {
    const auto valid = write_dir(std::vector<DirMember>{{"abc", bytes_of("xyz")}});
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(valid.begin(), valid.begin() + n); };

    // The three numbers are offset, bytes requested and bytes remaining. The cut at 10 already
    // contains a length that disagrees with the size, yet it reports a short read: all three
    // header words are read before the length is compared.
    EXPECT_EQ(parse_error(cut(3)), ArchiveError::short_read({0, 4, 3}));
    EXPECT_EQ(parse_error(cut(6)), ArchiveError::short_read({4, 4, 2}));
    EXPECT_EQ(parse_error(cut(10)), ArchiveError::short_read({8, 4, 2}));

    auto bad_sig = valid;
    bad_sig[3] = 0x1B;
    EXPECT_EQ(parse_error(bad_sig), ArchiveError::of(Kind::WrongSignature));
    EXPECT_EQ(to_string(ArchiveError::of(Kind::WrongSignature)), "invalid or unsupported DIR archive: WrongSignature");

    auto short_len = valid;
    patch_u32(short_len, 4, static_cast<std::uint32_t>(valid.size() - 1));
    EXPECT_EQ(parse_error(short_len), ArchiveError::length_mismatch(valid.size() - 1, valid.size()));
    EXPECT_EQ(to_string(parse_error(short_len)),
              fmt::format("invalid or unsupported DIR archive: LengthMismatch {{ declared: {}, actual: {} }}",
                          valid.size() - 1, valid.size()));

    // 11 would place the index inside the 12-byte header, and size + 1 beyond the end of the file.
    for (std::uint32_t offset : {11u, static_cast<std::uint32_t>(valid.size() + 1)}) {
        auto bad = valid;
        patch_u32(bad, 8, offset);
        EXPECT_EQ(parse_error(bad), ArchiveError::of(Kind::InvalidIndexOffset, offset));
    }

    // A 12-byte archive: the marker read at the start of an empty index.
    std::vector<std::uint8_t> twelve = {'D', 'I', 'R', 0x1A, 12, 0, 0, 0, 12, 0, 0, 0};
    // Index offset 12 equals the file size and passes the offset check. The marker read then fails
    // at offset 0, not 12, because the index is read with its own offsets.
    const auto e = parse_error(twelve);
    EXPECT_EQ(e, ArchiveError::short_read({0, 4, 0}));
    EXPECT_EQ(to_string(e),
              "invalid or unsupported DIR archive: Truncated(Truncated { offset: 0, requested: 4, remaining: 0 })");

    auto layout = write_dir_layout(std::vector<DirMember>{{"abc", bytes_of("xyz")}});
    auto marker = layout.bytes;
    patch_u32(marker, layout.index_offset, 11);
    EXPECT_EQ(parse_error(marker), ArchiveError::of(Kind::UnsupportedIndexMarker, 11));
    EXPECT_EQ(to_string(parse_error(marker)), "invalid or unsupported DIR archive: UnsupportedIndexMarker(11)");

    // Bucket table cut short.
    auto short_table = cut(layout.index_offset + 100);
    // The shortened size is declared so that parsing gets past the length check. Of the 100 index
    // bytes left, the marker uses 4, leaving 96 of the 4096 needed.
    patch_u32(short_table, 4, static_cast<std::uint32_t>(short_table.size()));
    EXPECT_EQ(parse_error(short_table), ArchiveError::short_read({4, 4096, 96}));
}

TEST(Archive, SizeLimits) {
    std::vector<std::uint8_t> huge(kArchiveMaxBytes + 1, 0);
    // The buffer is all zeros, so this result also shows that the size limit is applied before the
    // signature is looked at.
    EXPECT_EQ(parse_error(huge), ArchiveError::limit_exceeded("archive bytes"));
    EXPECT_EQ(to_string(ArchiveError::limit_exceeded("archive bytes")),
              "invalid or unsupported DIR archive: LimitExceeded(\"archive bytes\")");

    // An index one word past its bound; checked before the marker is read.
    std::vector<std::uint8_t> big_index = {'D', 'I', 'R', 0x1A, 0, 0, 0, 0, 12, 0, 0, 0};
    big_index.resize(12 + kArchiveMaxIndexBytes + 4, 0);
    patch_u32(big_index, 4, static_cast<std::uint32_t>(big_index.size()));
    EXPECT_EQ(parse_error(big_index), ArchiveError::limit_exceeded("index bytes"));
    // At exactly the limit the size is accepted, and parsing goes on to reject the zero marker.
    big_index.resize(12 + kArchiveMaxIndexBytes);
    patch_u32(big_index, 4, static_cast<std::uint32_t>(big_index.size()));
    EXPECT_EQ(parse_error(big_index), ArchiveError::of(Kind::UnsupportedIndexMarker, 0));

    // One 16-byte record allows one entry; a second head pointing into that
    // record is refused by the entry count before its fields are read.
    auto layout = write_dir_layout(std::vector<DirMember>{{"abc", bytes_of("xyz")}});
    // The record is 12 bytes of fields plus "abc" and its terminator, 16 in all.
    ASSERT_EQ(layout.bytes.size() - layout.index_offset, kArchiveNodesStart + 16);
    // 4104 is aligned and within the index, so it passes as a node offset. Bucket 1000 is walked
    // after 683, by which time the real record has used up the single allowed entry.
    patch_u32(layout.bytes, layout.bucket_head(1000), 4104);
    EXPECT_EQ(parse_error(layout.bytes), ArchiveError::limit_exceeded("entry count"));
}

TEST(Archive, NodeErrors) {
    auto layout = write_dir_layout(std::vector<DirMember>{{"abc", bytes_of("xyz")}});
    const std::size_t index_len = layout.bytes.size() - layout.index_offset;
    // 4096 is still in the bucket table, 4102 is not a multiple of four, and index_len is the
    // first offset past the end.
    for (std::uint32_t node : {4096u, 4102u, static_cast<std::uint32_t>(index_len)}) {
        auto bad = layout.bytes;
        patch_u32(bad, layout.bucket_head(683), node);
        EXPECT_EQ(parse_error(bad), ArchiveError::of(Kind::InvalidNodeOffset, node)) << node;
    }

    auto loop = layout.bytes;
    // Field 0 of a record links to the next one in its bucket; here the record links to itself.
    patch_u32(loop, layout.node_field(0, 0), 4100);
    EXPECT_EQ(parse_error(loop), ArchiveError::of(Kind::RepeatedNode, 4100));

    auto [first, second] = colliding_names();
    ASSERT_FALSE(first.empty());
    auto pair = write_dir_layout(std::vector<DirMember>{{first, {}}, {second, {}}});
    ASSERT_EQ(pair.buckets[0], pair.buckets[1]);
    // Closes a longer loop: member 0 leads to member 1, which now leads back. Parsing must detect
    // the revisit, not just a record that names itself.
    patch_u32(pair.bytes, pair.node_field(1, 0), pair.node_offsets[0]);
    EXPECT_EQ(parse_error(pair.bytes), ArchiveError::of(Kind::RepeatedNode, pair.node_offsets[0]));

    auto moved = layout.bytes;
    // The record moves from bucket 683 to 3 while its name still hashes to 683.
    patch_u32(moved, layout.bucket_head(683), 0);
    patch_u32(moved, layout.bucket_head(3), 4100);
    EXPECT_EQ(parse_error(moved), ArchiveError::wrong_bucket(4100, 3));
    EXPECT_EQ(to_string(ArchiveError::wrong_bucket(4100, 3)),
              "invalid or unsupported DIR archive: WrongBucket { node: 4100, bucket: 3 }");

    // A head on the last word of the index: the next field reads, the payload
    // offset does not (offsets relative to the node).
    auto tail = layout.bytes;
    // The offset is 4112, aligned and in bounds. A bucket below 683 is needed so that this head is
    // walked first; one above it would hit the entry limit, as bucket 1000 does in SizeLimits.
    patch_u32(tail, layout.bucket_head(1), static_cast<std::uint32_t>(index_len - 4));
    EXPECT_EQ(parse_error(tail), ArchiveError::short_read({4, 4, 0}));
}

TEST(Archive, InvalidNames) {
    // These cover upper case, empty parts around either separator, the parts "." and "..", the
    // characters * : ?, control and non-ASCII bytes, and lengths of 0 and 256.
    const std::vector<std::string> names = {
        "Abc",
        "a//b",
        "/a",
        "a/",
        "a\\\\b",
        "\\a",
        "./a",
        "a/..",
        ".",
        "..",
        "a*b",
        "a:b",
        "a?b",
        "a\x7f",
        "a\x1f",
        "caf\xc3\xa9",
        std::string(256, 'a'),
        "",
    };
    for (const std::string& name : names) {
        auto layout = write_dir_layout(std::vector<DirMember>{{name, {}}});
        EXPECT_EQ(parse_error(layout.bytes), ArchiveError::of(Kind::InvalidName, 4100)) << name;
    }
    // 255 is the longest name accepted.
    EXPECT_TRUE(Directory::parse(write_dir(std::vector<DirMember>{{std::string(255, 'a'), {}}})));
    // Three dots are an ordinary name; the rule refuses only parts that are exactly one or two
    // dots.
    EXPECT_TRUE(Directory::parse(write_dir(std::vector<DirMember>{{"...", {}}})));
    EXPECT_TRUE(Directory::parse(write_dir(std::vector<DirMember>{{"layer\\layer.spr", {}}})));

    // A name running to the very end of the index with no terminator.
    auto layout = write_dir_layout(std::vector<DirMember>{{"abcd", {}}});  // 12 + 5 + 3 padding
    auto& b = layout.bytes;
    // The name starts at byte 12 of the record, so byte 16 is the terminator after "abcd".
    // Overwriting it and the padding leaves no zero byte before the index ends.
    for (std::size_t i = layout.node_field(0, 16); i < b.size(); ++i) b[i] = 'x';
    EXPECT_EQ(parse_error(b), ArchiveError::of(Kind::InvalidName, 4100));
}

TEST(Archive, PayloadErrors) {
    const std::vector<DirMember> members = {{"one", bytes_of("11111111")}, {"two", bytes_of("22222222")}};
    auto layout = write_dir_layout(members);

    auto low = layout.bytes;
    // 11 is one byte inside the header, below the first offset a payload may have.
    patch_u32(low, layout.node_field(0, 4), 11);
    EXPECT_EQ(parse_error(low), ArchiveError::invalid_payload_range(11, 8));
    auto past = layout.bytes;
    // One byte more than its 8 makes the last payload run into the index.
    patch_u32(past, layout.node_field(1, 8), 9);
    EXPECT_EQ(parse_error(past), ArchiveError::invalid_payload_range(layout.payload_offsets[1], 9));
    auto wrap = layout.bytes;
    // Added in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and look like a small, valid end. The
    // range must be refused all the same.
    patch_u32(wrap, layout.node_field(1, 4), 0xFFFFFFF0u);
    patch_u32(wrap, layout.node_field(1, 8), 0x20);
    EXPECT_EQ(parse_error(wrap), ArchiveError::invalid_payload_range(0xFFFFFFF0u, 0x20));
    EXPECT_EQ(to_string(ArchiveError::invalid_payload_range(11, 8)),
              "invalid or unsupported DIR archive: InvalidPayloadRange { offset: 11, length: 8 }");

    auto overlap = layout.bytes;
    // The second payload now starts on the last byte of the first; the error names the offset of
    // the later one.
    patch_u32(overlap, layout.node_field(1, 4), layout.payload_offsets[1] - 1);
    EXPECT_EQ(parse_error(overlap), ArchiveError::of(Kind::PayloadOverlap, layout.payload_offsets[1] - 1));

    auto nested = write_dir_layout(std::vector<DirMember>{{"masks.img", nested_img(16, 15)}});
    // The offset reported is the payload's position in the archive, followed by the declared and
    // the actual length.
    EXPECT_EQ(parse_error(nested.bytes), ArchiveError::nested_length_mismatch(nested.payload_offsets[0], 15, 16));
    EXPECT_EQ(to_string(ArchiveError::nested_length_mismatch(12, 15, 16)),
              "invalid or unsupported DIR archive: NestedLengthMismatch { offset: 12, declared: 15, actual: 16 }");
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the \x1a escape.
    auto tiny = write_dir_layout(std::vector<DirMember>{{"masks.img", bytes_of("IMG\x1a"
                                                                               "ab")}});
    // Here offsets count from the byte after the signature, where 2 bytes remain of the 4 the
    // length needs.
    EXPECT_EQ(parse_error(tiny.bytes), ArchiveError::short_read({0, 4, 2}));
    // Every signed kind carries a nested length; a nested archive is checked too.
    for (std::string_view sig : {"DIR\x1a", "SPR\x1a", "LND\x1a"}) {
        std::vector<std::uint8_t> p = bytes_of(sig);
        // The length counts the whole payload, signature and itself included, hence 8. The DIR
        // case has no room for an index offset and still passes, so a nested archive has its
        // length checked but is not parsed as a directory.
        base::put_u32le(p, 8);
        auto ok = Directory::parse(write_dir(std::vector<DirMember>{{"n", p}}));
        ASSERT_TRUE(ok) << sig;
        EXPECT_EQ(ok->entries()[0].nested_length, 8u);
    }
}

TEST(Archive, IndexTilingErrors) {
    auto layout = write_dir_layout(std::vector<DirMember>{{"abc", bytes_of("xyz")}});

    auto odd = layout.bytes;
    // Two extra bytes make the index length 4118, no longer a multiple of four; that length is the
    // number in the error.
    odd.push_back(0);
    odd.push_back(0);
    patch_u32(odd, 4, static_cast<std::uint32_t>(odd.size()));
    const std::size_t odd_len = odd.size() - layout.index_offset;
    EXPECT_EQ(parse_error(odd), ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, odd_len));

    auto spare = layout.bytes;
    // The only record ends at 4116, so the added word belongs to nothing. The error gives the
    // first offset not covered.
    base::put_u32le(spare, 0);
    patch_u32(spare, 4, static_cast<std::uint32_t>(spare.size()));
    EXPECT_EQ(parse_error(spare), ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, 4116));
    EXPECT_EQ(to_string(ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, 4116)),
              "invalid or unsupported DIR archive: IndexOverlapOrUnexplainedBytes(4116)");

    // An unused word before the first record.
    auto gap = layout.bytes;
    gap.insert(gap.begin() + static_cast<std::ptrdiff_t>(layout.index_offset + kArchiveNodesStart), 4, 0);
    patch_u32(gap, 4, static_cast<std::uint32_t>(gap.size()));
    // The inserted word pushes the record from 4100 to 4104, so its bucket head must follow. The
    // record is the only one, so no other link needs changing.
    patch_u32(gap, layout.bucket_head(683), 4104);
    EXPECT_EQ(parse_error(gap), ArchiveError::of(Kind::IndexOverlapOrUnexplainedBytes, 4104));

    // Equal names share a bucket but sit in separate records, so each record is valid alone and
    // only the comparison of names can refuse them.
    auto dup = write_dir(std::vector<DirMember>{{"abc", {}}, {"abc", {}}});
    EXPECT_EQ(parse_error(dup), ArchiveError::of(Kind::DuplicateName));
    EXPECT_EQ(to_string(ArchiveError::of(Kind::DuplicateName)), "invalid or unsupported DIR archive: DuplicateName");
}

// The errors are built by hand, so only their texts are tested. Kinds without a number print the
// bare name, while InvalidName adds its node offset.
TEST(Archive, UnreachableVariantsHaveTheirTexts) {
    EXPECT_EQ(to_string(ArchiveError::of(Kind::ArithmeticOverflow)),
              "invalid or unsupported DIR archive: ArithmeticOverflow");
    EXPECT_EQ(to_string(ArchiveError::of(Kind::AllocationFailed)),
              "invalid or unsupported DIR archive: AllocationFailed");
    EXPECT_EQ(to_string(ArchiveError::of(Kind::InvalidName, 4100)),
              "invalid or unsupported DIR archive: InvalidName(4100)");
}

TEST(Archive, CheckReportsDisplayText) {
    EXPECT_EQ(check_archive(write_dir(std::vector<DirMember>{{"a", {}}})), std::nullopt);
    // Four bytes are enough for this error: the signature is judged before the length is read,
    // otherwise it would be a short read.
    EXPECT_EQ(check_archive(bytes_of("NOPE")), "invalid or unsupported DIR archive: WrongSignature");
}

TEST(OwnedArchive, KeepsSharedBytesAndRebuildsView) {
    const std::vector<DirMember> members = {{"gradient.img", nested_img(10, 10)}, {"debris.spr", bytes_of("d")}};
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(write_dir(members));
    auto owned = OwnedDirectory::parse(shared);
    ASSERT_TRUE(owned);
    // The count of 2 shows that the owned directory shares the buffer instead of copying it.
    EXPECT_EQ(shared.use_count(), 2);
    ASSERT_EQ(owned->entries().size(), 2u);
    // Name order again: debris.spr is written second but comes first.
    EXPECT_EQ(owned->entries()[0].name_length, std::string_view("debris.spr").size());

    const auto borrowed = Directory::parse(*shared).value();
    const Directory view = owned->view();
    ASSERT_EQ(view.entries().size(), borrowed.entries().size());
    for (std::size_t i = 0; i < view.entries().size(); ++i) {
        const auto& a = view.entries()[i];
        const auto& b = borrowed.entries()[i];
        EXPECT_EQ(a.name, b.name);
        // Equal addresses, not just equal contents, show that both directories look into the same
        // shared buffer.
        EXPECT_EQ(a.payload.data(), b.payload.data());
        EXPECT_EQ(a.payload.size(), b.payload.size());
        EXPECT_EQ(a.padding.data(), b.padding.data());
        EXPECT_EQ(a.padding.size(), b.padding.size());
        EXPECT_EQ(a.nested_length, b.nested_length);
        EXPECT_EQ(a.bucket, b.bucket);
        EXPECT_EQ(a.node_offset, b.node_offset);
        EXPECT_EQ(a.kind, b.kind);
    }
    EXPECT_EQ(view.index().data(), borrowed.index().data());
    EXPECT_EQ(view.unexplained_bytes(), borrowed.unexplained_bytes());

    auto g = owned->get("Gradient.IMG");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nested_length, 10u);
    EXPECT_FALSE(owned->get("gradient.im"));

    auto bad = std::make_shared<const std::vector<std::uint8_t>>(bytes_of("DIR"));
    // The weak pointer observes the buffer without keeping it alive. The test's own reference is
    // moved into parse, so the buffer can only expire if the failed parse lets go of it.
    std::weak_ptr<const std::vector<std::uint8_t>> watch = bad;
    auto failed = OwnedDirectory::parse(std::move(bad));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ArchiveError::short_read({0, 4, 3}));
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace kx::formats
