// A runtime for the replay page's tests: its replay status is set by the
// test, every command is noted and answered as told, and a granted open or
// load opens the replay.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::action_replay::testing {

class ScriptedRuntime final : public desktop::HotseatRuntime {
public:
    desktop::ActionReplayStatus status;
    bool offered = true;
    std::expected<void, std::string> answer;
    std::expected<void, std::string> load_answer;
    std::expected<std::vector<std::uint8_t>, std::string> exported = std::vector<std::uint8_t>{1, 2, 3};
    std::vector<std::pair<std::uint32_t, bool>> commands;
    std::vector<std::vector<std::uint8_t>> loaded;
    int exports = 0;
    int draws = 0;
    ui::Rect drawn_in;  // the region of the last draw


    bool action_replay_present() const override { return status.shown; }
    void presentation_focus(bool) override {}
    void draw(ui::Ui& ui) override {
        ++draws;
        drawn_in = ui.max_rect();
    }
    bool action_replays_offered() const override { return offered; }
    desktop::ActionReplayStatus action_replay_status() const override { return status; }
    std::expected<void, std::string> action_replay_command(std::uint32_t code, bool flag) override {
        commands.emplace_back(code, flag);
        if (answer && code == 0) status.shown = true;
        if (answer && code == 2) status.shown = false;
        if (code == 7) status.returned_to_live = false;
        return answer;
    }
    std::expected<std::vector<std::uint8_t>, std::string> export_action_replay_bytes() override {
        ++exports;
        return exported;
    }
    std::expected<void, std::string> load_action_replay_bytes(std::vector<std::uint8_t> bytes) override {
        loaded.push_back(std::move(bytes));
        if (load_answer) status.shown = true;
        return load_answer;
    }
};

}  // namespace kx::client::action_replay::testing
