// The About document's layouter on the sample folder's "Data/About.rtf"
// beside its anchor, the plain layout of the same text in one face: the
// checks, the face resolution per run and the paragraph layout should stay
// within a small factor of it.
#include "kx/client/frontend/about_layout.hpp"

#include <atomic>
#include <memory>

#include <benchmark/benchmark.h>

#include "kx/client/frontend_menu/document.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/text/text_engine.hpp"
#include "kx/ui/ui.hpp"

namespace {

namespace doc = kx::client::frontend_menu::document;

const doc::Document& sample_document() {
    static const doc::Document document = [] {
        for (const auto& file : kx::testkit::sample_data_files()) {
            if (file.path != "Data/About.rtf") continue;
            std::atomic<bool> cancelled{false};
            return doc::Document::from_rtf(file.bytes, cancelled).value();
        }
        return doc::Document{};
    }();
    return document;
}

constexpr float kAboutWidth = 600.0f;

void BM_AboutDocumentLayouter(benchmark::State& state) {
    const doc::Document& d = sample_document();
    kx::ui::Context ctx;
    ctx.set_fonts(std::make_shared<kx::ui::TextEngine>());
    std::string status;
    float width = kAboutWidth;  // a new width each time, as for the anchor
    (void)ctx.run_ui(kx::ui::RawInput{}, [&](kx::ui::Ui& u) {
        for (auto _ : state) {
            width += 0.001f;
            benchmark::DoNotOptimize(kx::client::frontend::about_document_layouter(u, d, width, status));
        }
    });
}
BENCHMARK(BM_AboutDocumentLayouter)->Unit(benchmark::kMicrosecond);

// The anchor: the document's plain text laid out in the ordinary face, a
// different width each time so that the layout cache cannot answer it.
void BM_PlainLayoutOfTheAboutText(benchmark::State& state) {
    const doc::Document& d = sample_document();
    kx::ui::Context ctx;
    ctx.set_fonts(std::make_shared<kx::ui::TextEngine>());
    float width = kAboutWidth;
    (void)ctx.run_ui(kx::ui::RawInput{}, [&](kx::ui::Ui& u) {
        for (auto _ : state) {
            width += 0.001f;
            benchmark::DoNotOptimize(
                u.fonts().layout(d.text, kx::ui::FontId::proportional(16.0f), kx::ui::Color32::kBlack, width));
        }
    });
}
BENCHMARK(BM_PlainLayoutOfTheAboutText)->Unit(benchmark::kMicrosecond);

}  // namespace
