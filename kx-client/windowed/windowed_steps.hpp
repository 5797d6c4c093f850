// Steps that more than one road takes on the modern play page: the
// folder's schemes chosen on their cards and the battle started.
#pragma once

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "windowed_session.hpp"

namespace kx::testkit::window {

using namespace std::chrono_literals;

// The setup brings the library's first two human teams onto the play page
// by itself once a run: waited for until both stand on their cards, or
// until the page has come to rest without them.
inline void await_the_setups_teams(Session& s) {
    s.rested(2s, [](const AccessibleTree& t) {
        return t.find("push button", "Player 1, ", true) && t.find("push button", "Player 2, ", true);
    });
}

// The folder's own schemes, stepped to on the play page's two scheme cards:
// the pointer rests on a card, which takes the menu's focus, and Right steps
// it (a click would open the scheme's editor). The option scheme's rule rows
// show its values once it is read.
inline void step_scheme_cards(Session& s, const std::string& step = "play") {
    for (const std::string card : {"Options: ", "Weapons: "}) {
        auto node = s.wait(step + ": scheme card", "combo box", card, true);
        ASSERT_TRUE(node);
        s.hover(*node);
        s.shown();
        s.key("Right");
        if (card == "Options: ") {
            ASSERT_TRUE(s.wait_for(step + ": option scheme read", "the rule rows still show no scheme's values",
                                   [](const AccessibleTree& t) -> const AccessibleNode* {
                                       const AccessibleNode* n = t.find("slider", "Turn time: ", true);
                                       return n != nullptr && n->name != "Turn time: —" ? n : nullptr;
                                   }));
        } else {
            // The weapon scheme is read once its card names another.
            const std::string before = node->name;
            s.rested(2s, [&](const AccessibleTree& t) {
                const AccessibleNode* n = t.find("combo box", card, true);
                return n != nullptr && n->name != before;
            });
        }
    }
}

// Start, then the ready panel's own Start battle.
inline void start_battle(Session& s, const std::string& step = "play") {
    auto start = s.wait(step + ": start", "push button", "Start battle");
    ASSERT_TRUE(start);
    s.click(*start);
    auto go = s.wait_for(step + ": ready panel", "no ready panel with its Start battle",
                         [](const AccessibleTree& t) -> const AccessibleNode* {
                             if (!t.find("push button", "Back to setup")) return nullptr;
                             const AccessibleNode* last = nullptr;
                             for (const AccessibleNode& n : t.nodes)
                                 if (n.role == "push button" && n.name == "Start battle") last = &n;
                             return last;
                         });
    ASSERT_TRUE(go);
    s.shoot("ready");
    s.click(*go);
}

}  // namespace kx::testkit::window
