// The page check over one read of the accessibility tree.
#include "kx/testkit/window/page_check.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace kx::testkit::window {
namespace {

// Roles whose objects are frames around others or pictures, not texts.
bool holds_text(const AccessibleNode& n) {
    static constexpr std::string_view kNotText[] = {"application", "frame", "page tab list", "unknown", "image",
                                                    "filler", "panel"};
    return std::find(std::begin(kNotText), std::end(kNotText), n.role) == std::end(kNotText);
}

std::string rectangle(const AccessibleNode& n) {
    return "(" + std::to_string(n.x) + "," + std::to_string(n.y) + " " + std::to_string(n.width) + "×" +
           std::to_string(n.height) + ")";
}

std::string named(const AccessibleNode& n) { return "[" + n.role + "] \"" + n.name + "\" " + rectangle(n); }

// Whether the name holds "Label " followed by digits, as a whole word.
bool placeholder_caption(std::string_view name) {
    constexpr std::string_view kWord = "Label ";
    for (std::size_t at = name.find(kWord); at != std::string_view::npos; at = name.find(kWord, at + 1)) {
        if (at > 0 && std::isalnum(static_cast<unsigned char>(name[at - 1])) != 0) continue;
        std::size_t end = at + kWord.size();
        const std::size_t digits = end;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) ++end;
        if (end == digits) continue;
        if (end < name.size() && std::isalnum(static_cast<unsigned char>(name[end])) != 0) continue;
        return true;
    }
    return false;
}

// The index of each node's parent in the depth-first list, -1 for a root.
std::vector<int> parents_of(const std::vector<AccessibleNode>& nodes) {
    std::vector<int> parent(nodes.size(), -1);
    std::vector<int> open;  // the chain of ancestors of the node being read
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        while (!open.empty() && nodes[static_cast<std::size_t>(open.back())].depth >= nodes[i].depth) open.pop_back();
        if (!open.empty()) parent[i] = open.back();
        open.push_back(static_cast<int>(i));
    }
    return parent;
}

bool holds(const std::vector<int>& parent, int ancestor, int node) {
    for (int at = parent[static_cast<std::size_t>(node)]; at >= 0; at = parent[static_cast<std::size_t>(at)])
        if (at == ancestor) return true;
    return false;
}

// Rectangles that share more than a pixel's width both ways; texts set edge
// to edge (a row of buttons) share a border line at most.
bool overlap(const AccessibleNode& a, const AccessibleNode& b) {
    const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 1 && h > 1;
}

// The kelbo a world label names ("Team 1: Red; kelbo 2: Ada; health 40"
// gives "Team 1: … kelbo 2"), or nothing for any other text. Each kelbo's
// name and health stand at a fixed place over the kelbo, so the labels of
// kelbos standing together lie over each other as the kelbos do.
// Where the colon after the number at `at` in `name` stands ("Team 12:"
// at 5 gives 7), or npos when no number and colon stand there.
std::size_t colon_after_number(std::string_view name, std::size_t at) {
    std::size_t end = at;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) ++end;
    return end > at && end < name.size() && name[end] == ':' ? end : std::string_view::npos;
}

std::optional<std::string> kelbo_labelled(std::string_view name) {
    const auto number_after = [&](std::size_t at) { return colon_after_number(name, at); };
    constexpr std::string_view kTeam = "Team ", kKelbo = "; kelbo ", kHealth = "; health ";
    if (!name.starts_with(kTeam)) return std::nullopt;
    const std::size_t team_end = number_after(kTeam.size());
    if (team_end == std::string_view::npos) return std::nullopt;
    const std::size_t health = name.rfind(kHealth);
    if (health == std::string_view::npos) return std::nullopt;
    // The kelbo's part is the last one before the health, whatever the
    // team's name holds.
    const std::size_t kelbo = name.rfind(kKelbo, health);
    if (kelbo == std::string_view::npos || kelbo < team_end) return std::nullopt;
    const std::size_t kelbo_end = number_after(kelbo + kKelbo.size());
    if (kelbo_end == std::string_view::npos) return std::nullopt;
    return std::string(name.substr(0, team_end)) + " … " + std::string(name.substr(kelbo + 2, kelbo_end - kelbo - 2));
}

// Two world labels of different kelbos.
bool labels_of_two_kelbos(const AccessibleNode& a, const AccessibleNode& b) {
    if (a.role != "label" || b.role != "label") return false;
    const auto first = kelbo_labelled(a.name);
    const auto second = kelbo_labelled(b.name);
    return first && second && *first != *second;
}

