// The runtime of every local match: the live match, and beside it an action
// replay of its last completed action (or of a saved file), prepared in the
// background and played paced to the frame while the live match stands
// frozen. While no replay is open every operation passes to the live match.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/action_replay/commands.hpp"
#include "kx/client/action_replay/preparation.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"

namespace kx::replay {
// Below, these types appear only behind pointers, references and shared pointers, so declarations
// are enough and users of this header do not pull in the match engine.
struct ReplayLog;
}
namespace kx::client::hotseat_match::preparation {
struct PreparedHotseatStart;
}
namespace kx::client::hotseat_match::runtime {
class MonotonicClock;
class NormalHotseatRuntime;
struct ActionReplayAnchor;
struct CompletedActionReplay;
}  // namespace kx::client::hotseat_match::runtime
namespace kx::client::desktop {
class LocalHotseatRuntime;
}

namespace kx::client::action_replay {

// These views point at string literals and so stay valid for the whole run. The operations report
// errors as std::string, to which a string_view does not convert implicitly, so a text has to be
// copied explicitly when it is returned.
inline constexpr std::string_view kInputSuppressed = "Gameplay input is suppressed during action replay.";
inline constexpr std::string_view kActionsSuppressed = "Gameplay actions are suppressed during action replay.";
inline constexpr std::string_view kMenuSuppressed = "Match menu actions are suppressed during action replay.";
inline constexpr std::string_view kSceneNotReady = "The replay scene is still being prepared.";
inline constexpr std::string_view kNotOpen = "Action replay is not open.";
inline constexpr std::string_view kAlreadyOpen = "Action replay is already open.";
inline constexpr std::string_view kNoCompletedAction = "No completed action is recorded yet.";
inline constexpr std::string_view kStillFinishing =
    "Previous replay preparation is finishing cancellation; retry shortly.";
inline constexpr std::string_view kNoInitialPreparation = "This runtime has no immutable initial replay preparation.";
inline constexpr std::string_view kNotReplayable =
    "Finish the live shot and release gameplay controls before opening action replay.";
inline constexpr std::string_view kNotLoadable =
    "Finish the live shot and release gameplay controls before loading a replay.";
inline constexpr std::string_view kLoadWhileOpen = "Close the active replay before loading another replay.";
inline constexpr std::string_view kNoRecordedTicks = "Replay has no recorded ticks to play.";
inline constexpr std::string_view kNoFinalSnapshot = "Replay has no final snapshot.";
inline constexpr std::string_view kNothingToSave = "No completed action replay is available to save.";
inline constexpr std::string_view kNoEligibleAction =
    "No eligible current action is available under the selected replay rules.";
inline constexpr std::string_view kReturned = "Returned to live match.";
inline constexpr std::string_view kFinished = "Action replay finished; returned to live match.";
inline constexpr std::string_view kGraphicsLost = "Action replay stopped because graphics became unavailable.";
inline constexpr std::string_view kSavedCaption = "Saved action replay · live match frozen";

// The bytes of a replay file holding `log`: a log over the file's bound
// (storage::kMaxReplayBytes) keeps only its first and last snapshots.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_replay_file(
    const kx::replay::ReplayLog& log);

// The live match's last completed action: where it began, its log with the
// match's state at its end, and its summary.
struct CompletedAction {
    // The pointers lead to const data, so copying a CompletedAction shares the anchor, the log and
    // the file bytes. Several holders can keep the same action cheaply, and none can change it
    // under another.
    std::shared_ptr<const hotseat_match::runtime::ActionReplayAnchor> anchor;
    std::shared_ptr<const kx::replay::ReplayLog> log;
    std::uint64_t start_tick = 0;
    std::uint64_t end_tick = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // a saved replay's file
};

// "Action replay · {} damage · {} kills · live match frozen", or without a summary the short form.
struct ActionSummary {
    std::int32_t kills = 0;
    std::int32_t damage = 0;
};
std::string replay_caption(std::optional<ActionSummary> summary);

// Where a loaded replay starts playing: at its first snapshot when that
// lies before its last, else 3000 ticks (a minute) before the last, or at 0.
std::uint64_t loaded_start_tick(std::uint64_t first_snapshot, std::uint64_t last_snapshot);

