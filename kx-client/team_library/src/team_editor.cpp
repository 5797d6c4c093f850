// The team editor: field edits through the escape form, create, duplicate,
// delete and import on a copy of the working library, each committed with one
// undo step, and the baseline a save or a cancel returns to.
#include "kx/client/team_library/team_editor.hpp"

#include <algorithm>
#include <utility>

#include "kx/base/expected.hpp"
#include "kx/client/team_library/narrow_display.hpp"

namespace kx::client::team_library {
namespace {

using kx::fail;

// Changes fixed-size team records through whole-library copies. An operation copies working_ and,
// where it may change them, new_teams_, works on the copies and hands them to commit(), so a
// failed check returns with the editor as it was. commit() moves the previous pair into history_,
// and undo() puts it back. new_teams_ holds the identities whose controller kind is still open:
// create() and duplicate() add to it, and a successful edit, a delete or a save snapshot removes
// from it. saved_snapshot() replaces saved_, which cancel() copies back.
constexpr std::size_t kFirstStatistic = 264;  // the match history words 264..383
constexpr std::size_t kWordAfterCpu = 388;
constexpr std::size_t kLegacyIndex = 396;
constexpr std::size_t kLateStatistics = 400;  // difference, played, points

// Writes no terminator and checks no bounds, so the target window must already be zeroed and
// longer than the text.
void put_text(TeamRecord& record, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

// One text field of a record: where it lives, its byte limit and whether it
// may be empty.
struct FieldRule {
    std::size_t offset;
    // Counts stored bytes after the escape form is read back, without the terminator, so the
    // window needs at least limit + 1 bytes.
    std::size_t limit;
    bool required;
};

std::string text_of(const TeamRecord& record, std::size_t offset, std::size_t window) {
    return display_narrow(record_text(record, offset, window));
}

// Step 4 of an edit for one field: unchanged text keeps the stored bytes
// exactly; a changed one is read back from its escape form and written with
// its terminator, the rest of the window kept.
std::expected<void, std::string> write_field(TeamRecord& record, const FieldRule& rule, const std::string& current,
                                             const std::string& typed) {
    // A match also skips the checks below, so a stored text that would fail them does not block
    // edits to other fields.
    if (typed == current) return {};
    auto bytes = narrow_from_display(typed);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // record_text() stops at the first zero, so a zero inside the text would hide everything after
    // it.
    const bool has_zero = std::ranges::find(*bytes, std::uint8_t{0}) != bytes->end();
    if (bytes->size() > rule.limit || (rule.required && bytes->empty()) || has_zero)
        return std::unexpected(
            "Names need 1–16 bytes; kelbo names allow 0–16 and speech banks 0–32. NUL is not allowed (field "
            "limit " +
            std::to_string(rule.limit) + ").");
    std::ranges::copy(*bytes, record.begin() + static_cast<std::ptrdiff_t>(rule.offset));
    record[rule.offset + bytes->size()] = 0;
    return {};
}

// Returns an iterator into the library passed in, or its teams.end() for an unknown identity. It
// is good only until teams gains or loses an element.
auto find_team(TeamLibrary& library, std::uint64_t identity) {
    return std::ranges::find(library.teams, identity, &LibraryTeam::identity);
}

void forget(std::vector<std::uint64_t>& list, std::uint64_t identity) { std::erase(list, identity); }

}  // namespace

// edit() runs this again on the stored record and compares field by field, so a form filled here
// and left alone rewrites no text.
TeamFields TeamFields::from_record(const TeamRecord& record) {
    TeamFields fields;
    fields.name = text_of(record, kNameOffset, kNameWindow);
    fields.speech_bank = text_of(record, kSpeechBankOffset, kSpeechBankWindow);
    for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k)
        fields.kelbo_names[k] = text_of(record, kKelboNameOffset + kKelboNameWindow * k, kKelboNameWindow);
    fields.cpu_word = record_word(record, kCpuWordOffset);
    return fields;
}

void push_team_history(TeamHistory& history, TeamHistoryEntry entry) {
    history.push_back(std::move(entry));
    while (history.size() > kTeamHistorySteps) history.pop_front();
}

// The zeroed record supplies the text terminators, an empty match history and a CPU word of 0, the
// Human kind. Kelbo numbers start at 1 but windows at 0, so "Kelbo 3" goes to kKelboNameOffset + 2
// * kKelboNameWindow.
TeamRecord new_team_record() {
    TeamRecord record{};
    put_text(record, kNameOffset, "New team");
    put_text(record, kSpeechBankOffset, "Default");
    for (std::size_t m = 1; m <= formats::kTeamKelboCount; ++m)
        put_text(record, kKelboNameOffset + kKelboNameWindow * (m - 1), "Kelbo " + std::to_string(m));
    set_record_word(record, kCreditFlagOffset, 1);
    return record;
}

// Members are initialised in declaration order, so saved_ must be declared before working_;
// otherwise it would copy a library that has already been moved from.
TeamEditor::TeamEditor(TeamLibrary library) : saved_(library), working_(std::move(library)) {}

// A call that changes neither part leaves no undo step. Otherwise the old pair must move into
// history_ before the assignments overwrite it. Library and list travel together so that undo also
// restores which teams have an open controller kind.
void TeamEditor::commit(TeamLibrary library, std::vector<std::uint64_t> new_teams) {
    if (library == working_ && new_teams == new_teams_) return;
    push_team_history(history_, {std::move(working_), std::move(new_teams_)});
    working_ = std::move(library);
    new_teams_ = std::move(new_teams);
}

std::expected<void, std::string> TeamEditor::edit(std::uint64_t identity, const TeamFields& fields) {
    TeamLibrary library = working_;
    std::vector<std::uint64_t> list = new_teams_;
    const auto team = find_team(library, identity);
    if (team == library.teams.end()) return fail("Choose a team first.");
    const TeamFields current = TeamFields::from_record(team->record);

    if (fields.cpu_word != current.cpu_word) {
        // A team still on the list may switch between 0 and a non-zero word; any other may only go
        // from one non-zero word to another. An unchanged word skips this whole block, so an odd
        // stored value does not stop a rename.
        const bool open_kind = std::ranges::find(list, identity) != list.end();
        if (!open_kind && (fields.cpu_word == 0) != (current.cpu_word == 0))
            return fail("An existing team's Human/Computer controller kind cannot change.");
        // The unsigned comparison catches negatives too: -1 becomes 4294967295, far above the
        // limit.
        if (static_cast<std::uint32_t>(fields.cpu_word) > static_cast<std::uint32_t>(kMaxComputerDifficulty))
            return fail("Choose a computer difficulty from 1 to 100.");
    }
    TeamRecord record = team->record;
    const FieldRule name{kNameOffset, 16, true};
    const FieldRule bank{kSpeechBankOffset, kTeamFieldBytes, false};
    if (auto ok = write_field(record, name, current.name, fields.name); !ok) return ok;
    if (auto ok = write_field(record, bank, current.speech_bank, fields.speech_bank); !ok) return ok;
    for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k) {
        const FieldRule kelbo{kKelboNameOffset + kKelboNameWindow * k, 16, false};
        if (auto ok = write_field(record, kelbo, current.kelbo_names[k], fields.kelbo_names[k]); !ok) return ok;
    }
    set_record_word(record, kCpuWordOffset, fields.cpu_word);
    team->record = record;
    forget(list, identity);  // from now on the controller kind is fixed
    // For a new team even an edit that alters no field shortens the list, so it takes an undo
    // step; undoing that step opens the kind again.
    commit(std::move(library), std::move(list));
    return {};
}

