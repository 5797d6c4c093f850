// The undoable terrain editor model the terrain pages drive. Pages never
// change a terrain directly: they choose one, edit its settings or code,
// paint on its drawing, import or invert a drawing, start a generation and
// hand in its result. The model keeps the current document, an undo history
// bounded in count and in bytes, the document it was opened with and a
// revision by which pages and background work recognise stale state.
// Landscape preparation runs elsewhere; the model hands out request
// identities and accepts a result only while it still waits for exactly it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/terrain_editor/terrain_document.hpp"

namespace kx::client::terrain_editor {

inline constexpr std::size_t kHistoryMaxDocuments = 32;
inline constexpr std::size_t kHistoryMaxBytes = 16'777'216;
inline constexpr std::uint16_t kBrushRadiusMax = 80;

// A request identity with the revision it was made at.
struct TerrainRequestKey {
    std::uint64_t identity = 0;
    std::uint64_t revision = 0;
    friend bool operator==(const TerrainRequestKey&, const TerrainRequestKey&) = default;
};

// The typed code of a code generation in progress.
struct PendingCode {
    TerrainRequestKey key;
    TerrainCodeProvenance code;
};

struct TerrainPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class TerrainEditor {
public:
    std::optional<TerrainRequestKey> operation;  // none: idle; else the generation it waits for
    std::deque<TerrainDocument> undo;            // oldest first
    std::deque<TerrainDocument> redo;
    std::optional<TerrainDocument> current;
    std::optional<TerrainDocument> original;
    std::optional<TerrainDocument> saved;
    std::optional<TerrainDocument> checkpoint;  // before the first stroke not yet in `undo`
    std::optional<PendingCode> pending_code;
    std::uint64_t revision = 0;  // saturating
    std::uint64_t last_request = 0;

    // The editor still waits for exactly this request, at this revision.
    bool awaits(const TerrainRequestKey& key) const { return operation == key && revision == key.revision; }
    // Stops waiting: a cancelled, refused or abandoned request.
    void clear_request() {
        operation.reset();
        pending_code.reset();
    }

    void reopen(std::optional<TerrainDocument> document);
    void select(TerrainDocument document);
    void restore_saved(TerrainDocument document);
    void cancel();
    [[nodiscard]] std::expected<void, std::string> edit_settings(const TerrainSettings& settings);
    [[nodiscard]] std::expected<void, std::string> edit_settings_with_code(const TerrainSettings& settings,
                                                                           TerrainCodeProfile profile,
                                                                           std::string_view code_text);
    [[nodiscard]] std::expected<void, std::string> import_drawing(const terrain::MonoImage& image);
    [[nodiscard]] std::expected<void, std::string> invert_drawing();
    [[nodiscard]] std::expected<void, std::string> stroke(TerrainPoint from, TerrainPoint to, std::uint16_t radius,
                                                          bool erase);

    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_generation();
    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_code_generation(std::string_view text);
    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_canonical_code_generation(std::string_view text);
    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_text_code_generation(std::string_view text);
    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_windows1252_code_generation(
        std::string_view text);
    // The one of the four above that reads the profile.
    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_profile_code_generation(
        TerrainCodeProfile profile, std::string_view text);

    // A finished landscape preparation: true when it became the current
    // document, false when it was stale and dropped.
    [[nodiscard]] std::expected<bool, std::string> complete_render_with_preference(
        TerrainRequestKey key, SharedBytes landscape, const TerrainSettings& settings,
        const terrain::MonoImage* source_drawing, std::optional<GenerationPreference> preference);

    // One step back (`undo`) or forward in the drawing history, after the
    // pending strokes are committed; nothing more with an empty history.
    void undo_redo(bool undo);
    // Strokes not yet in the history become one undo step, unless they
    // changed nothing.
    void commit_pending_stroke();

    // Internal steps, public for the pages' undo and for tests.
    static void push_history(std::deque<TerrainDocument>& queue, TerrainDocument document);
    void trim_history();

private:
    // The drawing the brush last made, writable while only the current document shares it.
    std::shared_ptr<std::vector<std::uint8_t>> brush_buffer_;

    void commit(TerrainDocument document);
    void bump_revision();
    void settle_change();
    [[nodiscard]] std::expected<TerrainRequestKey, std::string> begin_with_code(
        std::expected<TerrainCodeProvenance, std::string> code);
};

}  // namespace kx::client::terrain_editor
