// kx-sample-data: writes the sample game-data folder into an empty or new
// folder, or prints its SHA-256 manifest.
#include <cstdio>
#include <exception>
#include <string_view>

#include "kx/testkit/sample_data.hpp"

// Exits with 2 for wrong usage, 1 when the work fails and 0 on success.
int main(int argc, char** argv) {
    const std::string_view usage = "Usage: kx-sample-data <folder> | kx-sample-data --manifest\n";
    if (argc != 2) {
        std::fputs(usage.data(), stderr);
        return 2;
    }
    const std::string_view arg = argv[1];
    try {
        // Must come before the dash test below, which would otherwise refuse this option too.
        if (arg == "--manifest") {
            const auto files = kx::testkit::sample_data_files();
            std::fputs(kx::testkit::sample_data_manifest(files).c_str(), stdout);
            return 0;
        }
        // Keeps a mistyped option from being taken as a folder name.
        if (arg.starts_with("-")) {
            std::fputs(usage.data(), stderr);
            return 2;
        }
        // A returned error and a thrown exception both end in the same message form and exit code.
        if (auto written = kx::testkit::write_sample_data(argv[1]); !written) {
            std::fprintf(stderr, "kx-sample-data: %s\n", written.error().c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kx-sample-data: %s\n", e.what());
        return 1;
    }
}
