// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>

#include "test_sockets.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A small UDP server on 127.0.0.1 that answers each request through a handler,
// standing in for a game or master server in tests. The handler runs on the
// server's own thread: either it returns the replies to send, or, as a raw
// handler, it sends through SendTo itself as often as it likes.
class TFakeUdpServer
{
public:
    struct TReply
    {
        QByteArray Data;
        bool FromOtherPort = false; // sent from a second socket, as a stranger would
        int DelayMs = 0;
    };
    using THandler = std::function<std::vector<TReply>(const QByteArray& ARequest)>;
    using TRawHandler = std::function<void(TFakeUdpServer& AServer, const QByteArray& ARequest, const sockaddr_in& AFrom)>;

    explicit TFakeUdpServer(THandler AHandler = {});
    explicit TFakeUdpServer(TRawHandler AHandler);
    ~TFakeUdpServer();

    std::uint16_t Port() const { return FPort; }
    int RequestCount() const { return FRequests.load(); }
    QByteArray LastRequest() const;
    void SetHandler(THandler AHandler);

    void SendTo(const sockaddr_in& ATo, const QByteArray& AData);
    // Set once the server is being destroyed: a raw handler that keeps sending
    // checks it, or the destructor waits for it to finish.
    bool Stopping() const { return FStop.load(); }

    // A loopback port with nothing listening on it.
    static std::uint16_t ClosedPort();

private:
    static TRawHandler Replying(THandler AHandler);
    void Run();

    TTestSocket FSocket = NoTestSocket;
    TTestSocket FOtherSocket = NoTestSocket;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    mutable std::mutex FLock;
    QByteArray FLastRequest;
    TRawHandler FHandler;
    std::thread FThread;
};

// The header of a status reply followed by AText.
QByteArray StatusReply(const QByteArray& AText);
