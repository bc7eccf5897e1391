// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The sockets of the tests' small servers, over the POSIX calls; win/ has the
// same names over Winsock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using TTestSocket = int;
using TTestSockLen = socklen_t;
inline constexpr TTestSocket NoTestSocket = -1;

inline TTestSocket OpenTestSocket(int AType)
{
    return ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
}

inline void CloseTestSocket(TTestSocket ASocket)
{
    ::close(ASocket);
}

// True when the socket is ready for AEvents (POLLIN, POLLOUT) within ATimeoutMs.
inline bool WaitTestSocket(TTestSocket ASocket, short AEvents, int ATimeoutMs)
{
    pollfd p{ASocket, AEvents, 0};
    return ::poll(&p, 1, ATimeoutMs) > 0;
}

inline TTestSocket AcceptTestSocket(TTestSocket AListener)
{
    return ::accept4(AListener, nullptr, nullptr, SOCK_CLOEXEC);
}

inline long SendTestSocket(TTestSocket ASocket, const char* AData, std::size_t ASize)
{
    return ::send(ASocket, AData, ASize, MSG_NOSIGNAL);
}

inline void ShutdownTestSocket(TTestSocket ASocket)
{
    ::shutdown(ASocket, SHUT_RDWR);
}

// Whether a connected UDP socket hears of a closed port (ICMP port unreachable).
inline bool ClosedPortsAreReported()
{
    return true;
}
