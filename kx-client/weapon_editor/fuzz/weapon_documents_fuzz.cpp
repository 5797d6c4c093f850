// Fuzz target: the documents the weapon editor opens, imports and takes as
// presets, and the word edits a document's bytes can carry. A refused
// document or edit leaves the editor exactly as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/testkit/wepfile.hpp"

namespace we = kx::client::weapon_editor;

namespace {

// Runs one input through the weapon editor in several roles: opened as a scheme of its own, then
// imported, taken as a preset and read as word edits by a second editor that starts from a fixed
// base scheme. That second editor is kept through all its steps, so an accepted import is the
// draft the preset and the edits then meet. Each step is compared with the state just before it,
// by both drafts and the lengths of both lists.
struct Snapshot {
    we::WeaponDraft draft;
    we::WeaponDraft saved;
    std::size_t undo;
    std::size_t redo;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const we::WeaponEditor& editor) {
    return {editor.draft(), editor.saved(), editor.undo_drafts().size(), editor.redo_drafts().size()};
}

template <class Step>
void refused_changes_nothing(we::WeaponEditor& editor, Step step) {
    const Snapshot before = snapshot(editor);
    // An accepted step may change anything; only a refusal is held to the snapshot.
    auto done = step(editor);
    if (!done) {
        KX_CHECK(!done.error().empty(), "a refusal says why");
        KX_CHECK(snapshot(editor) == before, "a refused step changes nothing");
    }
}

// Up to eight edits of six bytes each: row, column, then the value.
std::vector<we::WordEdit> edits_of(std::span<const std::uint8_t> bytes) {
    std::vector<we::WordEdit> edits;
    // A tail shorter than six bytes is left out: 13 bytes give two edits and the last byte is
    // unused.
    for (std::size_t at = 0; at + 6 <= bytes.size() && edits.size() < 8; at += 6) {
        const auto value =
            static_cast<std::int32_t>(std::uint32_t{bytes[at + 2]} | std::uint32_t{bytes[at + 3]} << 8 |
                                      std::uint32_t{bytes[at + 4]} << 16 | std::uint32_t{bytes[at + 5]} << 24);
        // Row and column go in unchecked, so numbers past the last row or word reach the editor's
        // own refusals.
        edits.push_back({bytes[at], bytes[at + 1], value});
    }
    return edits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (auto opened = we::WeaponEditor::from_bytes(input)) {
        (void)opened->diagnostic();
    } else {
        KX_CHECK(!opened.error().empty(), "a refused scheme says why");
    }

    // Built once per process; the editor made from it is new for each input, so no run depends on
    // an earlier one.
    static const std::vector<std::uint8_t> base = kx::testkit::wepfile({});
    auto editor = we::WeaponEditor::from_bytes(base);
    KX_CHECK(editor.has_value(), "the base scheme opens");
    refused_changes_nothing(*editor, [&](we::WeaponEditor& e) { return e.import_document(input); });
    refused_changes_nothing(*editor, [&](we::WeaponEditor& e) { return e.preset(input); });
    const auto edits = edits_of(input.first(std::min<std::size_t>(input.size(), 48)));
    refused_changes_nothing(*editor, [&](we::WeaponEditor& e) { return e.edit_words(edits); });
    if (!edits.empty()) {
        refused_changes_nothing(*editor, [&](we::WeaponEditor& e) {
            return e.edit_control(edits[0].row, static_cast<std::uint16_t>(edits[0].column), edits[0].value);
        });
    }
    (void)editor->diagnostic();
    return 0;
}
