// The lossy link's forwarding thread: it reads whatever arrived on the front
// socket and on the senders' own sockets, draws each datagram's fate from
// the seeded generator, and sends every surviving copy when its time comes.
#include "kx/testkit/net/lossy_link.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::testkit::net {

namespace link_detail {

using Clock = std::chrono::steady_clock;

// Owns one socket descriptor and closes it on destruction; -1 means it holds none. It can be moved
// but not copied, so no descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swapping hands this object's old descriptor to `other`, whose destructor closes it.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Port 0 lets the system pick a free port. The socket is non-blocking because the read loops drain
// it until a receive fails; a blocking one would stall the forwarding thread there.
std::expected<Fd, std::string> bound_socket() {
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
    const sockaddr_in address = loopback(0);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::unexpected(std::string("bind: ") + std::strerror(errno));
    }
    return fd;
}

std::uint16_t port_of(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// One datagram waiting to be sent. `fd` is borrowed from the front socket or from an entry in
// `senders`; entries are never erased, so it stays open while the copy is queued.
struct Copy {
    Clock::time_point due;
    std::uint64_t order = 0;
    int fd = -1;
    sockaddr_in to{};
    std::vector<std::uint8_t> bytes;
    // Earlier due time first, then lower `order`, so copies due at the same instant leave in the
    // order they were queued.
    bool operator>(const Copy& other) const { return due != other.due ? due > other.due : order > other.order; }
};

}  // namespace link_detail

struct LossyLink::Impl {
    LossSchedule schedule;
    link_detail::Fd front;
    sockaddr_in target{};
    // Used by the forwarding thread alone once it runs, so it needs no lock. Both directions draw
    // from it, so a datagram's fate depends on the seed and on the order in which datagrams are
    // read.
    std::mt19937_64 random;
    // Each sender's own socket towards the target, by the sender's port.
    std::map<std::uint16_t, std::pair<link_detail::Fd, sockaddr_in>> senders;
    // `std::greater` turns the queue round, so `top()` is the copy due soonest.
    std::priority_queue<link_detail::Copy, std::vector<link_detail::Copy>, std::greater<>> due;
    std::uint64_t order = 0;
    mutable std::mutex counts_lock;
    LinkCounts counts;

    // The range is 0 up to but excluding 1, so with the `<` tests a chance of 0 never happens and
    // a chance of 1 always does.
    double draw() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

    std::chrono::milliseconds delay() {
        const auto low = schedule.delay_minimum.count();
        // A maximum below the minimum is raised to it, since the distribution needs an ordered
        // range. With 10 to 20 ms and a hold of 25 ms, a held copy waits 35 to 45 ms.
        const auto high = std::max(low, schedule.delay_maximum.count());
        auto wait = std::chrono::milliseconds(std::uniform_int_distribution<long long>(low, high)(random));
        if (draw() < schedule.reorder) {
            wait += schedule.reorder_hold;
            std::lock_guard lock(counts_lock);
            ++counts.reordered;
        }
        return wait;
    }

    void forward(int fd, const sockaddr_in& to, std::vector<std::uint8_t> bytes) {
        {
            std::lock_guard lock(counts_lock);
            ++counts.received;
        }
        // A lost datagram uses up this single draw; a surviving one goes on to draw for
        // duplication and then for each copy's delay.
        if (draw() < schedule.drop) {
            std::lock_guard lock(counts_lock);
            ++counts.dropped;
            return;
        }
        const int copies = draw() < schedule.duplicate ? 2 : 1;
        if (copies == 2) {
            std::lock_guard lock(counts_lock);
            ++counts.duplicated;
        }
        const auto now = link_detail::Clock::now();
        // Each copy draws its own delay, so a duplicate may arrive well apart from its twin or
        // ahead of it.
        for (int i = 0; i < copies; ++i) due.push({now + delay(), order++, fd, to, bytes});
    }

    void read_front() {
        std::vector<std::uint8_t> buffer(65536);
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(front.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Only a negative result ends the loop: an empty datagram gives 0 and is forwarded
            // like the others.
            if (n < 0) return;
            const std::uint16_t port = ntohs(from.sin_port);
            auto sender = senders.find(port);
            if (sender == senders.end()) {
                auto fd = link_detail::bound_socket();
                if (!fd) continue;
                sender = senders.emplace(port, std::make_pair(std::move(*fd), from)).first;
            }
            // Sending through the sender's own socket makes the target's answers come back to that
            // socket, which tells `run` whom they are for.
            forward(sender->second.first.get(), target, {buffer.begin(), buffer.begin() + n});
        }
    }

