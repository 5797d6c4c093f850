// Writes the seed corpora of the network library's fuzz targets: both
// admission datagrams (a fresh hello, a resuming hello, an admission), a
// join address of every form, a relay's registration and introductions,
// a LAN answer and a presence datagram, and lobby-service lines.
#include <array>
#include <cstdint>
#include <string>

#include "kx/client/network_lan/lan.hpp"
#include "kx/client/network_lan/presence.hpp"
#include "kx/client/network_transport/admission.hpp"
#include "kx/testkit/seed_corpus.hpp"

using namespace kx::client::network_transport::enet;

// Fills one directory per fuzz target under the corpus root taken from the command line, and
// returns 2 without writing anything when there is no root. Messages with an encoder in the
// library are built by it, so they follow the current format; the ENet datagrams and text lines
// are spelled out by hand. Well-formed inputs stand beside broken ones, giving the fuzzer a start
// on both accepting and rejecting paths.
int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto admission = *corpus / "transport-admission";
    SeatToken token{};
    // The bytes run from A0 to AF, all different, so a shifted or swapped token would not compare
    // equal.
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
    // valid_id would refuse the slashes, but an id is checked only when it is sent to the relay.
    kx::testkit::write_seed(addresses, "noray-v6.txt", "noray://fe80::1/id/with/slashes");
    // A bare connection request, and a fragment announcing 30,000,000 bytes
    // behind an acknowledgement.
    std::string request("\x8F\xFF\x00\x01\x82\xFF\x00\x01", 8);
    // Zeros fill the datagram to 52 bytes: ENet's 4-byte header and its 48-byte connect command.
    request.resize(4 + 48, '\0');
    kx::testkit::write_seed(*corpus / "enet-datagram", "connect.enet", request);
    // The explicit length matters, as the text holds zero bytes and would otherwise end at the
    // first one.
    std::string fragment("\x90\x07\x12\x34\x81\x00\x00\x01", 8);
    fragment.resize(12, '\0');
    fragment += std::string("\x08\x00\x00\x02\x00\x01\x00\x03\x00\x00\x56\x22\x00\x00\x00\x00"
                            "\x01\xC9\xC3\x80\x00\x00\x00\x00xyz",
                            27);
    kx::testkit::write_seed(*corpus / "enet-datagram", "fragment.enet", fragment);
    const auto relay = *corpus / "noray-line";
    // The line target takes a piece's first byte as its length: 5 gives 1 + 5 % 97 = 6 bytes,
    // cutting the first command after "set-p".
    kx::testkit::write_seed(relay, "register.txt",
                            "\x05"
                            "set-pid private_1\nset-oid open-1\n");
    // The literal is split because "c" is a hex digit and would join the escape. Here the first
    // piece is 17 bytes and ends inside the address.
    kx::testkit::write_seed(relay, "introductions.txt",
                            "\x10"
                            "connect 198.51.100.7:4000\r\nconnect-relay +9001\nerror \"no such host\"\n");
    // Each "x" is 120, so pieces are 1 + 120 % 97 = 24 bytes; the 22nd brings the buffer to 528,
    // past the limit of 512, with no line feed.
    kx::testkit::write_seed(relay, "overlong.txt", std::string(600, 'x'));
    const auto nohub = *corpus / "nohub-line";
    kx::testkit::write_seed(nohub, "listing.txt",
                            "lobby/list|kx0000000002 lobby1_Q-z locked name=\"Friday game\" host=Anna rules=27 "
                            "protocol=11 players=+2 capacity=8 watchers=0 protected=1 kind=game");
    // The doubled backslashes put escape sequences in the seed, not a real line feed, and the line
    // ends in a lone backslash.
    kx::testkit::write_seed(nohub, "escapes.txt", "lobby/join.kx0000000003 \"enet://a b\\n\\\" c\" =x k= \\ q\\");
    kx::testkit::write_seed(nohub, "error.txt", "error refused \"the lobby is full\"");
    kx::testkit::write_seed(nohub, "unterminated.txt", "whereami.kx0000000004 \"127.0.0.1");
    using namespace kx::client::network_lan;
    LanAdvert advert;
    advert.name = "Friday game";
    advert.port = 27215;
    advert.open = true;
    advert.players = 2;
    Token game{};
    game.fill(0x5A);
    kx::testkit::write_seed(*corpus / "lan-answer", "answer.kxln", encode_answer(kLanProtocol, 42, game, advert));
    kx::testkit::write_seed(*corpus / "lan-answer", "search.kxln", encode_search(kLanProtocol, 42));
    kx::testkit::write_seed(*corpus / "lan-presence", "anna.kxlp", *encode_presence(game, "Anna"));
    return 0;
}
