// The few layouts the original-look settings pages repeat: headings and
// hints, buttons and check boxes that carry the original focus frame and can
// be disabled, single-line fields and horizontal rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {
struct AudioView;
}

namespace kx::client::desktop::settings {

inline constexpr float kHeadingSize = 22.0f;
inline constexpr float kHintSize = 11.0f;

ui::Response label(ui::Ui& ui, std::string_view text);
ui::Response heading(ui::Ui& ui, std::string_view text);
ui::Response hint(ui::Ui& ui, std::string_view text);
// The width a plain label of the text takes.
float label_width(const ui::Ui& ui, std::string_view text);
// A plain label in a column of the given width, so that what follows it in a
// horizontal row starts at the same place in every row.
ui::Response label_in_column(ui::Ui& ui, std::string_view text, float width);
// A push button, enabled or not, with the black focus frame.
ui::Response button(ui::Ui& ui, std::string_view text, bool enabled = true, std::optional<float> width = std::nullopt);
ui::Response checkbox(ui::Ui& ui, bool& value, std::string_view text, bool enabled = true);
// A single-line field with a hint and a character limit; `name` is what the
// screen reader calls it: what the typed text changes.
ui::Response text_field(ui::Ui& ui, std::string& text, std::string_view name, std::string_view hint,
                        std::uint64_t limit, bool enabled, std::optional<float> width = std::nullopt);
void focus_frame(ui::Ui& ui, const ui::Response& response);

// One row per channel (name, volume, mute) over the pending audio settings,
// then Apply and Cancel. `volume_caption` captions the volume "Volume"; the
// screen reader hears each control named by its channel either way.
void audio_channel_rows(const AudioView& view, ui::Ui& ui, bool volume_caption);

// Runs `f` in a horizontal child region, then reserves what it used.
template <class F>
void row(ui::Ui& ui, F&& f) {
    ui::UiOptions o;
    o.layout = ui::UiLayout{false, false};
    ui::Ui r = ui.new_child(o);
    std::forward<F>(f)(r);
    ui.reserve(r.min_rect().size());
}

}  // namespace kx::client::desktop::settings
