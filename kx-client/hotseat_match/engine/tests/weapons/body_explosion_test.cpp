/*
 * Checks the order in which apply_body_explosion calls its host, and that it stops at the first
 * failure. A recording host logs each call as text, so one vector comparison covers both order and
 * arguments.
 */
#include "kx/client/hotseat_match/engine/weapons/body_explosion.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::engine {
namespace {

class Recorder : public ExplosionHost {
public:
    // Logs the name before testing fail_at, so a step made to fail still appears last in calls.
    [[nodiscard]] std::expected<void, std::string> step(std::string name) {
        calls.push_back(name);
        if (name == fail_at) return std::unexpected(name + " failed");
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> drain_actor_requests() override { return step("drain"); }
    [[nodiscard]] std::expected<void, std::string> push_unowned_entity_effect(std::uint32_t entity,
                                                                              std::uint32_t kind) override {
        return step("effect " + std::to_string(entity) + " " + std::to_string(kind));
    }
    [[nodiscard]] std::expected<void, std::string> fire_children_react(const ExplosionBlast&) override {
        return step("fire");
    }
    [[nodiscard]] std::expected<void, std::string> apply_blast(const ExplosionBlast&) override { return step("blast"); }
    [[nodiscard]] std::expected<void, std::string> apply_hits(const ExplosionBlast&) override { return step("hits"); }
    std::vector<std::string> calls;
    std::string fail_at;
};

TEST(BodyExplosion, EffectThenBlastInOrder) {
    Recorder host;
    ASSERT_TRUE(apply_body_explosion(host, BodyExplosion{true, 511, ExplosionBlast{}}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"drain", "effect 559 17", "fire", "blast", "hits"}));
    // 511 became 559 above, 48 higher, while 512 gives 609, 97 higher: the offset changes between
    // these neighbouring inputs.
    EXPECT_EQ(explosion_entity(512), 609u);
    Recorder failing;
    failing.fail_at = "blast";
    // With the flag false, neither drain nor effect runs. The host's error comes back unchanged,
    // and hits is never reached after blast fails.
    EXPECT_EQ(apply_body_explosion(failing, BodyExplosion{false, 0, ExplosionBlast{}}).error(), "blast failed");
    EXPECT_EQ(failing.calls, (std::vector<std::string>{"fire", "blast"}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
