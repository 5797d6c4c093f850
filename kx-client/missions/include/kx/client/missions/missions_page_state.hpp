// What the full-window missions page keeps between frames, beside the
// shell's mission fields: the visit's marks, the Play control's pending
// action, the page notice, the dwell clock of the selection, the missions it
// prepared on its own this visit, and the summaries and preview textures of
// the data folder they were made from.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kx/ui/context/textures.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::missions {

inline constexpr std::uint8_t kPlayNone = 255;
inline constexpr std::uint8_t kPlayStarted = 1;  // started, or queued behind its preparation
inline constexpr std::uint8_t kPlayBusy = 2;     // the worker was busy: tried again each frame

// The Play control's pending action.
struct PlayActionState {
    std::uint8_t mission = 0;
    std::uint8_t state = kPlayNone;
};

// The facts of one mission the details panel shows.
struct MissionSummary {
    bool present = false;
    std::uint32_t round_minutes = 0;
    std::uint32_t turn_seconds = 0;
    bool artillery = false;
    std::uint8_t human_revivo = 0;
    std::uint8_t computer_revivo = 0;
    std::uint32_t human_energy = 0;
    std::uint32_t computer_energy = 0;
};

struct MissionsPageState {
    bool entered = false;
    bool selection_initialised = false;
    PlayActionState play;
    std::optional<std::string> notice;
    double selection_time = 0.0;  // seconds of the frame clock
    std::uint8_t shown = 0;
    std::uint64_t auto_prepared = 0;  // bit n−1: mission n was prepared by the dwell this visit
    double retry_time = 0.0;
    std::optional<std::array<MissionSummary, 45>> summaries;
    std::shared_ptr<const assets::NativeDirectory> summaries_folder;
    std::map<std::uint8_t, ui::TextureHandle> previews;
    std::shared_ptr<const assets::NativeDirectory> previews_folder;
    // Per mission, the text of the preparation that failed (a damaged or
    // truncated mission file), shown where its preview would be; emptied
    // with the previews.
    std::map<std::uint8_t, std::string> preview_failures;

    // Leaving the page: the visit's marks go, the summaries and previews stay.
    void reset_visit() {
        entered = false;
        selection_initialised = false;
        play = {};
        notice.reset();
        auto_prepared = 0;
    }
};

}  // namespace kx::client::missions
