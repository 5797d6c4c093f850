// One frame of the plain scheme files page over a game-data index of
// 10,000 entries, whose supplied scheme files it collects every frame,
// beside its anchor: a bare loop over those entries with the same test.
#include "kx/client/scheme_editor/files_page.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "idle_options_view.hpp"

namespace {

using namespace kx::client;

// The page starts no job here: a storage without stores.
class NoStores final : public desktop::ContentStores {
public:
    std::expected<std::unique_ptr<desktop::ContentStore>, std::string> open_content(
        const std::filesystem::path&, std::string_view, std::uint64_t, const desktop::ContentOptions&) override {
        return std::unexpected(std::string("no stores"));
    }
};

// 100 folders of 99 files, one in ten of them a scheme file of either kind.
struct IndexedFolder {
    kx::testkit::TempDir dir;
    std::shared_ptr<const kx::assets::NativeDirectory> index;
    IndexedFolder() {
        for (std::size_t f = 0; f < 100; ++f)
            for (std::size_t i = 0; i < 99; ++i) {
                const char* extension = i % 10 == 0 ? (i % 20 == 0 ? ".opt" : ".WEP") : ".dat";
                dir.write(fmt::format("Data/Set{:03}/File{:03}{}", f, i, extension), "x");
            }
        index = kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits).value();
    }
};

const IndexedFolder& indexed_folder() {
    static const IndexedFolder folder;
    return folder;
}

void BM_SchemeFilesPageFrameOverLargeIndex(benchmark::State& state) {
    const IndexedFolder& folder = indexed_folder();
    content::SchemeStorage schemes;
    const auto defaults = kx::formats::ImportedOptions::frontend_defaults().value();
    schemes.options = content::OptionEditor::from_bytes(defaults.bytes()).value();
    bool options_question = false, weapons_question = false;
    scheme_editor::SchemePageState page;
    frontend::MenuPanel menu;
    NoStores stores;
    source::SourceWorker worker;
    const scheme_editor::SchemeEditorView editor =
        scheme_editor::bench::idle_options_view(schemes, options_question, weapons_question, page, menu);
    const scheme_editor::SchemeFilesView view{
        .editor = editor,
        .storage = content::SchemeStorageView{schemes, content::LibraryHost{{{}, {}, stores}, worker, {}}},
        .option_file_name = page.option_file_name,
        .weapon_file_name = page.weapon_file_name,
        .game_data = folder.index.get(),
    };
    kx::ui::Context ctx;
    for (auto _ : state) {
        kx::ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {1000, 800}};
        auto out = ctx.run_ui(std::move(raw), [&](kx::ui::Ui& u) { scheme_editor::scheme_files_page(view, u, 0); });
        benchmark::DoNotOptimize(out);
        ctx.reuse_output(std::move(out));
    }
    state.counters["entries"] = static_cast<double>(folder.index->entries().size());
}
BENCHMARK(BM_SchemeFilesPageFrameOverLargeIndex)->Unit(benchmark::kMicrosecond);

// The anchor: the index walked once, its scheme files of one kind counted.
void BM_BareLoopOverLargeIndex(benchmark::State& state) {
    const IndexedFolder& folder = indexed_folder();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& [key, entry] : folder.index->entries())
            found += !entry.is_directory() && kx::base::ends_with_ignoring_ascii_case(entry.text, ".opt");
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = static_cast<double>(folder.index->entries().size());
}
BENCHMARK(BM_BareLoopOverLargeIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
