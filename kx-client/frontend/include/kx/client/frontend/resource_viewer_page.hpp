// The library's resource viewer: the user names a file of the game data and,
// for a DIR archive, one of its entries, and the page starts the preview job
// on the source worker. A DIR archive named without an entry is listed and
// its entries can be picked from a drop-down. Once a job has left its
// description, the picture shows under the viewer's camera with the camera's
// control strip and the Pan buttons. The page edits only the request fields
// and starts or cancels the job; the worker's poll stores what the job found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}
namespace kx::client::source {
class SourceWorker;
}

namespace kx::client::frontend {

// Bounds of the two request fields, in characters.
inline constexpr std::size_t kResourceFileNameMaxChars = 4096;
inline constexpr std::size_t kResourceEntryMaxChars = 255;
// How far one Pan button moves the picture, in points.
inline constexpr double kResourcePanStep = 32.0;

// The request fields the page edits: the file, the archive entry and the
// image slot, with what the last job listed and counted.
struct ResourceViewerFields {
    std::string& file_name;
    std::string& archive_entry;
    std::uint64_t& choice;
    std::vector<std::string>& listed_entries;
    std::uint64_t& entry_total;
    std::uint32_t& slot_count;
};

// The picture the last job left: its texture and pixels, the viewer camera
// over it, the mode the user chose and its description.
struct ResourcePictureFields {
    std::optional<ui::TextureHandle>& texture;
    const std::shared_ptr<const std::vector<std::uint8_t>>& pixels;
    std::optional<viewer::ViewerCamera>& camera;
    viewer::ViewerMode& saved_mode;
    const std::string& text;
};

// What the page reads and writes of the shell, with the source worker, the
// data folder, the data status line and the shell's note of a started job.
struct ResourceViewerView {
    ResourceViewerFields inputs;
    ResourcePictureFields preview;
    source::SourceWorker& source_worker;
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    const std::optional<std::filesystem::path>& data_folder;
    std::string& data_notice;
    std::function<void()> note_job_started;
};

void resource_viewer_page(const ResourceViewerView& view, ui::Ui& ui);

}  // namespace kx::client::frontend
