// A noray relay on 127.0.0.1 or ::1 for network tests: TCP control lines on an
// ephemeral port, a UDP address registrar, and a UDP forwarder for each
// relayed introduction. It is strict: a line that is not exactly a client
// command with a valid id, or that holds a carriage return, invalid UTF-8 or
// more than 512 bytes, is answered with an "error" line and recorded as a
// client fault, so each test ends by asserting there were none. A script
// makes it misbehave in the ways a real relay might.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kx::testkit::net {

struct RelayScript {
    enum class Registration : std::uint8_t {
        OpenFirst,     // "set-oid" then "set-pid"
        PrivateFirst,  // "set-pid" then "set-oid"
        Silent,        // no answer at all
        Overlong,      // 600 bytes without a line feed
        Refused,       // "error" and `refusal`
        InvalidId,     // "set-oid" with an id holding a blank
    };
    Registration registration = Registration::OpenFirst;
    std::string refusal = "\"the relay is full\"";

    enum class Registrar : std::uint8_t {
        Ok,       // "OK" for a known private id
        Refuses,  // `registrar_answer` instead
        Silent,   // never answers
        Foreign,  // "OK", but sent from 127.0.0.2
    };
    Registrar registrar = Registrar::Ok;
    std::string registrar_answer = "NO";

    // The registrar's port; 0 takes an ephemeral one.
    std::uint16_t registrar_port = 0;
    // Answered to a joiner's "connect" instead of the host's address.
    std::optional<std::string> direct_answer;
    // Told the host instead of a joiner's outside address.
    std::optional<std::string> host_answer;
    // Answered to a joiner's "connect-relay" instead of its forwarding port.
    std::optional<std::string> relay_answer;
    // Listens on ::1 in place of 127.0.0.1 (the foreign registrar answer
    // still comes from 127.0.0.2).
    bool ipv6 = false;
};

class TestRelay {
public:
    // Listens on 127.0.0.1 (or ::1) ephemeral ports.
    static std::expected<std::unique_ptr<TestRelay>, std::string> start(RelayScript script = {});
    ~TestRelay();
    TestRelay(const TestRelay&) = delete;
    TestRelay& operator=(const TestRelay&) = delete;

    std::uint16_t port() const { return control_port_; }
    std::uint16_t registrar_port() const { return registrar_port_; }
    // Every line a client sent that was not a valid command, with why.
    std::vector<std::string> faults() const;
    // Every line the clients sent, in order.
    std::vector<std::string> lines() const;
    // Datagrams the forwarders carried, both directions.
    std::uint64_t forwarded() const { return forwarded_.load(); }
    // Private ids whose outside address the registrar learnt.
    std::size_t registered_addresses() const;

    struct State;

private:
    TestRelay() = default;
    void run();

    std::unique_ptr<State> state_;
    std::uint16_t control_port_ = 0;
    std::uint16_t registrar_port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> forwarded_{0};
    std::thread thread_;
};

}  // namespace kx::testkit::net
