// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The sockets of the tests' small servers, over Winsock; posix/ has the same
// names over the POSIX calls.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>

using TTestSocket = SOCKET;
using TTestSockLen = int;
inline const TTestSocket NoTestSocket = INVALID_SOCKET;

inline TTestSocket OpenTestSocket(int AType)
{
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        return INVALID_SOCKET;
    return ::WSASocketW(AF_INET, AType, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

inline void CloseTestSocket(TTestSocket ASocket)
{
    ::closesocket(ASocket);
}

// True when the socket is ready for AEvents (POLLIN, POLLOUT) within ATimeoutMs.
inline bool WaitTestSocket(TTestSocket ASocket, short AEvents, int ATimeoutMs)
{
    WSAPOLLFD p{ASocket, AEvents, 0};
    return ::WSAPoll(&p, 1, ATimeoutMs) > 0;
}

inline TTestSocket AcceptTestSocket(TTestSocket AListener)
{
    return ::accept(AListener, nullptr, nullptr);
}

inline long SendTestSocket(TTestSocket ASocket, const char* AData, std::size_t ASize)
{
    return ::send(ASocket, AData, static_cast<int>(ASize), 0);
}

inline void ShutdownTestSocket(TTestSocket ASocket)
{
    ::shutdown(ASocket, SD_BOTH);
}

// Whether a connected UDP socket hears of a closed port (ICMP port unreachable).
// Windows reports it on the next receive; Wine 8 passes it to no socket call.
inline bool ClosedPortsAreReported()
{
    return !::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
}
