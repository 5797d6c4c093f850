// One labelled block per kelbo with its five committed counters; each value
// carries its full accessible name, and each scope keeps its own UI state.
#include "kx/client/results/observed_grid.hpp"

#include <array>

#include <fmt/format.h>

#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/results/original_text.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

constexpr std::string_view kValueDescription =
    "Accepted committed health accounting. Signed wrapping source counter; not an inferred score or a cause of death.";

// Display order, each with its counter: received, dealt, own team, kills, own kills.
struct Value {
    std::string_view name;
    std::size_t counter;
};
// The second member indexes the row's counters, whose order differs from the display: counters of
// 120, 300, 40, 2, 1 are shown as 300, 40, 120, 2, 1.
constexpr std::array<Value, 5> kValues{{{"Health removed from other teams", 1},
                                        {"Health removed from the same team", 2},
                                        {"Health removed from this kelbo", 0},
                                        {"Other-team zero-health outcomes", 3},
                                        {"Same-team zero-health outcomes", 4}}};

// The first entry with the id wins, and its name is cut by characters, not bytes, so no UTF-8
// sequence is split. An id without a name gives "Team 7" for 7, as team_label does.
std::string name_of(TeamNames names, std::uint64_t team) {
    for (const auto& [id, name] : names)
        if (id.value == team) return std::string(base::utf8_first_characters(name, kTeamNameChars));
    return fmt::format("Team {}", team);
}

}  // namespace

void observed_statistics_grid(ui::Ui& ui, ObservedScope scope, std::span<const app::KelboRoundDamage> rows,
                              TeamNames names) {
    const std::uint8_t separator = 0xFF;
    // The number enters the id only for a single round, so rounds 1 and 2 keep separate state
    // while the accumulated view has one id whatever scope.number holds.
    const ui::Id grid_id = scope.round ? ui::Id::with(ui.id(), std::string_view("round67-observed-statistics"),
                                                      separator, scope.round, scope.number)
                                       : ui::Id::with(ui.id(), std::string_view("round67-observed-statistics"),
                                                      separator, scope.round);
    ui::UiOptions grid_options;
    grid_options.id = grid_id;
    ui::Ui grid = ui.new_child(grid_options);
    const std::string scope_text = scope.round ? fmt::format("Round {}", scope.number) : "Accumulated rounds";
    for (const app::KelboRoundDamage& row : rows) {
        const std::string team = name_of(names, row.team.value);
        ui::UiOptions options;
        // Built from team and kelbo rather than the row's position, so a block keeps its state
        // when rows move. The pair has to be unique within `rows`, or two blocks would share an
        // id.
        options.id = ui::Id::with(grid_id, row.team.value, row.kelbo);
        ui::Ui block = grid.new_child(options);
        ui::Label(ui::WidgetText(fmt::format("{} · Kelbo {}", team, row.kelbo))).ui(block);
        ui::UiOptions values_options;
        values_options.id = ui::Id::with(*options.id, std::string_view("observed-values"));
        ui::Ui values = block.new_child(values_options);
        for (const Value& v : kValues) {
            ui::UiOptions line_options;
            line_options.layout = ui::UiLayout{false, false};
            ui::Ui line = values.new_child(line_options);
            ui::Label(ui::WidgetText(std::string(v.name))).ui(line);
            const ui::Response r = ui::Label(ui::WidgetText(std::to_string(row.counters[v.counter]))).ui(line);
            // Sizes are handed up from the inside out, each after its content is laid out: line to
            // values, values to block, block to grid, grid to `ui`. Leaving one out would keep the
            // parent from counting that content.
            values.reserve(line.min_rect().size());
            // The bare number says little when heard alone, so its node gets the full context,
            // such as "Round 3: Red; kelbo 2: Health removed from this kelbo".
            ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
                n.label = fmt::format("{}: {}; kelbo {}: {}", scope_text, team, row.kelbo, v.name);
                n.description = std::string(kValueDescription);
            });
        }
        block.reserve(values.min_rect().size());
        grid.reserve(block.min_rect().size());
    }
    ui.reserve(grid.min_rect().size());
}

}  // namespace kx::client::results
