// The saved replays chooser of the menus and the check of a chosen file.
#include "kx/client/action_replay/saved_replays_menu.hpp"

#include <fmt/format.h>

#include "kx/client/action_replay/owner.hpp"
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/action_replay/review_panel.hpp"
#include "kx/client/action_replay/saved_replays_chooser.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/replay/replay_log.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::action_replay {

namespace {

std::string refused_load(const std::string& name, const std::string& text) {
    return fmt::format("Could not load {}: {}", name, text);
}

}  // namespace

kx::replay::ReplayHeader replay_file_header(std::span<const std::uint8_t> bytes) {
    // A file that cannot name itself gets the default identity, which its
    // decoding then refuses by the field that is wrong.
    return kx::replay::declared_header(bytes).value_or(kx::replay::ReplayHeader{});
}

std::expected<SavedReplayFile, std::string> read_saved_replay(const ReplayPage& page, const std::string& name) {
    auto folder = page.replays_folder();
    auto bytes = folder ? storage::load_replay_bytes(*folder, name) : std::unexpected(folder.error());
    if (!bytes) {
        refresh_saved_replays(page);
        return std::unexpected(refused_load(name, bytes.error()));
    }
    const kx::replay::ReplayHeader header = replay_file_header(*bytes);
    // The same checks a running match makes of a loaded file, bar its identity.
    auto decoded = hotseat_match::runtime::decode_replay_execution(*bytes, header);
    if (!decoded) return std::unexpected(refused_load(name, decoded.error()));
    if (decoded->snapshots.back().tick == 0) return std::unexpected(refused_load(name, std::string(kNoRecordedTicks)));
    return SavedReplayFile{name, std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), header};
}

std::optional<std::string> saved_replays_menu(const ReplayPage& page, ui::Ui& region) {
    if (!page.listed) refresh_saved_replays(page);
    std::optional<std::string> chosen;
    if (!page.saved.empty()) {
        page.selected = chooser_selection(page.selected, page.saved);
        bool load = false;
        ui::UiOptions options;
        options.id = ui::Id::with(region.id(), std::string_view("menu-saved-replays-row"));
        options.layout = ui::UiLayout{false, false};
        (void)saved_replays_chooser(region, options, SavedReplaysChoice{page.selected, page.saved, load});
        if (load) chosen = page.selected;
    }
    if (!page.file_notice.empty()) (void)ui::Label(ui::WidgetText(page.file_notice)).ui(region);
    return chosen;
}

}  // namespace kx::client::action_replay
