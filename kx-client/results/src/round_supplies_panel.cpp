// The round supplies panel over the supply preview: the header toggles the
// section, whose open flag lives in the UI's temporary memory; each team and
// each weapon line sits in a region of its own so that the toolkit keeps
// their state apart whatever lines come and go.
#include "kx/client/results/round_supplies_panel.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "kx/client/shell/shell.hpp"
#include "kx/client/results/supply_preview.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

// Draws the collapsible supplies section: a header button and, while it is open, the stockpiling
// and crate rules followed by the weapon lines of each team. round_supplies_panel asks for a fresh
// preview on each call and passes it down through team_section. The wording is made by
// weapon_lines and round_supplies_header, which do no drawing, and team_supply_lines returns the
// same lines as the panel shows. Nested regions work in a fixed order: open the child below the
// parent's cursor, fill it, then close it with end_child.
constexpr std::size_t kWeapons = 48;  // entries 1 to 48 of a count row; entry 0 is not shown

// A stored count is a signed byte; a negative one means unlimited.
std::int8_t count_at(const app::InventoryRow& row, std::size_t entry) { return static_cast<std::int8_t>(row[entry]); }

// std::to_string promotes the signed byte to int, so 5 comes out as the digit and not as a
// character.
std::string count_text(std::int8_t count) { return count < 0 ? std::string("Unlimited") : std::to_string(count); }

void supplies_label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// The region's width below its cursor, as good as unbounded downwards.
ui::Rect below_cursor(const ui::Ui& ui) {
    // The height is not known before the content is drawn, so the child starts with ample room and
    // end_child later claims what was used.
    return ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), 100000.0f});
}
// Claims in the parent the space the child really filled, so the next region starts below it. Call
// it after the child's content is complete; earlier, its min_rect would be too small and the next
// region would overlap.
void end_child(ui::Ui& ui, const ui::Ui& inner) {
    (void)ui.allocate_exact_size({inner.min_rect().width(), inner.min_rect().height()}, ui::Sense::hover());
}

void rule_lines(ui::Ui& ui, const SupplyPreview& p) {
    // The flag decides what a new round starts with: the scheme added to what is left, or the
    // scheme alone.
    if (p.stockpiling) {
        supplies_label(ui, "Stockpiling: on");
        supplies_label(ui, "Next rounds add the weapon scheme to remaining supplies.");
    } else {
        supplies_label(ui, "Stockpiling: off");
        supplies_label(ui, "Each new round starts with the weapon scheme.");
    }
    supplies_label(ui, "Crates follow the selected crate settings.");
    supplies_label(ui, fmt::format("Crate chance: {}% · Intelligent crates: {}% · Health difference: {}", p.crate_chance,
                          p.intelligent_crates, p.crate_health_difference));
    supplies_label(ui, p.secret_weapons ? "Secret weapons: on" : "Secret weapons: off");
}

// Each shown weapon's position (1 to 48) and line.
std::vector<std::pair<std::size_t, std::string>> weapon_lines(const TeamSupply& team, bool next_round) {
    std::vector<std::pair<std::size_t, std::string>> lines;
    const auto& slots = formats::game_weapon_slots();
    for (std::size_t entry = 1; entry <= kWeapons; ++entry) {
        const std::int8_t prepared = count_at(team.starting, entry);
        // An absent value means the team has no carried counts, which is different from carrying
        // 0.
        const std::optional<std::int8_t> remaining =
            team.carried ? std::optional(count_at(*team.carried, entry)) : std::nullopt;
        // Nothing prepared and nothing left, or nothing known to be left, gives no line.
        if (prepared == 0 && remaining.value_or(0) == 0) continue;
        const std::string_view name = slots[entry].long_name;
        // With a next round, 2 prepared and 0 left reads "remaining 0; prepared 2", and without
        // carried counts only the 2 is shown. With no next round the prepared count is irrelevant,
        // so the same weapon gets no line unless something remains.
        if (next_round && remaining)
            lines.emplace_back(entry, fmt::format("{}: remaining {}; prepared {}", name, count_text(*remaining),
                                                  count_text(prepared)));
        else if (next_round)
            lines.emplace_back(entry, fmt::format("{}: {}", name, count_text(prepared)));
        else if (remaining && *remaining != 0)
            lines.emplace_back(entry, fmt::format("{}: {}", name, count_text(*remaining)));
    }
    return lines;
}

void team_section(ui::Ui& ui, const TeamSupply& team, bool next_round) {
    // The id is built from the team's own value, not its place in the list, so it does not change
    // when teams are reordered.
    const ui::Id team_id = ui::Id::with(ui.id(), std::string_view("team"), team.team.value);
    ui::Ui region = ui::child_region(ui, team_id, below_cursor(ui));
    supplies_label(region, team.name);
    for (auto& [entry, line] : weapon_lines(team, next_round)) {
        // Keyed by the weapon's entry and not by its line number: when one weapon runs out, the
        // weapons after it keep their ids.
        ui::Ui weapon =
            ui::child_region(region, ui::Id::with(team_id, static_cast<std::uint64_t>(entry)), below_cursor(region));
        supplies_label(weapon, std::move(line));
        end_child(region, weapon);
    }
    // The team's region is closed after its last weapon, because its height grows with each weapon
    // closed inside it.
    end_child(ui, region);
}

bool results_screen(const shell::Shell& setup) { return setup.page == shell::ShellPage::Results; }

}  // namespace

std::string round_supplies_header(const SupplyPreview& preview, bool results) {
    // Away from the results screen the heading does not depend on whether a next round is
    // possible.
    if (!results) return "Supplies for this setup";
    return preview.next_round_possible ? "Supplies for the next round" : "Remaining round supplies";
}

std::vector<std::string> team_supply_lines(const TeamSupply& team, bool next_round) {
    std::vector<std::string> lines;
    // The lines are moved out of the temporary list, and the entry numbers, needed only for region
    // ids, are dropped.
    for (auto& [entry, line] : weapon_lines(team, next_round)) lines.push_back(std::move(line));
    return lines;
}

void round_supplies_panel(ui::Ui& region, const shell::Shell& setup) {
    // There are three outcomes: an error, whose text is shown in place of the panel; success
    // without a preview, which draws nothing; and a preview to show.
    auto preview = stockpiling::supplies(setup);
    if (!preview) {
        supplies_label(region, preview.error());
        return;
    }
    if (!*preview) return;
    // Refers into the local preview, which has to stay alive until the last team is drawn.
    const SupplyPreview& p = **preview;
    const bool results = results_screen(setup);
    // The id comes from fixed text and not from the surrounding region, and the key of the open
    // flag is derived from it.
    const ui::Id id = ui::Id::from_text("retained-round-supplies");
    const ui::Id open_key = ui::Id::child_str(id, "open");
    bool open = false;
    // With no stored flag the section starts closed.
    region.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    const std::string header = round_supplies_header(p, results);
    ui::Button button{ui::WidgetText(header)};
    button.id = id;
    button.selected = open;
    const ui::Response r = std::move(button).ui(region);
    // Reports the same state the button was just drawn with; a click is applied afterwards.
    region.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.expanded = open; });
    if (r.clicked) {
        // The new state takes effect at once for the content below, while the button itself shows
        // it the next time it is drawn.
        open = !open;
        region.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    if (!open) return;
    rule_lines(region, p);
    // Off the results screen the counts are for a round still to come, so the prepared figures are
    // shown whatever the preview says.
    const bool next_round = p.next_round_possible || !results;
    for (const TeamSupply& team : p.teams) team_section(region, team, next_round);
}

}  // namespace kx::client::results