// Implements the same interface as the match it wraps, so callers use one object whether or not a
// replay is open. `slot_` tells who is in charge. Opening a replay only starts its preparation;
// the result is taken later on the main thread, which never waits for it within a frame.
class ActionReplayRuntime final : public desktop::HotseatRuntime {
public:
    // Live means no replay is open. Preparing and Playing both count as open, so open() alone does
    // not tell whether there is a replay runtime to show yet.
    enum class Slot : std::uint8_t { Live, Preparing, Playing };

    // `live` is the local match, or in tests any runtime standing for it.
    explicit ActionReplayRuntime(std::unique_ptr<desktop::HotseatRuntime> live, ThreadSpawner spawn = {});
    // Declared here and defined where ReplayExecution is complete, as the unique_ptr to it
    // requires. Destroying the object also drops its preparations, each of which cancels and joins
    // its thread, so this can wait for a preparer's current step.
    ~ActionReplayRuntime() override;

    // Reaches past the replay: a call through this reference goes to the live match even while
    // that match is meant to stand frozen.
    desktop::HotseatRuntime& live() { return *live_; }
    const desktop::HotseatRuntime& live() const { return *live_; }
    // Answers from the live match in every slot, never from the replay.
    desktop::LocalHotseatRuntime* local_match() override { return live_->local_match(); }
    Slot slot() const { return slot_; }
    bool open() const { return slot_ != Slot::Live; }
    // The replay runtime while playing.
    hotseat_match::runtime::NormalHotseatRuntime* replay_runtime() const;
    // A reference to state that changes when the live match completes another action; copy the
    // value to keep one action across frames.
    const std::optional<CompletedAction>& completed_action() const { return completed_; }
    const std::string& caption() const { return caption_; }
    bool focused() const { return focused_; }
    std::chrono::nanoseconds banked() const { return banked_; }
    bool has_previous_preparation() const { return previous_.has_value(); }
    // Points into the optional, so the pointer is good only until the preparation is dropped or
    // replaced. Null means none is held.
    const ReplayPreparation* preparation() const { return preparation_ ? &*preparation_ : nullptr; }
    // The match kept the immutable start its replays are rebuilt from.
    bool has_initial_preparation() const { return initial_preparation_text() == nullptr; }
    std::uint64_t start_tick() const { return start_tick_; }
    std::uint64_t end_tick() const { return end_tick_; }

