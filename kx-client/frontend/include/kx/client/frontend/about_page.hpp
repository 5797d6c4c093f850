// The supplied About document ("Data/About.rtf") and the original-look
// Credits page that shows it: one request in flight at a time through the
// source worker, a result accepted only for the folder and the open page it
// was asked for, and the modal window with the text, Reload or Cancel
// loading, Back and the status line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}
namespace kx::client::source {
class SourceWorker;
}
namespace kx::client::frontend_menu::document {
struct Document;
}

namespace kx::client::frontend {

struct FrontendState;

// What a pending About request was asked for: the folder as text, the
// folder choice and the shared folder.
struct AboutRequestMarks {
    std::optional<std::string> folder;
    std::uint64_t folder_choice_count = 0;
    std::shared_ptr<const assets::NativeDirectory> directory;
};

// What the About page reads and writes of the shell: the frontend's flags,
// the About status line, the data work under way, the source worker, the
// data folder and its choice count, and the shell's About page request:
// whether one is pending, recording a started one (with the job noted),
// dropping it, and taking the pending one when it carries the number.
struct AboutView {
    FrontendState& frontend;
    std::string& about_notice;
    const bool& data_job_running;
    source::SourceWorker& source_worker;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    const std::uint64_t& folder_choice_count;
    std::function<std::optional<std::string>()> data_folder_text;
    std::function<bool()> request_pending;
    std::function<void(std::uint64_t number)> note_request;
    std::function<void()> drop_request;
    std::function<std::optional<AboutRequestMarks>(std::uint64_t number)> take_request;
};

void read_about_document(const AboutView& view);
void apply_about_document(const AboutView& view, std::shared_ptr<const frontend_menu::document::Document> document,
                          std::uint64_t request);
void cancel_about_document(const AboutView& view);

// The modal window while the About page is open; true when it was drawn.
bool original_about_page(const AboutView& view, ui::Ui& root);
// The window's content; true when the user asked to go back.
bool original_credits_page(const AboutView& view, ui::Ui& ui);
// The action row, stacked when `vertical`; true on Back.
bool about_document_actions(ui::Ui& parent, bool vertical, const AboutView& view);

}  // namespace kx::client::frontend
