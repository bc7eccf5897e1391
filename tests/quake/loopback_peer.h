/*
 * Runs a UDP socket on a kernel-chosen loopback port, with a background thread that polls it,
 * records every datagram and optionally answers through the reply callback. The constructor binds
 * to port 0 and reads the assigned port back before starting the thread, so Port() is usable as
 * soon as construction returns. The test thread may read Received() and Requests() while the
 * worker appends, because the list sits behind a mutex and the count is atomic. The destructor
 * raises the stop flag and joins, which takes at most one 20 ms poll interval, and only then
 * closes the socket.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A UDP peer on 127.0.0.1 that a test starts: a game server or a master. Each
// datagram it receives is counted and handed to AReply on the peer's own thread.
class TLoopbackPeer
{
public:
    using TReply = std::function<void(TLoopbackPeer& APeer, const std::string& ARequest, const sockaddr_in& AFrom)>;

    // AReply may be empty; datagrams are then only counted and stored.
    explicit TLoopbackPeer(TReply AReply = {}) : FReply(std::move(AReply))
    {
        FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // sin_port stays 0, so the kernel picks a free port, and getsockname reads it back.
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&local), &length);
        FPort = ntohs(local.sin_port);
        // Started last, after FSocket and FPort are set, because Run polls FSocket from the first
        // iteration.
        FThread = std::thread([this] { Run(); });
    }

    ~TLoopbackPeer()
    {
        FStop = true;
        // Joined before close, so Run never polls or reads a closed descriptor.
        FThread.join();
        ::close(FSocket);
    }

    TLoopbackPeer(const TLoopbackPeer&) = delete;
    TLoopbackPeer& operator=(const TLoopbackPeer&) = delete;

    std::uint16_t Port() const { return FPort; }
    int Requests() const { return FRequests.load(); }
    // Returns a copy taken under the lock, so the caller can iterate it while the peer thread
    // keeps appending.
    std::vector<std::string> Received()
    {
        std::lock_guard guard(FLock);
        return FReceived;
    }

    // Callable from inside the reply callback on the peer thread, normally with the AFrom it was
    // given.
    void SendTo(const sockaddr_in& ATo, const std::string& AData)
    {
        ::sendto(FSocket, AData.data(), AData.size(), 0, reinterpret_cast<const sockaddr*>(&ATo), sizeof(ATo));
    }

private:
    void Run()
    {
        // 65536 bytes is larger than any UDP payload, so recvfrom never truncates a datagram.
        char buffer[65536];
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            // The 20 ms timeout bounds how long the loop takes to notice FStop; a timeout and a
            // poll error both just go round again.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t n = ::recvfrom(FSocket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0)
                continue;
            const std::string request(buffer, static_cast<std::size_t>(n));
            {
                std::lock_guard guard(FLock);
                // The request is stored before the counter rises, so once Requests() shows n,
                // Received() already holds at least n entries.
                FReceived.push_back(request);
            }
            ++FRequests;
            // Runs without FLock held, so the callback may call Received() or SendTo without
            // deadlocking.
            if (FReply)
                FReply(*this, request, from);
        }
    }

    TReply FReply;
    int FSocket = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::mutex FLock;
    std::vector<std::string> FReceived;
    std::thread FThread;
};
