// The layout of the supplied About document in its read-only text view: the
// retained document checked run by run against its own text, each run in the
// face its font record names, each paragraph with its indents, spacing, tab
// stops and alignment. Whatever cannot be laid out shows the plain text in
// the ordinary face, and the status text says why.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/frontend_kit/dialog_faces.hpp"

namespace kx::ui {
class Ui;
struct Galley;
}  // namespace kx::ui

namespace kx::client::frontend_menu::document {
struct Document;
}

namespace kx::client::frontend {

// Where the layouter finds its faces and their notes; the process's by default.
struct AboutFontServices {
    FaceResolver resolve;
    std::function<std::optional<std::string>(const ui::FontId&, std::string_view)> diagnose;
    static AboutFontServices system();
};

// Lays the document out at the width; `status` becomes the faces' notes
// (empty without any), or "Document formatting unavailable: " with the
// reason and " Plain text retained." when the plain text is shown instead.
std::shared_ptr<const ui::Galley> about_document_layouter(const ui::Ui& ui,
                                                          const frontend_menu::document::Document& document,
                                                          float width, std::string& status);
std::shared_ptr<const ui::Galley> about_document_layouter(const ui::Ui& ui,
                                                          const frontend_menu::document::Document& document,
                                                          float width, std::string& status,
                                                          const AboutFontServices& fonts);

}  // namespace kx::client::frontend