// A team's row of the match's HUD ("Team 2: Blue; health 80"): its name
// box and health bar.
bool team_row(const AccessibleNode& n) {
    constexpr std::string_view kTeam = "Team ", kHealth = "; health ";
    const std::string_view name = n.name;
    if (n.role != "label" || !name.starts_with(kTeam) || kelbo_labelled(name)) return false;
    const std::size_t at = colon_after_number(name, kTeam.size());
    if (at == std::string_view::npos || name.substr(at, 2) != ": ") return false;
    const std::size_t health = name.rfind(kHealth);
    return health != std::string_view::npos && health > at &&
           name.find_first_not_of("0123456789", health + kHealth.size()) == std::string_view::npos;
}

// Two team rows changing places (their teams' order by health changed):
// they pass each other, one stepping left and the other right as they go,
// and a paused match holds them there. Rows set one under the other at one
// place are still a fault.
bool team_rows_changing_places(const AccessibleNode& a, const AccessibleNode& b) {
    return team_row(a) && team_row(b) && a.x != b.x;
}

bool contains(const AccessibleNode& outer, const AccessibleNode& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// An object wholly inside another is set on it: a region's name (a
// dialog, a table, a roster) is a label over the region's whole rectangle,
// a row spans the cells it holds, a card carries its caption and its own
// small buttons (a team card's remove button).
bool belongs_to(const AccessibleNode& inner, const AccessibleNode& outer) { return contains(outer, inner); }

// Whether a region named later than `below` (drawn after it, over it) lies
// over `below` and holds `above`: a dialog opened over a page covers the
// page's texts under it. A page text wholly under the dialog is covered
// when the dialog's name comes between the two, before the dialog's own
// texts; a region named after everything it holds (a table's name) covers
// nothing of its own.
bool covered(const std::vector<AccessibleNode>& nodes, std::size_t below, std::size_t above) {
    for (std::size_t r = below + 1; r < nodes.size(); ++r) {
        const AccessibleNode& region = nodes[r];
        if (r == above || region.role != "label" || !region.showing) continue;
        if (!contains(region, nodes[above]) || !overlap(region, nodes[below])) continue;
        if (!contains(region, nodes[below]) || r < above) return true;
    }
    return false;
}

}  // namespace

std::vector<PageFault> page_faults(const AccessibleTree& tree, int width, int height) {
    std::vector<PageFault> faults;
    const std::vector<AccessibleNode>& nodes = tree.nodes;
    std::vector<int> shown;  // the texts the page shows
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const AccessibleNode& n = nodes[i];
        if (placeholder_caption(n.name))
            faults.push_back({named(n) + " has a placeholder caption where a word belongs"});
        if (!n.showing || n.name.empty() || n.width <= 0 || n.height <= 0 || !holds_text(n)) continue;
        if (n.x < 0 || n.y < 0 || n.x + n.width > width || n.y + n.height > height)
            faults.push_back({named(n) + " reaches past the " + std::to_string(width) + "×" + std::to_string(height) +
                              " window"});
        shown.push_back(static_cast<int>(i));
    }
    // A label over a region that holds other texts is the region's name, not
    // a text drawn there.
    std::vector<bool> region(nodes.size(), false);
    for (const int r : shown) {
        const AccessibleNode& n = nodes[static_cast<std::size_t>(r)];
        if (n.role != "label") continue;
        for (const int t : shown)
            if (t != r && contains(n, nodes[static_cast<std::size_t>(t)])) region[static_cast<std::size_t>(r)] = true;
    }
    const std::vector<int> parent = parents_of(nodes);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const int a = shown[i];
            const int b = shown[j];
            if (region[static_cast<std::size_t>(a)] || region[static_cast<std::size_t>(b)]) continue;
            if (!overlap(nodes[static_cast<std::size_t>(a)], nodes[static_cast<std::size_t>(b)])) continue;
            const AccessibleNode& first = nodes[static_cast<std::size_t>(a)];
            const AccessibleNode& second = nodes[static_cast<std::size_t>(b)];
            if (holds(parent, a, b) || holds(parent, b, a)) continue;
            if (belongs_to(first, second) || belongs_to(second, first)) continue;
            // Kelbos standing together: world objects over each other, not
            // texts of the page.
            if (labels_of_two_kelbos(first, second)) continue;
            if (team_rows_changing_places(first, second)) continue;
            // A dialog over a page blocks the page's controls: a text that
            // takes input lying over one that does not is the dialog's, over
            // the page it covers.
            if (first.enabled != second.enabled) continue;
            if (covered(nodes, static_cast<std::size_t>(a), static_cast<std::size_t>(b))) continue;
            faults.push_back({named(first) + " overlaps " + named(second)});
        }
    }
    return faults;
}

}  // namespace kx::testkit::window
