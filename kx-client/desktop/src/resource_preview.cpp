// The resource viewer's picture in the window: its description, the viewer's
// control strip and the image canvas over the rest of the page, with the
// texture's sampling following the camera's scale.
#include <cstdint>
#include <vector>

#include "kx/client/desktop/page_requests.hpp"
#include "kx/client/viewer/canvas.hpp"
#include "kx/client/viewer/controls.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::desktop {

void draw_resource_preview(ui::Ui& ui, RetainedResourcePreview& preview) {
    if (!preview.texture || !preview.camera || !preview.pixels || preview.pixels->size() < 4) return;
    viewer::ViewerCamera& camera = *preview.camera;
    ui::Label(ui::WidgetText(preview.text)).ui(ui);
    viewer::presentation::controls(ui, camera, "Fit image", {"Classic (nearest)", "Adaptive (sharp)"});
    // The mode chosen in the strip is the one the viewer remembers.
    preview.saved_mode = camera.mode;
    viewer::presentation::image_canvas(
        ui, preview.saved_mode, camera, preview.texture->id(), viewer::presentation::kResourceBackground,
        "Resource image preview; arrow keys pan", ui.available_width(), ui.available_height());
    const std::vector<std::uint8_t>& p = *preview.pixels;
    viewer::presentation::update_sampling(ui.ctx(), *preview.texture, ui::Color32::from_rgba(p[0], p[1], p[2], p[3]),
                                          camera);
}

}  // namespace kx::client::desktop
