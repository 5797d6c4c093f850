// The results controls' progress from frame to frame, one record for the
// whole program in the UI memory: which continuation was asked for and how it
// went, whether the typed rematch seed was edited, which control takes the
// keyboard focus next and whether the between-round roster is open. Both
// looks of the results share it; a record of another finished round is never
// used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::ui {
class Context;
class Ui;
class Id;
struct Response;
}  // namespace kx::ui

namespace kx::client::results {

// The finished round: the session's identity and the accepted result's tick count.
struct ControlIdentity {
    std::uint64_t session = 0;
    std::uint64_t round = 0;
    friend bool operator==(const ControlIdentity&, const ControlIdentity&) = default;
};

// The results controls by focus index.
namespace focus {
inline constexpr std::uint8_t kNextRound = 0;
inline constexpr std::uint8_t kRoster = 1;
inline constexpr std::uint8_t kRematchSame = 2;
inline constexpr std::uint8_t kSeedField = 3;
inline constexpr std::uint8_t kRematchTyped = 4;
inline constexpr std::uint8_t kRetry = 5;
inline constexpr std::uint8_t kCancel = 6;
inline constexpr std::uint8_t kBackToSetup = 7;
inline constexpr std::uint8_t kNone = 255;
}  // namespace focus

// Continuation kinds, as requests and records carry them.
inline constexpr std::uint32_t kRematchSameSeed = 0;
inline constexpr std::uint32_t kRematchTypedSeed = 1;
inline constexpr std::uint32_t kNextRoundOriginalSeed = 2;
inline constexpr std::uint32_t kLeaveResults = 3;
// The retry kind of a failed rematch that offers no retry.
inline constexpr std::uint32_t kNoRetry = 2;

inline constexpr std::size_t kReferenceTextChars = 512;
inline constexpr std::size_t kMessageChars = 512;

struct ResultsControlRecord {
    enum class Status : std::uint8_t {
        Idle = 0,
        RematchPending = 1,    // pending_code: 0 same seed, 1 typed seed; pending_seed
        NextRoundPending = 2,  //
        NextRoundFailed = 3,   // failure
        RematchFailed = 4,     // failure; pending_code the retry kind (kNoRetry: none), pending_seed
        Done = 5,              // pending_code: the request kind carried out
    };

    ControlIdentity owner;
    Status status = Status::Idle;
    std::uint32_t pending_code = 0;
    std::uint32_t pending_seed = 0;
    std::string failure;
    // The frame key of the last request; a second one with the same key is refused.
    std::optional<std::uint64_t> last_action_frame;
    std::string reference_text;  // at most 512 characters
    bool roster_open = false;
    bool seed_edited = false;
    std::uint8_t focus_request = focus::kNone;

    bool pending() const { return status == Status::RematchPending || status == Status::NextRoundPending; }
    bool done() const { return status == Status::Done; }
    // Pending or started: no new request and no reset.
    bool blocks() const { return pending() || done(); }
};

// The memory key "ordinary-round67-results-control-owner".
ui::Id results_control_key();

// Idle, roster open, seed clean, the focus on "Rematch with same seed".
ResultsControlRecord fresh_results_control_record(ControlIdentity identity);
// The stored record of that round, or a fresh one.
ResultsControlRecord load_results_control_record(const ui::Context& ctx, ControlIdentity identity);
void claim_results_control_owner(const ui::Context& ctx, ResultsControlRecord record);

// A 20-point original-look selectable button, 100 to 292 points wide, that
// takes the keyboard focus when the record asks for its index and it is enabled.
ui::Response results_control_button(std::string_view text, ui::Ui& ui, ResultsControlRecord& record,
                                    std::uint8_t focus_index, ControlIdentity identity, bool enabled);

// Back to idle with the completed seed in the field, unless a request is
// pending or started.
void reset_results_control(ResultsControlRecord& record, std::string& seed_text, std::uint32_t completed_seed,
                           std::string_view reference_text);


}  // namespace kx::client::results
