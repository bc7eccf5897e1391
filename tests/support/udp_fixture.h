#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A small UDP server on 127.0.0.1 that answers each request through a handler,
// standing in for a game or master server in tests.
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

    explicit TFakeUdpServer(THandler AHandler = {});
    ~TFakeUdpServer();

    std::uint16_t Port() const { return FPort; }
    int RequestCount() const { return FRequests.load(); }
    QByteArray LastRequest() const;
    void SetHandler(THandler AHandler);

    // A loopback port with nothing listening on it.
    static std::uint16_t ClosedPort();

private:
    void Run();

    int FSocket = -1;
    int FOtherSocket = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    mutable std::mutex FLock;
    QByteArray FLastRequest;
    THandler FHandler;
    std::thread FThread;
};

// The header of a status reply followed by AText.
QByteArray StatusReply(const QByteArray& AText);
