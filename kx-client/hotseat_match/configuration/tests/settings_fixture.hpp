// Weapon settings for the checks' tests: a view that holds exactly the
// settings a test gives it, and real settings projected from a small scheme.
#pragma once

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/configuration/weapon_settings_check.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::hotseat_match::configuration::testing {

// Settings keyed like the real table, with any key present or absent and
// any descriptor; descriptors default to the slots' static ones.
class FakeSettings final : public WeaponSettingsView {
public:
    std::optional<std::int32_t> value(std::uint32_t key) const override {
        const auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    Descriptor discriminators(std::uint8_t slot) const override {
        const auto it = descriptors_.find(slot);
        if (it != descriptors_.end()) return it->second;
        return formats::game_weapon_slots()[slot].discriminators;
    }

    FakeSettings& set(std::uint8_t slot, std::uint16_t offset, std::int32_t v) {
        values_[formats::game_setting_key(0, slot, offset)] = v;
        return *this;
    }
    FakeSettings& drop(std::uint8_t slot, std::uint16_t offset) {
        values_.erase(formats::game_setting_key(0, slot, offset));
        return *this;
    }
    FakeSettings& delay(std::uint8_t slot, std::int32_t turns = 0) {
        values_[formats::game_setting_key(1, slot, 0)] = turns;
        return *this;
    }
    FakeSettings& no_delay(std::uint8_t slot) {
        values_.erase(formats::game_setting_key(1, slot, 0));
        return *this;
    }
    FakeSettings& descriptor(std::uint8_t slot, Descriptor d) {
        descriptors_[slot] = d;
        return *this;
    }

private:
    std::map<std::uint32_t, std::int32_t> values_;
    std::map<std::uint8_t, Descriptor> descriptors_;
};

// The bytes of a weapon scheme whose every word is `word`.
inline std::vector<std::uint8_t> uniform_scheme_bytes(std::int32_t word) {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(word);
    return testkit::wepfile(scheme);
}

// The settings of a scheme whose every word is `word`.
inline formats::GameWeaponSettings uniform_settings(std::int32_t word) {
    const auto bytes = uniform_scheme_bytes(word);
    const auto scheme = formats::WeaponSchemeWords::parse(bytes);
    EXPECT_TRUE(scheme.has_value());
    auto settings = formats::GameWeaponSettings::from_projection(formats::project_weapon_scheme(*scheme));
    EXPECT_TRUE(settings.has_value());
    return *settings;
}

// The refusal of a check, or "passed".
template <class T>
std::string outcome(const Checked<T>& result) {
    return result ? std::string("passed") : result.error();
}

}  // namespace kx::client::hotseat_match::configuration::testing
