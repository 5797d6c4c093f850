// The bank audio resolver over small libraries and an original data folder
// written for the test: what it declines, what fails, and which bytes and
// paths the cues it answers are served from.
#include "kx/client/bank_library/resolver.hpp"

#include <gtest/gtest.h>

#include "bank_fixtures.hpp"
#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::bank_library {
namespace {

using namespace testing_banks;

// A read error ends the loop just as the end of the sound does. The caller then gets the bytes
// read so far, and its comparison with the full sound fails.
std::vector<std::uint8_t> read_all(platform::AudioReader& reader) {
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[4096];
    while (true) {
        auto got = reader.read(buffer);
        if (!got || *got == 0) break;
        // Only the first *got bytes of the buffer belong to this read; the rest may be left from
        // the one before.
        out.insert(out.end(), buffer, buffer + *got);
    }
    return out;
}

struct ResolverFixture : ::testing::Test {
    testkit::TempDir dir;
    std::vector<std::uint8_t> original = testkit::write_wav(testkit::synth_tone(11025, 40, 200));
    std::shared_ptr<const assets::NativeDirectory> index;
    // The two sounds have different sizes, so a resolver that mixed up speech and effects would
    // fail the byte comparisons. The banks hold this pointer, not the bytes, and the use count
    // checked below relies on that.
    SharedBytes hello = user_wav(1'044, 100);
    SharedBytes boom = user_wav(2'044, -100);

    void SetUp() override {
        dir.write("Data/Wav/Speech/English/Hi.wav", original);
        dir.write("Data/Wav/Speech/English/Bye.wav", original);
        dir.write("Data/Wav/Effects/Boom.wav", original);
        index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }

    // Returns a fresh library on each call, so a test may change its own. "Mine" has a user sound
    // for speech and for an effect and one removed phrase, "Theirs" has the same two sounds under
    // another identity, and "Plain" has one phrase without a user sound and no effect.
    BankLibrary library() {
        BankLibrary lib;
        UserBank first = bank_of(1, "Mine", {"Hi.wav", "Bye.wav"});
        add_effect(first, "Boom.wav");
        first.sounds[PhraseKey::of(SoundCategory::Speech, "Hi.wav")] = UserSound{hello};
        first.sounds[PhraseKey::of(SoundCategory::Speech, "Bye.wav")] = RemovedSound{};
        first.sounds[PhraseKey::of(SoundCategory::Effects, "Boom.wav")] = UserSound{boom};
        UserBank second = bank_of(2, "Theirs", {"Hi.wav"});
        add_effect(second, "Boom.wav");
        second.sounds[PhraseKey::of(SoundCategory::Speech, "Hi.wav")] = UserSound{hello};
        second.sounds[PhraseKey::of(SoundCategory::Effects, "Boom.wav")] = UserSound{boom};
        UserBank plain = bank_of(3, "Plain", {"Hi.wav"});
        lib.banks = {std::move(first), std::move(second), std::move(plain)};
        // Has to stay above the highest identity in use, here 3, or building the resolver is
        // refused.
        lib.next_identity = 4;
        return lib;
    }

    // value() throws when the library is refused, so a broken fixture stops the test at once.
    std::shared_ptr<const BankAudioResolver> build() { return BankAudioResolver::create(library()).value(); }
};

// Turns the three outcomes into one string: the message of a failure, "declined" or "resolved".
std::string failure(const Resolution& r) {
    if (const auto* f = std::get_if<ResolveFailed>(&r)) return f->message;
    return std::holds_alternative<ResolveDeclined>(r) ? "declined" : "resolved";
}

TEST_F(ResolverFixture, DeclinesFailsOrServesByBankChannelAndPhrase) {
    auto resolver = build();
    // Banks are asked for by their choice name, while the failure texts show the display name,
    // "Mine".
    const std::string mine = resolver->library().banks[0].choice_name();
    const std::string plain = resolver->library().banks[2].choice_name();
    // Speech is served on channel 2 and effects on channel 1; channel 0 is declined even for a
    // phrase the bank has. The two channels differ on a missing entry: an effect the bank lacks is
    // declined, while a speech phrase it lacks is a failure.
    const struct {
        std::uint8_t channel;
        std::string bank;
        std::string file;
        std::string expected;
    } cases[] = {
        {2, "English", "Hi.wav", "declined"},  // an original bank folder
        {1, "English", "Boom.wav", "declined"},
        {0, mine, "Hi.wav", "declined"},
        {1, plain, "Boom.wav", "declined"},  // no override: the original effect plays
        {1, mine, "Boom.wav", "resolved"},
        {2, mine, "Hi.wav", "resolved"},
        {2, plain, "Hi.wav", "resolved"},  // the original the bank points to
        {2, mine, "Gone.wav", "Saved bank Mine has no phrase Gone.wav."},
        {2, mine, "Bye.wav", "The selected bank Mine has removed Bye.wav; assignment retained."},
        {2, mine, "../x.wav", validate_filename("../x.wav").error()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure(resolver->resolve(*index, c.channel, c.bank, c.file)), c.expected) << c.bank << c.file;
    }
}

// An effect marked as removed is not the same as one the bank never had: the first fails with a
// message, the second is declined.
TEST_F(ResolverFixture, ARemovedPhraseFailsForEffectsAsForSpeech) {
    BankLibrary lib = library();
    lib.banks[0].sounds[PhraseKey::of(SoundCategory::Effects, "Boom.wav")] = RemovedSound{};
    auto resolver = BankAudioResolver::create(std::move(lib)).value();
    // The choice name is read from the resolver's library because lib has been moved from.
    EXPECT_EQ(failure(resolver->resolve(*index, 1, resolver->library().banks[0].choice_name(), "Boom.wav")),
              "The selected bank Mine has removed Boom.wav; assignment retained.");
}

TEST_F(ResolverFixture, UserSoundsAreServedFromTheSharedBytesUnderTheirBanksPaths) {
    auto resolver = build();
    const std::string mine = resolver->library().banks[0].choice_name();
    const std::string theirs = resolver->library().banks[1].choice_name();
    std::string lower = mine;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // Bank and file are both asked for in another case than stored. The path that comes back has
    // the stored spelling of each.
    auto speech = std::get<ResolvedSound>(resolver->resolve(*index, 2, lower, "hi.WAV"));
    EXPECT_EQ(speech.path.text(), "Data/Wav/Speech/" + mine + "/Hi.wav");
    EXPECT_EQ(speech.source.length, hello->size());
    EXPECT_EQ(read_all(*speech.source.reader), *hello);
    EXPECT_EQ(hello.use_count(), 4);  // the fixture, two banks and the open reader: no copy

    // Resolved only after the use count was checked, since this reader shares the same bytes and
    // would raise it.
    auto other = std::get<ResolvedSound>(resolver->resolve(*index, 2, theirs, "Hi.wav"));
    // Both banks answer with the same bytes for the same file name, so only the choice name in the
    // path keeps the two cues apart.
    EXPECT_NE(other.path, speech.path);
    auto effect = std::get<ResolvedSound>(resolver->resolve(*index, 1, mine, "Boom.wav"));
    auto other_effect = std::get<ResolvedSound>(resolver->resolve(*index, 1, theirs, "Boom.wav"));
    EXPECT_EQ(effect.path.text(), "Data/Wav/Effects/" + mine + "/Boom.wav");
    EXPECT_NE(effect.path, other_effect.path);
    EXPECT_EQ(read_all(*effect.source.reader), *boom);

    // A phrase without a user sound is served from the original file, under the original's path
    // and not one with the bank's choice name.
    auto pointed = std::get<ResolvedSound>(resolver->resolve(*index, 2, resolver->library().banks[2].choice_name(),
                                                             "Hi.wav"));
    EXPECT_EQ(pointed.path.text(), "Data/Wav/Speech/English/Hi.wav");
    EXPECT_EQ(pointed.source.length, original.size());
}

TEST_F(ResolverFixture, ADeletedOriginalGivesTheAssetLayersErrorNotAFallBack) {
    auto resolver = build();
    // The file goes after the index and the resolver were built, so the error has to arise while
    // resolving. It must also go before the expected text is taken, because error() may only be
    // read from a failed open.
    std::filesystem::remove(dir.path() / "Data/Wav/Speech/English/Hi.wav");
    const std::string expected =
        assets::to_string(index->open_stream("Data/Wav/Speech/English/Hi.wav", 16'777'216).error());
    EXPECT_EQ(failure(resolver->resolve(*index, 2, resolver->library().banks[2].choice_name(), "Hi.wav")), expected);
}

TEST_F(ResolverFixture, BuildingRefusesALibraryTheFileCannotHold) {
    BankLibrary lib = library();
    lib.next_identity = 1;  // below the identities in use
    // lib is passed without a move because encode needs it again below. Both calls have to give
    // the same error, so a library that cannot be saved cannot be played either.
    auto refused = BankAudioResolver::create(lib);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BankLibrary::encode(lib).error());
}

}  // namespace
}  // namespace kx::client::bank_library