    void read_sender(int fd, const sockaddr_in& back_to) {
        std::vector<std::uint8_t> buffer(65536);
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0) return;
            // Answers leave through the front socket, so the sender sees them come from the port
            // it wrote to.
            forward(front.get(), back_to, {buffer.begin(), buffer.begin() + n});
        }
    }

    void send_due() {
        const auto now = link_detail::Clock::now();
        while (!due.empty() && due.top().due <= now) {
            const link_detail::Copy& copy = due.top();
            (void)::sendto(copy.fd, copy.bytes.data(), copy.bytes.size(), 0,
                           reinterpret_cast<const sockaddr*>(&copy.to), sizeof copy.to);
            {
                std::lock_guard lock(counts_lock);
                ++counts.delivered;
            }
            // `copy` refers into the queue, so the pop has to come after its last use.
            due.pop();
        }
    }

    void run(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            std::vector<pollfd> watched{{front.get(), POLLIN, 0}};
            // Entry i - 1 here belongs to `watched[i]`, as slot 0 is the front socket. Senders
            // added by `read_front` during this pass are polled from the next one.
            std::vector<std::pair<int, sockaddr_in>> owners;
            for (const auto& [port, sender] : senders) {
                watched.push_back({sender.first.get(), POLLIN, 0});
                owners.emplace_back(sender.first.get(), sender.second);
            }
            int wait_ms = 5;
            if (!due.empty()) {
                const auto until =
                    std::chrono::duration_cast<std::chrono::milliseconds>(due.top().due - link_detail::Clock::now());
                // A copy due in 3 ms gives a wait of 3, one due in 40 ms gives 5 and an overdue
                // one 0. The cap of 5 also bounds how long a stop request goes unnoticed in
                // `poll`.
                wait_ms = static_cast<int>(std::clamp<long long>(until.count(), 0, 5));
            }
            ::poll(watched.data(), watched.size(), wait_ms);
            if ((watched[0].revents & POLLIN) != 0) read_front();
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if ((watched[i].revents & POLLIN) != 0) read_sender(owners[i - 1].first, owners[i - 1].second);
            }
            send_due();
        }
    }
};

std::expected<std::unique_ptr<LossyLink>, std::string> LossyLink::open(std::string_view target_ip,
                                                                       std::uint16_t target_port,
                                                                       const LossSchedule& schedule) {
    in_addr ip{};
    const std::string text(target_ip);
    if (inet_pton(AF_INET, text.c_str(), &ip) != 1 || (ntohl(ip.s_addr) >> 24) != 127) {
        return std::unexpected("a lossy link forwards only to 127.0.0.0/8, not to \"" + text + "\"");
    }
    auto front = link_detail::bound_socket();
    if (!front) return std::unexpected(front.error());
    auto impl = std::make_unique<Impl>();
    impl->schedule = schedule;
    impl->front = std::move(*front);
    impl->target = link_detail::loopback(target_port);
    impl->target.sin_addr = ip;
    impl->random.seed(schedule.seed);
    const std::uint16_t port = link_detail::port_of(impl->front.get());
    return std::unique_ptr<LossyLink>(new LossyLink(std::move(impl), port));
}

LossyLink::LossyLink(std::unique_ptr<Impl> impl, std::uint16_t front_port)
    : impl_(std::move(impl)), front_port_(front_port) {
    // Started last, when schedule, sockets and seed are in place. The thread keeps a plain pointer
    // to the `Impl`, which `impl_` owns.
    thread_ = std::jthread([impl = impl_.get()](std::stop_token stop) { impl->run(stop); });
}

LossyLink::~LossyLink() {
    thread_.request_stop();
    // The join must finish before `impl_` is destroyed, because the loop uses its sockets and
    // queue. Copies still queued are discarded unsent.
    if (thread_.joinable()) thread_.join();
}

LinkCounts LossyLink::counts() const {
    // Callers are on other threads than the one counting, so the whole set is copied under the
    // lock.
    std::lock_guard lock(impl_->counts_lock);
    return impl_->counts;
}

}  // namespace kx::testkit::net