    // The operations of a running match.
    void activated(std::uint64_t session) override;
    // Declaring a name in this class hides all the base's overloads of it, so this form and the
    // one taking a sink, further down, both have to be declared here to be callable on this type.
    // The same goes for drain_descriptions.
    void drain_audio() override;
    void drain_descriptions() override;
    std::uint8_t audio_paused() const override;
    void presentation_focus(bool focused) override;
    void configure_music(cue_audio::SourceMusicPlaylist playlist) override;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> crowd_observation() const override;
    std::optional<cue_audio::SourceMusicPlaylist> take_music() override;
    bool music_status_requested() override;
    std::optional<std::uint8_t> input_context() const override;
    [[nodiscard]] std::expected<void, std::string> submit_input(const desktop::InputCommand& command) override;
    void note_input(std::uint64_t value) override;
    // The per-frame step. The match's ticks wait for their sound to be taken, so a frame loop has
    // to drain the commits as well; calling only this would leave the match standing.
    void logic(const ui::Context& ctx) override;
    void draw_status(ui::Ui& region) override;
    // There are three outcomes: true, false and an error. Testing the returned object only tells
    // success from error, so the bool inside has to be read separately.
    // draw_weapon_palette_pointer works the same way.
    [[nodiscard]] std::expected<bool, std::string> draw_match_menu_marker(const ui::Painter& painter,
                                                                          ui::Pos2 point) override;
    void draw(ui::Ui& region) override;
    void graphics_unavailable() override;
    // The type is erased, so the receiver has to know what to cast to. Ownership is still shared:
    // the object lives as long as somebody holds the pointer.
    std::shared_ptr<const void> hud() const override;
    std::optional<std::uint32_t> weapon_icon(std::uint8_t weapon) const override;
    std::optional<hotseat_match::hud::PaletteIcon> weapon_icon_variant(std::uint8_t weapon,
                                                                       bool variant) const override;
    [[nodiscard]] std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter& painter,
                                                                              std::uint8_t role,
                                                                              const std::vector<std::uint8_t>& bytes,
                                                                              ui::Rect rect) override;
    std::optional<std::string> weapon_icon_diagnostic(std::uint8_t weapon) const override;
    std::optional<std::int32_t> weapon_delay(std::uint8_t weapon) const override;
    std::optional<std::string> action(const desktop::MatchAction& action) override;
    bool match_in_play() const override;
    std::optional<std::string> classic_view(std::uint8_t shortcut) override;
    void classic_overlay_changed(bool open) override;
    void weapon_palette_changed(bool open) override;
    desktop::PaletteSlide weapon_palette_fraction() const override;
    [[nodiscard]] std::expected<bool, std::string> draw_weapon_palette_pointer(const ui::Painter& painter,
                                                                               ui::Pos2 pointer) override;
    bool network_match() const override;
    void presentation_effect(const desktop::PresentationEffect& effect) override;
    std::vector<desktop::PresentationEffect> take_presentation_effects() override;
    std::optional<std::uint64_t> committed_tick() const override;
    void set_frontend_demo_limit(std::uint32_t seconds) override;
    bool frontend_demo_expired() const override;
    bool classic_direction_available(const desktop::InputCommand& command) const override;
    std::optional<desktop::MatchResult> result() const override;
    desktop::ResultsMusic results_music_track(std::optional<app::TeamId> series_winner) const override;
    std::optional<app::RoundReport> terminal_report() const override;
    std::optional<std::vector<app::KelboRoundDamage>> terminal_statistics() const override;
    std::optional<std::vector<desktop::KelboHealthRow>> terminal_kelbo_health() const override;
    std::optional<std::vector<app::TeamInventory>> terminal_inventory() const override;
    std::optional<std::vector<app::TeamValue>> terminal_outcome_health() const override;
    std::shared_ptr<const ui::ColorImage> start_landscape() const override;
    std::uint8_t terminal_forced_draw() const override;
    bool sudden_death_request_available() const override;
    bool draw_request_available() const override;
    bool match_menu_actions_available() const override;
    bool manual_kelbo_selection_available() const override;
    std::optional<std::uint32_t> spent_rope() override;
    [[nodiscard]] std::expected<void, std::string> match_menu_changed(bool open) override;
    std::uint8_t terminal_series_rules() const override;
    desktop::ActionReplayStatus action_replay_status() const override;
    // `code` is one of the numbers in namespace command; 0 with a false flag opens the last
    // completed action. Success then means that the preparation has started, not that there is a
    // picture to show.
    [[nodiscard]] std::expected<void, std::string> action_replay_command(std::uint32_t code, bool flag) override;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> export_action_replay_bytes() override;
    // Takes the file's bytes by value, so a caller that is done with its buffer can move it in and
    // spare the copy.
    [[nodiscard]] std::expected<void, std::string> load_action_replay_bytes(std::vector<std::uint8_t> bytes) override;
    // Also gives up a replay that is still being prepared: its preparer is told to cancel, and a
    // body that starts only afterwards ends at once.
    std::optional<std::uint64_t> removing(std::uint64_t session) override;
    bool action_replay_present() const override;
    void raw_input(ui::RawInput& raw) override;
    bool chat_available() const override;
    bool cheat_words_accepted() const override;
    void world_pointer(std::optional<ui::Pos2> latest, const desktop::WorldPointerOptions& options) override;
    std::vector<desktop::PaletteEntry> weapon_palette_entries() const override;
    [[nodiscard]] std::expected<void, std::string> hud_action(
        const hotseat_match::runtime::HotseatAction& action) override;
    void drain_descriptions(
        const std::function<void(const hotseat_match::runtime::MatchDescriptionCommit&)>& sink) override;
    void drain_audio(const std::function<void(const hotseat_match::runtime::MovementAudioCommit&)>& sink) override;
    // Says only that this kind of match has replays. It is true even before the first action
    // completes, while completed_action() is still empty.
    bool action_replays_offered() const override { return true; }

    // Opening and ending a replay.
    [[nodiscard]] std::expected<void, std::string> open_replay(bool from_request);
    // Opens the replay the live match settled after a request; a refusal
    // becomes the caption.
    void start_requested_replay();
    // The action is taken by value, so the replay being opened does not depend on `completed_`,
    // which the live match may replace. The log itself is shared and not copied.
    [[nodiscard]] std::expected<void, std::string> start_preparation(CompletedAction action, std::string caption);
    [[nodiscard]] std::expected<void, std::string> stop_replay(std::string message);

