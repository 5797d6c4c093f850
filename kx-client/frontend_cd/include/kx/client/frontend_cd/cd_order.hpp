// The user's order of the original CD's music titles: the editor the settings
// pages drive (nine rows, nine order words, no allocation), the shell's CD
// order state with its notices, and the saved file "cd-order-v1.bin" that
// battles read through `saved_words`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx::client::desktop {
class ContentStore;
}

namespace kx::client::frontend_cd {

inline constexpr std::size_t kMaxTitles = 9;
inline constexpr std::uint32_t kChecked = 0x8000'0000u;
inline constexpr std::uint64_t kCdOrderFileBytes = 44;
inline constexpr const char* kCdOrderFileName = "cd-order-v1.bin";

using OrderWords = std::array<std::uint32_t, kMaxTitles>;

struct CdRow {
    std::size_t title_index = 0;
    bool enabled = false;
    bool operator==(const CdRow&) const = default;
};

// The order being edited. Between actions the rows' check flags count; bit
// 31 of the words is brought up to date when the order is applied.
class Editor {
public:
    // Title indices are read under 0xFF; an index at or beyond the count is refused.
    [[nodiscard]] static std::expected<Editor, std::string> create(const OrderWords& words, std::size_t count);

    // Whether a row moved; the moved word's index is read under 0x3FFFFFFF.
    [[nodiscard]] std::expected<bool, std::string> move_selected_up();
    [[nodiscard]] std::expected<bool, std::string> move_selected_down();
    // 4 × count pair swaps drawn from the frontend stream; the editor and the
    // stream change only on success.
    [[nodiscard]] std::expected<void, std::string> shuffle(std::uint32_t& stream);

    bool operator==(const Editor&) const = default;

    std::optional<std::size_t> selection;
    std::array<CdRow, kMaxTitles> rows{};
    std::size_t count = 0;
    OrderWords words{};

private:
    [[nodiscard]] std::expected<bool, std::string> swap_down(std::size_t upper);
};

// The last click on a row of the original-look list, for its double click.
struct PendingRowClick {
    std::size_t row = 0;
    double time = 0.0;
    float x = 0.0f;
    float y = 0.0f;
};

struct CdOrderState {
    std::optional<PendingRowClick> pending_row_click;
    std::optional<Editor> editor;
    std::vector<std::string> titles;
    std::string notice;
    // The store of "cd-order-v1.bin" and the folder it lies in; absent
    // without a user storage folder.
    std::shared_ptr<desktop::ContentStore> store;
    std::filesystem::path store_folder;
    std::optional<OrderWords> saved_words;
};

enum class CdOrderAction : std::uint8_t { MoveUp, MoveDown, SelectAll, DeselectAll, Shuffle, Default, Apply, Cancel };
enum class BattleMusicAction : std::uint8_t { Toggle, MoveUp, MoveDown, Shuffle, Default };

// What the CD pages act on besides the state: the frontend random stream and
// the original data roots the saved file must stay outside of.
struct CdShell {
    CdOrderState& cd;
    std::uint32_t& stream;
    std::span<const std::filesystem::path> data_roots;
};

// The 44 bytes of "cd-order-v1.bin", and the loader's check of them: none
// unless exactly 44 bytes beginning with "KXCDORD" and version 1.
[[nodiscard]] std::array<std::uint8_t, kCdOrderFileBytes> encode_cd_order_file(const OrderWords& words);
[[nodiscard]] std::optional<OrderWords> decode_cd_order_file(std::span<const std::uint8_t> bytes);

void load_cd_order(CdOrderState& state);
[[nodiscard]] std::expected<void, std::string> select_default_cd_order(CdOrderState& state);
[[nodiscard]] std::expected<void, std::string> save_cd_order(const CdShell& shell);
void apply_cd_order_action(const CdShell& shell, bool triggered, CdOrderAction action);
// The modern page's list: every action is saved at once; the status message
// and one cue report the outcome.
void apply_battle_music_action(const CdShell& shell, std::string& status, std::vector<std::uint8_t>& cues,
                               BattleMusicAction action, std::size_t row);

}  // namespace kx::client::frontend_cd
