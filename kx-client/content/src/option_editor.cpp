// The option scheme editor: the commit rule, the range checks per word and
// the presets' rule that a supported draft never takes an unsupported one.
#include "kx/client/content/option_editor.hpp"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::client::content {
namespace {

namespace schemes = formats::schemes;

// Words are four bytes each and follow the signature directly, so word 3 starts 12 bytes after the
// signature ends.
constexpr std::size_t word_offset(std::size_t word) { return schemes::kOptionSignatureBytes + 4 * word; }

// The record check: the signature and a length of 131 or 135.
[[nodiscard]] std::expected<void, std::string> record_shape(std::span<const std::uint8_t> bytes) {
    if (auto ok = schemes::check_option_container(bytes); !ok) {
        // The container error is rebuilt as an option rules error so that both kinds of failure
        // are worded by the same to_string. Whatever is neither a truncation nor an unsupported
        // length is reported as a wrong signature.
        const formats::OptionRulesError error = [&]() -> formats::OptionRulesError {
            const auto& v = ok.error().value;
            if (auto* t = std::get_if<formats::Truncated>(&v)) return {*t};
            if (auto* u = std::get_if<formats::UnsupportedLength>(&v)) return {*u};
            return {formats::OptionRulesError::WrongSignature{}};
        }();
        return std::unexpected(formats::to_string(error));
    }
    return {};
}

// The checks of `from_bytes`, shared by the preset and the document import.
[[nodiscard]] std::expected<OptionDraft, std::string> retained(std::span<const std::uint8_t> bytes) {
    // The parse is only a gate: its result is dropped and the raw bytes are copied, so the draft
    // keeps exactly what was given. A failed allocation becomes an error text instead of an
    // exception, and the caller's draft stays as it was.
    auto parsed = formats::ImportedOptions::parse(bytes);
    if (!parsed) return std::unexpected(formats::to_string(parsed.error()));
    try {
        return OptionDraft(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("Could not retain option bytes"));
    }
}

// The first failing check of the frontend profile, or nothing.
std::optional<std::string> unsupported(std::span<const std::uint8_t> bytes) {
    auto checked = formats::RuleConfiguration::validate(bytes);
    if (!checked) return formats::to_string(checked.error());
    return std::nullopt;
}

}  // namespace

// The oldest drafts fall off the front once the limit is passed, so the newest steps stay
// undoable. Both commit and redo add to the history through here, which keeps the limit in one
// place.
void push_option_undo(std::deque<OptionDraft>& undo, OptionDraft draft) {
    undo.push_back(std::move(draft));
    while (undo.size() > kOptionUndoDrafts) undo.pop_front();
}

std::expected<OptionEditor, std::string> OptionEditor::from_bytes(std::span<const std::uint8_t> bytes) {
    auto kept = retained(bytes);
    if (!kept) return std::unexpected(std::move(kept.error()));
    // The draft is copied before the original is moved, since a new editor starts with its saved
    // and draft bytes equal.
    OptionDraft draft = *kept;
    return OptionEditor(std::move(*kept), std::move(draft));
}

std::optional<std::string> OptionEditor::diagnostic() const { return unsupported(draft_); }

// The one way a new draft comes in with an undo step. An identical draft returns early, so it adds
// no empty step and leaves the redo history usable; a real change clears redo, because those
// drafts followed from the state just replaced.
void OptionEditor::commit(OptionDraft next) {
    if (next == draft_) return;
    push_option_undo(undo_, std::exchange(draft_, std::move(next)));
    redo_.clear();
}

// Changes are made on a copy and committed once at the end, so a bad edit anywhere in the list
// leaves the draft untouched, and a good list of several edits is undone in one step.
std::expected<void, std::string> OptionEditor::edit(std::span<const OptionWordEdit> edits) {
    if (auto shape = record_shape(draft_); !shape) return shape;
    OptionDraft next = draft_;
    for (const OptionWordEdit& e : edits) {
        if (e.word >= formats::kOptionWordRanges.size()) return std::unexpected(std::string("Unknown option word"));
        const formats::OptionWordRange& range = formats::kOptionWordRanges[e.word];
        if (e.value < range.minimum || e.value > range.maximum) {
            return std::unexpected(fmt::format("Option word {}: allowed input {} through {}; previous draft retained.",
                                               e.word, range.minimum, range.maximum));
        }
        // The shorter record ends one word earlier: 131 bytes against 135. A word index can
        // therefore be known and its value in range while its four bytes lie past the end of this
        // draft, and this test keeps the store below inside the buffer.
        if (word_offset(e.word) + 4 > next.size()) {
            return std::unexpected(
                std::string("This legacy profile has no word31. Use the explicit frontend migration first."));
        }
        base::store_u32le(next.data() + word_offset(e.word), static_cast<std::uint32_t>(e.value));
    }
    commit(std::move(next));
    return {};
}

// A supported draft takes only a supported preset. A draft that is already unsupported may take
// any preset that parses, as nothing is lost by it. Import skips this test altogether, so a
// document can bring in an unsupported profile.
std::expected<void, std::string> OptionEditor::preset(std::span<const std::uint8_t> bytes) {
    auto next = retained(bytes);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!unsupported(draft_)) {
        if (auto why = unsupported(*next)) return std::unexpected(*why + "; previous complete draft retained.");
    }
    commit(std::move(*next));
    return {};
}

std::expected<void, std::string> OptionEditor::import_document(std::span<const std::uint8_t> bytes) {
    auto next = retained(bytes);
    if (!next) return std::unexpected(std::move(next.error()));
    commit(std::move(*next));
    return {};
}

std::expected<void, std::string> OptionEditor::migrate_frontend() {
    if (auto shape = record_shape(draft_); !shape) return shape;
    OptionDraft next = draft_;
    // Existing bytes keep their place and the added tail is zero. A draft that already has the
    // extended length is unchanged, and commit then records nothing.
    next.resize(schemes::kOptionExtendedBytes, 0);
    // Going through preset keeps the migration undoable and applies the supported-draft rule to
    // the longer record.
    return preset(next);
}

std::expected<void, std::string> OptionEditor::frontend_defaults() {
    auto defaults = formats::ImportedOptions::frontend_defaults();
    if (!defaults) return std::unexpected(formats::to_string(defaults.error()));
    return preset(defaults->bytes());
}

// Returns whether the saved bytes changed, which has to be worked out before they are overwritten.
// History is cleared even when nothing changed, so undo can't step back past an apply.
bool OptionEditor::apply() {
    const bool changed = saved_ != draft_;
    saved_ = draft_;
    undo_.clear();
    redo_.clear();
    return changed;
}

void OptionEditor::discard() {
    draft_ = saved_;
    undo_.clear();
    redo_.clear();
}

void OptionEditor::undo() {
    if (undo_.empty()) return;
    // The redo list needs no limit of its own: each entry comes from the capped undo list, and
    // commit empties it.
    redo_.push_back(std::exchange(draft_, std::move(undo_.back())));
    undo_.pop_back();
}

void OptionEditor::redo() {
    if (redo_.empty()) return;
    // The current draft goes back on the undo list as the redone one takes its place, so undo and
    // redo can alternate without losing a step.
    push_option_undo(undo_, std::exchange(draft_, std::move(redo_.back())));
    redo_.pop_back();
}

}  // namespace kx::client::content
