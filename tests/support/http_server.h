// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include "test_sockets.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One request as the test HTTP server received it.
struct TTestHttpRequest
{
    std::string Method;
    std::string Target;
    std::map<std::string, std::string> Headers; // names in lower case

    std::string Header(const std::string& ALowerName) const;
};

// The server side of one connection, handed to the handler.
class TTestHttpConnection
{
public:
    TTestHttpConnection(TTestSocket ASocket, const std::atomic<bool>& AStop) : FSocket(ASocket), FStop(AStop) {}
    // False once the client has gone or the server stops.
    bool Send(std::string_view AData);
    bool Stopping() const { return FStop.load(); }

private:
    TTestSocket FSocket;
    const std::atomic<bool>& FStop;
};

// A small HTTP/1.1 server on 127.0.0.1 for the update client's tests: every
// connection carries one request, recorded, then answered by the handler on
// the connection's own thread; the connection is closed when it returns.
class TTestHttpServer
{
public:
    using THandler = std::function<void(const TTestHttpRequest& ARequest, TTestHttpConnection& AConnection)>;

    explicit TTestHttpServer(THandler AHandler);
    ~TTestHttpServer();

    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    std::uint16_t Port() const { return FPort; }
    QString BaseURL() const;
    std::vector<TTestHttpRequest> Requests() const;
    // Closes the listening socket: later connections are refused.
    void StopListening();

    // A whole reply with "Connection: close"; without AContentLength the body
    // ends with the connection.
    static std::string Reply(int AStatus, const std::vector<std::pair<std::string, std::string>>& AHeaders,
                             std::string_view ABody = {}, bool AContentLength = true);

private:
    void Accept();
    void Serve(TTestSocket ASocket);

    THandler FHandler;
    TTestSocket FListener = NoTestSocket;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FStopListening{false};
    std::thread FAcceptThread;
    mutable std::mutex FLock;
    std::vector<TTestHttpRequest> FRequests;
    std::vector<std::thread> FConnections;
};