private:
    hotseat_match::runtime::NormalHotseatRuntime* live_runtime() const;
    // Null is the good answer here: has_initial_preparation() takes a null text to mean that the
    // start is present. Otherwise this is the reason why there is none.
    const std::string* initial_preparation_text() const;
    bool previous_still_finishing() const;
    // The steps below take the elapsed time as an argument instead of reading a clock themselves,
    // so that one measurement can serve a whole frame and the steps agree on its length.
    std::chrono::nanoseconds measure();
    void catch_up(std::chrono::nanoseconds elapsed);
    void lift_live_cover(std::chrono::nanoseconds elapsed);
    void receive();
    void pace_and_run(std::chrono::nanoseconds elapsed);
    // At 3000 ticks to the minute, a tick at normal speed is 60,000 / 3000 = 20 ms.
    std::chrono::nanoseconds tick_length() const;
    void note_completed_action();
    void start_automatic_replay();
    bool replay_available() const;
    bool request_available() const;
    // Presents `shown` frozen; a failing frame stops the replay.
    void present_frozen(ui::Ui& region, hotseat_match::runtime::NormalHotseatRuntime& shown, double fraction);
    // The live match as a stop leaves it: clock re-based, picture settled,
    // the cover lifted.
    void settle_live_after_replay(hotseat_match::runtime::NormalHotseatRuntime& rt);
    std::string stopped_text() const;
    void leave_replay();

    // Declared first and so destroyed last: the replay and both preparations, whose threads are
    // joined on the way, are gone before the live match goes.
    std::unique_ptr<desktop::HotseatRuntime> live_;
    hotseat_match::runtime::NormalHotseatRuntime* live_runtime_ = nullptr;
    // The constructor's default argument is an empty function, and calling one throws
    // std::bad_function_call. default_spawner() supplies the real threads; tests and benchmarks
    // pass their own spawner to hold the body back.
    ThreadSpawner spawn_;
    // A share of the clock, so it stays valid whatever happens to the other holders. It is const
    // here: this class reads the time but cannot move it.
    std::shared_ptr<const hotseat_match::runtime::MonotonicClock> clock_;
    Slot slot_ = Slot::Live;
    std::unique_ptr<hotseat_match::runtime::ReplayExecution> replay_;
    // Moving another preparation into this one cancels and joins the thread it held, and resetting
    // it does the same. Either can make the main thread wait for the preparer's current step.
    std::optional<ReplayPreparation> preparation_;
    std::chrono::steady_clock::time_point frame_clock_{};
    std::chrono::nanoseconds banked_{0};
    // A whole CompletedAction, in spite of the name. The state to rebuild from is its own member
    // of that name, reached as anchor_->anchor.
    std::optional<CompletedAction> anchor_;
    // For a loaded file the start follows loaded_start_tick: snapshots at 500 and 8000 give 500, a
    // single one at 8000 gives 5000, and a single one at 2000 gives 0 rather than wrapping below
    // zero.
    std::uint64_t start_tick_ = 0;
    std::uint64_t end_tick_ = 0;
    bool preparing_ = false;
    // The playback switches behind kPause, kQuarterSpeed, kToEnd and kHoldFastForward. They are
    // separate flags, so more than one can be set at a time, and code that reads them has to
    // decide which wins.
    bool paused_ = false;
    bool quarter_speed_ = false;
    bool skip_to_end_ = false;
    bool fast_forward_held_ = false;
    // Holds a cancelled preparation whose thread may still be in its last step. Keeping it here
    // avoids the join that dropping it would force on the main thread; kStillFinishing is the
    // answer for an open that comes too early.
    std::optional<ReplayPreparation> previous_;
    std::string caption_;
    // Either the start that replays are rebuilt from or the text saying why there is none. A
    // default-made variant would hold a null start and no text, which has_initial_preparation()
    // would count as present, so it has to be set on construction.
    std::variant<std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>, std::string> initial_;
    bool focused_ = true;
    bool returned_to_live_ = false;
    // The live match's last completed action, and its capture it came from.
    std::shared_ptr<const hotseat_match::runtime::CompletedActionReplay> seen_completed_;
    // Comes from the capture in `seen_completed_`. As that pointer keeps the capture alive, its
    // address cannot be reused, so comparing pointers is enough to tell a new capture from one
    // already noted.
    std::optional<CompletedAction> completed_;
    // The open replay opened on its own, with whether the live match was
    // paused before it.
    std::optional<bool> automatic_;
};

}  // namespace kx::client::action_replay
