// VariVedide, the undoable editor model behind the sound-bank pages: the
// library as last loaded or saved, the working library being edited and a
// bounded undo history. Every edit runs on a copy and is committed only when
// all its checks pass and the result still fits its file, so a refused edit
// leaves all three exactly as they were.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <string>
#include <string_view>

#include "kx/client/bank_library/library.hpp"
#include "kx/client/bank_library/wav.hpp"

namespace kx::client::preview {
struct BankCatalogue;
}

namespace kx::client::bank_library {

inline constexpr std::size_t kUndoMaxSnapshots = 32;
inline constexpr std::uint64_t kUndoMaxRetainedBytes = 67'108'864;
// Room left in the file for everything but the user audio.
inline constexpr std::uint64_t kEditUserAudioMaxBytes = 33'292'288;

class VariVedide {
public:
    // An editor over two empty libraries.
    VariVedide() = default;
    // An editor over a loaded library: it is both the saved and the working one.
    explicit VariVedide(BankLibrary library);

    const BankLibrary& saved() const { return saved_; }
    const BankLibrary& working() const { return working_; }
    const std::deque<BankLibrary>& undo_history() const { return undo_history_; }
    bool has_unsaved_changes() const { return !(working_ == saved_); }

    // Back to the saved library, with no history.
    void cancel();
    // After a save: the written snapshot is the new baseline and undo ends.
    void saved_snapshot(BankLibrary library);
    // The newest snapshot becomes the working library; nothing when none.
    void undo();

    // A new bank from an original speech bank's catalogue; `source_bank` is
    // the bank folder under Data/Wav/Speech whose sounds it starts from, empty
    // for the sounds directly in that folder. Gives the new identity.
    [[nodiscard]] std::expected<std::uint64_t, std::string> create(std::string_view name,
                                                                   const preview::BankCatalogue& catalogue,
                                                                   std::string_view source_bank);
    [[nodiscard]] std::expected<std::uint64_t, std::string> duplicate(std::uint64_t identity, std::string_view name);
    [[nodiscard]] std::expected<void, std::string> copy_over(std::uint64_t source, std::uint64_t target);
    [[nodiscard]] std::expected<void, std::string> delete_bank(std::uint64_t identity);
    // Renames the bank and, when the index names one of its phrases, sets
    // that phrase's texts.
    [[nodiscard]] std::expected<void, std::string> edit_metadata(std::uint64_t identity, std::string_view name,
                                                                 std::size_t phrase, std::string_view display_name,
                                                                 std::string_view description);
    [[nodiscard]] std::expected<void, std::string> add_effect(std::uint64_t identity, std::string_view filename,
                                                              std::string_view display_name);
    [[nodiscard]] std::expected<void, std::string> remove_sound(std::uint64_t identity, std::size_t phrase);
    // The bytes are adopted as they are, shared and never copied.
    [[nodiscard]] std::expected<wav::PcmWavInfo, std::string> replace_sound(std::uint64_t identity, std::size_t phrase,
                                                                            SharedBytes wav);
    [[nodiscard]] std::expected<void, std::string> restore_default_sound(std::uint64_t identity, std::size_t phrase);
    [[nodiscard]] std::expected<void, std::string> restore_original_sound(std::uint64_t identity, std::size_t phrase);

    // The memory the libraries hold together: their texts and tables each,
    // every distinct shared catalogue and user sound buffer once.
    static std::uint64_t retained_size(std::span<const BankLibrary* const> libraries);

private:
    template <class Step>
    auto edit(Step&& step) -> decltype(step(std::declval<BankLibrary&>()));
    void commit(BankLibrary edited);
    void trim_by_memory();

    BankLibrary saved_;
    BankLibrary working_;
    std::deque<BankLibrary> undo_history_;  // oldest first
};

}  // namespace kx::client::bank_library
