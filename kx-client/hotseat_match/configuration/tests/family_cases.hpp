// A table of edits to a passing base, each with the outcome it must give.
#pragma once

#include <functional>

#include "settings_fixture.hpp"

namespace kx::client::hotseat_match::configuration::testing {

struct Case {
    const char* name;
    std::function<void(FakeSettings&)> edit;
    std::string expected;
};

template <class Check>
void run_cases(const FakeSettings& base, Check check, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        FakeSettings s = base;
        c.edit(s);
        EXPECT_EQ(outcome(check(s)), c.expected) << c.name;
    }
}

inline auto weapon_check(std::uint8_t slot) {
    return [slot](const FakeSettings& s) { return check_weapon_settings(s, slot, {}); };
}

}  // namespace kx::client::hotseat_match::configuration::testing
