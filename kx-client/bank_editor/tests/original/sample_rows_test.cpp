// The samples page's rows and rules: byte-wise stable order by name (prefix,
// case, equal names, short and long lists), sizes of user and indexed
// original sounds with the half-KiB rounding, descriptions, Restore, the
// double click and a third click, accelerator marks and the resource word.
#include "kx/client/bank_editor/original/sample_rows.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "bank_fixtures.hpp"

namespace kx::client::bank_editor {
namespace {

using namespace bank_library::testing_banks;

std::vector<std::string> names_of(const std::vector<SampleRow>& rows) {
    std::vector<std::string> out;
    for (const SampleRow& r : rows) out.push_back(r.name + "#" + std::to_string(r.index));
    return out;
}

TEST(SampleRows, SortByteWiseStablyInShortAndLongLists) {
    std::vector<SampleRow> rows;
    for (const char* n : {"b", "ab", "a", "B", "a", "Zulu"}) rows.push_back({std::nullopt, n, rows.size(), false});
    sort_rows(rows);
    EXPECT_EQ(names_of(rows), (std::vector<std::string>{"B#3", "Zulu#5", "a#2", "a#4", "ab#1", "b#0"}));

    // Past 20 rows the merge sort gives the insertion sort's order.
    std::vector<SampleRow> many;
    for (std::size_t i = 0; i < 45; ++i) many.push_back({std::nullopt, std::string(1, char('a' + i % 3)), i, false});
    std::vector<SampleRow> expected = many;
    std::ranges::stable_sort(expected, {}, &SampleRow::name);
    sort_rows(many);
    EXPECT_EQ(names_of(many), names_of(expected));
}

TEST(SampleRows, SizesComeFromUserBytesOrTheIndexAndRoundAtHalfAKib) {
    testkit::TempDir dir;
    dir.write("game/Data/Wav/Speech/English/A.wav", std::string(2'000, 'x'));
    auto data = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits);
    ASSERT_TRUE(data);
    bank_library::UserBank bank = bank_of(1, "Mine", {"A.wav", "B.wav", "C.wav"});
    bank.sounds[bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, "C.wav")] =
        bank_library::UserSound{user_wav(1'536)};
    const std::vector<SampleRow> rows = sample_rows(bank, data->get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size, 2'000u);
    EXPECT_FALSE(rows[0].user);
    EXPECT_EQ(rows[1].size, std::nullopt);  // B.wav is not in the index
    EXPECT_EQ(sample_description(rows[1]), "Default sound, file unavailable");
    EXPECT_TRUE(rows[2].user);
    EXPECT_EQ(sample_description(rows[2]), "User sound, 1k");
    EXPECT_EQ(sample_rows(bank, nullptr)[0].size, std::nullopt);

    for (const auto& [bytes, text] : {std::pair<std::uint64_t, std::string_view>{1'536, "1k"},
                                      {1'537, "2k"},
                                      {0, "0k"},
                                      {512, "0k"},
                                      {513, "1k"},
                                      {1'024, "1k"}})
        EXPECT_EQ(sample_size_text(bytes), text) << bytes;
}

TEST(SampleRows, RestoreIsOffOnlyForTheDefaultFile) {
    bank_library::UserBank bank = bank_of(1, "Mine", {"A.wav", "B.wav"});
    add_effect(bank, "Splash.wav");
    EXPECT_TRUE(restore_enabled(bank, 0));  // an English bank's sound is not the default file
    const auto speech_a = bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, "A.wav");
    bank.sounds[speech_a] = bank_library::OriginalSound{path("Data/Wav/Speech/A.wav")};
    EXPECT_FALSE(restore_enabled(bank, 0));
    EXPECT_FALSE(restore_enabled(bank, 2));  // an effect's default lies in Effects
    bank.sounds[speech_a] = bank_library::UserSound{user_wav(100)};
    EXPECT_TRUE(restore_enabled(bank, 0));
    bank.sounds[bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, "B.wav")] =
        bank_library::RemovedSound{};
    EXPECT_TRUE(restore_enabled(bank, 1));
    EXPECT_FALSE(restore_enabled(bank, 3));  // past the end
}

TEST(SampleRows, HalfASecondApartIsADoubleClickAndAThirdClickStartsAPair) {
    std::optional<SampleClick> last;
    EXPECT_FALSE(sample_double_click(last, 4, 10.0));
    EXPECT_TRUE(sample_double_click(last, 4, 10.5));
    EXPECT_FALSE(sample_double_click(last, 4, 10.6));  // the third starts afresh
    EXPECT_FALSE(sample_double_click(last, 5, 10.7));  // another row only selects
    EXPECT_FALSE(sample_double_click(last, 5, 11.3));  // too late
    EXPECT_TRUE(sample_double_click(last, 5, 11.4));
}

TEST(SampleRows, AcceleratorMarksAndResourceWords) {
    for (const auto& [in, out] : {std::pair<std::string_view, std::string_view>{"Save &as...", "Save as..."},
                                  {"R&&D", "R&D"},
                                  {"End&", "End"},
                                  {"&", ""},
                                  {"", ""}})
        EXPECT_EQ(strip_accelerator_marks(in), out) << in;
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    EXPECT_EQ(read_bank_resource_u32(bytes, 0), 0x04030201u);
    EXPECT_EQ(read_bank_resource_u32(bytes, 1), 0x05040302u);
    EXPECT_EQ(read_bank_resource_u32(bytes, 2).error(), kTruncatedBankResource);
    EXPECT_EQ(read_bank_resource_u32(bytes, ~std::uint64_t{0}).error(), kTruncatedBankResource);
}

}  // namespace
}  // namespace kx::client::bank_editor
