// The kept family's restore job: the chooser pictures' bounds, their colours
// row by row, cancellation before the slot is filled, and a poisoned slot.
#include "kx/client/terrain_work/family/family_restore.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "kx/client/preferences/content_store.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_work/terrain_storage.hpp"

namespace kx::client::desktop {
namespace {

using terrain_editor::FamilyImage;
using terrain_editor::TerrainFamily;

// Feeds small one-bit pictures and encoded family files to the chooser picture builder and to the
// restore job, and checks what comes back. The picture tests call the builder directly with exact
// sizes and bits. The job tests encode a family, run prepare_terrain_family on its bytes and then
// take the slot's value to see whether it was filled or left alone.
FamilyImage mono(std::uint16_t w, std::uint16_t h, std::size_t bytes, std::uint8_t fill = 0) {
    return {w, h, std::vector<std::uint8_t>(bytes, fill)};
}

// Encodes five cards with the same theme and water. Pictures go only to cards 1 and 3, so a test
// can tell a missing picture from a misplaced one.
std::vector<std::uint8_t> family_file(bool with_pictures) {
    TerrainFamily family;
    for (auto& card : family.cards) {
        card.settings.theme = "Data/LEVEL/CHEESE";
        card.settings.water = "Data/Water/Purple";
    }
    if (with_pictures) {
        // At one bit a pixel, 160 pixels take 20 bytes a row, over 58 rows.
        family.pictures[1] = mono(160, 58, 20 * 58, 0x0f);
        family.pictures[3] = mono(160, 58, 20 * 58, 0xf0);
    }
    // An encoding failure is reported here and yields an empty vector, so the calling test carries
    // on with no bytes.
    auto bytes = terrain_editor::terrain_family_encode(family);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

TEST(FamilyRestore, ChooserPicturesAreBoundedBeforeAnyWork) {
    struct Case {
        const char* name;
        FamilyImage picture;
        std::string_view error;  // empty: accepted
    };
    // Rows fill whole bytes, so 9 pixels need two. The oversized cases have the right byte count
    // unless named short: 4097 pixels take 513 bytes, and 4096 x 513 keeps both sides within 4096
    // while reaching 2,101,248 pixels, so only the size can be the reason.
    const std::vector<Case> cases{
        {"1 x 1 in one byte", mono(1, 1, 1), ""},
        {"9 x 1 in two bytes", mono(9, 1, 2), ""},
        {"9 x 1 in one byte", mono(9, 1, 1), kChooserInvalidRowsText},
        {"zero width", mono(0, 4, 0), kChooserInvalidRowsText},
        {"zero height", mono(8, 0, 0), kChooserInvalidRowsText},
        {"a side over 4096", mono(4097, 1, 513), kChooserTooLargeText},
        {"4096 x 513 pixels", mono(4096, 513, 512 * 513), kChooserTooLargeText},
        {"oversized and short", mono(4097, 1, 0), kChooserTooLargeText},  // the bound comes first
    };
    for (const Case& c : cases) {
        auto picture = family_chooser_picture(c.picture, nullptr);
        if (c.error.empty()) {
            EXPECT_TRUE(picture) << c.name << ": " << picture.error();
        } else {
            // Stops the test here, since reading the error of an accepted picture would be
            // invalid.
            ASSERT_FALSE(picture) << c.name;
            EXPECT_EQ(picture.error(), c.error) << c.name;
        }
    }
}

// Ten pixels take two bytes a row, so pixel 9 is bit 1 of the second byte, 0x02, and row 1 starts
// at the third byte. Reading the highest bit first would put the soil at other pixels.
TEST(FamilyRestore, EveryRowIsSoilWhereItsBitIsSetLeastSignificantFirst) {
    // Row 0: bits 0 and 9 set; row 1: bit 7 set.
    const FamilyImage picture{10, 2, {0x01, 0x02, 0x80, 0x00}};
    auto chooser = family_chooser_picture(picture, nullptr);
    ASSERT_TRUE(chooser) << chooser.error();
    ASSERT_TRUE(chooser->picture);
    const auto& p = *chooser->picture;
    ASSERT_EQ(p.width, 10);
    ASSERT_EQ(p.height, 2);
    ASSERT_EQ(p.pixels.size(), 10u * 2 * 4);
    const std::array<std::uint8_t, 4> soil{0x66, 0x3c, 0x00, 0xff}, sky{0x00, 0xa0, 0xff, 0xff};
    for (std::size_t y = 0; y < 2; ++y) {
        for (std::size_t x = 0; x < 10; ++x) {
            const bool set = (y == 0 && (x == 0 || x == 9)) || (y == 1 && x == 7);
            // Output pixels are four bytes each with no row padding: pixel 7 of row 1 starts at
            // (10 + 7) * 4 = 68.
            const std::array<std::uint8_t, 4> got{p.pixels[(y * 10 + x) * 4], p.pixels[(y * 10 + x) * 4 + 1],
                                                  p.pixels[(y * 10 + x) * 4 + 2], p.pixels[(y * 10 + x) * 4 + 3]};
            EXPECT_EQ(got, set ? soil : sky) << x << "," << y;
        }
    }
    EXPECT_EQ(p.caption, "Terrain chooser: 10 × 2; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.");
}

TEST(FamilyRestore, TheSlotTakesTheFamilyItsPicturesAndTheFileDigest) {
    // Both kinds of file are run, so a family without pictures must restore as well.
    for (const bool with_pictures : {true, false}) {
        const std::vector<std::uint8_t> bytes = family_file(with_pictures);
        TerrainPreparation slot;
        std::atomic<bool> cancelled{false};
        auto done = prepare_terrain_family(bytes, cancelled, slot);
        ASSERT_TRUE(done) << done.error();
        auto value = slot.take();
        ASSERT_TRUE(value);
        auto* prepared = std::get_if<PreparedFamily>(&*value);
        ASSERT_NE(prepared, nullptr);
        // The digest covers the whole encoded file, not just the decoded family.
        EXPECT_EQ(prepared->digest, base::Sha256::digest(bytes));
        EXPECT_EQ(prepared->family.cards[0].settings.theme, "Data/LEVEL/CHEESE");
        for (std::size_t i = 0; i < 5; ++i) {
            const bool pictured = with_pictures && (i == 1 || i == 3);
            // Cards the file gave no picture must hold null, not an empty picture.
            ASSERT_EQ(prepared->chooser[i] != nullptr, pictured) << i;
            if (pictured) {
                EXPECT_EQ(prepared->chooser[i]->picture->width, 160);
            }
        }
    }
}

// Each case puts a value in the slot first and then looks for that same value after the refusal.
TEST(FamilyRestore, RefusalsLeaveTheSlotAsItWas) {
    const std::vector<std::uint8_t> good = family_file(true);
    std::vector<std::uint8_t> truncated = good;
    // Too short to decode, which gives the two bad-file cases.
    truncated.resize(20);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool cancelled;
        bool poison;
        std::string_view error;  // empty: the decoder's own text
    };
    // The cancelled bad file expects the cancellation text, which shows that the flag is tested
    // before the bytes are decoded.
    const std::vector<Case> cases{
        {"cancelled before the decode", good, true, false, kJobCancelledText},
        {"cancelled with a bad file", truncated, true, false, kJobCancelledText},
        {"undecodable file", truncated, false, false, ""},
        {"poisoned slot", good, false, true, kFamilyPreparationUnavailableText},
    };
    for (const Case& c : cases) {
        TerrainPreparation slot;
        slot.put(TerrainRestore{});  // an earlier value stays in place
        if (c.poison) {
            try {
                // An exception thrown while the slot's value is being worked on poisons the slot;
                // it is caught here so that the job meets the poisoned slot.
                slot.with_value([](TerrainPreparation::Value&) { throw std::runtime_error("half-written"); });
            } catch (const std::runtime_error&) {}
        }
        std::atomic<bool> cancelled{c.cancelled};
        auto done = prepare_terrain_family(c.bytes, cancelled, slot);
        ASSERT_FALSE(done) << c.name;
        // The job must pass the decoder's reason on unchanged, so the expected text is fetched
        // from the decoder itself.
        if (c.error.empty())
            EXPECT_EQ(done.error(), terrain_editor::decode_terrain_family(c.bytes).error()) << c.name;
        else
            EXPECT_EQ(done.error(), c.error) << c.name;
        auto value = slot.take();
        // A poisoned slot gives nothing back, not even the earlier value; the others still hold
        // the TerrainRestore put in above.
        if (c.poison) {
            EXPECT_FALSE(value) << c.name;
        } else {
            ASSERT_TRUE(value) << c.name;
            EXPECT_TRUE(std::holds_alternative<TerrainRestore>(*value)) << c.name;
        }
    }
}

}  // namespace
}  // namespace kx::client::desktop