bool TeamEditor::undo() {
    if (history_.empty()) return false;
    // Read before working_ is replaced, because the older library can carry a lower counter. If
    // create() handed out 5 and raised the counter to 6, the restored library says 5 and the max
    // below makes it 6 again.
    const std::uint64_t reached = working_.next_identity;
    TeamHistoryEntry entry = std::move(history_.back());
    history_.pop_back();
    working_ = std::move(entry.library);
    new_teams_ = std::move(entry.new_teams);
    // An undone team's identity is never handed out again.
    working_.next_identity = std::max(working_.next_identity, reached);
    return true;
}

// With the history cleared, undo() cannot bring the dropped changes back.
void TeamEditor::cancel() {
    working_ = saved_;
    new_teams_.clear();
    history_.clear();
}

std::expected<std::uint64_t, std::string> TeamEditor::create() {
    TeamLibrary library = working_;
    std::vector<std::uint64_t> list = new_teams_;
    auto identity = library.insert(new_team_record());
    if (!identity) return identity;
    list.push_back(*identity);
    commit(std::move(library), std::move(list));
    return identity;
}

std::expected<void, std::string> TeamEditor::delete_team(std::uint64_t identity) {
    TeamLibrary library = working_;
    std::vector<std::uint64_t> list = new_teams_;
    const auto team = find_team(library, identity);
    if (team == library.teams.end()) return fail("Choose a team first.");
    // next_identity stays as it is, so a later team does not receive the deleted identity.
    library.teams.erase(team);
    forget(list, identity);
    commit(std::move(library), std::move(list));
    return {};
}

