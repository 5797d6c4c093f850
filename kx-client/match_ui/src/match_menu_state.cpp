// The match menu's shared record in UI memory and the modern look's reset.
#include "kx/client/match_ui/match_menu_state.hpp"

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::match_ui {

MatchMenuState match_menu_state(const ui::Context& ctx, std::uint64_t key) {
    std::optional<MatchMenuState> stored;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { stored = v.get_value<MatchMenuState>(ui::Id::from_text(kMatchMenuKey)); });
    // The single slot may still hold another match's record. That one is ignored and a default
    // record with the new key returned, without storing it.
    if (stored && stored->key == key) return *stored;
    MatchMenuState fresh;
    fresh.key = key;
    return fresh;
}

void store_match_menu_state(const ui::Context& ctx, const MatchMenuState& state) {
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kMatchMenuKey), state); });
}

// Besides the open flag this drops the pending choice, the sound request and the marker, so none
// of them outlives the change.
void set_match_menu_open(const ui::Context& ctx, std::uint64_t key, bool open) {
    MatchMenuState state = match_menu_state(ctx, key);
    state.open = open;
    state.pending_choice = kNoChoice;
    state.sound_request = false;
    state.marker.reset();
    store_match_menu_state(ctx, state);
}

void ModernMatchMenu::reset_for(std::uint64_t match) {
    // Does nothing for the same match, which lets it run every frame without losing the current
    // view.
    if (key == match) return;
    key = match;
    options_open = false;
    pending_choice = kNoChoice;
    pending_focus.reset();
    changed_at = 0.0;
}

}  // namespace kx::client::match_ui
