// What the roads share that needs the platform's headers: the network
// namespace a road that talks on the network runs in, and the default
// route over its loopback for a road whose program must believe itself
// online.
#include "windowed_session.hpp"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::testkit::window {

// Moves the caller into a new network namespace, then brings up its loopback by ioctl and adds a
// default route in one rtnetlink exchange. Both public functions return nullopt on success and
// otherwise a text giving the reason. The route acts on whichever namespace the caller is in, so
// entering the private one has to come first.
std::optional<std::string> enter_private_network() {
    // Making only a network namespace needs privilege; pairing it with a user namespace grants
    // that privilege inside the new one. The kernel refuses the pair to a process with several
    // threads, so call this before any are started.
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return std::string("no network namespace: ") + std::strerror(errno);
    // Opened after unshare, so the ioctl reaches the new namespace's "lo", which starts down.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    const bool up = fd >= 0 && ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
    if (fd >= 0) ::close(fd);
    if (!up) return std::string("the loopback did not come up");
    return std::nullopt;
}

namespace {

// Appends one route attribute to the request.
void add_attribute(nlmsghdr& header, std::size_t room, unsigned short type, const void* data, std::size_t size) {
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&header) + NLMSG_ALIGN(header.nlmsg_len));
    const auto length = static_cast<unsigned short>(RTA_LENGTH(size));
    // An attribute that does not fit leaves the message unchanged. Here the length goes from 28 to
    // 36 to 44, within a room of 92.
    if (NLMSG_ALIGN(header.nlmsg_len) + RTA_ALIGN(length) > room) return;
    attribute->rta_type = type;
    attribute->rta_len = length;
    std::memcpy(RTA_DATA(attribute), data, size);
    header.nlmsg_len = NLMSG_ALIGN(header.nlmsg_len) + RTA_ALIGN(length);
}

}  // namespace

std::optional<std::string> route_outside_to_loopback() {
    const unsigned loopback = ::if_nametoindex("lo");
    if (loopback == 0) return std::string("no loopback to route over: ") + std::strerror(errno);
    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    // With no destination attribute and a zero prefix length, the request describes the default
    // route.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_NEWROUTE;
    // NLM_F_ACK makes the kernel answer success too; without it the recv below would block after a
    // route was accepted. NLM_F_EXCL turns an existing route into an error.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
    request.route.rtm_family = AF_INET;
    request.route.rtm_table = RT_TABLE_MAIN;
    request.route.rtm_protocol = RTPROT_BOOT;
    request.route.rtm_scope = RT_SCOPE_LINK;
    request.route.rtm_type = RTN_UNICAST;
    const int interface = static_cast<int>(loopback);
    add_attribute(request.header, sizeof request, RTA_OIF, &interface, sizeof interface);
    // The source a socket aimed outside is given; without it the route
    // leaves the local end unset, which reads as no connection.
    const in_addr source{htonl(INADDR_LOOPBACK)};
    add_attribute(request.header, sizeof request, RTA_PREFSRC, &source, sizeof source);

    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return std::string("no routing socket: ") + std::strerror(errno);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<std::string> failure;
    if (::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) <
        0) {
        failure = std::string("the default route could not be asked for: ") + std::strerror(errno);
    } else {
        alignas(nlmsghdr) char answer[512];
        const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
        const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
        // The signed cast lets a failed recv, -1, count as too short. An acknowledgement is also
        // an NLMSG_ERROR message, with error 0; a refusal carries a negated errno.
        if (got < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) || reply->nlmsg_type != NLMSG_ERROR)
            failure = "the default route got no answer";
        else if (const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error; error != 0)
            failure = std::string("the default route was refused: ") + std::strerror(error);
    }
    ::close(fd);
    return failure;
}

}  // namespace kx::testkit::window
