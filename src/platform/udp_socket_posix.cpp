// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// If socket creation fails, FSocket stays -1 and every method checks for that. SOCK_CLOEXEC keeps
// the socket out of started programs.
TUdpSocket::TUdpSocket()
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return;
    FSocket = handle;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the kernel pick a free local port.
    local.sin_port = 0;
    ::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof(local));
}

TUdpSocket::~TUdpSocket()
{
    if (FSocket >= 0)
        ::close(static_cast<int>(FSocket));
}

void TUdpSocket::SetReceiveBufferSize(int ABytes)
{
    // Linux doubles the requested size for its own bookkeeping, so asking for 65536 usually reads
    // back as 131072, within net.core.rmem_max.
    if (FSocket >= 0)
        ::setsockopt(static_cast<int>(FSocket), SOL_SOCKET, SO_RCVBUF, &ABytes, sizeof(ABytes));
}

int TUdpSocket::ReceiveBufferSize() const
{
    int bytes = 0;
    socklen_t length = sizeof(bytes);
    // 0 stands for no socket or a failed query.
    if (FSocket < 0 || ::getsockopt(static_cast<int>(FSocket), SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0)
        return 0;
    return bytes;
}

bool TUdpSocket::Send(const QString& AHost, std::uint16_t APort, const char* AData, std::size_t ASize)
{
    if (FSocket < 0 || APort == 0 || AHost.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // IPv4 only, and the first result is used; the host text is converted to Latin-1.
    if (::getaddrinfo(AHost.toLatin1().constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    sockaddr_in peer = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    peer.sin_port = htons(APort);
    // Stored before connect, so PeerAddress and PeerPort show the latest target even if connect
    // fails.
    FPeerAddress = peer.sin_addr.s_addr;
    FPeerPort = APort;
    const int handle = static_cast<int>(FSocket);
    // Connecting lets the kernel report an unreachable port on the next receive.
    if (::connect(handle, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0)
        return false;
    FHasPeer = true;
    // MSG_NOSIGNAL prevents SIGPIPE. The result is true only if the whole datagram went out.
    return ::send(handle, AData, ASize, MSG_NOSIGNAL) == static_cast<ssize_t>(ASize);
}

int TUdpSocket::Receive(char* ABuffer, std::size_t ASize, int ATimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    if (FSocket < 0)
        return -1;
    // The deadline is fixed once, so retries after EINTR or a discarded datagram do not extend the
    // total wait: with 500 ms and a stray datagram at 200 ms, the next poll waits about 300 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ATimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A timeout of 0 or less returns 0 without polling.
        if (left <= 0)
            return 0;
        pollfd p{static_cast<int>(FSocket), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (ready == 0)
            return 0;
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        // A datagram larger than ASize is cut to ASize, and that length is returned.
        const ssize_t n = ::recvfrom(static_cast<int>(FSocket), ABuffer, ASize, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            // EAGAIN means poll reported data that was no longer there; the loop tries again
            // within the deadline.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        // The sender's address and port are compared in network order. Other senders are skipped,
        // and with no peer yet every datagram is skipped.
        if (!FHasPeer || (from.sin_addr.s_addr != FPeerAddress || from.sin_port != htons(FPeerPort)))
            continue;
        return static_cast<int>(n);
    }
}

// With a soft limit of 1024 and a hard limit of 4096: ACount 2000 raises the soft limit to 2000
// and returns true; ACount 8000 raises it to 4096 and returns false.
bool AllowOpenFiles(std::uint64_t ACount)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= ACount)
        return true;
    const bool enough = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= ACount;
    limit.rlim_cur = enough ? static_cast<rlim_t>(ACount) : limit.rlim_max;
    // Returns false when the hard limit is too low, even though the raise itself succeeded.
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && enough;
}

} // namespace platform