std::expected<std::vector<std::uint64_t>, std::string> TeamEditor::import(std::span<const std::uint8_t> pool) {
    TeamLibrary library = working_;
    // An empty pool succeeds with no identities and, as nothing differs, leaves no undo step.
    auto identities = library.import(pool);
    if (!identities) return identities;
    // Imported teams keep the controller kind they came with.
    commit(std::move(library), new_teams_);
    return identities;
}

std::expected<std::uint64_t, std::string> TeamEditor::duplicate(std::uint64_t identity) {
    TeamLibrary library = working_;
    std::vector<std::uint64_t> list = new_teams_;
    const auto team = find_team(library, identity);
    if (team == library.teams.end()) return fail("Choose a team first.");
    // Names, speech bank, kelbo names, the CPU word and the word after it and
    // the legacy index are kept; the copy starts with no match history.
    const TeamRecord& source = team->record;
    // Only the ranges to keep are copied onto the zeros, so the match history stays 0. The record
    // is finished before insert(), whose push_back may move the teams and leave source dangling.
    TeamRecord record{};
    std::copy_n(source.begin(), kFirstStatistic, record.begin());
    // One copy takes both the CPU word and the word at 388; it stops before the credit flag, which
    // the assertion pins at 392.
    std::copy(source.begin() + kCpuWordOffset, source.begin() + kCreditFlagOffset, record.begin() + kCpuWordOffset);
    static_assert(kWordAfterCpu + 4 == kCreditFlagOffset);
    set_record_word(record, kCreditFlagOffset, 1);
    std::copy(source.begin() + kLegacyIndex, source.begin() + kLateStatistics, record.begin() + kLegacyIndex);
    auto added = library.insert(record);
    if (!added) return added;
    list.push_back(*added);
    commit(std::move(library), std::move(list));
    return added;
}

// working_ is left alone, since the snapshot may be older than the latest edits. A new team found
// in the snapshot gets a fixed controller kind, while one created since stays open. Undo cannot
// step back past this call.
void TeamEditor::saved_snapshot(const TeamLibrary& snapshot) {
    saved_ = snapshot;
    std::erase_if(new_teams_, [&](std::uint64_t identity) {
        return std::ranges::find(snapshot.teams, identity, &LibraryTeam::identity) != snapshot.teams.end();
    });
    history_.clear();
}

// Deleting the last team is not enough to make this true: the undo step it leaves in history_
// keeps the answer false.
bool TeamEditor::empty_and_unchanged() const {
    return working_.teams.empty() && working_ == saved_ && history_.empty() && new_teams_.empty();
}

}  // namespace kx::client::team_library
