// Artwork and language read from the frontend of the game data: a result
// counts only when it was read from the folder in use now, artwork that
// arrives while the pointer is busy waits until it is free, and a language
// answer counts only for the newest request.
#include <limits>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {

namespace {

// Work on the game data is remembered as a PageRequest when it is asked for, and folder_current
// later decides whether its result still counts. Menu artwork goes from apply_menu_artwork
// straight to install_menu_panel, or is parked first and taken up by install_parked_artwork.
// Language data starts in load_language_data, which numbers the request, and ends in
// apply_language, which compares that number. A refused result changes only a notice, so what was
// accepted before stays in use.
constexpr std::string_view kArtworkStale =
    "Artwork result belongs to a previous data-folder selection. Previously accepted resources are retained. Retry "
    "from Settings.";

// A widget drags the pointer, a button is held, or a button event waits in this frame.
bool pointer_in_use(const ui::Context& ctx) {
    if (ctx.is_using_pointer()) return true;
    bool busy = false;
    ctx.with_input([&](ui::InputState& input) {
        busy = input.buttons_down != 0;
        // A press and release within one frame can leave no button down at its end, so the frame's
        // events are looked at too.
        for (const ui::Event& e : input.events)
            if (e.get_if<ui::Event::PointerButton>()) busy = true;
    });
    return busy;
}

}  // namespace

bool DesktopShell::folder_current(const PageRequest& request, bool artwork) const {
    const std::optional<std::string> current = data_folder_text();
    // A language result needs a folder in use now. Artwork may do without the folder's text,
    // provided the request had none either.
    if (!artwork && !current) return false;
    if (!same_folder_path(request.folder, current)) return false;
    // An equal path is not enough: the count of folder choices and the data directory itself must
    // also match the request.
    if (request.folder_choice_count != folder_choice_count) return false;
    return data_directory && data_directory == request.directory;
}

void DesktopShell::apply_menu_artwork(const ui::Context& ctx, std::shared_ptr<const frontend_menu::MenuAssets> assets,
                                      std::string status) {
    // Taking the request out lets it be answered once; a result that finds no request is dropped
    // without a notice.
    auto request = std::exchange(requests.artwork, std::nullopt);
    if (!request) return;
    if (!folder_current(*request, true)) {
        artwork_notice = std::string(kArtworkStale);
        return;
    }
    if (pointer_in_use(ctx)) {
        // The request is parked with the artwork so that the folder check can be repeated before
        // it is installed.
        parked_artwork = ParkedArtwork{std::move(*request), std::move(assets), std::move(status)};
        artwork_notice = "Original frontend resources are ready. Finish the current pointer interaction to apply them.";
        ctx.request_repaint();
        return;
    }
    install_menu_panel(ctx, std::move(assets), std::move(status));
}

void DesktopShell::install_parked_artwork(const ui::Context& ctx) {
    // While the pointer is still busy the artwork stays parked for a later call.
    if (!parked_artwork || pointer_in_use(ctx)) return;
    ParkedArtwork parked = std::move(*std::exchange(parked_artwork, std::nullopt));
    // The folder may have changed while the artwork waited.
    if (!folder_current(parked.request, true)) {
        artwork_notice = std::string(kArtworkStale);
        return;
    }
    install_menu_panel(ctx, std::move(parked.assets), std::move(parked.status));
}

void DesktopShell::install_menu_panel(const ui::Context& ctx, std::shared_ptr<const frontend_menu::MenuAssets> assets,
                                      std::string status) {
    // Copied, not moved, because the next line hands the same status on.
    artwork_notice = status;
    frontend::install_menu_panel(*this, ctx, std::move(assets), std::move(status));
    // The shell's own dialogs read the installed bundle's texts.
    const frontend_menu::MenuAssets& installed = *frontend.panel.bundle;
    menu_texts.bundle = installed.base_table;
    // Cleared first, so that dialog numbers of an earlier bundle do not linger when the new one
    // has fewer or none.
    menu_texts.dialogs.clear();
    if (installed.dialogs)
        for (const auto& [number, dialog] : *installed.dialogs)
            menu_texts.dialogs.insert(static_cast<std::uint16_t>(number));
}

void DesktopShell::apply_language(std::shared_ptr<const language::LanguageDocument> language, std::uint64_t request) {
    // With request 5 pending, a late answer to request 4 returns here and leaves 5 waiting.
    if (!requests.language || requests.language->number != request) return;
    const PageRequest pending = *std::exchange(requests.language, std::nullopt);
    if (!folder_current(pending, false)) {
        language_notice = "Language result belongs to a previous folder; accepted text is retained.";
        return;
    }
    language_directory = pending.directory;
    language_accepted = true;
    // An empty language is accepted as well: it replaces the earlier text and means that no
    // selection was saved.
    language_resources = std::move(language);
    frontend.panel.language = language_resources;
    language_notice = language_resources
                          ? "Language selection saved. Only available supplied labels change; missing labels use "
                            "client text. Gameplay and resource identities are unchanged."
                          : "No saved language selection. Import the selected frontend's language resources.";
}

void DesktopShell::load_language_data(std::uint16_t kind, std::uint16_t langid) {
    if (!data_directory || !data_folder) {
        language_notice = "Choose the original data folder first.";
        return;
    }
    if (!storage) {
        language_notice = "No user configuration directory is available; accepted language is retained.";
        return;
    }
    // The cache is written under the storage directory, which must lie outside the original data
    // roots; this is settled before the cache is opened.
    if (auto outside = check_outside_game_data(*storage, original_data_roots()); !outside) {
        language_notice = outside.error().text;
        return;
    }
    auto cache = services->open_language_cache(*this, *storage);
    if (!cache) {
        language_notice = cache.error();
        return;
    }
    // Adding one to the largest number would wrap to 0 and break the match between answers and
    // requests.
    if (language_request_number == std::numeric_limits<std::uint64_t>::max()) {
        language_notice = "The language request limit has been reached; restart before retrying.";
        return;
    }
    const std::uint64_t number = language_request_number + 1;
    auto started = services->frontend_language(*this, data_directory, std::move(*cache), kind, langid,
                                               data_folder->string(), number);
    if (!started) {
        language_notice = started.error();
        return;
    }
    note_job_started();
    // The number and the request are recorded only after the job has started. A failed start
    // therefore leaves the number unused and an earlier pending request intact.
    language_request_number = number;
    language_request_directory = data_directory;
    PageRequest pending = page_request(number);
    pending.any_page = true;
    // Replaces a pending older request, whose answer will then fail the number test in
    // apply_language.
    requests.language = std::move(pending);
    language_notice = "Loading language data… Accepted text is retained.";
}

}  // namespace kx::client::desktop
