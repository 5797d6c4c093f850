// The raw health accounting the match committed for each kelbo, shown as
// recorded: signed counters, never scores.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace kx::app {
struct KelboRoundDamage;
struct TeamId;
}  // namespace kx::app
namespace kx::ui {
class Ui;
}

namespace kx::client::results {

struct ObservedScope {
    bool round = false;        // one round, else the accumulated rounds
    std::uint64_t number = 0;  // the round's number
};

using TeamNames = std::span<const std::pair<app::TeamId, std::string>>;

void observed_statistics_grid(ui::Ui& ui, ObservedScope scope, std::span<const app::KelboRoundDamage> rows,
                              TeamNames names);

}  // namespace kx::client::results
