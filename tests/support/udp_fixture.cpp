// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/udp_fixture.h"

namespace {

TTestSocket BindLoopback(std::uint16_t* APort)
{
    const TTestSocket fd = OpenTestSocket(SOCK_DGRAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    TTestSockLen length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (APort)
        *APort = ntohs(address.sin_port);
    return fd;
}

void Send(TTestSocket ASocket, const sockaddr_in& ATo, const QByteArray& AData)
{
    ::sendto(ASocket, AData.constData(), static_cast<int>(AData.size()), 0,
             reinterpret_cast<const sockaddr*>(&ATo), sizeof(ATo));
}

} // namespace

// Wraps the reply-list handler in Replying and then builds through the raw-handler constructor. An
// empty handler becomes an empty raw handler, so the server records and counts requests but
// answers none.
TFakeUdpServer::TFakeUdpServer(THandler AHandler) : TFakeUdpServer(Replying(std::move(AHandler)))
{
}

TFakeUdpServer::TFakeUdpServer(TRawHandler AHandler) : FHandler(std::move(AHandler))
{
    // Port() reports only the first socket. The second socket gets its own free port and is used
    // only for replies marked FromOtherPort.
    FSocket = BindLoopback(&FPort);
    FOtherSocket = BindLoopback(nullptr);
    // The thread starts last because Run reads FSocket straight away, and both sockets must exist
    // before any handler can send.
    FThread = std::thread([this] { Run(); });
}

TFakeUdpServer::~TFakeUdpServer()
{
    // Run checks FStop after each 20 ms poll, or once a running handler returns. The join comes
    // before the sockets close, so the thread never touches a closed socket.
    FStop = true;
    FThread.join();
    CloseTestSocket(FSocket);
    CloseTestSocket(FOtherSocket);
}

QByteArray TFakeUdpServer::LastRequest() const
{
    std::lock_guard guard(FLock);
    return FLastRequest;
}

void TFakeUdpServer::SetHandler(THandler AHandler)
{
    // The wrapping happens outside the lock. Run copies the handler under the lock, so a swap here
    // never changes a handler call that is already running.
    TRawHandler handler = Replying(std::move(AHandler));
    std::lock_guard guard(FLock);
    FHandler = std::move(handler);
}

void TFakeUdpServer::SendTo(const sockaddr_in& ATo, const QByteArray& AData)
{
    Send(FSocket, ATo, AData);
}

TFakeUdpServer::TRawHandler TFakeUdpServer::Replying(THandler AHandler)
{
    if (!AHandler)
        return {};
    // Replies go to the request's sender in the order returned. Each delay sleeps on the server
    // thread, so the delays add up and also hold back the next request.
    return [AHandler = std::move(AHandler)](TFakeUdpServer& AServer, const QByteArray& ARequest, const sockaddr_in& AFrom) {
        for (const TReply& reply : AHandler(ARequest)) {
            if (reply.DelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
            Send(reply.FromOtherPort ? AServer.FOtherSocket : AServer.FSocket, AFrom, reply.Data);
        }
    };
}

// The free port is closed as soon as it is read, so nothing listens on it unless something else
// binds it later.
std::uint16_t TFakeUdpServer::ClosedPort()
{
    std::uint16_t port = 0;
    CloseTestSocket(BindLoopback(&port));
    return port;
}

void TFakeUdpServer::Run()
{
    // 65536 bytes is enough for any UDP datagram, so no request is cut short.
    std::vector<char> buffer(65536);
    while (!FStop) {
        // The 20 ms wait limits how long the destructor waits for FStop to be seen while no
        // request arrives.
        if (!WaitTestSocket(FSocket, POLLIN, 20))
            continue;
        sockaddr_in from{};
        TTestSockLen fromLength = sizeof(from);
        const auto n = ::recvfrom(FSocket, buffer.data(), static_cast<int>(buffer.size()), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        // A failed receive is skipped: it is neither recorded nor counted.
        if (n < 0)
            continue;
        const QByteArray request(buffer.data(), n);
        TRawHandler handler;
        {
            std::lock_guard guard(FLock);
            FLastRequest = request;
            // The handler is copied under the lock and called outside it, so SetHandler and
            // LastRequest on the test thread never wait for a slow handler.
            handler = FHandler;
        }
        // The count rises after FLastRequest is stored. A test that sees the count reach n
        // therefore finds request n, or a later one, in LastRequest.
        ++FRequests;
        if (handler)
            handler(*this, request, from);
    }
}

QByteArray StatusReply(const QByteArray& AText)
{
    // The same header that AnswerStatus puts before a body: four 0xFF bytes and "statusResponse"
    // with a newline.
    return QByteArray("\xFF\xFF\xFF\xFFstatusResponse\n") + AText;
}
