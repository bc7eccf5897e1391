// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/udp_socket.h"

#include <chrono>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {
namespace {

// Winsock is started once for the process and left running until it ends.
bool StartWinsock()
{
    // The function-local static runs WSAStartup once for all sockets; its result is cached, so a
    // failure is not retried.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Turns the stored integer back into the SOCKET type the Winsock calls take.
SOCKET Native(std::intptr_t ASocket)
{
    return static_cast<SOCKET>(ASocket);
}

} // namespace

TUdpSocket::TUdpSocket()
{
    if (!StartWinsock())
        return;
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket out of started programs.
    const SOCKET handle = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET)
        return;
    FSocket = static_cast<std::intptr_t>(handle);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system pick a free local port.
    local.sin_port = 0;
    ::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof(local));
}

TUdpSocket::~TUdpSocket()
{
    if (FSocket != -1)
        ::closesocket(Native(FSocket));
}

void TUdpSocket::SetReceiveBufferSize(int ABytes)
{
    if (FSocket != -1)
        ::setsockopt(Native(FSocket), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&ABytes), sizeof(ABytes));
}

int TUdpSocket::ReceiveBufferSize() const
{
    int bytes = 0;
    int length = sizeof(bytes);
    if (FSocket == -1
        || ::getsockopt(Native(FSocket), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &length) != 0)
        return 0;
    return bytes;
}

bool TUdpSocket::Send(const QString& AHost, std::uint16_t APort, const char* AData, std::size_t ASize)
{
    // Sizes above 65535 are refused before the length is cast to int for send.
    if (FSocket == -1 || APort == 0 || AHost.isEmpty() || ASize > 65535)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(AHost.toLatin1().constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    sockaddr_in peer = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    peer.sin_port = htons(APort);
    // Stored before connect, as in the POSIX version.
    FPeerAddress = peer.sin_addr.s_addr;
    FPeerPort = APort;
    // Connected, the socket reports an unreachable port as WSAECONNRESET on the next receive.
    if (::connect(Native(FSocket), reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0)
        return false;
    FHasPeer = true;
    // True only if the whole datagram was sent.
    return ::send(Native(FSocket), AData, static_cast<int>(ASize), 0) == static_cast<int>(ASize);
}

int TUdpSocket::Receive(char* ABuffer, std::size_t ASize, int ATimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    if (FSocket == -1)
        return -1;
    // Clamped so the length fits recvfrom's int parameter; no UDP datagram exceeds 65536 bytes.
    const int capacity = ASize > 65536 ? 65536 : static_cast<int>(ASize);
    // A fixed deadline, so discarded datagrams do not extend the total wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ATimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        WSAPOLLFD p{Native(FSocket), POLLRDNORM, 0};
        const int ready = ::WSAPoll(&p, 1, static_cast<INT>(left));
        // Unlike the POSIX version, a poll error is returned at once with no retry.
        if (ready == SOCKET_ERROR)
            return -1;
        if (ready == 0)
            return 0;
        sockaddr_in from{};
        int fromLength = sizeof(from);
        // Not const, because a truncated datagram replaces n below.
        int n = ::recvfrom(Native(FSocket), ABuffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error == WSAEINTR || error == WSAEWOULDBLOCK)
                continue;
            // Unlike Linux, Windows reports a datagram cut to the buffer as an error.
            if (error != WSAEMSGSIZE)
                return -1;
            // The truncated datagram filled the buffer, so its size is taken as capacity, matching
            // Linux: a 2000-byte datagram into a 1500-byte buffer returns 1500.
            n = capacity;
        }
        // Datagrams from any address or port other than the last peer are skipped.
        if (!FHasPeer || from.sin_addr.s_addr != FPeerAddress || from.sin_port != htons(FPeerPort))
            continue;
        return n;
    }
}

// Ignores the count and always reports success.
bool AllowOpenFiles(std::uint64_t)
{
    // Windows sets no per-process limit on sockets that a program could raise.
    return true;
}

} // namespace platform
