// Writes the seed corpora of the transport's fuzz targets: both admission
// datagrams (a fresh hello, a resuming hello, an admission) and a join
// address of every form.
#include <array>
#include <cstdint>

#include "kx/client/network_transport/admission.hpp"
#include "kx/testkit/seed_corpus.hpp"

using namespace kx::client::network_transport::enet;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto admission = *corpus / "transport-admission";
    SeatToken token{};
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xA0 + i);
    kx::testkit::write_seed(admission, "hello.kxhi", encode_hello({}));
    kx::testkit::write_seed(admission, "resume.kxhi", encode_hello({ResumeTicket{3, token}}));
    kx::testkit::write_seed(admission, "admitted.kxok", encode_admission({{2, token}, false}));
    kx::testkit::write_seed(admission, "resumed.kxok", encode_admission({{5, token}, true}));
    const auto addresses = *corpus / "join-address";
    kx::testkit::write_seed(addresses, "enet-v4.txt", "enet://127.0.0.1:7777");
    kx::testkit::write_seed(addresses, "enet-v6.txt", "enet://[::1]:7777");
    kx::testkit::write_seed(addresses, "noray.txt", "noray://relay.example/AbC123");
    kx::testkit::write_seed(addresses, "noray-port-relay.txt", "noray://relay.example:+9000/AbC123?relay");
    kx::testkit::write_seed(addresses, "noray-v6.txt", "noray://fe80::1/id/with/slashes");
    return 0;
}
