// Writes the seed corpora of the updater's fuzz targets: small archives of
// stored, deflated and folder entries, redirect locations and checksum files.
#include <string>
#include <vector>

#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/zip_archive.hpp"

int main(int argc, char** argv) {
    using kx::testkit::write_seed;
    using kx::testkit::ZipMember;
    const auto root = kx::testkit::seed_corpus_root(argc, argv);
    // Without a corpus folder nothing is written and the exit status is 2.
    if (!root) return 2;
    // The repeated sentence gives DEFLATE something to match.
    const std::string text = "Tarvold release file contents, repeated. Tarvold release file contents, repeated.";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ZipMember folder{"Tarvold.app/", {}};
    // Method 8 is DEFLATE. Mode 0100755 is a regular file with permissions 0755; the reader's
    // entries keep only the permission bits.
    ZipMember program{"Tarvold.app/Contents/MacOS/kx-client", bytes, 8, 0100755};
    ZipMember plist{"Tarvold.app/Contents/Info.plist", bytes, 0};
    const std::vector<ZipMember> bundle = {folder, program, plist};
    // A bare executable outside any bundle, the other shape of archive.
    const std::vector<ZipMember> plain = {ZipMember{"kx-client", {1, 2, 3}, 0, 0100755}};
    const auto archives = *root / "update_archive";
    write_seed(archives, "bundle.zip", kx::testkit::zip_archive(bundle));
    write_seed(archives, "plain.zip", kx::testkit::zip_archive(plain));
    // No entries, only the end record with a trailing comment, so that record does not end the
    // file.
    write_seed(archives, "empty.zip", kx::testkit::zip_archive({}, "a comment"));
    const auto locations = *root / "update_location";
    write_seed(locations, "location", "https://github.com/o/r/releases/tag/v0.3.0");
    write_seed(locations, "version", "v1.2.3");
    write_seed(locations, "leading-zero", "/releases/tag/01.2.3");
    const auto checksums = *root / "update_checksum";
    const std::string digest(64, 'a');
    // The name must equal the one the checksum fuzz target asks for, or these seeds would only
    // exercise a mismatch.
    write_seed(checksums, "line", digest + "  tarvold-0.3.0-linux-x86_64.deb\n");
    write_seed(checksums, "crlf", digest + "  tarvold-0.3.0-linux-x86_64.deb\r\n");
    // The " *" before the name is how sha256sum marks binary mode.
    write_seed(checksums, "binary", digest + " *tarvold-0.3.0-linux-x86_64.deb\n");
    return 0;
}
