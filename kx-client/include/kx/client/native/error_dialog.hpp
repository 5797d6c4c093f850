// The one native dialog the program shows on its own: a modal error message
// for a panic or a failed start. Without a display the text goes to standard
// error instead, so the message is never lost.
#pragma once

#include <string_view>

namespace kx::client::native {

// Returns when the user dismisses the dialog (at once when there is no display).
void show_error_dialog(std::string_view title, std::string_view text);

}  // namespace kx::client::native
