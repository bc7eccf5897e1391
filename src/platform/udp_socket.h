// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace platform {

// One UDP socket for one query: bound to any local port, talking to the single
// peer it last sent to. Datagrams from any other sender are discarded.
class TUdpSocket
{
public:
    TUdpSocket();
    ~TUdpSocket();
    TUdpSocket(const TUdpSocket&) = delete;
    TUdpSocket& operator=(const TUdpSocket&) = delete;

    // Asks the kernel to hold up to ABytes of datagrams that wait to be read;
    // the system's limit (net.core.rmem_max) may grant less.
    void SetReceiveBufferSize(int ABytes);
    // The space the kernel grants, as it counts it.
    int ReceiveBufferSize() const;

    // Resolves AHost (a name or dotted IPv4 address) and sends one datagram.
    // False when the host cannot be resolved, APort is 0 or the send fails.
    bool Send(const QString& AHost, std::uint16_t APort, const char* AData, std::size_t ASize);

    // Receives one datagram from the peer into ABuffer, waiting at most
    // ATimeoutMs in all. Returns its size (0 for an empty one), 0 when nothing
    // arrived in time, and -1 when the socket reports an error such as the
    // peer's port being unreachable.
    int Receive(char* ABuffer, std::size_t ASize, int ATimeoutMs);

    // The peer's address in network order and its port, valid after a Send.
    std::uint32_t PeerAddress() const { return FPeerAddress; }
    std::uint16_t PeerPort() const { return FPeerPort; }

private:
    std::intptr_t FSocket = -1; // the system's socket; -1 when there is none
    bool FHasPeer = false;
    std::uint32_t FPeerAddress = 0; // network order
    std::uint16_t FPeerPort = 0;
};

// Lets the process hold at least ACount open files (each query holds a socket)
// as far as the hard limit allows; many desktops set the soft limit to 1024.
// False when the hard limit is lower.
bool AllowOpenFiles(std::uint64_t ACount);

} // namespace platform
