// The test lobby service: one thread polls the listener and the clients,
// reads each client's lines with its own reading of the grammar, and
// answers from the lobbies it keeps or from the script.
#include "kx/testkit/net/test_lobby_service.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kx/base/utf8.hpp"

namespace kx::testkit::net {

namespace lobby_service_detail {

// A line must be shorter than this, its newline not counted: 8191 bytes pass and 8192 do not.
// run() holds incoming lines to it, and the Overlong and Longest replies are sized from it to land
// on either side of the limit.
constexpr std::size_t kLimit = 8192;

// One connection. buffer keeps the bytes of a line whose newline has not come yet, and game stays
// empty until session/set-game, which handle_line demands before the other commands.
struct Client {
    int fd = -1;
    std::string buffer;
    std::string peer_ip;
    // The number of the last request that read_request accepted. It starts at zero, so the first
    // id on a connection has to be kx0000000001.
    std::uint64_t last_id = 0;
    std::string game;
    std::string endless;  // the head of a stream that never ends, or empty
    // Numbers the lines of the endless stream, so that each one names a different lobby: endless0,
    // then endless1.
    std::size_t endless_sent = 0;
};

// A parsed line with quotes and escapes already resolved. id keeps its kx prefix, because replies
// echo it as it came.
struct Request {
    std::string name;
    std::string id;
    std::vector<std::string> params;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// params is an exact count, while pairs says whether key=value arguments may appear; a command
// that allows them also works with none.
struct Command {
    const char* name;
    std::size_t params;
    bool pairs;
};
constexpr Command kCommands[] = {
    {"session/set-game", 1, false}, {"lobby/create", 1, true}, {"lobby/delete", 1, false}, {"lobby/list", 0, false},
    {"lobby/join", 1, false},       {"lobby/lock", 1, false},  {"lobby/unlock", 1, false}, {"lobby/hide", 1, false},
    {"lobby/set-data", 1, true},    {"whereami", 0, false},
};

// A request line, or why it is not one.
std::expected<Request, std::string> read_request(const std::string& text, std::uint64_t last_id) {
    // Lines are cut at the newline alone, so a client that ends them with CR LF still has the
    // carriage return here and is refused.
    if (text.find('\r') != std::string::npos) return std::unexpected("a carriage return in " + text);
    if (!base::utf8_valid(text)) return std::unexpected("invalid UTF-8");
    const std::size_t space = text.find(' ');
    // With no space in the line, substr takes all of it, so a command without arguments needs no
    // trailing blank.
    const std::string head = text.substr(0, space);
    // The first mark decides. In lobby/list?kx0000000002 it is the question mark, but
    // lobby.list?kx0000000002 stops at the dot and is refused, as is a line shaped like a reply.
    const std::size_t mark = head.find_first_of("!.?|=");
    if (mark == std::string::npos || head[mark] != '?')
        return std::unexpected("not a request, or a mark inside the name: " + head);
    Request request;
    request.name = head.substr(0, mark);
    request.id = head.substr(mark + 1);
    // Twelve characters are kx and ten digits, and longer ids pass too, so the count can go on
    // after kx9999999999. The loop starts at 2 to skip the prefix and ends at the first character
    // that is not a digit.
    bool digits = request.id.size() >= 12 && request.id.starts_with("kx");
    for (std::size_t i = 2; digits && i < request.id.size(); ++i) digits = request.id[i] >= '0' && request.id[i] <= '9';
    if (!digits) return std::unexpected("an exchange id that is not kx and ten digits: " + request.id);
    // Ids rise by exactly one on each connection. After number 4, kx0000000005 passes while
    // kx0000000004 and kx0000000006 are refused, which catches repeats as well as gaps.
    if (std::stoull(request.id.substr(2)) != last_id + 1) {
        return std::unexpected("exchange id " + request.id + " after " + std::to_string(last_id));
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (request.name == c.name) command = &c;
    }
    if (command == nullptr) return std::unexpected("unknown command " + request.name);

    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    const std::string arguments = space == std::string::npos ? std::string() : text.substr(space + 1);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        // A space ends a token outside quotes. The empty check swallows runs of spaces, and it
        // also means that a bare pair of quotes yields no token.
        if (c == ' ' && !quoted) {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else if (c == '"') {
            // Quotes switch the mode and are not kept, and they may open in the middle of a token:
            // name="Game 1" becomes the single token name=Game 1.
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < arguments.size()) {
            // Escapes are read inside and outside quotes alike. The index moves past both
            // characters, so an escaped quote does not toggle the mode.
            const char next = arguments[++i];
            if (next == 'n') {
                token += '\n';
            } else if (next == 'r') {
                token += '\r';
            } else if (next == '"') {
                token += '"';
            } else {
                // Other pairs keep their backslash, so \x stays two characters. A backslash that
                // ends the line has no partner and is kept by the last branch.
                token += '\\';
                token += next;
            }
        } else {
            token += c;
        }
    }
    if (quoted) return std::unexpected("an unterminated quote");
    // The last token has no space behind it to push it.
    if (!token.empty()) tokens.push_back(token);
    for (const std::string& t : tokens) {
        // The split comes after unquoting and at the first equals sign: a=b=c is the key a with
        // the value b=c, and quoting an equals sign does not turn a pair into a parameter.
        const std::size_t equals = t.find('=');
        if (equals == std::string::npos) {
            request.params.push_back(t);
        } else if (equals == 0) {
            return std::unexpected("a parameter holding \"=\": " + t);
        } else if (equals + 1 == t.size()) {
            return std::unexpected("an empty pair value: " + t);
        } else {
            request.pairs.emplace_back(t.substr(0, equals), t.substr(equals + 1));
        }
    }
    // Counted after the split, so a pair cannot stand in for a parameter: lobby/join id=5 is
    // refused as having 0 parameters.
    if (request.params.size() != command->params) {
        return std::unexpected(request.name + " with " + std::to_string(request.params.size()) + " parameters");
    }
    if (!command->pairs && !request.pairs.empty()) return std::unexpected(request.name + " with pairs");
    return request;
}

// Writes a value so that it stays one token on one line. Quotes go around it only if it holds a
// space; a line break turns into a backslash and an n, which needs none. An empty value gives an
// empty string, without quotes.
std::string escaped(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out.find(' ') == std::string::npos ? out : "\"" + out + "\"";
}

// The lobby's id, its flags and its data, in that order, such as: lobby1_Q-z locked name="Game 1".
// Both lobby/create and lobby/list answer with it, so a change here shows in both.
std::string listing_arguments(const TestLobby& lobby) {
    std::string out = escaped(lobby.id);
    if (lobby.locked) out += " locked";
    if (lobby.hidden) out += " hidden";
    for (const auto& [key, value] : lobby.data) out += " " + key + "=" + escaped(value);
    return out;
}

}  // namespace lobby_service_detail

namespace lsd = lobby_service_detail;

// What the polling thread works on. run() fills the client buffers and hands each line to
// handle_line, which parses it, changes the lobbies and answers through reply. The mutex covers
// what the accessors copy out for other threads: accepted, lobbies, faults and lines. The clients
// and the script are left to the polling thread while it runs, and so are used without the lock.
struct TestLobbyService::State {
    LobbyScript script;
    int listener = -1;
    std::vector<lsd::Client> clients;
    std::vector<TestLobby> lobbies;
    unsigned counter = 0;
    std::size_t accepted = 0;
    mutable std::mutex mutex;
    std::vector<std::string> faults;
    std::vector<std::string> lines;

    // Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the process; the rest is then
    // dropped, and run() finds the closed connection when it reads.
    void send_raw(lsd::Client& client, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(client.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    void send_line(lsd::Client& client, const std::string& line) { send_raw(client, line + "\n"); }
    // Records the reason for the test and tells the client. It takes the mutex itself, which is
    // not recursive, so it must not be called with the lock held; handle_line makes its fault
    // calls before it locks for the lobby work.
    void fault(lsd::Client& client, std::string why) {
        {
            std::lock_guard lock(mutex);
            faults.push_back(why);
        }
        send_line(client, "error invalid-request " + lsd::escaped(why));
    }
    // Ids are looked up within one game, and hidden lobbies are found too. The caller holds the
    // mutex, and the pointer lasts only until lobbies gains or loses an element.
    TestLobby* lobby(const std::string& game, const std::string& id) {
        for (auto& l : lobbies) {
            if (l.game == game && l.id == id) return &l;
        }
        return nullptr;
    }
    void handle_line(lsd::Client& client, const std::string& text);
    void reply(lsd::Client& client, const lsd::Request& request, std::string arguments, bool stream_end = false);
};

void TestLobbyService::State::reply(lsd::Client& client, const lsd::Request& request, std::string arguments,
                                    bool stream_end) {
    using Reply = LobbyScript::Reply;
    const auto scripted = script.replies.find(request.name);
    const Reply kind = scripted == script.replies.end() ? Reply::Normal : scripted->second;
    // These come before the real answer, so a client has to match replies by id and step over
    // lines it did not ask for.
    if (script.unrelated_lines) {
        send_line(client, request.name + ".kx9999999999 unrelated");
        send_line(client, "notice \"someone else's news\"");
    }
    const std::string success = request.name + "." + request.id;
    switch (kind) {
        case Reply::Normal:
            // The end of a stream is its head with nothing after it, which tells it apart from a
            // listing line with the same head.
            if (stream_end) {
                send_line(client, request.name + "|" + request.id);
            } else {
                send_line(client, arguments.empty() ? success : success + " " + arguments);
            }
            return;
        // send_line would add a bare newline, so this reply writes its own ending.
        case Reply::Crlf: send_raw(client, (arguments.empty() ? success : success + " " + arguments) + "\r\n"); return;
        case Reply::UnterminatedQuote: send_line(client, success + " \"never closed"); return;
        case Reply::SimpleError:
            send_line(client, "error service-busy " + lsd::escaped(script.refusal_message));
            return;
        // Already as long as the limit and without a newline, so a reader cannot wait for the line
        // to end before giving up.
        case Reply::Overlong: send_raw(client, std::string(lsd::kLimit, 'x')); return;
        case Reply::Longest: {
            std::string line = arguments.empty() ? success : success + " " + arguments;
            line += " pad=";
            if (line.size() < lsd::kLimit - 1) line.append(lsd::kLimit - 1 - line.size(), 'p');
            send_line(client, line);
            return;
        }
        case Reply::Silent: return;
        case Reply::Refused:
            send_line(client, request.name + "!" + request.id + " refused " + lsd::escaped(script.refusal_message));
            return;
        case Reply::RefusedBare: send_line(client, request.name + "!" + request.id); return;
        case Reply::WrongKind:
            // Swaps the two shapes: a listing gets a single success, and the other commands get a
            // stream line.
            send_line(client, request.name == "lobby/list" ? success : request.name + "|" + request.id + " x");
            return;
        // The bytes FF and FE cannot occur in UTF-8.
        case Reply::NotUtf8: send_line(client, success + " \xFF\xFE"); return;
        // Shuts the connection down but leaves the descriptor open. run() then reads the end of
        // the stream and closes and removes the client in one place, while references to it here
        // stay valid.
        case Reply::Close: ::shutdown(client.fd, SHUT_RDWR); return;
        // Sends nothing yet: run() adds one line per round from now on.
        case Reply::Endless: client.endless = request.name + "|" + request.id; return;
        case Reply::Bare:
            send_line(client, request.name == "lobby/list" ? request.name + "|" + request.id : success);
            return;
    }
}

void TestLobbyService::State::handle_line(lsd::Client& client, const std::string& text) {
    {
        // Recorded before parsing, so lines() also holds the requests that are refused.
        std::lock_guard lock(mutex);
        lines.push_back(text);
    }
    auto request = lsd::read_request(text, client.last_id);
    if (!request) {
        fault(client, request.error());
        return;
    }
    // Moves on only for a line that parsed. After a malformed request the same number is expected
    // again, while a well-formed one that fails below has used its number up.
    client.last_id = std::stoull(request->id.substr(2));
    const std::string& name = request->name;
    if (name == "session/set-game") {
        // The game is set before reply looks at the script, so it holds even if the scripted
        // answer is a refusal.
        client.game = request->params[0];
        reply(client, *request, {});
        return;
    }
    if (client.game.empty()) {
        fault(client, name + " before session/set-game");
        return;
    }
    // A scripted misbehaviour that needs no lobby answers in place of the service.
    using Reply = LobbyScript::Reply;
    // The three kinds let through carry the real answer in another form, so the command has to run
    // first. With the others it does not run: a lobby/create scripted as Refused leaves no lobby
    // behind.
    if (const auto scripted = script.replies.find(name);
        scripted != script.replies.end() && scripted->second != Reply::Normal && scripted->second != Reply::Crlf &&
        scripted->second != Reply::Longest) {
        reply(client, *request, {});
        return;
    }
    const auto not_found = [&] { send_line(client, name + "!" + request->id + " not-found \"no such lobby\""); };
    // Held to the end, sends included. reply and send_line do not lock, which is what lets them be
    // called from here.
    std::lock_guard lock(mutex);
    if (name == "lobby/create") {
        TestLobby lobby;
        lobby.game = client.game;
        // The counter only goes up, so the id of a deleted lobby is not handed out again. The
        // first one is lobby1_Q-z.
        lobby.id = "lobby" + std::to_string(++counter) + "_Q-z";
        lobby.address = request->params[0];
        lobby.data = request->pairs;
        lobbies.push_back(lobby);
        reply(client, *request, lsd::listing_arguments(lobby));
    } else if (name == "lobby/list") {
        for (const TestLobby& lobby : lobbies) {
            // A hidden lobby is left out of the list, yet can still be joined by its id.
            if (lobby.game != client.game || lobby.hidden) continue;
            send_line(client, name + "|" + request->id + " " + lsd::listing_arguments(lobby));
        }
        // Made up for the answer and not stored, so lobbies() does not show them and a join by
        // such an id finds nothing.
        for (std::size_t i = 0; i < script.extra_listings; ++i) {
            send_line(client, name + "|" + request->id + " extra" + std::to_string(i) + " name=\"Game " +
                                  std::to_string(i) +
                                  "\" protocol=11 rules=27 players=1 capacity=8 protected=0 kind=game");
        }
        reply(client, *request, {}, true);
    } else if (name == "whereami") {
        // The client's own address as accept saw it, without a port, unless the script gives
        // another answer.
        reply(client, *request, lsd::escaped(script.whereami_answer.value_or(client.peer_ip)));
    } else {
        TestLobby* lobby = this->lobby(client.game, request->params[0]);
        if (lobby == nullptr) {
            not_found();
        } else if (name == "lobby/delete") {
            // A copy is needed: erase_if moves and destroys elements while it runs, so comparing
            // with lobby->id would read a changing string.
            const std::string id = lobby->id;
            std::erase_if(lobbies, [&](const TestLobby& l) { return l.game == client.game && l.id == id; });
            reply(client, *request, {});
        } else if (name == "lobby/join") {
            if (lobby->locked) {
                send_line(client, name + "!" + request->id + " locked \"the game is closed\"");
            } else {
                reply(client, *request, lsd::escaped(lobby->address));
            }
        } else if (name == "lobby/lock" || name == "lobby/unlock") {
            lobby->locked = name == "lobby/lock";
            reply(client, *request, {});
        } else if (name == "lobby/hide") {
            lobby->hidden = true;
            reply(client, *request, {});
        } else {  // lobby/set-data
            // Replaces the data as a whole: keys missing from the request are gone, and a request
            // without pairs clears it.
            lobby->data = request->pairs;
            reply(client, *request, {});
        }
    }
}

std::expected<std::unique_ptr<TestLobbyService>, std::string> TestLobbyService::start(LobbyScript script) {
    std::unique_ptr<TestLobbyService> service(new TestLobbyService());
    service->state_ = std::make_unique<State>();
    service->state_->script = std::move(script);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    sockaddr_in in{};
    // The port stays zero, so the system picks a free one, and getsockname below writes it back
    // for address().
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof in;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&in), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) {
        // Kept before close, which may change errno.
        const std::string error = std::strerror(errno);
        ::close(fd);
        return std::unexpected(error);
    }
    service->state_->listener = fd;
    service->port_ = ntohs(in.sin_port);
    // Started last, when state_ and the listener are ready. The raw pointer stays good when the
    // unique_ptr is moved to the caller, since the object itself does not move.
    service->thread_ = std::thread([raw = service.get()] { raw->run(); });
    return service;
}

TestLobbyService::~TestLobbyService() {
    // The thread sees the flag after its current round, where poll waits 20 ms at most.
    // Descriptors are closed only after the join, so the thread does not use one that is gone.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& client : state_->clients) ::close(client.fd);
    ::close(state_->listener);
}

void TestLobbyService::run() {
    State& s = *state_;
    while (!stop_) {
        // Rebuilt each round. Entry 0 is the listener and entry i is client i - 1, a match that
        // the reading loop relies on.
        std::vector<pollfd> fds;
        fds.push_back({s.listener, POLLIN, 0});
        for (const auto& client : s.clients) fds.push_back({client.fd, POLLIN, 0});
        // A quiet 20 ms still goes on, so that an endless stream keeps flowing.
        if (::poll(fds.data(), fds.size(), 20) < 0) continue;
        if ((fds[0].revents & POLLIN) != 0) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            const int fd = ::accept4(s.listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
            if (fd >= 0) {
                char ip[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
                lsd::Client client;
                client.fd = fd;
                client.peer_ip = ip;
                // Added at the end, so the polled clients keep their positions; the new one is
                // first read in the next round.
                s.clients.push_back(std::move(client));
                std::lock_guard lock(s.mutex);
                ++s.accepted;
            }
        }
        // Removal waits until the loops are done, because erasing a client earlier would shift
        // those behind it away from their poll entries.
        std::vector<int> closed;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            lsd::Client& client = s.clients[i - 1];
            char chunk[4096];
            const ssize_t got = ::recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got <= 0) {
                if (got == 0 || (errno != EAGAIN && errno != EINTR)) closed.push_back(client.fd);
                continue;
            }
            client.buffer.append(chunk, static_cast<std::size_t>(got));
            for (;;) {
                const std::size_t end = client.buffer.find('\n');
                // A newline at position 8191 ends a line that passes, while one at 8192 is too
                // late. Without a newline, fewer than 8192 bytes simply wait for the next read.
                if (end == std::string::npos || end >= lsd::kLimit) {
                    if (client.buffer.size() >= lsd::kLimit) {
                        {
                            std::lock_guard lock(s.mutex);
                            // Only the first 64 bytes are kept, but the line still counts in
                            // lines() and wait_for_lines.
                            s.lines.push_back(client.buffer.substr(0, 64) + "...");
                        }
                        s.fault(client, "a line of 8192 bytes or more");
                        closed.push_back(client.fd);
                    }
                    break;
                }
                const std::string line = client.buffer.substr(0, end);
                client.buffer.erase(0, end + 1);
                s.handle_line(client, line);
            }
        }
        for (lsd::Client& client : s.clients) {
            if (client.endless.empty()) continue;
            const std::string n = std::to_string(client.endless_sent++);
            s.send_line(client, client.endless + " endless" + n + " name=\"Game " + n + "\" protocol=11 rules=27");
        }
        for (const int fd : closed) {
            ::close(fd);
            std::erase_if(s.clients, [fd](const lsd::Client& c) { return c.fd == fd; });
        }
    }
}

std::string TestLobbyService::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> TestLobbyService::faults() const {
    std::lock_guard lock(state_->mutex);
    return state_->faults;
}

std::vector<std::string> TestLobbyService::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

// Cuts each line at its first mark or space: lobby/join?kx0000000003 lobby1_Q-z gives lobby/join.
// A line with neither is kept whole, and refused lines are listed too.
std::vector<std::string> TestLobbyService::commands() const {
    std::vector<std::string> names;
    for (const std::string& line : lines()) {
        const std::size_t end = line.find_first_of("?!.| ");
        names.push_back(line.substr(0, end));
    }
    return names;
}

std::vector<TestLobby> TestLobbyService::lobbies() const {
    std::lock_guard lock(state_->mutex);
    return state_->lobbies;
}

// Counts every connection accepted so far, including those that have closed since.
std::size_t TestLobbyService::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->accepted;
}

// Checks every 5 ms and once more after the deadline, so a timeout of 0 still looks once. A line
// counts as soon as it is recorded, which is before its answer is sent.
bool TestLobbyService::wait_for_lines(std::size_t count, int timeout_ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (lines().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lines().size() >= count;
}

}  // namespace kx::testkit::net
