/*
 * Answers ArtPoll requests from a thread that sleeps until a datagram or a stop byte arrives. The
 * constructor opens the socket and the wake pipe before it starts the thread; when it cannot, it
 * leaves the reason in why_ and starts none. The owner replaces the address list under mutex_, and
 * run() copies it for each poll, so no lock is held while the replies go out.
 */
#include "platform/outputs/art_poll_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "outputs/packets.h"

namespace lampgrid::outputs {

namespace {

constexpr const char* kShortName = "LAMPGRID";
constexpr const char* kLongName = "LAMPGRID 16 x 16 LED matrix";

// This machine's address on the way to `to`: what a reply says it is.
std::array<std::uint8_t, 4> localAddressTowards(const sockaddr_in& to) {
    std::array<std::uint8_t, 4> ip{127, 0, 0, 1};
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return ip;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        std::memcpy(ip.data(), &local.sin_addr.s_addr, 4);
    ::close(s);
    return ip;
}

}  // namespace

ArtPollResponder::ArtPollResponder(std::uint16_t port) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        why_ = std::string("no UDP socket for Art-Net's polls: ") + std::strerror(errno);
        return;
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        why_ = "UDP port " + std::to_string(port) + " is taken (" + std::strerror(errno) +
               "): Art-Net consoles will not find LAMPGRID by ArtPoll; sending goes on";
        ::close(socket_);
        socket_ = -1;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

ArtPollResponder::~ArtPollResponder() {
    if (thread_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const auto n = ::write(wake_[1], &stop, 1);
        thread_.join();
    }
    // Closed only after the join: run() would otherwise poll descriptor numbers that may already
    // belong to something else.
    for (int fd : {socket_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

void ArtPollResponder::setPortAddresses(std::vector<std::uint16_t> addresses) {
    std::lock_guard lock(mutex_);
    addresses_ = std::move(addresses);
}

void ArtPollResponder::run() {
    std::array<std::uint8_t, 1500> buffer{};
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the socket, so a steady stream of polls cannot hold up the end.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // MSG_DONTWAIT because Linux may report a datagram as ready and then drop it for a bad
        // checksum; a blocking read would sleep where the stop byte cannot wake it.
        const ssize_t n = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0 || !isArtPoll(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)))) continue;
        std::vector<std::uint16_t> addresses;
        {
            std::lock_guard lock(mutex_);
            addresses = addresses_;
        }
        // To the poller, at the port it polled from (6454 for every
        // Art-Net controller).
        for (const Bytes& reply : artPollReplies(localAddressTowards(from), kShortName, kLongName, addresses))
            ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        answered_.fetch_add(1);
    }
}

}  // namespace lampgrid::outputs
