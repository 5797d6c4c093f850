// The match every machine prepares from the host's Setup: a Setup built on
// one copy of the sample data prepares the host's very match on another
// copy and is refused on a copy whose landscape differs; and the recovery
// base that gives a recovering machine a fresh prepared match each time.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_session/identity.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "lobby_fixture.hpp"

namespace kx::client::network_session {
namespace {

using network_lobby::NetworkSetup;

// Only the first two of the six entries are non-zero, and every option not set here keeps its
// default.
hotseat_match::configuration::SupportedMatchOptions two_teams() {
    hotseat_match::configuration::SupportedMatchOptions o;
    o.revivo_per_team = {2, 2, 0, 0, 0, 0};
    return o;
}

// Returns a value, so it can use only EXPECT, which lets the function run on after a failure. A
// directory that does not open comes back as null, and the caller has to check for that before
// dereferencing it.
std::shared_ptr<const assets::NativeDirectory> sample_copy(const std::filesystem::path& root) {
    EXPECT_TRUE(testkit::write_sample_data(root));
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    EXPECT_TRUE(directory) << (directory ? "" : assets::to_string(directory.error()));
    return directory ? *directory : nullptr;
}

// Runs both stages of preparation, the world from the Setup and then the match from that world,
// and reduces the result to the digest of its initial state, so two machines' matches compare as
// one value. An error from prepare_start is passed on unaltered, which lets a test match the
// refusal word for word.
std::expected<net::Digest, std::string> initial_state_on(const NetworkSetup& setup, const assets::AssetSource& data) {
    auto world = setup.prepare_start(data);
    if (!world) return std::unexpected(world.error());
    auto prepared = PreparedNetworkMatch::prepare(std::move(*world));
    if (!prepared) return std::unexpected(prepared.error().to_string());
    return prepared->identity().initial_state;
}

TEST(SetupStart, ASetupBuiltOnOneCopyPreparesTheHostsMatchOnAnother) {
    testkit::TempDir temp;
    const auto host = sample_copy(temp / "host");
    const auto joiner = sample_copy(temp / "joiner");
    const auto changed = sample_copy(temp / "changed");
    ASSERT_TRUE(host && joiner && changed);
    {
        // Flips the lowest bit of the byte at offset 100 and leaves the file's length alone.
        // Opening for both reading and writing keeps the existing contents. Reading the byte moves
        // the position to 101, so the seek back to 100 is needed before the write. The enclosing
        // block closes the stream, which flushes the byte before the folder is opened again.
        const auto land = temp / "changed" / "Data" / "land.dat";
        std::fstream f(land, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(100);
        const char byte = static_cast<char>(f.get() ^ 0x01);
        f.seekp(100);
        f.put(byte);
    }
    auto changed_index = assets::NativeDirectory::open(temp / "changed", assets::kSourceWorkerLimits);
    ASSERT_TRUE(changed_index);

    const shell::Shell shell = network_lobby::testing::sample_shell();
    auto built = NetworkSetup::from_host_with_terrain(
        {shell, *host, "Data/land.dat", "Data/Gfx/Gfx.dir", two_teams(), 0x5EED, nullptr, std::nullopt});
    ASSERT_TRUE(built) << built.error();
    // As it travels: the bytes and the digest the host announces.
    const std::vector<std::uint8_t> bytes = built->encode().value();
    auto received = NetworkSetup::decode(bytes);
    ASSERT_TRUE(received) << received.error();
    ASSERT_EQ(received->digest().value(), built->digest().value());

    auto hosts = initial_state_on(*built, *host);
    ASSERT_TRUE(hosts) << hosts.error();
    // The joiner's side uses only the decoded Setup and its own copy, never the host's objects.
    auto joiners = initial_state_on(*received, *joiner);
    ASSERT_TRUE(joiners) << joiners.error();
    EXPECT_EQ(*joiners, *hosts);

    // The same decoded Setup has just prepared a match on the joiner's copy, so the flipped bit is
    // what makes the difference here.
    auto refused = initial_state_on(*received, **changed_index);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Your landscape (Data/land.dat) differs from the host's. Both players need the same game data; original "
              "files are never transferred.");
}

TEST(RecoveryBase, GivesAFreshPreparedMatchEachCallOrTheFailuresText) {
    auto folder = std::make_shared<network_lobby::testing::SampleFolder>();
    const shell::Shell shell = network_lobby::testing::sample_shell("31337");
    auto setup = NetworkSetup::from_host_with_terrain(
        {shell, *folder, "Data/land.dat", "Data/Gfx/Gfx.dir", two_teams(), 0, nullptr, std::nullopt});
    ASSERT_TRUE(setup) << setup.error();
    const RecoveryBase base(*setup, folder);

    auto first = base();
    ASSERT_TRUE(first) << first.error();
    auto second = base();
    ASSERT_TRUE(second) << second.error();
    // Both matches are still alive here, so differing addresses prove two separate runtimes.
    EXPECT_NE(&first->runtime(), &second->runtime());
    EXPECT_EQ(first->identity().initial_state, second->identity().initial_state);
    // The seed comes from the text given to the shell, not from the 0 passed to
    // from_host_with_terrain.
    EXPECT_EQ(first->identity().seed, 31337u);

    // The base shares this folder and has already prepared two matches from it, so a refusal after
    // the last byte changes shows that the data is checked again on a later call.
    std::vector<std::uint8_t> sprites = folder->bytes("Data/Gfx/Gfx.dir");
    sprites.back() ^= 1;
    folder->put("Data/Gfx/Gfx.dir", sprites);
    auto changed = RecoveryBase::once(base);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(),
              "Your sprite archive (Data/Gfx/Gfx.dir) differs from the host's. Both players need the same game data; "
              "original files are never transferred.");
}

}  // namespace
}  // namespace kx::client::network_session
