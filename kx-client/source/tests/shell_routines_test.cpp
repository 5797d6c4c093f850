/*
 * Checks a reading source that hands out no bytes once its job is cancelled, and a joiner that
 * holds a report line to 1024 bytes. A counting source sits behind the cancellable one and can
 * raise the job's flag in the middle of a read, so the count shows which reads got through.
 */
#include "kx/client/source/shell_routines.hpp"

#include <gtest/gtest.h>

namespace kx::client::desktop {
namespace {

class CountingSource final : public assets::AssetSource {
public:
    explicit CountingSource(std::function<void()> during = {}) : during_(std::move(during)) {}
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        ++reads;
        if (during_) during_();
        return assets::AssetBytes{std::string(path), 3, {1, 2, 3}};
    }
    // Mutable because read() is const and still has to count.
    mutable int reads = 0;

private:
    std::function<void()> during_;
};

TEST(CancellableSource, ACancelDuringTheReadHandsOutNoBytes) {
    source::JobContext context;
    CountingSource plain;
    CancellableSource source(plain, context);
    EXPECT_EQ(source.read("Data/land.dat").value().length, 3u);

    // The flag goes up inside the read, so the bytes are already there and must be dropped
    // afterwards.
    CountingSource cancelling([&] { context.cancelled->store(true); });
    CancellableSource during(cancelling, context);
    auto r = during.read("Data/land.dat");
    ASSERT_FALSE(r);
    EXPECT_EQ(cancelling.reads, 1);
    EXPECT_EQ(r.error().path, "Data/land.dat");
    EXPECT_EQ(r.error().message, "Loading cancelled. Previous resources retained.");
    EXPECT_FALSE(during.read("x"));
    EXPECT_EQ(cancelling.reads, 1);  // refused before reading
}

TEST(ReportLine, JoinsWithCaretsAndCutsOnACharacterBoundary) {
    EXPECT_EQ(join_report_lines({}), "");
    const std::vector<std::string> three{"a", "b", "c"};
    EXPECT_EQ(join_report_lines(three), "a^b^c");
    // 1022 bytes, the caret and one more make exactly 1024, which is kept whole.
    const std::vector<std::string> exact{std::string(1022, 'x'), "y"};
    EXPECT_EQ(join_report_lines(exact).size(), 1024u);
    // A cut at 1024 would split the two-byte last character, so it is dropped whole and 1023 bytes
    // remain.
    const std::vector<std::string> over{std::string(1023, 'x') + "é"};  // 1025 bytes
    EXPECT_EQ(join_report_lines(over), std::string(1023, 'x'));
}

}  // namespace
}  // namespace kx::client::desktop
