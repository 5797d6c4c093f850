// The artwork import section of the language and data page: a collapsible
// group that follows the menu artwork import of the frontend, retries it, or
// cancels it without waiting for the worker.
#include "kx/client/source/source_worker.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/menu_job.hpp"
#include "kx/client/language/frontend_jobs.hpp"
#include "kx/client/settings/settings_widgets.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {

namespace {

// Draws the collapsible artwork section and starts the import whose progress it shows. The two
// functions meet only in shared state: the page never starts a job itself, since Retry merely
// clears artwork_attempted, and a later start_menu_artwork_import sees the cleared mark and hands
// the work to the source worker. Cancel tells the worker to stop, forgets the request and leaves a
// focus mark that the page uses up in a later frame.
constexpr std::string_view kCancelled =
    "Original artwork loading cancelled. Previously accepted artwork is retained. Retry when the data operation has "
    "finished.";

ui::Id section_key() { return ui::Id::from_text("original-frontend-artwork"); }

}  // namespace

void original_artwork_import_page(const DataView& view, ui::Ui& ui) {
    const ui::Context& ctx = ui.ctx();
    bool open = false;
    // The open flag lives in the context under section_key, so it lasts between frames; a key
    // never written reads as closed.
    ctx.with_typed_values([&](ui::TypedValues& v) { open = v.get_value<bool>(section_key()).value_or(false); });
    if (settings::button(ui, "Original frontend artwork").clicked) {
        open = !open;
        ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value<bool>(section_key(), open); });
    }
    // While the section is closed, a waiting focus return stays recorded, because the code that
    // takes it lies below.
    if (!open) return;

    settings::label(ui, view.artwork_notice.empty()
                            ? std::string_view("Choose your original game-data folder to import its menu artwork.")
                            : std::string_view(view.artwork_notice));
    settings::label(ui,
                    "Artwork imports stay in your user settings folder. The imported data works without the original "
                    "executable.");

    const bool job = view.data_job_running || !view.source_worker.idle();
    const bool can_retry = view.data_directory != nullptr && !job;
    const ui::Response retry = settings::button(ui, "Retry original menu artwork", can_retry);
    // The focus goes back once Retry can take it again, that is once the cancelled job has ended.
    if (auto recorded = can_retry ? std::exchange(view.settings.artwork_return_focus, std::nullopt) : std::nullopt) {
        // Focus moves to Retry only when nothing holds it or the vanished Cancel button still
        // does. A user who has moved elsewhere keeps their place, and the mark is spent either
        // way.
        const std::optional<ui::Id> focused = ctx.focused();
        if (!focused || *focused == *recorded) {
            retry.request_focus();
            retry.scroll_to_me(ui::kAlignNone);
        }
    }
    if (retry.clicked && can_retry) view.settings.artwork_attempted = false;

    if (view.artwork_request.pending() && !view.source_worker.idle()) {
        const ui::Response cancel = settings::button(ui, "Cancel original menu artwork loading");
        if (cancel.clicked) {
            view.settings.artwork_return_focus = cancel.id;
            view.source_worker.cancel();
            view.artwork_request.forget();
            view.artwork_notice = std::string(kCancelled);
        }
    }
}

void start_menu_artwork_import(const DataView& view) {
    SettingsState& s = view.settings;
    // These checks come before the mark is set, so a call made while the worker is busy doesn't
    // use up the attempt.
    if (s.artwork_attempted || !view.data_directory || view.data_job_running || !view.source_worker.idle()) return;
    // Set before the outcome is known: a refused start is not tried again on each call, only after
    // Retry clears the mark.
    s.artwork_attempted = true;
    // The import keeps its own copy in user storage, when there is one.
    std::shared_ptr<ContentStore> local;
    if (view.storage) {
        auto store =
            view.stores->open_content(*view.storage, frontend_menu::kBundleFileName, frontend_menu::kLocalImportBound,
                                       {view.original_data_roots(), std::nullopt});
        // A store that can't be opened leaves local null, and the import still starts.
        if (store && *store) local = std::move(*store);
    }
    auto started = source::frontend_menu(view.source_worker, view.data_directory, std::move(local),
                                         frontend_menu::kLocalImportBound);
    if (!started) {
        view.artwork_notice = started.error();
        return;
    }
    // Reached only once the worker has accepted the job, so a refusal leaves neither a running job
    // nor a request behind.
    view.note_job_started();
    view.artwork_request.start();
}

}  // namespace kx::client::desktop
